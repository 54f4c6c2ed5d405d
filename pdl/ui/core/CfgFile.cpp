#include "CfgFile.h"

#include "Pcl6Support.h"
#include "QoStrSafe.h"
#include "QoWide.h"
#include "UserSettingsFile.h"

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <set>

namespace {

constexpr DWORD kLockWaitMs = 10000;
constexpr DWORD kMaxFileBytes = 64 * 1024 * 1024;
constexpr int kMaxDepth = 32;  // the settings file nests four deep; deeper input is not a settings file

std::unique_ptr<CfgObject> NewObject(const std::string& name, const std::string& type, const void* data, int length)
{
    auto object = std::make_unique<CfgObject>();
    object->name = name;
    object->type = type;
    object->dataLength = length > 0 ? length : 0;
    object->data.assign(object->dataLength + 32, 0);
    if (length > 0 && data)
        memcpy(object->data.data(), data, length);
    return object;
}

void WriteObject(std::string& out, const CfgObject& object)
{
    char header[kCfgMaxTag + 64];
    snprintf(header, sizeof header, "<%s:%s,%s:%s,%s:%d,%s:%d>", "object", object.name.c_str(), "type",
             object.type.c_str(), "len", object.dataLength, "childobjs", object.ChildCount());
    out += header;
    if (object.dataLength <= 0)
        out += '\n';
    else
        out.append(reinterpret_cast<const char*>(object.data.data()), object.dataLength);
    for (const auto& child : object.children)
        WriteObject(out, *child);
    out += "<endobj>\n";
}

bool ParseNumber(const std::string& text, int32_t* value)
{
    if (text.empty() || text.size() > 10)
        return false;
    size_t i = 0;
    bool negative = text[0] == '-';
    if (negative)
        i = 1;
    if (i == text.size())
        return false;
    long long number = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        number = number * 10 + (text[i] - '0');
    }
    if (number > 0x7FFFFFFF)
        return false;
    *value = static_cast<int32_t>(negative ? -number : number);
    return true;
}

// "object:NAME,type:TYPE,len:N,childobjs:M": the name runs to the first comma followed by "type".
bool ParseHeader(const std::string& tag, std::string* name, std::string* type, int32_t* length, int32_t* children)
{
    if (tag.compare(0, 6, "object") != 0)
        return false;
    size_t colon = tag.find(':');
    if (colon == std::string::npos)
        return false;
    size_t nameEnd = tag.find(",type", colon + 1);
    if (nameEnd == std::string::npos)
        return false;
    *name = tag.substr(colon + 1, nameEnd - colon - 1);
    std::string fields[3];
    size_t position = nameEnd;
    for (std::string& field : fields) {
        size_t start = tag.find(':', position);
        if (start == std::string::npos)
            return false;
        size_t end = tag.find(',', start + 1);
        field = tag.substr(start + 1, end == std::string::npos ? std::string::npos : end - start - 1);
        position = end == std::string::npos ? tag.size() : end;
    }
    *type = fields[0];
    if (name->size() > kCfgMaxName || type->size() > kCfgMaxName || !ParseNumber(fields[1], length) ||
        !ParseNumber(fields[2], children))
        return false;
    if (*length < 0)
        *length = 0;
    return true;
}

// Global so two sessions of one user share it; named after the file (per user) by a hash of its lower-case
// path, which keeps the name short whatever the path.
std::u16string LockName(const WCHAR* path)
{
    uint64_t hash = 14695981039346656037ull;
    for (const WCHAR* p = path; *p; ++p) {
        WCHAR c = *p >= L'A' && *p <= L'Z' ? *p - L'A' + L'a' : *p;
        hash = (hash ^ c) * 1099511628211ull;
    }
    WCHAR name[64];
    StringCchPrintfW(name, 64, L"Global\\qoalder-settings-%08x%08x", static_cast<unsigned>(hash >> 32),
                     static_cast<unsigned>(hash));
    return qo::U16(name);
}

