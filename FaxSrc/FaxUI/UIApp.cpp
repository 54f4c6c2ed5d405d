// The library's application object.
#include "QoAfx.h"
#include "TraceLog.h"
#include "UIData.h"
#include "UIModule.h"

class CFaxUIApp : public CWinApp {
public:
    CFaxUIApp() : CWinApp(L"qocedarfaxui") {}
    BOOL InitInstance() override {
        CWinApp::InitInstance();
        // Falls back to AfxGetInstanceHandle when m_hInstance is unset; this module is what
        // FaxUiModule returns for string and template lookups.
        SetFaxUiModule(m_hInstance ? m_hInstance : AfxGetInstanceHandle());
        if (!CTraceLog::HasInstance())
            CTraceLog::Create(L"FaxUI");
        RegisterTraceLogTeardown();
        return TRUE;
    }
    int ExitInstance() override {
        // Listed contexts are freed before the trace log is destroyed, because freeing them writes
        // a trace.
        FreeAllListedContexts();
        CTraceLog::Destroy();
        return CWinApp::ExitInstance();
    }

protected:
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CFaxUIApp, CWinApp)
END_MESSAGE_MAP()

CFaxUIApp theApp;
