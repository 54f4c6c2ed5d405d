// The PCL6 library's per-user files: the settings file (a tree of tagged records) and the font
// substitution file.
#include "FuzzEngine.h"
#include <cstring>
#include "CfgFile.h"
#include "FontSubstitutionFile.h"

namespace {

// A tree read from any bytes writes out as bytes that read back as the same tree.
[[maybe_unused]] void RunSettings(const BYTE* data, size_t size)
{
    bool damaged = false;
    std::unique_ptr<CfgObject> root = CfgParse(data, size, &damaged);
    if (!root) return;
    std::string bytes = CfgSerialize(*root);
    bool again = false;
    std::unique_ptr<CfgObject> reread = CfgParse(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size(), &again);
    FUZZ_CHECK(reread && !again);
    FUZZ_CHECK(CfgSerialize(*reread) == bytes);
}

// The file at its place in the user's folder, read as the font substitution dialog reads it.
[[maybe_unused]] void RunFontFile(const BYTE* data, size_t size)
{
    WCHAR path[MAX_PATH];
    FUZZ_CHECK(GetFontSubstitutionFilePath(path));
    HANDLE h = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    FUZZ_CHECK(h != INVALID_HANDLE_VALUE);
    DWORD written = 0;
    FUZZ_CHECK(!size || (WriteFile(h, data, static_cast<DWORD>(size), &written, nullptr) && written == size));
    CloseHandle(h);
    FontSubstitutionList list;
    ReadFontSubstitutionFile(&list);
    FUZZ_CHECK(list.count <= size / sizeof(FontSubstitutionEntry));
    for (uint32_t i = 0; i < list.count; ++i) FUZZ_CHECK(list.entries[i].faceName[255] == 0);
    FreeFontSubstitutionList(&list);
    // Leave no fuzzed list behind as the user's own: the dialog would show it to the next test.
    DeleteFileW(path);
}

}  // namespace

// Tokens hold NUL bytes (UTF-16 text, little-endian fields): string literals keep them.
using namespace std::string_literals;

#ifdef QOFUZZ_FONTFILE
QOFUZZ_MAIN("fontfile", RunFontFile, {"\x01\x00\x00\x00"s, "\xff\xff\xff\xff"s, "A\0r\0i\0a\0l\0"s}, 16384)
#else
QOFUZZ_MAIN("pcl6settings", RunSettings, {"cfgobj", "string", "binary", "null", "\xff\xff\xff\x7f"}, 32768)
#endif
