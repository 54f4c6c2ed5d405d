// The address book's language: the language name from the PCL6 driver's registry value "Language" or from
// the system language, the language library "qocedarfaxaddr<code>.dll" and the help file
// "qocedarfax<code>.chm" in the printer-driver folder.
#pragma once
#include <windows.h>
#include <string>
#include "FaxAddressGlobals.h"

struct FaxLanguageFiles {
    std::u16string libraryCode;  // code of the language library
    std::u16string helpCode;     // code of the help file
};

// Exact, case-sensitive lookup; unknown names give English.
FaxLanguageFiles LanguageFilesFor(const std::u16string& languageName);
bool IsRightToLeftLanguage(const std::u16string& languageName);
// The language name for a language identifier (the system default language).
std::u16string LanguageNameFromLangId(LANGID id);
std::u16string LanguageFromSystem();
// The registry value "Language" under HKLM "Software\Quorel CedarFX Series PCL6", at most 128 characters.
std::u16string ReadDriverLanguage();
// The printer-driver folder followed by "\3\", or empty when the spooler cannot tell it.
std::u16string GetDriverDataDir();
std::u16string GetHelpFilePath();
// Loads the language library and makes it the program's resource source; false keeps the built-in ones.
bool LoadLanguageResources(FaxAddressGlobals& g);
