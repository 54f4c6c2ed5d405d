/*
 * Reads the full name of every font in a .ttf or .ttc file, one slot per font.
 * ReadTrueTypeFaceName gathers each font's offset (the collection's offset list, or 0 for a single
 * font), ReadFont checks the font's offset table and finds its 'name' record, and ReadNameTable
 * copies a qualifying full name into the slot. FontFile checks every read against the file size
 * taken when it opened. An AbortFile from any font clears all slots, and the call then returns 0.
 */
#include "TrueTypeNames.h"

#include "Pcl6Support.h"

namespace {

// Reads pieces of a font file; every piece must lie inside the file.
class FontFile {
public:
    // When the file cannot be opened or its size cannot be read, size_ stays 0, so Holds refuses
    // any piece with a nonzero length.
    explicit FontFile(const WCHAR* path)
        : file_(CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr))
    {
        LARGE_INTEGER size = {};
        if (file_ != INVALID_HANDLE_VALUE && GetFileSizeEx(file_, &size))
            size_ = static_cast<uint64_t>(size.QuadPart);
    }
    ~FontFile()
    {
        if (file_ != INVALID_HANDLE_VALUE)
            CloseHandle(file_);
    }
    FontFile(const FontFile&) = delete;
    FontFile& operator=(const FontFile&) = delete;

    bool IsOpen() const { return file_ != INVALID_HANDLE_VALUE; }
    uint64_t Size() const { return size_; }
    // Comparing length with size_ - offset only after offset <= size_ keeps the sum from
    // overflowing: with size 100, offset 90 and length 20, 20 > 10 fails.
    bool Holds(uint64_t offset, uint64_t length) const { return offset <= size_ && length <= size_ - offset; }
    bool Read(uint64_t offset, void* buffer, DWORD length) const
    {
        if (!Holds(offset, length))
            return false;
        LARGE_INTEGER at;
        at.QuadPart = static_cast<LONGLONG>(offset);
        DWORD read = 0;
        return SetFilePointerEx(file_, at, nullptr, FILE_BEGIN) && ReadFile(file_, buffer, length, &read, nullptr) &&
               read == length;
    }

private:
    HANDLE file_;
    uint64_t size_ = 0;
};

