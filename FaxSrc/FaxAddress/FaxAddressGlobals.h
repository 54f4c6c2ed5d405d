// Process-wide values of the address book: set once at start-up from the command line, the language choice
// and the main dialog's start, read by every part of the program.
#pragma once
#include <windows.h>
#include <string>

enum FaxLinkType { LINK_USB = 1, LINK_TCP = 2 };

struct FaxAddressGlobals {
    std::u16string PrinterName;          // field 0 of the command line
    int ResolutionIndex = 1;             // field 1: 0 standard, 1 fine, 2 superfine, 3 300 dpi
    int PaperIndex = 0;                  // field 2: 0 A4, 1 Letter, 2 Legal
    std::u16string JobIdText;            // field 3: spooler job id in decimal
    std::u16string PortText;             // field 4: host name or address, or "USB"
    int LinkType = LINK_USB;             // from PortText after the split
    std::u16string LanguageName;         // empty when no language library was loaded
    bool RightToLeftLanguage = false;    // "Hebrew" or "Arabic" was chosen
    std::u16string HelpFilePath;         // set when the main dialog starts
    std::u16string FaxWorkFolder;        // "<AppData>\QUOREL\Fax\", set when the main dialog starts
    HMODULE AddressBookResourceDll = nullptr;
};

extern FaxAddressGlobals g_faxAddr;

// The module every dialog template and string comes from: the language library once loaded, else the program.
HINSTANCE FaxAddrResources();
// A string of the current resource module (empty when the id has none).
std::u16string LoadResString(UINT id);
// The job id as a number (wcstol base 10 of JobIdText; 0 when it is not a number).
int JobIdNumber();
// A number as the lists show it, and a list or edit text read back as a number (leading digits, else 0).
std::u16string NumberText(int n);
int ReadNumber(const std::u16string& text);
