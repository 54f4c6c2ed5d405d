// The status monitor program: one per logon, in the notification area, started by the PCL6 driver with
// every document.
#pragma once
#include <string>

#include "QoAfx.h"

class CStatusMonitorApp : public CWinApp {
public:
    BOOL InitInstance() override;
    int ExitInstance() override;

    // This computer's name (a printer's job is "own" when its job owner is this name).
    const std::u16string& ComputerName() const { return m_computerName; }

private:
    std::u16string m_computerName;
    HMODULE m_languageLibrary = nullptr;
    HANDLE m_mutex = nullptr;
};

extern CStatusMonitorApp theApp;