// Sharing everything: a file another program has open for writing (a sync or backup tool, an editor) is read
// all the same, as long as that program shares reading.
HANDLE OpenToRead(const WCHAR* path)
{
    return CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

bool HeldError(DWORD error)
{
    return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION || error == ERROR_ACCESS_DENIED;
}

bool ReadWholeFile(const WCHAR* path, std::vector<BYTE>* bytes, DWORD* error)
{
    HANDLE file = OpenToRead(path);
    if (file == INVALID_HANDLE_VALUE) {
        *error = GetLastError();
        return false;
    }
    LARGE_INTEGER size;
    bool ok = GetFileSizeEx(file, &size) && size.QuadPart <= kMaxFileBytes;
    if (ok) {
        bytes->resize(static_cast<size_t>(size.QuadPart));
        DWORD read = 0;
        ok = bytes->empty() || (ReadFile(file, bytes->data(), static_cast<DWORD>(bytes->size()), &read, nullptr) &&
                                read == bytes->size());
    }
    *error = ok ? 0 : ERROR_READ_FAULT;
    CloseHandle(file);
    return ok;
}

// The file's bytes now; false when it cannot be read (missing, held).
bool FileIs(const WCHAR* path, const std::vector<BYTE>& expected)
{
    std::vector<BYTE> now;
    DWORD error = 0;
    return ReadWholeFile(path, &now, &error) && now == expected;
}

// The name a save moves the file it replaces to: "<path>.prev".
bool PrevPath(const WCHAR* path, WCHAR (&prev)[MAX_PATH + 8])
{
    return SUCCEEDED(StringCchPrintfW(prev, MAX_PATH + 8, L"%s.prev", path));
}

// Writes the bytes to "<path>.tmp" and renames that over the file, so a reader or a crash never sees a half
// written file in place of the old one. A file another program holds (the temporary file, or the file, which
// cannot be replaced while any program has it open) is noted to be told (NoteSettingsInUse).
// With expected (the bytes the change was made on), only that file is replaced: another program that moves
// its own copy over the file takes no lock of ours. So the file is first moved aside as "<path>.prev" (that
// takes whatever file is there at that moment), compared, and the new one is moved in only where no file came
// back meanwhile; otherwise the other program's file stays (or is put back), changed is set and FALSE
// returned. A save cut off between the two moves leaves "<path>.prev", which CfgOpen puts back.
BOOL ReplaceFileWith(const WCHAR* path, const std::string& bytes, const std::vector<BYTE>* expected = nullptr,
                     bool* changed = nullptr)
{
    WCHAR temp[MAX_PATH + 8], prev[MAX_PATH + 8];
    if (FAILED(StringCchPrintfW(temp, MAX_PATH + 8, L"%s.tmp", path)) || !PrevPath(path, prev))
        return FALSE;
    HANDLE file = CreateFileW(temp, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        DebugPrintf("CfgSave: cannot write the temporary file, error %lu\n", static_cast<unsigned long>(error));
        if (HeldError(error))
            NoteSettingsInUse(temp, true);
        return FALSE;
    }
    DWORD written = 0;
    BOOL ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
              written == bytes.size() && FlushFileBuffers(file);
    CloseHandle(file);
    auto failed = [&](const char* what) {
        const DWORD error = GetLastError();
        DebugPrintf("CfgSave: cannot %s, error %lu\n", what, static_cast<unsigned long>(error));
        DeleteFileW(temp);
        if (HeldError(error) && CfgFileHeld(path))
            NoteSettingsInUse(path, true);
        return FALSE;
    };
    if (!ok)
        return failed("write the temporary file");
    if (!expected)
        return MoveFileExW(temp, path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) ? TRUE
                                                                                             : failed("replace the settings file");
    auto otherProgram = [&] {
        DebugPrintf("CfgSave: the settings file was replaced by another program since it was read\n");
        DeleteFileW(temp);
        *changed = true;
        return FALSE;
    };
    DeleteFileW(prev);   // what a save cut off long ago left, already put back or replaced since
    if (!MoveFileExW(path, prev, MOVEFILE_WRITE_THROUGH))
        return GetLastError() == ERROR_FILE_NOT_FOUND ? otherProgram() : failed("replace the settings file");
    if (!FileIs(prev, *expected)) {
        // Another program's file, moved in after this one was read: it goes back; where another one came
        // meanwhile, it is kept aside and told like a damaged file, so that none of its records goes unseen.
        if (!MoveFileExW(prev, path, MOVEFILE_WRITE_THROUGH)) {
            WCHAR aside[kCfgAsideChars];
            if (CfgKeepAside(prev, true, aside))
                NoteSettingsDamage(aside, CfgRecovered());
        }
        return otherProgram();
    }
    if (MoveFileExW(temp, path, MOVEFILE_WRITE_THROUGH)) {
        DeleteFileW(prev);
        return TRUE;
    }
    if (GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES) {
        DeleteFileW(prev);   // another program moved its file in between: it is newer than this one's read
        return otherProgram();
    }
    const BOOL result = failed("replace the settings file");
    MoveFileExW(prev, path, MOVEFILE_WRITE_THROUGH);
    return result;
}

}  // namespace

CfgFileLock::CfgFileLock(const WCHAR* path)
{
    mutex_ = CreateMutexW(nullptr, FALSE, qo::W(LockName(path)));
    if (!mutex_)
        return;
    DWORD wait = WaitForSingleObject(mutex_, kLockWaitMs);
    held_ = wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED;  // an abandoned lock leaves a whole file behind
    if (!held_)
        DebugPrintf("CfgFileLock: the settings file stays locked by another writer\n");
}

CfgFileLock::~CfgFileLock()
{
    if (held_)
        ReleaseMutex(mutex_);
    if (mutex_)
        CloseHandle(mutex_);
}

HANDLE CfgFileLock::Release()
{
    HANDLE mutex = held_ ? mutex_ : nullptr;
    if (!held_ && mutex_)
        CloseHandle(mutex_);
    mutex_ = nullptr;
    held_ = false;
    return mutex;
}

bool CfgNameToUtf8(const WCHAR* name, std::string* out)
{
    if (!name)
        return false;
    char buffer[kCfgMaxName + 1];
    int length = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, name, -1, buffer, sizeof buffer, nullptr, nullptr);
    if (length <= 0)
        return false;
    out->assign(buffer, length - 1);
    return true;
}

bool CfgNameAllowed(const std::string& name)
{
    return name.size() <= kCfgMaxName && name.find('>') == std::string::npos &&
           name.find(",type") == std::string::npos;
}

std::unique_ptr<CfgObject> CfgSkeleton()
{
    auto root = NewObject("cfgobj", "null", nullptr, 0);
    auto version = NewObject("version", "string", "1.001", 6);
    version->parent = root.get();
    root->children.push_back(std::move(version));
    return root;
}

std::string CfgSerialize(const CfgObject& root)
{
    std::string out;
    WriteObject(out, root);
    return out;
}

