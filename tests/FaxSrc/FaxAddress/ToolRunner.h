// Helpers of the address book tests: a temporary folder and the outside readers of phone-book exports.
#pragma once
#include <windows.h>
#include <string>

// A fresh folder under the Windows temporary folder (Windows path, no trailing backslash).
std::u16string TestTempDir(const std::u16string& name);
// Runs phonebook_check.py (Debian's python3, which has the vobject package) on a Windows file; stdout into
// *out. Returns the exit status, or -1 when it could not be run.
int RunPhoneBookCheck(const char* kind, const std::u16string& windowsPath, const char* encoding, std::string* out);
// Runs make_import_exports.py, which writes its address-book exports into the Windows folder.
int RunImportExportsScript(const std::u16string& windowsDir, std::string* out);
