/*
 * Runs the address book as a separate process for tests. Start launches it from the driver folder
 * and fills pi, which every later method uses, so Start comes first. WaitForWindowWith and
 * WaitForDialog poll its top-level windows, Focus and PressEscape give it input, and WaitForExit
 * collects its exit code. The destructor terminates a process still running. WindowText and
 * EnglishString read another process's control text and the English string library.
 */
#include "AddressBookProcess.h"
#include "FaxAddressRes.h"
#include "QoWide.h"
#include <winspool.h>

std::u16string DriverFolder()
{
    WCHAR dir[MAX_PATH] = {};
    DWORD needed = 0;
    GetPrinterDriverDirectoryW(nullptr, nullptr, 1, reinterpret_cast<BYTE*>(dir), sizeof(dir), &needed);
    return qo::U16(dir) + u"\\3";
}

namespace {

struct WindowSearch {
    DWORD pid;
    int id;
    HWND except;
    HWND found;
};

BOOL CALLBACK FindWindowWithControl(HWND h, LPARAM l)
{
    // Returning FALSE stops EnumWindows at the first match; hidden windows, the excluded window
    // and windows without the control are passed over.
    auto* s = reinterpret_cast<WindowSearch*>(l);
    DWORD pid = 0;
    GetWindowThreadProcessId(h, &pid);
    if (pid == s->pid && h != s->except && IsWindowVisible(h) && GetDlgItem(h, s->id)) {
        s->found = h;
        return FALSE;
    }
    return TRUE;
}

}  // namespace

AddressBook::~AddressBook()
{
    if (pi.hProcess) {
        // Only a process still running is terminated, with exit code 99; the handles are closed
        // either way.
        if (WaitForSingleObject(pi.hProcess, 0) == WAIT_TIMEOUT)
            TerminateProcess(pi.hProcess, 99);
        CloseHandle(pi.hProcess);
        CloseHandle(pi.hThread);
    }
}

bool AddressBook::Start(const std::u16string& fields)
{
    // fields are appended straight after the program path, so they must begin with their own
    // space.
    std::u16string cmd = DriverFolder() + u"\\qocedarfaxaddr.exe" + fields;
    STARTUPINFOW si = {sizeof(si)};
    return CreateProcessW(nullptr, qo::W(cmd), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi);
}

HWND AddressBook::WaitForWindowWith(int controlId, HWND except, DWORD timeoutMs)
{
    WindowSearch s = {pi.dwProcessId, controlId, except, nullptr};
    DWORD start = GetTickCount();
    // Unsigned tick differences survive the counter wrapping; the 50 ms process wait is also the
    // poll interval and ends the search when the process exits.
    while (!s.found && GetTickCount() - start < timeoutMs) {
        EnumWindows(FindWindowWithControl, reinterpret_cast<LPARAM>(&s));
        if (!s.found && WaitForSingleObject(pi.hProcess, 50) == WAIT_OBJECT_0)
            break;
    }
    return s.found;
}

bool AddressBook::WaitForDialog()
{
    dialog = WaitForWindowWith(IDC_FAXNUMBER);
    // Waits up to 200 × 20 ms = 4 s for the edit to get focus, and each Focus call may itself take
    // up to 50 × 20 ms = 1 s.
    for (int i = 0; dialog && i < 200 && Focus() != Item(IDC_FAXNUMBER); ++i)
        Sleep(20);
    return dialog != nullptr;
}

HWND AddressBook::Focus() const
{
    // Other tests open windows on the same desktop at the same time; one of them may have taken the
    // activation, and a thread whose window is not active has no focus. Activate the dialog again: the
    // dialog manager gives the focus back to the control that had it.
    GUITHREADINFO gui = {sizeof(gui)};
    for (int i = 0; i < 50; ++i) {
        if (GetGUIThreadInfo(pi.dwThreadId, &gui) && gui.hwndFocus)
            return gui.hwndFocus;
        if (!dialog)
            break;
        SetForegroundWindow(dialog);
        Sleep(20);
    }
    return nullptr;
}

int AddressBook::WaitForExit()
{
    DWORD waited = 0;
    // Worked: an Escape already posted with the dialog still up after 10 s is posted again, and
    // the remaining wait is 30000 − 10000 = 20000 ms, keeping the total at 30 s.
    if (escapePosted_ && IsWindow(dialog) && WaitForSingleObject(pi.hProcess, 10000) != WAIT_OBJECT_0) {
        waited = 10000;
        if (IsWindow(dialog)) PressEscape();
    }
    escapePosted_ = false;
    if (WaitForSingleObject(pi.hProcess, 30000 - waited) != WAIT_OBJECT_0)
        return 1000;
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    return static_cast<int>(code);
}

namespace {

// Waits at most timeoutMs for the window to be gone (or, for the dialog, to take input again).
bool WaitForWindow(HWND box, HWND dialog, DWORD timeoutMs)
{
    const DWORD start = GetTickCount();
    // With box nullptr, IsWindow is false, so only the dialog's disabled state is waited on, as
    // PressEscape uses it.
    while ((IsWindow(box) || (dialog && IsWindow(dialog) && !IsWindowEnabled(dialog))) &&
           GetTickCount() - start < timeoutMs)
        Sleep(20);
    return !IsWindow(box) && !(dialog && IsWindow(dialog) && !IsWindowEnabled(dialog));
}

}  // namespace

bool AddressBook::CloseBox(HWND box, int button)
{
    // Posted rather than sent so that the box's handler does not block this thread.
    PostMessageW(GetDlgItem(box, button), BM_CLICK, 0, 0);
    return WaitForWindow(box, dialog, 10000);
}

void AddressBook::PressEscape()
{
    WaitForWindow(nullptr, dialog, 10000);
    HWND focus = Item(IDC_FAXNUMBER);
    // These lParam values give a repeat count of 1 and scan code 1; the key-up adds the
    // previous-state and transition bits.
    PostMessageW(focus, WM_KEYDOWN, VK_ESCAPE, 0x00010001);
    PostMessageW(focus, WM_KEYUP, VK_ESCAPE, 0xC0010001);
    escapePosted_ = true;
}

std::u16string WindowText(HWND h)
{
    WCHAR buf[512] = {};
    // Text beyond 511 characters is cut.
    SendMessageW(h, WM_GETTEXT, 512, reinterpret_cast<LPARAM>(buf));
    return qo::U16(buf);
}

std::u16string EnglishString(UINT id)
{
    // Loaded as a data file only for its string table and freed at once; a missing library or
    // string gives an empty result.
    HMODULE lib = LoadLibraryExW(qo::W(DriverFolder() + u"\\qocedarfaxaddrenus.dll"), nullptr,
                                 LOAD_LIBRARY_AS_DATAFILE);
    WCHAR buf[512] = {};
    if (lib) {
        LoadStringW(lib, id, buf, 512);
        FreeLibrary(lib);
    }
    return qo::U16(buf);
}