namespace {

constexpr char kFooter[] = "<endobj>";
constexpr size_t kFooterBytes = sizeof kFooter - 1;
constexpr char kHeaderStart[] = "<object:";
constexpr size_t kHeaderStartBytes = sizeof kHeaderStart - 1;

bool BytesAt(const BYTE* bytes, size_t size, size_t at, const char* text, size_t length)
{
    return at <= size && size - at >= length && memcmp(bytes + at, text, length) == 0;
}

// The tag whose "<" is at `at`: its text up to the ">" that ends it, the first ">" once the text holds
// "childobjs" or "endobj" (a ">" before that belongs to the name). False when no such ">" comes within
// kCfgMaxTag bytes.
bool ReadTag(const BYTE* bytes, size_t size, size_t at, std::string* text, size_t* end)
{
    text->clear();
    for (size_t i = at + 1; i < size; ++i) {
        const char c = static_cast<char>(bytes[i]);
        if (c == '>' && (text->find("childobjs") != std::string::npos || text->find("endobj") != std::string::npos)) {
            *end = i + 1;
            return true;
        }
        *text += c;
        if (text->size() > kCfgMaxTag)
            return false;
    }
    return false;
}

// One object's header as the reader meets it, and where its data begins.
struct Header {
    std::string name, type;
    int32_t length = 0;
    int32_t children = 0;
    size_t dataAt = 0;
    bool asWritten = false;   // the tag is byte for byte what the writer writes for these values
};

bool ReadHeader(const BYTE* bytes, size_t size, size_t at, Header* header)
{
    std::string tag;
    if (!ReadTag(bytes, size, at, &tag, &header->dataAt) ||
        !ParseHeader(tag, &header->name, &header->type, &header->length, &header->children))
        return false;
    // The reader does not check the key words, nor how the numbers are written: a header that reads only
    // so (a key word misspelt, a number with a sign or leading zeros) is damage all the same.
    header->asWritten = tag == "object:" + header->name + ",type:" + header->type + ",len:" +
                                   std::to_string(header->length) + ",childobjs:" + std::to_string(header->children);
    return true;
}

// How line ends are read: as the writer writes them (LF), or also as CRLF, which an editor or a copy through
// another system leaves in place of each LF.
enum class LineEnds { Lf, LfOrCrLf };

// The bytes of the line end at `at`: 1 for LF, 2 for CRLF when those are read, else 0.
size_t LineEndBytes(const BYTE* bytes, size_t size, size_t at, LineEnds ends)
{
    if (at < size && bytes[at] == '\n')
        return 1;
    return ends == LineEnds::LfOrCrLf && BytesAt(bytes, size, at, "\r\n", 2) ? 2 : 0;
}

// The end of the footer "<endobj>" at `at` with the line end the writer puts after it; 0 when no footer is
// there.
size_t FooterEnd(const BYTE* bytes, size_t size, size_t at, LineEnds ends = LineEnds::Lf)
{
    if (!BytesAt(bytes, size, at, kFooter, kFooterBytes))
        return 0;
    at += kFooterBytes;
    return at + LineEndBytes(bytes, size, at, ends);
}

// A record that reads whole: its header, exactly its data (or the line end of an empty object), then its
// footer. Data that ends in a footer and its line end is the record's own footer taken in by a length that
// is too large (the footer after it belongs to the object around it): such a record is not whole. Returns
// the end of the footer, 0 when the object at `at` is not whole.
size_t WholeRecordEnd(const BYTE* bytes, size_t size, size_t at, Header* header, LineEnds ends = LineEnds::Lf)
{
    if (!BytesAt(bytes, size, at, kHeaderStart, kHeaderStartBytes) || !ReadHeader(bytes, size, at, header))
        return 0;
    size_t data = header->dataAt;
    if (header->length > 0) {
        if (static_cast<uint64_t>(header->length) > size - data)
            return 0;
        data += header->length;
        for (size_t lineEnd = 1; lineEnd <= 2; ++lineEnd)
            if (static_cast<size_t>(header->length) >= kFooterBytes + lineEnd &&
                FooterEnd(bytes, size, data - kFooterBytes - lineEnd, ends) == data)
                return 0;
    } else {
        data += LineEndBytes(bytes, size, data, ends);
    }
    return FooterEnd(bytes, size, data, ends);
}

// The places of a settings file's records: root "cfgobj" > "UIParam" > the shelves > their records, each
// shelf holding records of one length.
struct Shelf {
    const char* name;
    int32_t recordLength;
};
constexpr Shelf kShelves[] = {
    {"savesetting", kCfgProfileRecordBytes},
    {"cursetting", kCfgProfileRecordBytes},
    {"cuspapersetting", kCfgCustomPaperRecordBytes},
    {"watermarksetting", kCfgWatermarkRecordBytes},
};

const Shelf* FindShelf(const std::string& name)
{
    for (const Shelf& shelf : kShelves)
        if (name == shelf.name)
            return &shelf;
    return nullptr;
}

CfgObject* AddObject(CfgObject* parent, std::unique_ptr<CfgObject> object)
{
    object->parent = parent;
    parent->children.push_back(std::move(object));
    return parent->children.back().get();
}

// The name a record found in a damaged file is kept under: one the stores find it by and can write again
// (UTF-8, no control characters, no ">" or ",type", at most kCfgRecordNameChars characters); what cannot be
// read of it becomes U+FFFD.
std::string StorableName(const std::string& name)
{
    std::u16string wide = qo::Widen(name);
    if (wide.size() > kCfgRecordNameChars)
        wide.resize(kCfgRecordNameChars - (IS_HIGH_SURROGATE(wide[kCfgRecordNameChars - 1]) ? 1 : 0));
    for (size_t i = 0; i < wide.size(); ++i)
        if (wide[i] < 0x20 || wide[i] == u'>' || (wide[i] == u',' && wide.compare(i + 1, 4, u"type") == 0))
            wide[i] = 0xFFFD;
    std::string stored;
    return CfgNameToUtf8(qo::W(wide), &stored) ? stored : std::string();
}

bool SameBody(const CfgObject& record, const BYTE* data, int32_t length)
{
    return record.dataLength == length && (length <= 0 || memcmp(record.data.data(), data, length) == 0);
}

// The name a record found in a damaged file is kept under in its shelf (name as StorableName gives it): its
// own, or, when a record of another body took that name first, the first free "name~k" (k from 1, the name
// cut so that the whole keeps within kCfgRecordNameChars characters), the name the watermark dialog gives a
// copy; an empty name (lost in the damage) is made the same way, "~k". False when the same record, name and
// body, is kept already.
bool KeptName(CfgObject* shelf, const std::string& name, const BYTE* data, int32_t length, std::string* kept)
{
    const std::u16string wide = qo::Widen(name);
    for (int k = name.empty() ? 1 : 0; k <= shelf->ChildCount() + 1; ++k) {
        std::string candidate = name;
        if (k > 0) {
            const std::u16string suffix = qo::Widen("~" + std::to_string(k));
            size_t keep = std::min(wide.size(), kCfgRecordNameChars - suffix.size());
            if (keep > 0 && keep < wide.size() && IS_HIGH_SURROGATE(wide[keep - 1]))
                --keep;
            if (!CfgNameToUtf8(qo::W(wide.substr(0, keep) + suffix), &candidate))
                return false;
        }
        const CfgObject* taken = CfgFindChildUtf8(shelf, candidate.c_str());
        if (!taken) {
            *kept = candidate;
            return true;
        }
        if (SameBody(*taken, data, length))
            return false;
    }
    return false;
}

// The name a record carries in its own body, for a record whose header lost its name: a watermark's and a
// custom paper's name (their key in the store), the profile name of quick settings. Empty when the body
// holds none.
std::string NameInBody(const BYTE* data, int32_t length)
{
    size_t at = 0, chars = 0;
    if (length == kCfgWatermarkRecordBytes || length == kCfgCustomPaperRecordBytes)
        at = 4, chars = length == kCfgWatermarkRecordBytes ? 32 : 24;
    else if (length == kCfgProfileRecordBytes)
        at = 340, chars = 256;  // FavoriteName of the private part at the record's start
    else
        return std::string();
    std::u16string name;
    for (size_t i = 0; i < chars; ++i) {
        char16_t c;
        memcpy(&c, data + at + 2 * i, sizeof c);
        if (!c)
            break;
        name += c;
    }
    std::string utf8;
    return CfgNameToUtf8(qo::W(name), &utf8) ? StorableName(utf8) : std::string();
}

bool IsRecordLength(int32_t length)
{
    for (const Shelf& shelf : kShelves)
        if (shelf.recordLength == length)
            return true;
    return false;
}

// Whether a tree that reads as the writer writes it is also a settings file as the stores leave it. A well
// formed file can still be damaged: a root other than "cfgobj" (a file that is one record), a shelf or
// "UIParam" whose name was changed, a lost "version", a record kept twice, under a name no store can find it
// by, or of a length that is not its shelf's (no store can load it there).
bool InShape(const CfgObject& root)
{
    if (root.name != "cfgobj")
        return false;
    const CfgObject* params = nullptr;
    for (const auto& child : root.children) {
        if (child->name == "UIParam" && !params)
            params = child.get();
        else if (child->ChildCount() > 0)
            return false;  // "UIParam" under another name, or twice
        else if (child->name != "version" && IsRecordLength(child->dataLength))
            return false;  // a record moved out of its shelf, directly under the root: its length tells its shelf
    }
    if (!params)
        return true;
    if (!CfgFindChildUtf8(const_cast<CfgObject*>(&root), "version"))
        return false;
    std::set<std::string> shelves;
    for (const auto& shelf : params->children) {
        if (!FindShelf(shelf->name) || !shelves.insert(shelf->name).second)
            return false;
        const int32_t recordLength = FindShelf(shelf->name)->recordLength;
        if (shelf->name == kShelves[1].name && shelf->ChildCount() > 1)
            return false;  // the current settings are one record: more are quick settings moved there
        std::set<std::string> names;
        for (const auto& record : shelf->children)
            if (record->ChildCount() > 0 || record->dataLength != recordLength || record->type != "binary" ||
                record->name.empty() || StorableName(record->name) != record->name ||
                !names.insert(record->name).second)
                return false;
    }
    return true;
}

// The reader: takes the tree as the writer writes it; a file that reads otherwise is recovered (Recover).
class Reader {
public:
    Reader(const BYTE* bytes, size_t size) : bytes_(bytes), size_(size) {}

