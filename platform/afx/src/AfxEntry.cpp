// The start of a module with an application object: the program's WinMain and the DLL's DllMain. They
// live beside the CWinApp constructor so that exactly the modules that have an application object get them.
#include "AfxState.h"

using qo::afx::State;

// Registers this object as the module's application; a later object replaces it. A null name
// leaves m_appName empty, so startup fills it from the module's file name.
CWinApp::CWinApp(LPCWSTR appName)
{
    if (appName)
        m_appName = reinterpret_cast<const char16_t*>(appName);
    State().app = this;
}

CWinApp::~CWinApp()
{
    // Cleared only when this object is still the registered one, so destroying a replaced object
    // keeps the newer one.
    if (State().app == this)
        State().app = nullptr;
}

// The module's file name without folder or extension. Example: "C:\Apps\Tool.exe" gives "Tool";
// when GetModuleFileNameW fails, length is 0 and the name is empty.
static std::u16string ModuleBaseName(HINSTANCE module)
{
    WCHAR path[MAX_PATH];
    DWORD length = GetModuleFileNameW(module, path, MAX_PATH);
    std::u16string name(reinterpret_cast<const char16_t*>(path), length);
    size_t slash = name.find_last_of(u"\\/");
    if (slash != std::u16string::npos)
        name.erase(0, slash + 1);
    size_t dot = name.rfind(u'.');
    if (dot != std::u16string::npos)
        name.erase(dot);
    return name;
}

// The command line after the program path (quoted or not) and the blanks that follow it.
static LPCWSTR SkipProgramPath(LPCWSTR line)
{
    if (!line)
        return L"";
    // A quoted path ends at its closing quote. Example: "\"C:\My App\a.exe\" /x" gives "/x".
    // Without a closing quote, the whole rest of the line is taken as the path and the result is
    // empty.
    if (*line == L'"') {
        ++line;
        while (*line && *line != L'"')
            ++line;
        if (*line == L'"')
            ++line;
    } else {
        while (*line && *line != L' ' && *line != L'\t')
            ++line;
    }
    while (*line == L' ' || *line == L'\t')
        ++line;
    return line;
}

// Returns -1 without an application object. m_nCmdShow comes from the startup info when it carries
// a show flag; otherwise it is SW_SHOWNORMAL. A failed InitInstance destroys any main window it
// made and returns ExitInstance's code; otherwise Run gives the exit code.
int AfxWinMain()
{
    CWinApp* app = AfxGetApp();
    if (!app)
        return -1;
    State().instance = GetModuleHandleW(nullptr);
    app->m_hInstance = State().instance;
    app->m_lpCmdLine = SkipProgramPath(GetCommandLineW());
    STARTUPINFOW si = { sizeof(si) };
    GetStartupInfoW(&si);
    app->m_nCmdShow = (si.dwFlags & STARTF_USESHOWWINDOW) ? si.wShowWindow : SW_SHOWNORMAL;
    if (app->m_appName.empty())
        app->m_appName = ModuleBaseName(app->m_hInstance);
    if (!app->InitInstance()) {
        if (app->m_pMainWnd && app->m_pMainWnd->IsWindow())
            app->m_pMainWnd->DestroyWindow();
        return app->ExitInstance();
    }
    return app->Run();
}

BOOL AfxDllMain(HINSTANCE instance, DWORD reason)
{
    if (reason == DLL_PROCESS_ATTACH) {
        // The DLL gets no thread attach or detach calls.
        DisableThreadLibraryCalls(instance);
        State().instance = instance;
        CWinApp* app = AfxGetApp();
        if (!app)
            return TRUE;
        app->m_hInstance = instance;
        app->m_bIsDll = TRUE;
        if (app->m_appName.empty())
            app->m_appName = ModuleBaseName(instance);
        // InitInstance's result becomes DllMain's, so FALSE makes the DLL fail to load.
        return app->InitInstance();
    }
    if (reason == DLL_PROCESS_DETACH) {
        if (CWinApp* app = AfxGetApp())
            app->ExitInstance();
    }
    return TRUE;
}

extern "C" int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) { return AfxWinMain(); }

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) { return AfxDllMain(instance, reason); }