// TrueType stores its fields big-endian, so bytes 0x01 0x02 give 0x0102.
uint16_t Be16(const BYTE* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
uint32_t Be32(const BYTE* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

constexpr uint16_t kFullNameId = 4;
constexpr uint16_t kSimplifiedChinese = 0x0804;
constexpr uint16_t kUsEnglish = 0x0409;
constexpr DWORD kMaxNameBytes = 510;

enum class FontResult { Named, Unnamed, AbortFile };

// The 'name' table of one font: the last qualifying full name goes into the slot.
FontResult ReadNameTable(const FontFile& file, uint64_t tableOffset, uint64_t tableLength, FaceNameSlot* slot)
{
    BYTE header[6];
    if (tableLength < sizeof header || !file.Holds(tableOffset, tableLength) || !file.Read(tableOffset, header, 6))
        return FontResult::Unnamed;
    const uint16_t count = Be16(header + 2);
    const uint64_t strings = tableOffset + Be16(header + 4);
    const uint64_t tableEnd = tableOffset + tableLength;
    // The header is 6 bytes and each name record is 12, so 3 records need 42 bytes of table.
    if (6 + uint64_t(count) * 12 > tableLength)
        return FontResult::Unnamed;
    std::vector<BYTE> records(static_cast<size_t>(count) * 12);
    if (count && !file.Read(tableOffset + 6, records.data(), static_cast<DWORD>(records.size())))
        return FontResult::Unnamed;
    bool named = false;
    for (uint16_t i = 0; i < count; ++i) {
        const BYTE* r = records.data() + i * 12;
        const uint16_t platform = Be16(r), encoding = Be16(r + 2), language = Be16(r + 4), nameId = Be16(r + 6);
        const uint16_t length = Be16(r + 8);
        if (nameId != kFullNameId || length == 0)
            continue;
        // One Simplified Chinese full name fails the whole file, even after other records were
        // copied.
        if (language == kSimplifiedChinese)
            return FontResult::AbortFile;
        // A record is read as UTF-16 when it is on platform 0, has encoding 1 with language 0, or
        // is US English. Of the rest, only platform 1 is read, one byte per character, and
        // everything else is skipped.
        const bool utf16 = platform == 0 || (encoding == 1 && language == 0) || language == kUsEnglish;
        if (!utf16 && platform != 1)
            continue;
        const uint64_t at = strings + Be16(r + 10);
        // A 600-byte string is cut to 510 bytes, which is 255 UTF-16 characters, leaving room in
        // the slot for the terminator.
        const DWORD bytes = length < kMaxNameBytes ? length : kMaxNameBytes;
        // The string must lie inside its own table, not just inside the file.
        if (at > tableEnd || bytes > tableEnd - at)
            continue;   // a string past its table
        BYTE text[kMaxNameBytes];
        if (!file.Read(at, text, bytes))
            continue;
        int chars = 0;
        if (utf16) {
            for (DWORD b = 0; b + 1 < bytes && chars < kFaceNameChars - 1; b += 2)   // an odd last byte is dropped
                slot->name[chars++] = static_cast<WCHAR>(text[b] << 8 | text[b + 1]);
        } else {
            for (DWORD b = 0; b < bytes && chars < kFaceNameChars - 1; ++b)
                slot->name[chars++] = text[b];
        }
        slot->name[chars] = 0;
        // Each qualifying record overwrites the slot, so the last one decides. If that last one
        // gives no characters, the slot is empty and the font is Unnamed.
        named = chars > 0;
    }
    return named ? FontResult::Named : FontResult::Unnamed;
}

// One font at the offset of its offset table.
FontResult ReadFont(const FontFile& file, uint64_t offset, FaceNameSlot* slot)
{
    BYTE table[12];
    if (!file.Read(offset, table, sizeof table))
        return FontResult::AbortFile;
    if (Be32(table) != 0x00010000)
        return FontResult::AbortFile;   // OpenType outlines ("OTTO") and anything else
    const uint16_t numTables = Be16(table + 4);
    for (uint16_t i = 0; i < numTables; ++i) {
        BYTE record[16];
        if (!file.Read(offset + 12 + uint64_t(i) * 16, record, sizeof record))
            return FontResult::AbortFile;
        if (record[0] == 'n' && record[1] == 'a' && record[2] == 'm' && record[3] == 'e')
            return ReadNameTable(file, Be32(record + 8), Be32(record + 12), slot);
    }
    // Without a 'name' table the slot keeps the zeros it got at 279.
    return FontResult::Unnamed;
}

bool HasExtension(const WCHAR* path, const WCHAR* extension)
{
    const int length = lstrlenW(path);
    // Compares only the last three characters, ignoring case, so "ARIAL.TTF" matches "ttf".
    return length >= 3 && CompareStringOrdinal(path + length - 3, 3, extension, 3, TRUE) == CSTR_EQUAL;
}

}  // namespace

int ReadTrueTypeFaceName(const WCHAR* path, TrueTypeFaceNames* result)
{
    if (!result)
        return 0;
    // Cleared first, so every early return leaves no slots.
    result->fonts.clear();
    if (!path)
        return 0;
    const bool collection = HasExtension(path, L"ttc");
    if (!collection && !HasExtension(path, L"ttf"))
        return 0;
    FontFile file(path);
    if (!file.IsOpen())
        return 0;
    std::vector<uint64_t> offsets;
    if (collection) {
        BYTE header[12];
        if (!file.Read(0, header, sizeof header))
            return 0;
        const uint32_t numFonts = Be32(header + 8);
        // Every font needs its offset and a 12-byte offset table: a count the file cannot hold fails it.
        if (numFonts == 0 || uint64_t(numFonts) * 16 > file.Size() - 12) {
            DebugPrintf("ReadTrueTypeFaceName: a collection of %u fonts in %llu bytes\n", numFonts,
                        static_cast<unsigned long long>(file.Size()));
            return 0;
        }
        std::vector<BYTE> raw(static_cast<size_t>(numFonts) * 4);
        if (!file.Read(12, raw.data(), static_cast<DWORD>(raw.size())))
            return 0;
        for (uint32_t i = 0; i < numFonts; ++i)
            offsets.push_back(Be32(raw.data() + i * 4));
    } else {
        offsets.push_back(0);
    }
    result->fonts.assign(offsets.size(), FaceNameSlot{});
    for (size_t i = 0; i < offsets.size(); ++i) {
        if (ReadFont(file, offsets[i], &result->fonts[i]) == FontResult::AbortFile) {
            result->fonts.clear();
            return 0;
        }
    }
    // The count includes fonts whose slot stayed empty.
    return static_cast<int>(result->fonts.size());
}