    std::unique_ptr<CfgObject> Read(bool* damaged)
    {
        *damaged = !ReadStrictly() || !InShape(*root_);
        if (*damaged)
            Recover();
        return std::move(root_);
    }

private:
    struct Open {
        CfgObject* object;
        int32_t declaredChildren;
    };

    // Reads the bytes as the writer writes them: false at the first byte that differs, or when the file ends
    // before the root does (only the root's last LF may be missing).
    bool ReadStrictly()
    {
        std::vector<Open> open;
        size_t i = 0;
        while (i < size_) {
            if (root_ && open.empty())
                return false;  // bytes after the root
            if (const size_t end = FooterEnd(bytes_, size_, i)) {
                if (open.empty() || open.back().object->ChildCount() != open.back().declaredChildren ||
                    (end < size_ && bytes_[end - 1] != '\n'))
                    return false;
                open.pop_back();
                i = end;
                continue;
            }
            Header header;
            if (!BytesAt(bytes_, size_, i, kHeaderStart, kHeaderStartBytes) || static_cast<int>(open.size()) >= kMaxDepth ||
                !ReadHeader(bytes_, size_, i, &header) || !header.asWritten)
                return false;
            size_t next = header.dataAt;
            if (header.length > 0) {
                if (static_cast<uint64_t>(header.length) > size_ - next)
                    return false;
                next += header.length;
            } else if (next < size_ && bytes_[next] == '\n') {
                ++next;
            } else {
                return false;
            }
            auto object = NewObject(header.name, header.type, bytes_ + header.dataAt, header.length);
            CfgObject* added = nullptr;
            if (!root_) {
                root_ = std::move(object);
                added = root_.get();
            } else if (open.back().object->ChildCount() < open.back().declaredChildren) {
                added = AddObject(open.back().object, std::move(object));
            } else {
                return false;  // more children than the header counts
            }
            open.push_back({added, header.children});
            i = next;
        }
        return root_ && open.empty();
    }

