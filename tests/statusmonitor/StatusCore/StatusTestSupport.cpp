/*
 * Helpers for the status tests. They make per-test temporary folders that are removed with their
 * files, convert between Windows and Unix paths through the Wine exports of kernel32, and quote
 * text for a Unix shell. They also run the Python checker there and start the built helper
 * programs. The source and binary trees come from QO_SOURCE_DIR and QO_BINARY_DIR, and each
 * defaults to ".".
 */
#include "StatusTestSupport.h"
#include "qocommand.h"
#include <cstdio>
#include <cstdlib>
#include "QoWide.h"

namespace statustest {

TempDir::TempDir(const char16_t* name)
{
    WCHAR tmp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, tmp);
    static int serial = 0;
    // The process id and the static serial keep folders apart across concurrent test processes and
    // across TempDirs in one process. A failure to create the folder is not reported.
    path_ = qo::U16(tmp) + name + qo::Format(L"-%lu-%d", GetCurrentProcessId(), serial++);
    CreateDirectoryW(qo::W(path_), nullptr);
}

// Removes only plain files, after clearing read-only; a subfolder would make RemoveDirectoryW
// fail.
TempDir::~TempDir()
{
    WIN32_FIND_DATAW found;
    std::u16string pattern = path_ + u"\\*";
    HANDLE h = FindFirstFileW(qo::W(pattern), &found);
    if (h != INVALID_HANDLE_VALUE) {
        do {
            std::u16string name = qo::U16(found.cFileName);
            if (name == u"." || name == u"..")
                continue;
            std::u16string file = path_ + u"\\" + name;
            SetFileAttributesW(qo::W(file), FILE_ATTRIBUTE_NORMAL);
            DeleteFileW(qo::W(file));
        } while (FindNextFileW(h, &found));
        FindClose(h);
    }
    RemoveDirectoryW(qo::W(path_));
}

std::string UnixPath(const std::u16string& windowsPath)
{
    using Fn = char*(CDECL*)(LPCWSTR);
    // Looked up once; outside Wine fn is null and the result is "". The returned name is freed
    // from the process heap.
    static Fn fn = reinterpret_cast<Fn>(GetProcAddress(GetModuleHandleW(L"kernel32"), "wine_get_unix_file_name"));
    char* name = fn ? fn(qo::W(windowsPath)) : nullptr;
    if (!name)
        return "";
    std::string out = name;
    HeapFree(GetProcessHeap(), 0, name);
    return out;
}

std::u16string WindowsPath(const std::string& unixPath)
{
    using Fn = WCHAR*(CDECL*)(const char*);
    static Fn fn = reinterpret_cast<Fn>(GetProcAddress(GetModuleHandleW(L"kernel32"), "wine_get_dos_file_name"));
    WCHAR* name = fn ? fn(unixPath.c_str()) : nullptr;
    if (!name)
        return u"";
    std::u16string out = qo::U16(name);
    HeapFree(GetProcessHeap(), 0, name);
    return out;
}

// Wraps the text in single quotes and turns each ' into '\'' so that it ends, escapes and reopens
// the quote: it's becomes 'it'\''s'.
std::string ShellQuote(const std::string& text)
{
    std::string out = "'";
    for (char c : text) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

int RunCommand(const std::string& command, std::string* out) { return qotest::RunUnixCommand(command, out); }

int RunChecker(const std::string& args, std::string* out)
{
    const char* src = getenv("QO_SOURCE_DIR");
    // "2>&1" merges the checker's errors into out.
    return RunCommand("/usr/bin/python3 " +
                          ShellQuote(std::string(src ? src : ".") + "/tests/statusmonitor/StatusCore/statusfile_check.py") +
                          " " + args + " 2>&1",
                      out);
}

HANDLE StartProcess(const std::u16string& program, const std::u16string& arguments)
{
    std::u16string line = u"\"" + program + u"\" " + arguments;
    STARTUPINFOW si = { sizeof(si) };
    PROCESS_INFORMATION pi = {};
    // The thread handle is closed at once; the caller owns the returned process handle, and
    // nullptr means the start failed.
    if (!CreateProcessW(qo::W(program), qo::W(line), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return nullptr;
    CloseHandle(pi.hThread);
    return pi.hProcess;
}

std::u16string BuiltProgram(const char* name)
{
    const char* bin = getenv("QO_BINARY_DIR");
    return WindowsPath(std::string(bin ? bin : ".") + "/tests/statusmonitor/StatusCore/" + name);
}

}  // namespace statustest
