// Helpers of the address book's tests: Unix paths of Windows files and the Python readers beside the tests.
#pragma once
#include <windows.h>
#include <string>

namespace qotest {
// The Unix path of a Windows path (through Wine).
std::string UnixPath(const std::u16string& windowsPath);
// Runs "python3 <tests>/FaxSrc/FaxAddress/<script> args" and returns what it printed.
std::string RunPython(const std::string& script, const std::string& args);
// The English language library installed in the printer driver folder, loaded as data; null when missing.
HMODULE LoadEnglishLibrary();
}  // namespace qotest