    // Reads a file that does not read as the writer writes it, from its first byte, with its line ends read
    // as LF or CRLF: keeps every record that reads whole (header, exactly its data, footer; the data of a
    // whole record is never searched for tags) under the shelf it belongs to, under a name the stores can find
    // it by (KeptName: a record of a name already kept with another body is kept too, under the next free
    // name; one of the same name and body is kept once). A record's shelf is told by the shelf's header while
    // the file reads in step, when its length is that shelf's. Where damage hides it, a damaged record's own
    // footer followed at once by the next record keeps the shelf going; else the record tells its shelf:
    // custom papers and watermarks by their lengths, a profile by the profile shelf being read, else the
    // stored profiles, or the current settings' one record once the stored profiles were read to their end.
    // Records of another length whose shelf cannot be told are left out; they stay in the damaged file's copy.
    void Recover()
    {
        root_.reset();
        CfgObject* shelf = nullptr;   // the shelf being read, when it is known
        bool sure = true;             // no damage since the last token read
        bool profilesRead = false;    // "savesetting" was read in step to its footer
        size_t i = 0;
        while (i < size_) {
            const BYTE* lt = static_cast<const BYTE*>(memchr(bytes_ + i, '<', size_ - i));
            if (!lt)
                break;
            const size_t gap = static_cast<size_t>(lt - (bytes_ + i));
            if (gap != 0 && gap != LineEndBytes(bytes_, size_, i, kEnds))
                sure = false;
            i = static_cast<size_t>(lt - bytes_);
            Header header;
            if (const size_t end = WholeRecordEnd(bytes_, size_, i, &header, kEnds)) {
                const Shelf* known = FindShelf(header.name);
                const bool inStep = sure && shelf;
                bool placed = true;
                if (known && header.length <= 0) {
                    ShelfNamed(known->name);  // an empty shelf
                    profilesRead = profilesRead || known == &kShelves[0];
                    shelf = nullptr;
                } else if (!shelf && header.name == "version") {
                    if (!CfgFindChildUtf8(Root(), "version"))
                        AddFirst(Root(), NewObject(header.name, header.type, bytes_ + header.dataAt, header.length));
                } else if (CfgObject* place = PlaceOf(shelf, inStep, header.length, profilesRead)) {
                    // A record in step under a shelf of another length was moved there: it goes to the shelf
                    // its length tells, and the shelf read in step goes on.
                    Keep(place, header);
                    if (!inStep)
                        shelf = place;
                } else {
                    placed = inStep;  // a record of no shelf's length, left out; in step the shelf goes on
                }
                sure = placed;
                i = end;
                continue;
            }
            if (const size_t end = FooterEnd(bytes_, size_, i, kEnds)) {
                // In step, a footer ends the shelf. After damage, a footer followed at once by a record is the
                // damaged record's own and the shelf goes on; otherwise the shelf may have ended in the damage.
                if (sure && shelf) {
                    profilesRead = profilesRead || shelf->name == kShelves[0].name;
                    shelf = nullptr;
                } else if (!sure && !FollowedByRecord(end)) {
                    shelf = nullptr;
                }
                i = end;
                continue;
            }
            size_t lineEnd = 0;
            if (BytesAt(bytes_, size_, i, kHeaderStart, kHeaderStartBytes) && ReadHeader(bytes_, size_, i, &header) &&
                header.length <= 0 && (lineEnd = LineEndBytes(bytes_, size_, header.dataAt, kEnds)) != 0 &&
                BytesAt(bytes_, size_, header.dataAt + lineEnd, kHeaderStart, kHeaderStartBytes)) {
                // A container's header: a shelf, the root or "UIParam" above the shelves, or a shelf whose name
                // was damaged (its records tell which).
                const Shelf* known = FindShelf(header.name);
                shelf = known ? ShelfNamed(known->name) : nullptr;
                sure = true;
                i = header.dataAt + lineEnd;
                continue;
            }
            if (const size_t dataEnd = RecordBeforeRecords(i, &header)) {
                // A record whose data is followed by whole records before its footer (records moved inside it,
                // its child count made right): it is whole all the same, and the records inside are read on,
                // each to its own shelf.
                if (CfgObject* place = PlaceOf(shelf, sure && shelf, header.length, profilesRead))
                    Keep(place, header);
                sure = false;
                i = dataEnd;
                continue;
            }
            sure = false;
            ++i;
        }
        SettleCurrent();
        // Records found make a settings file again, with its version.
        CfgObject* params = root_ ? CfgFindChildUtf8(root_.get(), "UIParam") : nullptr;
        if (params && params->ChildCount() > 0 && !CfgFindChildUtf8(root_.get(), "version"))
            AddFirst(root_.get(), NewObject("version", "string", "1.001", 6));
    }

