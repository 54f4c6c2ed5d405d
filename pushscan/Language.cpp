// Language of the tool's texts: the system LCID is mapped to one of the package's language indexes, and the
// index back to the LCID whose resources the tool uses.
#include "PushScan.h"

namespace {

// One row of the lookup table: each LCID in members maps to index, and index maps back to used.
struct LcidGroup {
    int index;
    LCID used;  // 0: the system LCID itself
    const LCID* members;
    int count;
};

const LCID kChinese[] = {4100, 2052};
const LCID kEnglish[] = {1033, 3081, 10249, 4105, 9225, 6153, 8201, 5129, 13321, 7177, 11273, 2057, 12297};
const LCID kJapanese[] = {1041};
const LCID kRussian[] = {1049};
const LCID kPortuguese[] = {1046, 2070};
const LCID kSpanish[] = {11274, 16394, 13322, 9226, 5130, 7178, 12298, 17418, 4106, 18442, 2058,
                         19466, 6154, 15370, 10250, 20490, 3082, 1034, 21514, 14346, 8202};
const LCID kFrench[] = {2060, 3084, 1036, 5132, 6156, 4108};
const LCID kPolish[] = {1045};
const LCID kGerman[] = {3079, 1031, 5127, 4103, 2055};
const LCID kItalian[] = {1040, 2064};
const LCID kArabic[] = {5121, 15361, 3073, 2049, 11265, 13313, 12289, 4097, 6145, 8193, 16385, 1025, 10241, 7169,
                        14337, 9217};
const LCID kTurkish[] = {1055};
const LCID kDanish[] = {1030};
const LCID kFinnish[] = {1035};
const LCID kDutch[] = {2067, 1043};
const LCID kCzech[] = {1029};
const LCID kNorwegian[] = {1044, 2068};
const LCID kSwedish[] = {2077, 1053};
const LCID kSlovak[] = {1051};
const LCID kHungarian[] = {1038};
const LCID kTraditionalChinese[] = {1028, 3076, 5124};
const LCID kHebrew[] = {1037};
const LCID kRomanian[] = {1048};
const LCID kLatvian[] = {1066, 42};

// GROUP takes the element count from the array's size, so a list can grow without its row being
// touched.
#define GROUP(index, used, list) {index, used, list, static_cast<int>(sizeof(list) / sizeof(list[0]))}
// Indexes are not contiguous (22 and 24 to 26 have no row), and an index without a row maps back
// to the system LCID. An LCID listed in two groups takes the first group's index.
const LcidGroup kGroups[] = {
    GROUP(0, 2052, kChinese),    GROUP(1, 1033, kEnglish),      GROUP(2, 1041, kJapanese),
    GROUP(3, 1049, kRussian),    GROUP(4, 1046, kPortuguese),   GROUP(5, 11274, kSpanish),
    GROUP(6, 2060, kFrench),     GROUP(7, 1045, kPolish),       GROUP(8, 3079, kGerman),
    GROUP(9, 0, kItalian),       GROUP(10, 5121, kArabic),      GROUP(11, 1055, kTurkish),
    GROUP(12, 1030, kDanish),    GROUP(13, 1035, kFinnish),     GROUP(14, 2067, kDutch),
    GROUP(15, 1029, kCzech),     GROUP(16, 1044, kNorwegian),   GROUP(17, 2077, kSwedish),
    GROUP(18, 1051, kSlovak),    GROUP(19, 1038, kHungarian),   GROUP(20, 1028, kTraditionalChinese),
    GROUP(21, 1037, kHebrew),    GROUP(23, 1048, kRomanian),    GROUP(27, 1066, kLatvian),
};
#undef GROUP

const int kEnglishIndex = 1;
// Language that LoadUiString uses. Only SelectUiLanguage changes it, and it only ever holds 2052
// or 1033.
LANGID g_uiLanguage = 1033;

}  // namespace

int LanguageIndexForLcid(LCID lcid)
{
    // Searches every member of every group in turn; an LCID found nowhere yields English.
    for (const LcidGroup& group : kGroups)
        for (int i = 0; i < group.count; ++i)
            if (group.members[i] == lcid) return group.index;
    return kEnglishIndex;
}

int GetOsLanguageIndex()
{
    return LanguageIndexForLcid(GetSystemDefaultLCID());
}

LCID LanguageIndexToLcid(int index)
{
    // The first row with the index wins. Its used LCID is returned, or the system LCID when used
    // is 0, as in the Italian row.
    for (const LcidGroup& group : kGroups)
        if (group.index == index) return group.used ? group.used : GetSystemDefaultLCID();
    return GetSystemDefaultLCID();
}

void SelectUiLanguage(LCID lcid)
{
    OSVERSIONINFOW version = {};
    version.dwOSVersionInfoSize = sizeof(version);
    GetVersionExW(&version);
    // The same LCID sets the thread locale when the major version is below 6 and the thread UI
    // language otherwise.
    if (version.dwMajorVersion < 6)
        SetThreadLocale(lcid);
    else
        SetThreadUILanguage(LANGIDFROMLCID(lcid));
    // The texts exist in English and Chinese; the choice is kept here because a thread's UI language is not
    // always honoured by the resource lookup.
    g_uiLanguage = (LANGIDFROMLCID(lcid) == 2052) ? 2052 : 1033;
}

bool LoadUiStringFor(LANGID language, UINT id, WCHAR* text, int chars)
{
    if (chars <= 0) return false;
    text[0] = 0;
    HMODULE module = GetModuleHandleW(nullptr);
    const LPCWSTR stringTable = MAKEINTRESOURCEW(6);
    // String ids are stored in blocks named id / 16 + 1. For id 35 that is block 3, and 35 % 16 =
    // 3 strings are skipped inside it. The block in the requested language is tried first, then
    // the 1033 one.
    HRSRC block = FindResourceExW(module, stringTable, MAKEINTRESOURCEW(id / 16 + 1), language);
    if (!block) block = FindResourceExW(module, stringTable, MAKEINTRESOURCEW(id / 16 + 1), 1033);
    if (!block) return false;
    DWORD size = SizeofResource(module, block);
    const WCHAR* p = static_cast<const WCHAR*>(LockResource(LoadResource(module, block)));
    if (!p) return false;
    const WCHAR* end = p + size / sizeof(WCHAR);
    // A string block holds 16 counted strings.
    for (UINT i = 0; i < id % 16; ++i) {
        if (p >= end) return false;
        // Each string is a length word followed by that many characters, so p + 1 + *p is the next
        // one. The checks against end keep a malformed block from leading the walk outside the
        // resource.
        p += 1 + *p;
    }
    // An empty string counts as missing, so text stays empty and false is returned.
    if (p >= end || p + 1 + *p > end || *p == 0) return false;
    // The string is cut to fit: with chars 64 and a 100-character string, 63 characters and the
    // terminator are written.
    int length = *p < chars - 1 ? *p : chars - 1;
    for (int i = 0; i < length; ++i) text[i] = p[1 + i];
    text[length] = 0;
    return true;
}

bool LoadUiString(UINT id, WCHAR* text, int chars)
{
    return LoadUiStringFor(g_uiLanguage, id, text, chars);
}
