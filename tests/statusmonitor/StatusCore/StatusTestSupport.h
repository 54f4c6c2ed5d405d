// Helpers of the status core tests: temporary folders, Unix and Windows paths, the Python status file
// checker, helper processes.
#pragma once
#include <windows.h>
#include <string>

namespace statustest {

// A fresh folder under the temporary folder, removed with its files by the destructor.
class TempDir {
public:
    explicit TempDir(const char16_t* name);
    ~TempDir();
    const std::u16string& Path() const { return path_; }
    std::u16string File(const char16_t* name) const { return path_ + u"\\" + name; }

private:
    std::u16string path_;
};

std::string UnixPath(const std::u16string& windowsPath);
std::u16string WindowsPath(const std::string& unixPath);

// Runs a shell command; its exit code, stdout in *out.
int RunCommand(const std::string& command, std::string* out);
// Runs tests/statusmonitor/StatusCore/statusfile_check.py with the arguments; its exit code, stdout in *out.
int RunChecker(const std::string& args, std::string* out);
// Quotes one argument for a shell command line.
std::string ShellQuote(const std::string& text);

// Starts a Windows program (by its Windows path) with a command line; the process handle.
HANDLE StartProcess(const std::u16string& program, const std::u16string& arguments);
// A program built beside the test (in this folder of the build tree), by its Windows path.
std::u16string BuiltProgram(const char* name);

}  // namespace statustest
