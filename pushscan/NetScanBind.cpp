// netscanbind.exe: run by the scanner installer after a USB scanner model was installed. With the model and
// the push-scan manager program it finds the attached scanner and either starts that program so that it
// makes its shortcuts (a third argument given) or makes the shortcuts itself. It reports only through the
// debugger output and always ends with exit code 0, on which the installer relies.
#include "PushScan.h"
#include <objbase.h>
#include <shellapi.h>

namespace {

// Every argument must fit its buffer; an over-long one is refused, not cut.
bool ArgumentsFit(WCHAR** argv, int argc)
{
    static const int kLimits[] = {kModelChars, kPathChars, kPathChars};
    for (int i = 1; i < argc && i <= 3; ++i) {
        if (lstrlenW(argv[i]) >= kLimits[i - 1]) {
            Trace(L"argument %d is too long (%d characters, at most %d)", i, lstrlenW(argv[i]), kLimits[i - 1] - 1);
            return false;
        }
    }
    return true;
}

void StartPushScanManager(const WCHAR* model, const WCHAR* program, const WCHAR* third)
{
    Trace(L"%s", model);
    Trace(L"%s", program);
    Trace(L"%s", third);
    Trace(L"to create desktop shortcut");
    WCHAR name[kPathChars] = {};
    if (GetScannerName(model, name)) {
        Trace(L"found the device name, goto create!");
        WCHAR arguments[kBuiltPathChars];
        wsprintfW(arguments, L"-uninstall  -CreateShortcut  -Scanner  \"%s\"", name);
        Trace(L"%s", arguments);
        ShellExecuteW(nullptr, nullptr, program, arguments, nullptr, SW_SHOWNORMAL);
    }
    Trace(L"to register wia event!");
}

void MakeShortcuts(const WCHAR* model, const WCHAR* program)
{
    Trace(L"%s", model);
    Trace(L"%s", program);
    Trace(L"to create desktop shortcut");
    Trace(L"GetDesktopFolder===>Enter");
    CoInitialize(nullptr);
    WCHAR desktop[kPathChars] = {};
    if (!GetDesktopFolder(desktop)) Trace(L"no desktop folder: the desktop shortcut is left out");
    WCHAR name[kPathChars] = {};
    if (GetScannerName(model, name)) {
        Trace(L"found the device name, goto create!");
        CreateShortCut(name, model, desktop, program);
    }
    Trace(L"to register wia event!");
}

void TraceUser()
{
    WCHAR user[kPathChars] = {};
    DWORD size = kPathChars;
    if (!GetUserNameW(user, &size)) size = 0;
    Trace(L"user name dwSize=%d", size);
    if (size) {
        Trace(L"current user name::");
        Trace(L"%s", user);
    }
    bool system = lstrlenW(user) >= 6;
    for (int i = 0; i < 6 && system; ++i) system = user[i] == L"SYSTEM"[i];
    Trace(system ? L"the user is system!" : L"other user!");
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int)
{
    CoInitialize(nullptr);
    Trace(L"register exe enter\n");
    int argc = 0;
    WCHAR** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv) argc = 0;
    Trace(L"the args is %d", argc);

    LCID lcid = LanguageIndexToLcid(GetOsLanguageIndex());
    Trace(L"oslanid is %x", lcid);
    SelectUiLanguage(lcid);

    if (argc >= 3 && !ArgumentsFit(argv, argc)) {
        // refused, traced above
    } else if (argc >= 3 && !IsPlainModelToken(argv[1])) {
        Trace(L"the model must be a plain name (no \\ / : or ..): %s", argv[1]);
    } else if (argc >= 4) {
        StartPushScanManager(argv[1], argv[2], argv[3]);
    } else if (argc == 3) {
        MakeShortcuts(argv[1], argv[2]);
    } else {
        TraceUser();
    }
    if (argv) LocalFree(argv);
    CoUninitialize();
    return 0;
}
