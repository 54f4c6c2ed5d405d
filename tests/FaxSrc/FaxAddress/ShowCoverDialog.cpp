// Shows the cover page settings dialog with sample settings, for scripts/screenshots.d/cover.sh:
//   faxaddr_showcover STYLE LANGUAGE [LANGUAGE-LIBRARY.dll]
// STYLE 14, 15 or 16, LANGUAGE a cover language number; the library (e.g. the English one) gives the
// dialog's texts, else the built-in ones. The dialog stays up until it is closed.
#include "CoverSetDlg.h"
#include "FaxAddressGlobals.h"
#include "QoWide.h"
#include <cstdlib>

int main(int argc, char** argv)
{
    INITCOMMONCONTROLSEX icc = {sizeof(icc), ICC_WIN95_CLASSES | ICC_DATE_CLASSES};
    InitCommonControlsEx(&icc);
    if (argc > 3) {
        HMODULE library = LoadLibraryExW(qo::W(qo::Widen(argv[3])), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        if (library) {
            AfxSetResourceHandle(library);
            g_faxAddr.AddressBookResourceDll = library;
        }
        g_faxAddr.LanguageName = u"English";
    }
    g_faxAddr.PaperIndex = 0;
    g_faxAddr.ResolutionIndex = 1;
    CoverSettings settings;
    settings.style = argc > 1 ? atoi(argv[1]) : 14;
    settings.language = argc > 2 ? atoi(argv[2]) : 5;
    settings.recipient = u"Zhang Wei, Purchasing";
    settings.sender = u"Quorel Cedar Office";
    settings.subject = u"Quarterly figures";
    settings.remarks = u"Please find the figures for the third quarter attached.\r\nCall us with any question.";
    settings.date.wYear = 2025;
    settings.date.wMonth = 3;
    settings.date.wDay = 3;
    settings.saveAsDefault = true;
    RunCoverSettingsDialog(nullptr, settings);
    return 0;
}
