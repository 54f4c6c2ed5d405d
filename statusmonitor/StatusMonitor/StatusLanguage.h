// The language library of the status programs: "qocedarsm<suffix>.dll" beside the program, chosen from the
// "Language" value of the PCL6 driver's registry key, else from the system's default language.
#pragma once
#include <windows.h>

#include <string>

// The "Language" value under HKLM "Software\Quorel CedarFX Series PCL6" (at most 63 characters; empty when
// the key or value is missing).
std::u16string ReadLanguageSetting();
// The language name for a language id: Traditional Chinese by its sublanguage (Taiwan, Hong Kong, Macau,
// the neutral traditional id), every other language by its primary language; "English" for the rest.
std::u16string LanguageNameForLangId(LANGID lang);
// The library file for a language name (exact, case-sensitive); "qocedarsmenus.dll" for unknown names.
const WCHAR* LanguageLibraryFileName(const std::u16string& languageName);
// The folder of this program's file, up to and including its last backslash.
std::u16string OwnFolder();
// The full path of the language library to load (at most MAX_PATH - 1 characters).
std::u16string GetLanguageDllPath();
