/*
 * Runs the fax monitor as a single modal dialog and then exits. InitInstance reads the printer
 * name and message id from the command line. It opens the printer only to choose the resource
 * library its strings come from. When another monitor process already created the shared mutex, it
 * closes that printer's earlier monitor windows before its own dialog exists. After the dialog
 * closes, the trace log and the resource library are released.
 */
#include "FaxMonitorApp.h"

#include <commctrl.h>
#include <winspool.h>

#include "FaxMonitorCmdLine.h"
#include "FaxMonitorDlg.h"
#include "FaxMonitorRes.h"
#include "TraceLog.h"
#include "UIResource.h"

namespace {
const WCHAR kMonitorMutex[] = L"QO_ZEVOV_MON_MUTEXT";
const UINT kCloseTimeoutMs = 5000;
}  // namespace

CFaxMonitorApp theApp;

BEGIN_MESSAGE_MAP(CFaxMonitorApp, CWinApp)
    ON_COMMAND(ID_HELP, &CWinApp::OnHelp)
END_MESSAGE_MAP()

void CloseEarlierMonitors(const WCHAR* printerName)
{
    HWND earlier = nullptr;
    // Each FindWindowExW call resumes after the previous match, so every top-level window of this
    // class titled with the printer name is visited once, even one that stays open.
    while ((earlier = FindWindowExW(nullptr, earlier, TEXT(FAXMONITOR_WINDOW_CLASS), printerName)) != nullptr) {
        DWORD_PTR ignored = 0;
        SendMessageTimeoutW(earlier, WM_CLOSE, 0, 0, SMTO_ABORTIFHUNG, kCloseTimeoutMs, &ignored);
    }
}

BOOL CFaxMonitorApp::InitInstance()
{
    INITCOMMONCONTROLSEX icc = { sizeof(icc), ICC_WIN95_CLASSES };
    InitCommonControlsEx(&icc);
    CWinApp::InitInstance();
    SetRegistryKey(L"qoFaxMon");

    HICON icon = LoadIconW(AfxGetInstanceHandle(), MAKEINTRESOURCEW(IDR_MAINFRAME));
    AfxRegisterDialogClass(TEXT(FAXMONITOR_WINDOW_CLASS), icon);
    CFaxMonitorDlg dlg;
    m_pMainWnd = &dlg;

    if (!CTraceLog::HasInstance())
        CTraceLog::Create(L"FaxMon");

    std::u16string printerName;
    HMODULE resourceDll = nullptr;
    HMODULE stringModule = AfxGetInstanceHandle();
    BOOL hasName = GetPrinterNameFromCmdLine(GetCommandLineW(), printerName);
    if (hasName) {
        HANDLE printer = nullptr;
        if (!OpenPrinterW(reinterpret_cast<WCHAR*>(printerName.data()), &printer, nullptr))
            printer = nullptr;
        LoadUIResourceDll(&resourceDll, printer);
        if (resourceDll)
            stringModule = resourceDll;
        if (printer)
            ClosePrinter(printer);
    }

    // Created, not owned, and kept open for the life of the process.
    CreateMutexW(nullptr, FALSE, kMonitorMutex);
    // The search runs before DoModal creates this process's own dialog, so only earlier windows
    // can match; without a printer name there is no title to match.
    if (GetLastError() == ERROR_ALREADY_EXISTS && hasName)
        CloseEarlierMonitors(reinterpret_cast<const WCHAR*>(printerName.c_str()));

    BOOL splitFailed = FALSE;
    int messageId = GetMessageIdFromCmdLine(GetCommandLineW(), &splitFailed);
    if (messageId > 0) {
        WCHAR text[260] = {};
        if (LoadStringW(stringModule, messageId, text, 260) > 0)
            dlg.m_message = reinterpret_cast<const char16_t*>(text);
    }
    if (hasName)
        dlg.m_title = printerName;

    dlg.DoModal();

    CTraceLog::Destroy();
    if (resourceDll)
        FreeLibrary(resourceDll);
    // FALSE makes MFC end the program once InitInstance returns instead of running a message loop.
    return FALSE;
}