    // Keeps the record whose header was read under the shelf (see KeptName), as the stores write records; a
    // record whose name was lost under the name its body carries (NameInBody), else under a made one.
    void Keep(CfgObject* shelf, const Header& header)
    {
        const BYTE* data = bytes_ + header.dataAt;
        std::string name = StorableName(header.name);
        if (name.empty())
            name = NameInBody(data, header.length);
        std::string kept;
        // The current settings' record twice is its stored twin moved in with it: it goes back with the
        // stored ones (once).
        if (shelf->name == kShelves[1].name && !KeptName(shelf, name, data, header.length, &kept))
            shelf = ShelfNamed(kShelves[0].name);
        if (KeptName(shelf, name, data, header.length, &kept))
            AddObject(shelf, NewObject(kept, "binary", data, header.length));
    }

    // The current settings are one record, the last one saved, which is also among the stored quick
    // settings. Further records there are quick settings moved in by the damage (out of the stored ones): they
    // go back to the stored ones. The one kept is the last that has its twin (name and body) among the stored
    // ones, else the last.
    void SettleCurrent()
    {
        CfgObject* params = root_ ? CfgFindChildUtf8(root_.get(), "UIParam") : nullptr;
        CfgObject* current = CfgFindChildUtf8(params, kShelves[1].name);
        if (!current || current->ChildCount() <= 1)
            return;
        CfgObject* stored = ShelfNamed(kShelves[0].name);
        auto records = std::move(current->children);
        current->children.clear();
        size_t keep = records.size() - 1;
        for (size_t i = records.size(); i-- > 0;) {
            const CfgObject* twin = CfgFindChildUtf8(stored, records[i]->name.c_str());
            if (twin && SameBody(*twin, records[i]->data.data(), records[i]->dataLength)) {
                keep = i;
                break;
            }
        }
        for (size_t i = 0; i < records.size(); ++i) {
            std::string kept;
            if (i == keep)
                AddObject(current, std::move(records[i]));
            else if (KeptName(stored, records[i]->name, records[i]->data.data(), records[i]->dataLength, &kept))
                AddObject(stored, NewObject(kept, "binary", records[i]->data.data(), records[i]->dataLength));
        }
    }

    // The shelf of a record: the shelf being read in step when the record's length is its; else as
    // PlaceByLength tells.
    CfgObject* PlaceOf(CfgObject* shelf, bool inStep, int32_t length, bool profilesRead)
    {
        return inStep && FindShelf(shelf->name)->recordLength == length
                   ? shelf
                   : PlaceByLength(inStep ? nullptr : shelf, length, profilesRead);
    }

    // The end of the data of the record at `at` of a shelf's length when a whole record follows its data at
    // once (records inside it); 0 otherwise. Data that ends in a footer is a length grown over the record's
    // own footer, as for a whole record.
    size_t RecordBeforeRecords(size_t at, Header* header) const
    {
        if (!BytesAt(bytes_, size_, at, kHeaderStart, kHeaderStartBytes) || !ReadHeader(bytes_, size_, at, header) ||
            !IsRecordLength(header->length) || static_cast<uint64_t>(header->length) > size_ - header->dataAt)
            return 0;
        const size_t end = header->dataAt + header->length;
        for (size_t lineEnd = 1; lineEnd <= 2; ++lineEnd)
            if (FooterEnd(bytes_, size_, end - kFooterBytes - lineEnd, kEnds) == end)
                return 0;
        Header inside;
        return WholeRecordEnd(bytes_, size_, end, &inside, kEnds) ? end : 0;
    }

    // The shelf of a record read where its own shelf cannot be told (see Recover).
    CfgObject* PlaceByLength(CfgObject* shelf, int32_t length, bool profilesRead)
    {
        if (length == kCfgProfileRecordBytes) {
            if (shelf && FindShelf(shelf->name)->recordLength == length)
                return shelf;
            CfgObject* current = profilesRead ? ShelfNamed(kShelves[1].name) : nullptr;
            return current && current->ChildCount() == 0 ? current : ShelfNamed(kShelves[0].name);
        }
        for (const Shelf& known : kShelves)
            if (known.recordLength == length)
                return ShelfNamed(known.name);
        return nullptr;
    }

    bool FollowedByRecord(size_t at) const
    {
        Header header;
        return WholeRecordEnd(bytes_, size_, at, &header, kEnds) && !(FindShelf(header.name) && header.length <= 0);
    }

    static void AddFirst(CfgObject* parent, std::unique_ptr<CfgObject> object)
    {
        object->parent = parent;
        parent->children.insert(parent->children.begin(), std::move(object));
    }

    CfgObject* Root()
    {
        if (!root_)
            root_ = NewObject("cfgobj", "null", nullptr, 0);
        return root_.get();
    }

