/*
 * Reads, edits and writes a settings file held as a tree of named objects, each with a type, a
 * data blob and children. On disk each object is a "<object:NAME,type:TYPE,len:N,childobjs:M>"
 * header followed by its N data bytes, its children and "<endobj>". CfgOpen takes a named mutex
 * for the file's path, reads the file (creating it from the skeleton when it is missing), parses
 * it and hands the held mutex to the CfgTree, so the lock lasts until CfgFree. Edits go through
 * the child find, add and remove calls. CfgSave writes the whole tree back through a temporary
 * file and a rename, first copying a damaged original aside.
 */
#include "CfgFile.h"

#include "Pcl6Support.h"
#include "QoStrSafe.h"
#include "QoWide.h"

#include <cstdio>
#include <cstring>

namespace {

// How long CfgOpen waits on another holder of the file's lock before giving up and returning NULL.
constexpr DWORD kLockWaitMs = 10000;
// Larger files are refused by ReadWholeFile, which also keeps the single read within a DWORD
// count.
constexpr DWORD kMaxFileBytes = 64 * 1024 * 1024;
constexpr int kMaxDepth = 32;  // the settings file nests four deep; deeper input is not a settings file

// A negative length is stored as 0 and its data is ignored. The buffer holds 32 zero bytes past
// the data, so data read as a C string ends inside it: "1.001" with length 6 gets a 38-byte
// buffer.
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

// An object without data gets a newline after its header instead. The parser skips every byte
// between tags, so this newline and the one after "<endobj>" vanish on reading.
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

// The whole text, minus sign included, is at most 10 characters, so a negative number has at most
// nine digits. Magnitudes above 2147483647 fail: "-12" gives -12, while "2147483648" and "-" are
// refused.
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
bool ParseHeader(const std::string& tag, std::string* name, std::string* type, int32_t* length)
{
    // The tag arrives without its '<' and '>'.
    if (tag.compare(0, 6, "object") != 0)
        return false;
    size_t colon = tag.find(':');
    if (colon == std::string::npos)
        return false;
    // The name ends at the first ",type" after the first colon, which is why CfgNameAllowed
    // refuses names containing ",type".
    size_t nameEnd = tag.find(",type", colon + 1);
    if (nameEnd == std::string::npos)
        return false;
    *name = tag.substr(colon + 1, nameEnd - colon - 1);
    std::string fields[3];
    size_t position = nameEnd;
    // Each field is the text after the next colon up to the following comma, and the labels
    // themselves are not compared: "object:a,type:string,len:6,childobjs:0" gives "string", "6"
    // and "0".
    for (std::string& field : fields) {
        size_t start = tag.find(':', position);
        if (start == std::string::npos)
            return false;
        size_t end = tag.find(',', start + 1);
        field = tag.substr(start + 1, end == std::string::npos ? std::string::npos : end - start - 1);
        position = end == std::string::npos ? tag.size() : end;
    }
    *type = fields[0];
    int32_t children = 0;
    if (name->size() > kCfgMaxName || type->size() > kCfgMaxName || !ParseNumber(fields[1], length) ||
        !ParseNumber(fields[2], &children))
        return false;
    // A negative length counts as no data, so the parser consumes no bytes for it.
    if (*length < 0)
        *length = 0;
    return true;
}

// Global so two sessions of one user share it; named after the file (per user) by a hash of its lower-case
// path, which keeps the name short whatever the path.
std::u16string LockName(const WCHAR* path)
{
    // 64-bit FNV-1a over the path's UTF-16 units, lower-casing only A to Z, so two spellings of a
    // path that differ only in ASCII case share one lock.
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

// An empty file reads as success with no bytes. Any failure after the file opens reports
// ERROR_READ_FAULT, so CfgOpen treats it as a real error and not as a missing file.
bool ReadWholeFile(const WCHAR* path, std::vector<BYTE>* bytes, DWORD* error)
{
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        *error = GetLastError();
        return false;
    }
    LARGE_INTEGER size;
    bool ok = GetFileSizeEx(file, &size) && size.QuadPart <= kMaxFileBytes;
    if (ok) {
        bytes->resize(static_cast<size_t>(size.QuadPart));
        DWORD read = 0;
        // ReadFile is skipped for an empty file, whose vector may have no buffer.
        ok = bytes->empty() || (ReadFile(file, bytes->data(), static_cast<DWORD>(bytes->size()), &read, nullptr) &&
                                read == bytes->size());
    }
    *error = ok ? 0 : ERROR_READ_FAULT;
    CloseHandle(file);
    return ok;
}

// Writes the bytes to "<path>.tmp" and renames that over the file, so a reader or a crash never sees a half
// written file in place of the old one.
BOOL ReplaceFileWith(const WCHAR* path, const std::string& bytes)
{
    WCHAR temp[MAX_PATH + 8];
    // A path too long to take ".tmp" within MAX_PATH + 8 characters fails here, before anything is
    // written.
    if (FAILED(StringCchPrintfW(temp, MAX_PATH + 8, L"%s.tmp", path)))
        return FALSE;
    HANDLE file = CreateFileW(temp, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return FALSE;
    DWORD written = 0;
    BOOL ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
              written == bytes.size() && FlushFileBuffers(file);
    CloseHandle(file);
    if (ok)
        ok = MoveFileExW(temp, path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (!ok) {
        DebugPrintf("CfgSave: cannot replace the settings file, error %lu\n", static_cast<unsigned long>(GetLastError()));
        DeleteFileW(temp);
    }
    return ok;
}

}  // namespace

CfgFileLock::CfgFileLock(const WCHAR* path)
{
    mutex_ = CreateMutexW(nullptr, FALSE, qo::W(LockName(path)));
    if (!mutex_)
        return;
    DWORD wait = WaitForSingleObject(mutex_, kLockWaitMs);
    // WAIT_ABANDONED means the previous owner ended while holding the lock; since every write is a
    // rename, the file is still whole.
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

// Passes the held mutex to the caller, who must release and close it (CfgFree does). When the lock
// is not held, the handle is closed here and NULL is returned. Either way the destructor has
// nothing left to do.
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
    // The buffer holds kCfgMaxName bytes plus the terminator, so a longer UTF-8 name or invalid
    // UTF-16 makes the conversion fail. The returned length counts the terminator, hence the - 1.
    int length = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, name, -1, buffer, sizeof buffer, nullptr, nullptr);
    if (length <= 0)
        return false;
    out->assign(buffer, length - 1);
    return true;
}

bool CfgNameAllowed(const std::string& name)
{
    // A '>' would close the header early on reading, and ",type" would cut the name short.
    return name.size() <= kCfgMaxName && name.find('>') == std::string::npos &&
           name.find(",type") == std::string::npos;
}

std::unique_ptr<CfgObject> CfgSkeleton()
{
    auto root = NewObject("cfgobj", "null", nullptr, 0);
    // The six bytes are "1.001" and its terminating zero.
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

std::unique_ptr<CfgObject> CfgParse(const BYTE* bytes, size_t size, bool* damaged)
{
    std::unique_ptr<CfgObject> root;
    CfgObject* current = nullptr;
    int depth = 0;
    bool collecting = false;
    bool broken = false;
    std::string tag;
    size_t i = 0;
    while (i < size && !broken) {
        const char c = static_cast<char>(bytes[i++]);
        if (!collecting) {
            if (c == '<') {
                collecting = true;
                tag.clear();
            }
            continue;
        }
        // A '>' closes the tag only once the tag holds "childobjs" or "endobj"; an earlier '>'
        // stays part of the tag. Data bytes are taken by count after the header, so they may
        // contain '<' or '>'.
        if (c != '>' || (tag.find("childobjs") == std::string::npos && tag.find("endobj") == std::string::npos)) {
            tag += c;
            if (tag.size() > kCfgMaxTag)
                broken = true;
            continue;
        }
        collecting = false;
        // At the root, current stays put and depth never drops below 0. A header after the root's
        // "<endobj>" therefore becomes another child of the root.
        if (tag.compare(0, 6, "endobj") == 0) {
            if (current && current->parent)
                current = current->parent;
            if (depth > 0)
                --depth;
            continue;
        }
        // Nesting deeper than kMaxDepth marks the file damaged before the header is parsed.
        if (depth >= kMaxDepth) {
            broken = true;
            break;
        }
        std::string name, type;
        int32_t length = 0;
        if (!ParseHeader(tag, &name, &type, &length) || length > static_cast<int64_t>(size - i)) {
            broken = true;  // an unreadable header or data cut short: keep what was read before it
            break;
        }
        auto object = NewObject(name, type, bytes + i, length);
        i += length;
        CfgObject* added = object.get();
        if (!root) {
            root = std::move(object);
        } else {
            object->parent = current;
            current->children.push_back(std::move(object));
        }
        current = added;
        ++depth;
    }
    *damaged = broken || collecting || depth != 0 || !root;
    return root;
}

CfgTree* CfgOpen(const WCHAR* path)
{
    if (!path)
        return nullptr;
    // The lock covers reading, creating and parsing, and then passes to the tree.
    CfgFileLock lock(path);
    if (!lock.Held())
        return nullptr;
    std::vector<BYTE> bytes;
    DWORD error = 0;
    if (!ReadWholeFile(path, &bytes, &error)) {
        // Only a missing file or folder is answered by writing the skeleton and reading it back;
        // every other read error returns NULL.
        if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND)
            return nullptr;
        if (!ReplaceFileWith(path, CfgSerialize(*CfgSkeleton())) || !ReadWholeFile(path, &bytes, &error))
            return nullptr;
    }
    auto tree = new CfgTree;
    tree->path = qo::U16(path);
    tree->root = CfgParse(bytes.data(), bytes.size(), &tree->damaged);
    // A damaged tree is still returned with whatever was parsed before the damage.
    if (tree->damaged)
        DebugPrintf("CfgOpen: the settings file is damaged; it is kept aside at the next save\n");
    tree->lock = lock.Release();
    return tree;
}

BOOL CfgSave(CfgTree* tree)
{
    // A tree whose file parsed to no root can never be saved over that file.
    if (!tree || !tree->root)
        return FALSE;
    const WCHAR* path = qo::W(tree->path);
    if (tree->damaged) {
        // The damaged original is copied, not moved, before it is overwritten, and the save is
        // refused if no copy is made. Clearing the flag keeps later saves from copying it again.
        if (!CfgKeepAside(path, false))
            return FALSE;
        tree->damaged = false;
    }
    return ReplaceFileWith(path, CfgSerialize(*tree->root));
}

// Tries "<path>.damaged-<local time to the second>", then the same name with "-1" to "-99"
// appended, taking the first name that does not exist. Returns FALSE when all 100 are taken.
BOOL CfgKeepAside(const WCHAR* path, bool move)
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    WCHAR aside[MAX_PATH + 40];
    for (int n = 0; n < 100; ++n) {
        StringCchPrintfW(aside, MAX_PATH + 40, n ? L"%s.damaged-%04d%02d%02d%02d%02d%02d-%d" : L"%s.damaged-%04d%02d%02d%02d%02d%02d",
                         path, now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond, n);
        if (GetFileAttributesW(aside) != INVALID_FILE_ATTRIBUTES)
            continue;
        DebugPrintf("CfgKeepAside: the damaged settings file is kept as %s\n", qo::Narrow(qo::U16(aside)).c_str());
        // The copy refuses to overwrite, so a name taken in the meantime makes the call fail
        // rather than clobber that file.
        return move ? MoveFileExW(path, aside, 0) : CopyFileW(path, aside, TRUE);
    }
    return FALSE;
}

// Releases and closes the mutex CfgOpen handed over; deleting the tree frees the objects its root
// owns.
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

// Returns the first child of that name. CfgAddChild does not check for duplicates, so after
// repeated adds this finds the earliest.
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
    // The type is bounded like a name, and the name must convert to UTF-8 and pass CfgNameAllowed
    // so that it serializes back into a readable header.
    if (!parent || !type || strlen(type) > kCfgMaxName || !CfgNameToUtf8(name, &utf8) || !CfgNameAllowed(utf8))
        return nullptr;
    auto object = NewObject(utf8, type, data, length);
    object->parent = parent;
    parent->children.push_back(std::move(object));
    return parent->children.back().get();
}

// Removes only the first child of that name, which frees that child's whole subtree.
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

// `names` holds max slots of slotChars WCHARs each. A name is cut to 127 UTF-16 units, then
// lstrcpynW cuts it to slotChars - 1 and terminates it. Returns the number of slots filled, which
// is 0 when max is 0 or below.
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
