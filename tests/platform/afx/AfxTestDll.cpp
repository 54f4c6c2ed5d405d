// A DLL with an application object: InitInstance at load, ExitInstance at unload.
#include "QoAfx.h"

namespace {
int g_initCount = 0;
HINSTANCE g_initInstance = nullptr;

class CTestLibraryApp : public CWinApp {
public:
    BOOL InitInstance() override
    {
        ++g_initCount;
        g_initInstance = AfxGetInstanceHandle();
        return CWinApp::InitInstance();
    }
    int ExitInstance() override
    {
        SetEnvironmentVariableW(L"QO_AFX_TEST_LIBRARY_EXIT", L"1");
        return CWinApp::ExitInstance();
    }
};

CTestLibraryApp theApp;
// Taken while the library's objects are constructed, before DllMain.
HINSTANCE g_staticInstance = AfxGetInstanceHandle();
}  // namespace

// How many times InitInstance ran, and whether it and the library's static construction saw this library
// as the instance handle (+100).
extern "C" int WINAPI AfxTestLibraryState(HINSTANCE self)
{
    return g_initCount + (g_initInstance == self && g_staticInstance == self && theApp.m_hInstance == self && theApp.m_bIsDll ? 100 : 0);
}
