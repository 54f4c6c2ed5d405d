// What the monitor does with a printer's pop-up when a status message for that printer arrives.
#pragma once
#include <windows.h>

enum class PopupAction {
    None,              // leave it as it is (or do not start one)
    Launch,            // start the pop-up (automatic launch)
    Close,             // WM_POPUP_CLOSE, wParam 0: close unless the user opened it
    Refresh,           // WM_POPUP_REFRESH, wParam 0: new texts, animation restarted
    RefreshTonerOnly,  // WM_POPUP_REFRESH, wParam 1: new texts, the running picture kept
};

struct PopupSituation {
    BYTE category = 0;
    BYTE code = 0;
    bool changed = false;        // category or code differs from the printer's last status
    bool notify = false;         // the query pass asked the window to act (lParam 1)
    bool popupOpen = false;      // the printer's pop-up window exists
    bool jobOwnerSet = false;    // the device reports a job owner
    bool ownJob = false;         // ... and it is this computer
    int tonerLow = 0;            // TonerLow of the status file
    int tonerStatusChange = 0;   // TonerStatusChange of the status file
    int showDlgAgain = 0;        // ShowDlgAgain of the status file (1: the user closed it)
};

PopupAction DecidePopupAction(const PopupSituation& s);
