// Asks the PCL6 library at the path given whether the calling program gets colour; the answer is the exit
// code (2 when the library or its export cannot be loaded).
#include <windows.h>
#include <shellapi.h>

int main()
{
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (argc < 2)
        return 2;
    HMODULE library = LoadLibraryExW(argv[1], nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    auto capabilities = library ? reinterpret_cast<DWORD(WINAPI*)(HANDLE, WCHAR*, WORD, void*, DEVMODEW*)>(
                                      GetProcAddress(library, "DrvDeviceCapabilities"))
                                : nullptr;
    if (!capabilities)
        return 2;
    return static_cast<int>(capabilities(nullptr, const_cast<WCHAR*>(L"Quorel CedarFX Series PCL6"), DC_COLORDEVICE,
                                         nullptr, nullptr));
}
