// Shows the main dialog reading the phone book from a device, for scripts/screenshots.d/addrlink.sh:
//   faxaddr_showread HOST [LANGUAGE-LIBRARY.dll]
// The phone-book half is shown and Read is pressed at once (first read: no question); the progress box and
// then the list read from the device at HOST (port 9100) are what a user sees. Stays up until closed.
#include <winsock2.h>
#include "FaxAddressDlg.h"
#include "FaxAddressGlobals.h"
#include "FaxAddressRes.h"
#include "QoWide.h"

namespace {

class CReadingDlg : public CFaxAddressDlg {
protected:
    BOOL OnInitDialog() override
    {
        BOOL r = CFaxAddressDlg::OnInitDialog();
        KillTimer(TIMER_TOPMOST);
        TogglePhoneBookPane();
        PostMessage(WM_COMMAND, MAKEWPARAM(IDC_PB_READ, BN_CLICKED),
                    reinterpret_cast<LPARAM>(GetDlgItemHwnd(IDC_PB_READ)));
        return r;
    }
};

}  // namespace

int main(int argc, char** argv)
{
    INITCOMMONCONTROLSEX icc = {sizeof(icc), 0xFF};
    InitCommonControlsEx(&icc);
    WSADATA wsa = {};
    WSAStartup(MAKEWORD(1, 1), &wsa);
    if (argc > 2) {
        HMODULE library = LoadLibraryExW(qo::W(qo::Widen(argv[2])), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        if (library) {
            AfxSetResourceHandle(library);
            g_faxAddr.AddressBookResourceDll = library;
        }
        g_faxAddr.LanguageName = u"English";
    }
    g_faxAddr.PrinterName = u"Quorel CedarFX Fax";
    g_faxAddr.PortText = argc > 1 ? qo::Widen(argv[1]) : u"127.0.0.1";
    g_faxAddr.LinkType = LINK_TCP;
    g_faxAddr.JobIdText = u"9001";
    CReadingDlg dlg;
    dlg.DoModal();
    WSACleanup();
    return 0;
}
