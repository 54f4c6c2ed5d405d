// The application object. Exactly one per module: a program's object is run by the library's WinMain
// (InitInstance, then Run when it answered TRUE; the exit code is ExitInstance's result either way), a
// DLL's object by the library's DllMain (InitInstance at load, where FALSE fails the load; ExitInstance at
// unload).
#pragma once
#include "QoAfxWnd.h"

#pragma GCC visibility push(hidden)

class CWinApp : public CCmdTarget {
public:
    explicit CWinApp(LPCWSTR appName = nullptr);
    ~CWinApp() override;

    virtual BOOL InitInstance();
    // The message loop: runs until WM_QUIT, then answers ExitInstance().
    virtual int Run();
    // The exit code: the WM_QUIT code of Run (0 without one).
    virtual int ExitInstance();
    // Sees every message of the library's message loops after the target windows' PreTranslateMessage.
    virtual BOOL PreTranslateMessage(MSG* msg);

    // Names the registry key (HKCU\Software\<key>\<app name>) of the application's profile settings.
    void SetRegistryKey(LPCWSTR key);

    // The help command (ID_HELP); nothing to show without a help file.
    virtual void OnHelp() {}

    HINSTANCE m_hInstance = nullptr;
    // A program's command line after the program path; empty in a DLL.
    LPCWSTR m_lpCmdLine = L"";
    int m_nCmdShow = SW_SHOWNORMAL;
    CWnd* m_pMainWnd = nullptr;
    std::u16string m_appName;
    std::u16string m_registryKey;
    // TRUE for the object of a DLL.
    BOOL m_bIsDll = FALSE;

protected:
    int m_quitCode = 0;
    DECLARE_MESSAGE_MAP()

private:
    friend int AfxWinMain();
    friend BOOL AfxDllMain(HINSTANCE, DWORD);
    friend class CWnd;
    bool m_running = false;
};

// The extended application class of the original library; nothing beyond CWinApp is used here.
class CWinAppEx : public CWinApp {
public:
    using CWinApp::CWinApp;
};

// The standard command ids of the original library that the system's message maps use.
#ifndef ID_HELP
#define ID_HELP 0xE146
#endif

#pragma GCC visibility pop
