// qocedarsd.exe: the status pop-up of one printer. The monitor starts it with the printer name as the
// command line; one copy runs per printer.
#pragma once
#include "QoAfx.h"

class CShowDlgApp : public CWinAppEx {
public:
    BOOL InitInstance() override;
    int ExitInstance() override;

    // The pictures (resource type "GIF", ids IDG_FIRST..IDG_LAST).
    HINSTANCE GifLibrary() const { return m_gifLibrary; }
    // The language library in use is the Turkish one.
    bool IsTurkish() const { return m_turkish; }

private:
    HINSTANCE m_languageLibrary = nullptr;
    HINSTANCE m_gifLibrary = nullptr;
    HANDLE m_mutex = nullptr;
    bool m_turkish = false;
    bool m_oleStarted = false;
};

CShowDlgApp* PopupApp();
