/*
 * Starts the monitor. It reads the command line, loads the language library as the resource
 * module, opens the privilege filter for the show message, and refuses a second instance through a
 * named mutex. It then runs the main dialog modally. InitInstance returns FALSE on every path, so
 * the program ends when the dialog does, and ExitInstance releases the library and the mutex.
 */
#include "StatusMonitorApp.h"

#include <commctrl.h>

#include "QoWide.h"
#include "StatusLanguage.h"
#include "StatusMessages.h"
#include "StatusMonitorCommandLine.h"
#include "StatusMonitorDlg.h"
#include "StatusMonitorRes.h"

namespace {

const WCHAR kInstanceMutex[] = L"Quorel Larch";
const WCHAR kWindowClass[] = L"StatusMonitor";
const WCHAR kInitFailedText[] = L"Initialization failed, please re-start the printer status monitor.";
const WCHAR kInitFailedCaption[] = L"Status Monitor";

// Lets the show message through the message filter of the user-interface privilege isolation, so that a
// lower-integrity program (the printer driver's) may post it. Systems without the filter need nothing.
void AllowShowMessage()
{
    OSVERSIONINFOW version = { sizeof(version) };
    GetVersionExW(&version);
    // Major version 5 and below has no such filter.
    if (version.dwMajorVersion <= 5)
        return;
    using ChangeFilter = BOOL(WINAPI*)(UINT, DWORD);
    HMODULE user32 = GetModuleHandleW(L"user32.dll");
    // Looked up at run time, so the program still loads where user32 lacks the function.
    auto change = user32 ? reinterpret_cast<ChangeFilter>(GetProcAddress(user32, "ChangeWindowMessageFilter")) : nullptr;
    if (change)
        change(WM_MONITOR_SHOW, MSGFLT_ADD);
}

}  // namespace

CStatusMonitorApp theApp;

BOOL CStatusMonitorApp::InitInstance()
{
    INITCOMMONCONTROLSEX icc = { sizeof(icc), ICC_WIN95_CLASSES };
    InitCommonControlsEx(&icc);

    // The command line is checked before anything is loaded, so an empty line ends the program
    // with no window and no mutex.
    MonitorStart start = ParseStatusMonitorCommandLine(m_lpCmdLine);
    if (start == MonitorStart::End)
        return FALSE;

    std::u16string libraryPath = GetLanguageDllPath();
    // An empty (too long) path is never passed to LoadLibrary. Both failures show the fixed
    // English text, because no string table is loaded yet.
    m_languageLibrary = libraryPath.empty() ? nullptr : LoadLibraryW(qo::W(libraryPath));
    if (!m_languageLibrary) {
        MessageBoxW(nullptr, kInitFailedText, kInitFailedCaption, MB_OK);
        return FALSE;
    }
    // From here on, resources loaded through the MFC resource handle come from the language
    // library.
    AfxSetResourceHandle(m_languageLibrary);
    AllowShowMessage();

    // Not owned; held for the life of the process. A second monitor of this logon ends here.
    m_mutex = CreateMutexW(nullptr, FALSE, kInstanceMutex);
    // For an existing mutex, CreateMutex still returns a handle but sets ERROR_ALREADY_EXISTS.
    // That handle is closed and this instance ends; a nullptr handle ends it too.
    if (!m_mutex || GetLastError() == ERROR_ALREADY_EXISTS) {
        if (m_mutex)
            CloseHandle(m_mutex);
        m_mutex = nullptr;
        return FALSE;
    }

    AfxRegisterDialogClass(kWindowClass, LoadIconW(m_languageLibrary, MAKEINTRESOURCEW(IDR_MAINFRAME)));

    WCHAR name[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
    // If this fails the name stays empty. Job owners are never empty when compared, so no job then
    // counts as own.
    if (GetComputerNameW(name, &size))
        m_computerName = qo::U16(name);

    CStatusMonitorDlg dlg(start);
    // m_pMainWnd points at the stack dialog only while DoModal runs.
    m_pMainWnd = &dlg;
    dlg.DoModal();
    m_pMainWnd = nullptr;
    // FALSE skips the message pump after the dialog; MFC goes on to ExitInstance.
    return FALSE;
}

int CStatusMonitorApp::ExitInstance()
{
    // The resource handle is cleared before FreeLibrary, so nothing is loaded from the freed
    // module.
    AfxSetResourceHandle(nullptr);
    if (m_languageLibrary)
        FreeLibrary(m_languageLibrary);
    m_languageLibrary = nullptr;
    if (m_mutex)
        CloseHandle(m_mutex);
    m_mutex = nullptr;
    return CWinApp::ExitInstance();
}
