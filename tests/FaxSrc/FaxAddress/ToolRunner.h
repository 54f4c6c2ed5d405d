// Helpers of the address book tests: a temporary folder and outside tools run from the Wine process.
#pragma once
#include <windows.h>
#include <string>
#include <vector>

// A fresh folder under the Windows temporary folder (Windows path, no trailing backslash).
std::u16string TestTempDir(const std::u16string& name);
// Runs /usr/bin/python3 with the script and Windows paths converted to Unix paths; stdout (and stderr) into
// *out. Returns the exit code, or -1 when the tool could not be started.
int RunPython(const std::u16string& script, const std::vector<std::u16string>& windowsPaths, std::string* out);
