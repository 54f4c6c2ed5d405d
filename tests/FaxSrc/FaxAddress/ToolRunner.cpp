#include "ToolRunner.h"
#include "QoWide.h"

extern "C" char* CDECL wine_get_unix_file_name(LPCWSTR dosName);

namespace {

std::string UnixPath(const std::u16string& windowsPath)
{
    char* p = wine_get_unix_file_name(qo::W(windowsPath));
    if (!p)
        return {};
    std::string s(p);
    HeapFree(GetProcessHeap(), 0, p);
    return s;
}

std::u16string Quote(const std::u16string& s)
{
    return u"\"" + s + u"\"";
}

}  // namespace

std::u16string TestTempDir(const std::u16string& name)
{
    WCHAR tmp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, tmp);
    std::u16string dir = qo::U16(tmp) + name + u"-" + qo::Format(L"%lu", GetCurrentProcessId());
    CreateDirectoryW(qo::W(dir), nullptr);
    return dir;
}

namespace {

bool WriteText(const std::u16string& path, const std::string& bytes)
{
    HANDLE h = CreateFileW(qo::W(path), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    bool ok = WriteFile(h, bytes.data(), DWORD(bytes.size()), &written, nullptr) && written == bytes.size();
    CloseHandle(h);
    return ok;
}

std::string ReadText(const std::u16string& path)
{
    std::string out;
    HANDLE r = CreateFileW(qo::W(path), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (r == INVALID_HANDLE_VALUE)
        return out;
    char buf[4096];
    DWORD n = 0;
    while (ReadFile(r, buf, sizeof(buf), &n, nullptr) && n)
        out.append(buf, n);
    CloseHandle(r);
    return out;
}

// Wine starts a Unix program but can neither hand it the Windows standard handles nor wait for it: the
// wrapper runs the script with its output in a file and names the exit code in a file written last.
const char kWrapper[] =
    "import os, runpy, sys, traceback\n"
    "out, script = sys.argv[1], sys.argv[2]\n"
    "sys.argv = sys.argv[2:]\n"
    "sys.stdout = sys.stderr = open(out, 'w')\n"
    "rc = 0\n"
    "try:\n"
    "    runpy.run_path(script, run_name='__main__')\n"
    "except SystemExit as e:\n"
    "    rc = e.code if isinstance(e.code, int) else 1\n"
    "except BaseException:\n"
    "    traceback.print_exc()\n"
    "    rc = 1\n"
    "sys.stdout.close()\n"
    "open(out + '.rc.tmp', 'w').write(str(rc))\n"
    "os.replace(out + '.rc.tmp', out + '.rc')\n";

}  // namespace

int RunPython(const std::u16string& script, const std::vector<std::u16string>& windowsPaths, std::string* out)
{
    static int run = 0;
    std::u16string dir = TestTempDir(u"faxaddr-tool");
    std::u16string tag = qo::Format(L"%d", ++run);
    std::u16string wrapperPath = dir + u"\\wrapper.py", scriptPath = dir + u"\\script" + tag + u".py";
    std::u16string outPath = dir + u"\\out" + tag + u".txt", rcPath = outPath + u".rc";
    DeleteFileW(qo::W(rcPath));
    if (!WriteText(wrapperPath, kWrapper) || !WriteText(scriptPath, qo::Narrow(script)))
        return -1;
    std::u16string cmd = Quote(u"Z:\\usr\\bin\\python3") + u" " + Quote(qo::Widen(UnixPath(wrapperPath))) + u" " +
                         Quote(qo::Widen(UnixPath(outPath))) + u" " + Quote(qo::Widen(UnixPath(scriptPath)));
    for (const std::u16string& p : windowsPaths)
        cmd += u" " + Quote(qo::Widen(UnixPath(p)));
    STARTUPINFOW si = {};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi = {};
    if (!CreateProcessW(nullptr, qo::W(cmd), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return -1;
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    for (int waited = 0; waited < 60000 && GetFileAttributesW(qo::W(rcPath)) == INVALID_FILE_ATTRIBUTES;
         waited += 20)
        Sleep(20);
    if (out)
        *out = ReadText(outPath);
    std::string rc = ReadText(rcPath);
    return rc.empty() ? -1 : atoi(rc.c_str());
}
