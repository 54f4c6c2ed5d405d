// Shared helpers of the fax UI tests: the fax printer of the test prefix and the package's files.
#pragma once
#include "qotest.h"
#include "SheetHost.h"
#include <commctrl.h>
#include <string>
#include <vector>

namespace faxtest {

extern const WCHAR kFaxPrinter[];  // "Quorel CedarFX Fax" (printer and driver)

// Makes sure the prefix has the fax printer (the installer's, or one added here on the FILE: port with
// the staged library) and its "Suffix" value; returns an open handle (the caller closes it).
HANDLE OpenFaxPrinter();
// The driver folder (printer-driver directory + "\3").
std::u16string DriverFolder();
// A path inside the source tree, in Windows form.
std::u16string SourcePath(const char* relative);
// Writes text into a new file in the temp folder and returns its Windows path.
std::u16string WriteTempFile(const char* name, const std::string& text);
std::vector<BYTE> ReadFileBytes(const std::u16string& path);

// The class-library dialog inside the current page of a sheet.
HWND PageDialog(HWND sheet);
std::u16string ItemText(HWND dialog, int id);
std::u16string ComboItem(HWND combo, int index);

}  // namespace faxtest
