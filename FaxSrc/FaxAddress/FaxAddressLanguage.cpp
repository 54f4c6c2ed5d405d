/*
 * Picks the address book's language and the files that go with it. The name comes from the
 * driver's registry value, or from the system default language identifier when that value is
 * empty. LanguageFilesFor turns the name into the codes that build the library and help file names
 * in the printer-driver folder. LoadLanguageResources and GetHelpFilePath both follow this same
 * route.
 */
#include "FaxAddressLanguage.h"
#include "QoWide.h"
#include <winspool.h>

namespace {

// One supported language: its name and the codes put into the library and help file names. The two
// codes differ only for Hebrew, which uses the English help file.
struct LanguageRow {
    const char16_t* name;
    const char16_t* libraryCode;
    const char16_t* helpCode;
};

const LanguageRow kLanguages[] = {
    {u"Simplified_Chinese", u"zhcn", u"zhcn"}, {u"Traditional_Chinese", u"zhtw", u"zhtw"},
    {u"English", u"enus", u"enus"},           {u"Russian", u"ru", u"ru"},
    {u"Japanese", u"ja", u"ja"},              {u"French", u"fr", u"fr"},
    {u"Italian", u"it", u"it"},               {u"Spanish", u"esmx", u"esmx"},
    {u"German", u"de", u"de"},                {u"Turkish", u"tr", u"tr"},
    {u"Polish", u"pl", u"pl"},                {u"Hebrew", u"he", u"enus"},
    {u"Arabic", u"ar", u"ar"},
};

const WCHAR kDriverKey[] = L"Software\\Quorel CedarFX Series PCL6";

}  // namespace

// Linear search by exact name. Names that LanguageNameFromLangId can give but the table lacks,
// such as Norwegian and Swedish, get the English codes, so a Swedish system loads
// "qocedarfaxaddrenus.dll".
FaxLanguageFiles LanguageFilesFor(const std::u16string& languageName)
{
    for (const LanguageRow& row : kLanguages)
        if (languageName == row.name)
            return {row.libraryCode, row.helpCode};
    return {u"enus", u"enus"};
}

bool IsRightToLeftLanguage(const std::u16string& languageName)
{
    return languageName == u"Hebrew" || languageName == u"Arabic";
}

std::u16string LanguageNameFromLangId(LANGID id)
{
    switch (id) {
    case 0x0804: case 0x0C04: case 0x1004: case 0x1404:
        return u"Simplified_Chinese";
    case 0x0404:
        return u"Traditional_Chinese";
    case 0x0409: case 0x0809: case 0x0C09: case 0x1009: case 0x1409: case 0x1809: case 0x1C09: case 0x2009:
    case 0x2409: case 0x2809: case 0x2C09: case 0x3009: case 0x3409: case 0x4009: case 0x4409: case 0x4809:
        return u"English";
    case 0x0419:
        return u"Russian";
    case 0x0411:
        return u"Japanese";
    default:
        break;
    }
    // In a LANGID the low ten bits are the primary language, so one mask test covers every Arabic
    // variant: 0x3C01 & 0x3FF is 0x001 and lies in 0x0401..0x4001, giving Arabic.
    if ((id & 0x3FF) == 0x001 && id >= 0x0401 && id <= 0x4001)
        return u"Arabic";
    switch (id) {
    case 0x040C: case 0x080C: case 0x0C0C: case 0x100C: case 0x140C: case 0x180C:
        return u"French";
    case 0x0410: case 0x0810:
        return u"Italian";
    default:
        break;
    }
    // The same test for Spanish starts at 0x080A, so 0x040A fails it and ends in the default
    // English below.
    if ((id & 0x3FF) == 0x00A && id >= 0x080A && id <= 0x4C0A)
        return u"Spanish";
    switch (id) {
    case 0x0414: case 0x0814:
        return u"Norwegian";
    case 0x041D: case 0x081D:
        return u"Swedish";
    case 0x040D:
        return u"Hebrew";
    case 0x0407: case 0x0807: case 0x0C07: case 0x1007: case 0x1407:
        return u"German";
    case 0x041F:
        return u"Turkish";
    case 0x0415:
        return u"Polish";
    default:
        return u"English";
    }
}

std::u16string LanguageFromSystem()
{
    return LanguageNameFromLangId(GetSystemDefaultLangID());
}

std::u16string ReadDriverLanguage()
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kDriverKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return {};
    WCHAR value[129] = {};  // 256 bytes of value and a terminator that the registry need not supply
    // The size is in bytes: 256 bytes are 128 WCHARs, so value[128] is never filled by the call
    // and zeroing it below always ends the text. A longer value fails the query and gives the
    // empty name.
    DWORD size = 256;
    LONG rc = RegQueryValueExW(key, L"Language", nullptr, nullptr, reinterpret_cast<BYTE*>(value), &size);
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS)
        return {};
    value[128] = 0;
    std::u16string result = qo::U16(value);
    OutputDebugStringW(qo::W(u"Language = " + result));
    return result;
}

std::u16string GetDriverDataDir()
{
    WCHAR dir[261] = {};
    DWORD needed = 0;
    // sizeof(dir) passes the buffer size in bytes, 522, and dir[260] is cleared afterwards so the
    // text ends inside the buffer.
    if (!GetPrinterDriverDirectoryW(nullptr, nullptr, 1, reinterpret_cast<BYTE*>(dir), sizeof(dir), &needed))
        return {};
    dir[260] = 0;
    return qo::U16(dir) + u"\\3\\";
}

std::u16string GetHelpFilePath()
{
    std::u16string name = ReadDriverLanguage();
    if (name.empty())
        name = LanguageFromSystem();
    // A Hebrew name gives "qocedarfaxenus.chm", because its help code is the English one.
    return GetDriverDataDir() + u"qocedarfax" + LanguageFilesFor(name).helpCode + u".chm";
}

bool LoadLanguageResources(FaxAddressGlobals& g)
{
    std::u16string name = ReadDriverLanguage();
    if (name.empty())
        name = LanguageFromSystem();
    g.LanguageName = name;
    if (IsRightToLeftLanguage(name))
        g.RightToLeftLanguage = true;

    // Only the driver folder is trusted: with no folder there is no library (a bare name would be looked
    // up in the current directory and on PATH).
    std::u16string dir = GetDriverDataDir();
    HMODULE dll = nullptr;
    if (!dir.empty()) {
        std::u16string path = dir + u"qocedarfaxaddr" + LanguageFilesFor(name).libraryCode + u".dll";
        dll = LoadLibraryW(qo::W(path));
    }
    // On failure the name is cleared, but the right-to-left flag stays as set above.
    if (!dll) {
        g.LanguageName.clear();
        return false;
    }
    g.AddressBookResourceDll = dll;
    return true;
}
