/*
 * Chooses the language library. The registry setting comes first; otherwise the system default
 * language id is mapped to a name. Each name maps to a file in the program's own folder. Unknown
 * names and unmapped ids fall back to English. A path too long for MAX_PATH comes back empty, so
 * the caller can reject it.
 */
#include "StatusLanguage.h"

#include "QoWide.h"

namespace {

struct NamedLibrary {
    const char16_t* name;
    const WCHAR* file;
};

// Names are matched exactly against the registry text and against the names from
// LanguageNameForLangId. Japanese, Norwegian and Swedish have no entry here, so they load the
// English library.
const NamedLibrary kLibraries[] = {
    { u"Simplified_Chinese", L"qocedarsmzhcn.dll" }, { u"Traditional_Chinese", L"qocedarsmzhtw.dll" },
    { u"English", L"qocedarsmenus.dll" },            { u"Russian", L"qocedarsmru.dll" },
    { u"Arabic", L"qocedarsmar.dll" },               { u"French", L"qocedarsmfr.dll" },
    { u"Italian", L"qocedarsmit.dll" },              { u"Spanish", L"qocedarsmesmx.dll" },
    { u"German", L"qocedarsmde.dll" },               { u"Turkish", L"qocedarsmtr.dll" },
    { u"Polish", L"qocedarsmpl.dll" },               { u"Hebrew", L"qocedarsmhe.dll" },
    { u"Portuguese", L"qocedarsmpt.dll" },
};

struct PrimaryName {
    WORD primary;
    const char16_t* name;
};

// Keyed by the primary language id, the low 10 bits of a LANGID.
const PrimaryName kPrimaryNames[] = {
    { 1, u"Arabic" },   { 4, u"Simplified_Chinese" }, { 7, u"German" },     { 9, u"English" },
    { 10, u"Spanish" }, { 12, u"French" },            { 13, u"Hebrew" },    { 16, u"Italian" },
    { 17, u"Japanese" }, { 20, u"Norwegian" },        { 21, u"Polish" },    { 22, u"Portuguese" },
    { 25, u"Russian" }, { 29, u"Swedish" },           { 31, u"Turkish" },
};

const WCHAR kDriverKey[] = L"Software\\Quorel CedarFX Series PCL6";
const int kLanguageChars = 64;

}  // namespace

std::u16string ReadLanguageSetting()
{
    HKEY key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kDriverKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return {};
    WCHAR value[kLanguageChars + 1] = {};
    // One WCHAR of the zeroed buffer is held back, so the text is always terminated even when the
    // stored value lacks a terminator.
    DWORD size = sizeof(value) - sizeof(WCHAR);
    DWORD type = 0;
    LONG rc = RegQueryValueExW(key, L"Language", nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
    RegCloseKey(key);
    // Only string types count; a failed query or any other type reads as no setting.
    if (rc != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ))
        return {};
    // Cuts the text to at most 63 characters.
    value[kLanguageChars - 1] = 0;
    return qo::U16(value);
}

std::u16string LanguageNameForLangId(LANGID lang)
{
    switch (lang) {
    // Traditional Chinese needs the full LANGID. Its primary id, 4, is shared with Simplified
    // Chinese, which the primary table gives.
    case 0x0404:  // Taiwan
    case 0x0C04:  // Hong Kong
    case 0x1404:  // Macau
    case 0x7C04:  // Chinese (Traditional)
        return u"Traditional_Chinese";
    }
    WORD primary = PRIMARYLANGID(lang);
    for (const PrimaryName& p : kPrimaryNames) {
        if (p.primary == primary)
            return p.name;
    }
    // Example: 0x0C0A has primary 0x0A = 10, which the table names Spanish. An id with a primary
    // missing from the table gets English.
    return u"English";
}

const WCHAR* LanguageLibraryFileName(const std::u16string& languageName)
{
    for (const NamedLibrary& l : kLibraries) {
        if (languageName == l.name)
            return l.file;
    }
    return L"qocedarsmenus.dll";
}

std::u16string OwnFolder()
{
    WCHAR path[MAX_PATH] = {};
    DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    // GetModuleFileName returns MAX_PATH when it truncates; that case counts as no path rather
    // than a cut one.
    std::u16string folder = qo::U16(path, length < MAX_PATH ? length : 0);
    size_t slash = folder.find_last_of(u'\\');
    // The trailing backslash is kept so a file name can be appended directly. With no backslash
    // the folder is empty.
    folder.erase(slash == std::u16string::npos ? 0 : slash + 1);
    return folder;
}

std::u16string GetLanguageDllPath()
{
    std::u16string name = ReadLanguageSetting();
    if (name.empty())
        name = LanguageNameForLangId(GetSystemDefaultLangID());
    std::u16string path = OwnFolder() + qo::U16(LanguageLibraryFileName(name));
    // A path of MAX_PATH characters or more becomes empty, which InitInstance treats as a failed
    // load.
    if (path.size() >= MAX_PATH)
        path.clear();
    return path;
}