    // The shelf of that name under "UIParam", both made when missing.
    CfgObject* ShelfNamed(const char* name)
    {
        CfgObject* params = CfgFindChildUtf8(Root(), "UIParam");
        if (!params)
            params = AddObject(root_.get(), NewObject("UIParam", "null", nullptr, 0));
        CfgObject* shelf = CfgFindChildUtf8(params, name);
        return shelf ? shelf : AddObject(params, NewObject(name, "null", nullptr, 0));
    }

    static constexpr LineEnds kEnds = LineEnds::LfOrCrLf;  // how a damaged file's line ends are read
    const BYTE* bytes_;
    size_t size_;
    std::unique_ptr<CfgObject> root_;
};

}  // namespace

std::unique_ptr<CfgObject> CfgParse(const BYTE* bytes, size_t size, bool* damaged)
{
    return Reader(bytes, size).Read(damaged);
}

CfgTree* CfgOpen(const WCHAR* path)
{
    if (!path)
        return nullptr;
    CfgFileLock lock(path);
    if (!lock.Held())
        return nullptr;
    // Another program holds the file: it is read when it can be, never written (CfgSave), and told.
    const bool held = CfgFileHeld(path);
    std::vector<BYTE> bytes;
    DWORD error = 0;
    if (!ReadWholeFile(path, &bytes, &error)) {
        if (held || error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION) {
            DebugPrintf("CfgOpen: the settings file is held by another program and cannot be read\n");
            NoteSettingsInUse(path, false);
            return nullptr;
        }
        WCHAR prev[MAX_PATH + 8];
        if (error == ERROR_FILE_NOT_FOUND && PrevPath(path, prev) && MoveFileExW(prev, path, MOVEFILE_WRITE_THROUGH)) {
            // A save was cut off between moving the file aside and moving the new one in: the file is put back.
            DebugPrintf("CfgOpen: the settings file is put back from a save that did not end\n");
            if (!ReadWholeFile(path, &bytes, &error))
                return nullptr;
        } else {
            if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) {
                // A file that cannot be read at all (too large, a folder in its place) is kept aside, told, and
                // started anew.
                DebugPrintf("CfgOpen: the settings file cannot be read, error %lu\n", static_cast<unsigned long>(error));
                WCHAR aside[kCfgAsideChars];
                if (!CfgKeepAside(path, true, aside))
                    return nullptr;
                NoteSettingsUnreadable(aside);
            }
            if (!ReplaceFileWith(path, CfgSerialize(*CfgSkeleton())) || !ReadWholeFile(path, &bytes, &error))
                return nullptr;
        }
    }
    if (held) {
        DebugPrintf("CfgOpen: the settings file is held by another program; it is read, not written\n");
        NoteSettingsInUse(path, true);
    }
    auto tree = new CfgTree;
    tree->path = qo::U16(path);
    tree->held = held;
    tree->root = CfgParse(bytes.data(), bytes.size(), &tree->damaged);
    tree->read = std::move(bytes);
    if (tree->damaged) {
        tree->recovered = CfgCountRecords(tree->root.get());
        DebugPrintf("CfgOpen: the settings file is damaged; it is kept aside at the next save\n");
    }
    tree->lock = lock.Release();
    return tree;
}

bool CfgFileHeld(const WCHAR* path)
{
    // The stores read the file and replace it, and a file cannot be replaced while any program has it open,
    // whatever it shares (measured: the rename is refused with access denied). So the file is free when it
    // opens for reading and writing with nothing shared, and no byte of it is locked.
    HANDLE file = CreateFileW(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
    }
    OVERLAPPED whole = {};
    bool locked = false;
    if (LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &whole))
        UnlockFileEx(file, 0, MAXDWORD, MAXDWORD, &whole);
    else
        locked = GetLastError() == ERROR_LOCK_VIOLATION;
    CloseHandle(file);
    return locked;
}

BOOL CfgSave(CfgTree* tree)
{
    if (!tree || !tree->root)
        return FALSE;
    const WCHAR* path = qo::W(tree->path);
    WCHAR aside[kCfgAsideChars] = {};
    // A damaged file is kept aside before anything else, also when it cannot be replaced now (one copy of
    // the same bytes is kept, however many calls find it).
    if (tree->damaged && !CfgKeepAside(path, false, aside))
        return FALSE;
    if (tree->held) {
        DebugPrintf("CfgSave: the settings file is held by another program; not written\n");
        return FALSE;
    }
    const std::string bytes = CfgSerialize(*tree->root);
    if (!ReplaceFileWith(path, bytes, &tree->read, &tree->changed))
        return FALSE;
    tree->read.assign(bytes.begin(), bytes.end());
    if (tree->damaged) {
        tree->damaged = false;
        NoteSettingsDamage(aside, tree->recovered);
    }
    return TRUE;
}

