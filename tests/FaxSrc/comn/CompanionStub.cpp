// Stands in for a companion program: records its raw command line (UTF-16) in the file named by
// QO_STUB_OUT and exits with the code in QO_STUB_EXIT.
#include <windows.h>

int main()
{
    WCHAR out[MAX_PATH] = {}, code[16] = {};
    GetEnvironmentVariableW(L"QO_STUB_EXIT", code, 16);
    if (GetEnvironmentVariableW(L"QO_STUB_OUT", out, MAX_PATH)) {
        const WCHAR* line = GetCommandLineW();
        HANDLE file = CreateFileW(out, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        DWORD done = 0;
        WriteFile(file, line, lstrlenW(line) * sizeof(WCHAR), &done, nullptr);
        CloseHandle(file);
    }
    int exitCode = 0;
    for (const WCHAR* p = code; *p >= L'0' && *p <= L'9'; ++p) exitCode = exitCode * 10 + (*p - L'0');
    return exitCode;
}
