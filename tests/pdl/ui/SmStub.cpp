// Stands in for the status monitor in the launch test: records how it was started in
// "%TEMP%\qocedarsm-stub.txt" (command line, working folder, show-window flag) and ends.
#include <windows.h>
#include <initializer_list>

int main()
{
    WCHAR folder[MAX_PATH], record[MAX_PATH + 32], temp[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, folder);
    STARTUPINFOW startup = {sizeof startup};
    GetStartupInfoW(&startup);
    GetTempPathW(MAX_PATH, temp);
    wsprintfW(record, L"%sqocedarsm-stub.txt", temp);
    WCHAR show[32];
    wsprintfW(show, L"%d", (startup.dwFlags & STARTF_USESHOWWINDOW) ? startup.wShowWindow : -1);
    HANDLE file = CreateFileW(record, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 1;
    DWORD written;
    for (const WCHAR* line : {static_cast<const WCHAR*>(GetCommandLineW()), static_cast<const WCHAR*>(folder),
                              static_cast<const WCHAR*>(show)}) {
        WriteFile(file, line, lstrlenW(line) * sizeof(WCHAR), &written, nullptr);
        WriteFile(file, L"\n", sizeof(WCHAR), &written, nullptr);
    }
    CloseHandle(file);
    return 0;
}