namespace {

// A copy of the file's bytes kept aside before (a file of the damaged names holding the same bytes); its
// name goes to kept.
bool FindKeptCopy(const WCHAR* path, WCHAR* kept)
{
    std::vector<BYTE> bytes;
    DWORD error = 0;
    WCHAR pattern[kCfgAsideChars];
    if (!ReadWholeFile(path, &bytes, &error) ||
        FAILED(StringCchPrintfW(pattern, kCfgAsideChars, L"%s.damaged-*", path)))
        return false;
    const WCHAR* slash = nullptr;
    for (const WCHAR* p = path; *p; ++p)
        if (*p == L'\\' || *p == L'/')
            slash = p;
    const std::u16string folder = slash ? qo::U16(path, slash - path + 1) : std::u16string();
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW(pattern, &found);
    if (find == INVALID_HANDLE_VALUE)
        return false;
    bool same = false;
    do {
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || found.nFileSizeHigh != 0 ||
            found.nFileSizeLow != bytes.size())
            continue;
        const std::u16string copy = folder + qo::U16(found.cFileName);
        std::vector<BYTE> copyBytes;
        if (copy.size() < kCfgAsideChars && ReadWholeFile(qo::W(copy), &copyBytes, &error) && copyBytes == bytes) {
            lstrcpynW(kept, qo::W(copy), kCfgAsideChars);
            same = true;
        }
    } while (!same && FindNextFileW(find, &found));
    FindClose(find);
    return same;
}

// Copies the file's bytes to a new file, reading it as the stores read it: also while another program that
// shares reading has it open for writing (CopyFileW would not share writing with it).
bool CopyBytes(const WCHAR* path, const WCHAR* copy)
{
    std::vector<BYTE> bytes;
    DWORD error = 0;
    if (!ReadWholeFile(path, &bytes, &error))
        return false;
    HANDLE file = CreateFileW(copy, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    const bool ok = (bytes.empty() || WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr)) &&
                    written == bytes.size() && FlushFileBuffers(file);
    CloseHandle(file);
    if (!ok)
        DeleteFileW(copy);
    return ok;
}

}  // namespace

BOOL CfgKeepAside(const WCHAR* path, bool move, WCHAR* kept)
{
    WCHAR aside[kCfgAsideChars];
    if (!move && FindKeptCopy(path, aside)) {
        if (kept)
            lstrcpynW(kept, aside, kCfgAsideChars);
        return TRUE;
    }
    SYSTEMTIME now;
    GetLocalTime(&now);
    for (int n = 0; n < 100; ++n) {
        StringCchPrintfW(aside, kCfgAsideChars, n ? L"%s.damaged-%04d%02d%02d%02d%02d%02d-%d" : L"%s.damaged-%04d%02d%02d%02d%02d%02d",
                         path, now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond, n);
        if (GetFileAttributesW(aside) != INVALID_FILE_ATTRIBUTES)
            continue;
        DebugPrintf("CfgKeepAside: the damaged settings file is kept as %s\n", qo::Narrow(qo::U16(aside)).c_str());
        if (!(move ? MoveFileExW(path, aside, 0) : CopyBytes(path, aside)))
            return FALSE;
        if (kept)
            lstrcpynW(kept, aside, kCfgAsideChars);
        return TRUE;
    }
    return FALSE;
}

CfgRecovered CfgCountRecords(const CfgObject* root)
{
    CfgRecovered counts;
    CfgObject* params = root ? CfgFindChildUtf8(const_cast<CfgObject*>(root), "UIParam") : nullptr;
    auto count = [params](const char* shelf) {
        CfgObject* found = CfgFindChildUtf8(params, shelf);
        return found ? found->ChildCount() : 0;
    };
    counts.profiles = count("savesetting");
    counts.customPapers = count("cuspapersetting");
    counts.watermarks = count("watermarksetting");
    return counts;
}

void CfgFree(CfgTree* tree)
{
    if (!tree)
        return;
    if (tree->lock) {
        ReleaseMutex(tree->lock);
        CloseHandle(tree->lock);
    }
    delete tree;
}

CfgObject* CfgFindChildUtf8(CfgObject* parent, const char* name)
{
    if (!parent || !name)
        return nullptr;
    for (const auto& child : parent->children)
        if (child->name == name)
            return child.get();
    return nullptr;
}

CfgObject* CfgFindChild(CfgObject* parent, const WCHAR* name)
{
    std::string utf8;
    return CfgNameToUtf8(name, &utf8) ? CfgFindChildUtf8(parent, utf8.c_str()) : nullptr;
}

CfgObject* CfgAddChild(CfgObject* parent, const WCHAR* name, const char* type, const void* data, int length)
{
    std::string utf8;
    if (!parent || !type || strlen(type) > kCfgMaxName || !CfgNameToUtf8(name, &utf8) || !CfgNameAllowed(utf8))
        return nullptr;
    auto object = NewObject(utf8, type, data, length);
    object->parent = parent;
    parent->children.push_back(std::move(object));
    return parent->children.back().get();
}

BOOL CfgRemoveChildUtf8(CfgObject* parent, const char* name)
{
    if (!parent || !name)
        return FALSE;
    for (auto it = parent->children.begin(); it != parent->children.end(); ++it)
        if ((*it)->name == name) {
            parent->children.erase(it);
            return TRUE;
        }
    return FALSE;
}

BOOL CfgRemoveChild(CfgObject* parent, const WCHAR* name)
{
    std::string utf8;
    return CfgNameToUtf8(name, &utf8) && CfgRemoveChildUtf8(parent, utf8.c_str());
}

int CfgListChildNames(const CfgObject* parent, WCHAR* names, int slotChars, int max)
{
    if (!parent || !names || slotChars <= 0)
        return 0;
    int written = 0;
    for (const auto& child : parent->children) {
        if (written >= max)
            break;
        WCHAR* slot = names + static_cast<size_t>(written) * slotChars;
        std::u16string wide = qo::Widen(child->name);
        if (wide.size() > 127)
            wide.resize(127);
        lstrcpynW(slot, qo::W(wide), slotChars);
        ++written;
    }
    return written;
}
