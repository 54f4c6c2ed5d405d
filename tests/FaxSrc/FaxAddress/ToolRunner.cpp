/*
 * Creates per-process temporary folders and runs the Python checkers of phone-book exports. It
 * turns the Windows paths into Unix paths so that the Unix-side scripts can read and write the
 * same files.
 */
#include "ToolRunner.h"
#include "qocommand.h"
#include "QoWide.h"
#include "TestSupport.h"
#include <cstdio>
#include <cstdlib>

std::u16string TestTempDir(const std::u16string& name)
{
    WCHAR tmp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, tmp);
    // GetTempPathW ends in a backslash, so no separator is added. For example, "faxaddr" with
    // process 1234 gives "...\Temp\faxaddr-1234". The process id keeps runs apart, and a failed
    // CreateDirectoryW on an existing folder is ignored.
    std::u16string dir = qo::U16(tmp) + name + u"-" + qo::Format(L"%lu", GetCurrentProcessId());
    CreateDirectoryW(qo::W(dir), nullptr);
    return dir;
}

int RunPhoneBookCheck(const char* kind, const std::u16string& windowsPath, const char* encoding, std::string* out)
{
    const char* src = getenv("QO_SOURCE_DIR");
    // Unlike RunPython, this always uses /usr/bin/python3, and 2>&1 merges stderr into *out. If
    // UnixPath fails, the file argument becomes ''.
    std::string cmd = std::string("/usr/bin/python3 '") + (src ? src : ".") +
                      "/tests/FaxSrc/FaxAddress/phonebook_check.py' " + kind + " '" +
                      qotest::UnixPath(windowsPath) + "' " + encoding + " 2>&1";
    return qotest::RunUnixCommand(cmd, out);
}

int RunImportExportsScript(const std::u16string& windowsDir, std::string* out)
{
    const char* src = getenv("QO_SOURCE_DIR");
    std::string cmd = std::string("/usr/bin/python3 '") + (src ? src : ".") +
                      "/tests/FaxSrc/FaxAddress/make_import_exports.py' '" + qotest::UnixPath(windowsDir) + "' 2>&1";
    return qotest::RunUnixCommand(cmd, out);
}
