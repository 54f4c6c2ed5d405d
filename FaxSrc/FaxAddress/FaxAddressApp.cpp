// Windows Sockets first: its declarations must come before anything that pulls in the C library's.
#include <winsock2.h>
#include "FaxAddressApp.h"
#include "AddrTrace.h"
#include "FaxAddressCommandLine.h"
#include "FaxAddressDlg.h"
#include "FaxAddressGlobals.h"
#include "FaxJobFiles.h"
#include "FaxAddressLanguage.h"
#include "FaxAddressRes.h"
#include "MsgTipDlg.h"
#include "QoWide.h"

CFaxAddressApp::CFaxAddressApp() : CWinAppEx(L"qocedarfaxaddr")
{
}

BOOL CFaxAddressApp::InitInstance()
{
    // 0xFF sets every class bit up to that value, so all common control classes are registered in
    // one call.
    INITCOMMONCONTROLSEX icc = {sizeof(icc), 0xFF};
    InitCommonControlsEx(&icc);

    WSADATA wsa = {};
    // Windows Sockets 1.1 is started for the TCP device link. If it fails, the message is shown
    // and the program ends without opening its dialog.
    if (WSAStartup(MAKEWORD(1, 1), &wsa) != 0) {
        ShowTip(IDS_SOCKET_FAILED, IDS_SEND_FAX, FALSE);
        return FALSE;
    }
    // ExitInstance calls WSACleanup only when this start succeeded.
    m_socketsStarted = true;

    if (LoadLanguageResources(g_faxAddr))
        AfxSetResourceHandle(g_faxAddr.AddressBookResourceDll);

    std::u16string commandLine = qo::U16(GetCommandLineW());
    ApplyFaxAddressFields(SplitFaxAddressCommandLine(commandLine), g_faxAddr);
    TraceLine(u"CommandLine = " + commandLine);

    CWinAppEx::InitInstance();
    AfxEnableControlContainer();
    SetRegistryKey(L"应用程序向导生成的本地应用程序");

    CFaxAddressDlg dlg;
    m_pMainWnd = &dlg;
    INT_PTR result = dlg.DoModal();
    m_pMainWnd = nullptr;
    // IDOK (Send) gives exit code 0. IDCANCEL gives 2 and deletes this job's cover page file from
    // the work folder. Anything else gives -1.
    if (result == IDOK) {
        ExitCode = 0;
    } else if (result == IDCANCEL) {
        ExitCode = 2;
        if (!g_faxAddr.FaxWorkFolder.empty())
            DeleteFileW(qo::W(FaxCoverPath(g_faxAddr.FaxWorkFolder, JobIdNumber())));
    } else {
        ExitCode = -1;
    }
    return FALSE;
}

int CFaxAddressApp::ExitInstance()
{
    if (g_faxAddr.AddressBookResourceDll) {
        // The program's own resources are restored before the language resource library is
        // unloaded.
        AfxSetResourceHandle(AfxGetInstanceHandle());
        FreeLibrary(g_faxAddr.AddressBookResourceDll);
        g_faxAddr.AddressBookResourceDll = nullptr;
    }
    if (m_socketsStarted)
        WSACleanup();
    CWinAppEx::ExitInstance();
    return ExitCode;
}
