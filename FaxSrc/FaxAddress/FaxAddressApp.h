// The application object of the fax address book: start-up order, command line, language, exit code.
#pragma once
#include "QoAfx.h"

class CFaxAddressApp : public CWinAppEx {
public:
    CFaxAddressApp();
    // Always FALSE: the program runs its one modal dialog here and has no message loop of its own.
    BOOL InitInstance() override;
    // The process exit code: 0 Send, 2 Cancel, -1 otherwise.
    int ExitInstance() override;

    int ExitCode = -1;

private:
    bool m_socketsStarted = false;
};
