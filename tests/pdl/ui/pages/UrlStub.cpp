// Stands in for the web browser in the device settings page test: writes its command line to
// "%TEMP%\qo-url-stub.txt" and ends.
#include <windows.h>

int main()
{
    WCHAR temp[MAX_PATH], record[MAX_PATH + 32];
    GetTempPathW(MAX_PATH, temp);
    wsprintfW(record, L"%sqo-url-stub.txt", temp);
    const WCHAR* line = GetCommandLineW();
    char narrow[4096];
    const int length = WideCharToMultiByte(CP_UTF8, 0, line, -1, narrow, sizeof narrow, nullptr, nullptr);
    if (length <= 0)
        return 1;
    HANDLE file = CreateFileW(record, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 1;
    DWORD written = 0;
    WriteFile(file, narrow, length - 1, &written, nullptr);
    CloseHandle(file);
    return 0;
}
