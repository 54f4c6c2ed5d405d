// The fax monitor program: shows one fax message for one fax printer; a later monitor for the same printer
// replaces it.
#pragma once
#include "QoAfx.h"

class CFaxMonitorApp : public CWinApp {
public:
    BOOL InitInstance() override;

protected:
    DECLARE_MESSAGE_MAP()
};

// Closes the monitor windows already open for this printer (this program's window class, the printer name
// as title), without waiting on one that hangs.
void CloseEarlierMonitors(const WCHAR* printerName);
