// A stand-in for the status pop-up in the monitor's tests: copied as qocedarsd.exe beside a copy of the
// monitor, it shows a window of class "ShowDlg" titled like the real pop-up (the printer name from its
// command line and string IDS_POPUP_TITLE_SUFFIX of the language library beside it) and appends one line
// per event to "popup-events.log" in its folder: "start <name>", "close <wParam> <name>", "refresh <wParam>
// <name>". It ends on a close message with wParam 1, as the pop-up does when the monitor exits.
#include <windows.h>

#include <string>

#include "StatusRes.h"

namespace {

const UINT kPopupClose = 1030;
const UINT kPopupRefresh = 1031;

std::u16string g_name;
std::u16string g_log;

std::u16string U16(const WCHAR* s) { return std::u16string(reinterpret_cast<const char16_t*>(s)); }
const WCHAR* W(const std::u16string& s) { return reinterpret_cast<const WCHAR*>(s.c_str()); }

void Log(const std::u16string& line)
{
    // One writer at a time across the probes.
    HANDLE mutex = CreateMutexW(nullptr, FALSE, L"QoProbePopupLog");
    WaitForSingleObject(mutex, 5000);
    HANDLE file = CreateFileW(W(g_log), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS, 0, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        std::u16string text = line + u"\n";
        char utf8[2048];
        int n = WideCharToMultiByte(CP_UTF8, 0, W(text), static_cast<int>(text.size()), utf8, sizeof(utf8), nullptr, nullptr);
        DWORD written = 0;
        WriteFile(file, utf8, n, &written, nullptr);
        CloseHandle(file);
    }
    ReleaseMutex(mutex);
    CloseHandle(mutex);
}

LRESULT CALLBACK ProbeProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == kPopupClose || message == kPopupRefresh) {
        std::u16string what = message == kPopupClose ? u"close " : u"refresh ";
        Log(what + (wParam ? u"1 " : u"0 ") + g_name);
        if (message == kPopupClose && wParam == 1)
            DestroyWindow(hWnd);
        return 0;
    }
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(hWnd, message, wParam, lParam);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    // The whole command line after the program path is the printer name.
    const WCHAR* line = GetCommandLineW();
    if (*line == L'"') {
        ++line;
        while (*line && *line != L'"')
            ++line;
        if (*line)
            ++line;
    } else {
        while (*line && *line != L' ')
            ++line;
    }
    while (*line == L' ')
        ++line;
    g_name = U16(line);

    WCHAR path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::u16string folder = U16(path);
    folder.erase(folder.find_last_of(u'\\') + 1);
    g_log = folder + u"popup-events.log";
    Log(u"start " + g_name);

    WCHAR suffix[128] = {};
    if (HMODULE library = LoadLibraryExW(W(folder + u"qocedarsmenus.dll"), nullptr, LOAD_LIBRARY_AS_DATAFILE)) {
        LoadStringW(library, IDS_POPUP_TITLE_SUFFIX, suffix, 128);
        FreeLibrary(library);
    }
    WNDCLASSW wc = {};
    wc.lpfnWndProc = ProbeProc;
    wc.hInstance = instance;
    wc.lpszClassName = L"ShowDlg";
    RegisterClassW(&wc);
    std::u16string title = g_name + U16(suffix);
    HWND hWnd = CreateWindowExW(0, L"ShowDlg", W(title), WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, instance, nullptr);
    if (!hWnd)
        return 1;
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0)
        DispatchMessageW(&msg);
    Log(u"end " + g_name);
    return 0;
}
