/*
 * Bridges the Wine test process to the Unix side. It maps Windows paths to Unix paths through
 * Wine's kernel32 export, runs the Python helpers beside the tests through RunUnixCommand, and
 * loads the English address-book resource library from the printer driver folder as data only.
 */
#include "TestSupport.h"
#include "qocommand.h"
#include <winspool.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include "QoWide.h"

namespace qotest {

std::string UnixPath(const std::u16string& windowsPath)
{
    using Fn = char*(CDECL*)(LPCWSTR);
    // Looked up once per process; when kernel32 has no such export, every call returns an empty
    // string.
    static Fn fn = reinterpret_cast<Fn>(GetProcAddress(GetModuleHandleW(L"kernel32"), "wine_get_unix_file_name"));
    if (!fn) return "";
    char* unixName = fn(qo::W(windowsPath));
    if (!unixName) return "";
    std::string out = unixName;
    // The export hands back a buffer from the process heap, which is freed once its text has been
    // copied.
    HeapFree(GetProcessHeap(), 0, unixName);
    return out;
}

std::string RunPython(const std::string& script, const std::string& args)
{
    const char* src = getenv("QO_SOURCE_DIR");
    // Prefers /usr/bin/python3 when it is executable, otherwise any python3 on the search path. An
    // unset QO_SOURCE_DIR means the current folder. Only the script path is quoted; args are
    // appended exactly as given.
    std::string cmd = std::string(access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3 '" : "python3 '") + (src ? src : ".") + "/tests/FaxSrc/FaxAddress/" + script + "' " + args;
    std::string out;
    RunUnixCommand(cmd, &out);
    return out;
}

HMODULE LoadEnglishLibrary()
{
    WCHAR folder[MAX_PATH] = {};
    DWORD needed = 0;
    if (!GetPrinterDriverDirectoryW(nullptr, nullptr, 1, reinterpret_cast<BYTE*>(folder), sizeof(folder), &needed))
        return nullptr;
    // The driver directory has no trailing backslash, so the "\3" subfolder and the file name are
    // appended with their own separators.
    lstrcatW(folder, L"\\3\\qocedarfaxaddrenus.dll");
    return LoadLibraryExW(folder, nullptr, LOAD_LIBRARY_AS_DATAFILE);
}

}  // namespace qotest
