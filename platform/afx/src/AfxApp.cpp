/*
 * Keeps one state object for the module and answers the module-wide queries from it: the
 * application and its main window, the module instance, and the resource source. Strings, menus
 * and dialog templates are looked up in the resource source first and then in the module's own
 * resources. It also registers dialog window classes copied from the system's dialog class.
 * CWinApp's default loop runs pre-translation, translation and dispatch until WM_QUIT, then hands
 * the quit code to ExitInstance.
 */
#include "AfxState.h"

namespace qo::afx {

ModuleState& State()
{
    // A function-local static is built on the first call, so the state is ready even when other
    // static objects ask for it during their construction.
    static ModuleState state;
    return state;
}

// Answers the module that holds the resource, or nullptr when neither has it. A language library
// that lacks a menu, for example, yields the program's own module.
HINSTANCE FindResourceModule(LPCWSTR name, LPCWSTR type)
{
    HINSTANCE resources = AfxGetResourceHandle();
    if (resources && FindResourceW(resources, name, type))
        return resources;
    HINSTANCE own = AfxGetInstanceHandle();
    if (own != resources && FindResourceW(own, name, type))
        return own;
    return nullptr;
}

}  // namespace qo::afx

using qo::afx::State;

CWinApp* AfxGetApp() { return State().app; }

CWnd* AfxGetMainWnd()
{
    CWinApp* app = AfxGetApp();
    return app ? app->m_pMainWnd : nullptr;
}

HINSTANCE AfxGetInstanceHandle()
{
    // Before WinMain or DllMain ran (static construction): the module that holds this code.
    if (!State().instance) {
        HMODULE self = nullptr;
        // The address of State lies inside this module, so the answer is the DLL or program that
        // carries this code. The reference count stays unchanged, so nothing has to be freed.
        if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                reinterpret_cast<LPCWSTR>(&State), &self))
            self = GetModuleHandleW(nullptr);
        State().instance = self;
    }
    return State().instance;
}

HINSTANCE AfxGetResourceHandle()
{
    return State().resources ? State().resources : AfxGetInstanceHandle();
}

void AfxSetResourceHandle(HINSTANCE resources) { State().resources = resources; }

int AfxLoadString(UINT id, LPWSTR buf, int max)
{
    // A null buffer or a size of zero or less gets nothing written. Otherwise the buffer starts
    // empty, so a failed load leaves an empty string.
    if (!buf || max <= 0)
        return 0;
    buf[0] = 0;
    HINSTANCE resources = AfxGetResourceHandle();
    int length = LoadStringW(resources, id, buf, max);
    // The second lookup runs only when the resource source is another module, so the same module
    // is never searched twice.
    if (length == 0 && resources != AfxGetInstanceHandle())
        length = LoadStringW(AfxGetInstanceHandle(), id, buf, max);
    return length;
}

std::u16string AfxLoadString(UINT id)
{
    // LoadStringW truncates to max - 1 characters plus the terminator, so longer strings come back
    // cut at 4095 characters.
    WCHAR buf[4096];
    int length = AfxLoadString(id, buf, 4096);
    return std::u16string(reinterpret_cast<const char16_t*>(buf), length);
}

BOOL AfxRegisterDialogClass(LPCWSTR className, HICON icon)
{
    WNDCLASSEXW wc = { sizeof(wc) };
    // A class already registered by this module answers TRUE as it stands, and the icon argument
    // is then ignored.
    if (GetClassInfoExW(AfxGetInstanceHandle(), className, &wc))
        return TRUE;
    if (!GetClassInfoExW(nullptr, WC_DIALOG, &wc))
        return FALSE;
    wc.cbSize = sizeof(wc);
    // Global, so that a template from a language library (another module) finds it too.
    wc.style |= CS_GLOBALCLASS;
    wc.hInstance = AfxGetInstanceHandle();
    wc.lpszClassName = className;
    wc.hIcon = icon;
    wc.hIconSm = icon;
    return RegisterClassExW(&wc) != 0;
}

BOOL CWinApp::InitInstance() { return TRUE; }

int CWinApp::ExitInstance() { return m_quitCode; }

BOOL CWinApp::PreTranslateMessage(MSG*) { return FALSE; }

int CWinApp::Run()
{
    m_running = true;
    MSG msg;
    BOOL got;
    // GetMessageW answers -1 on error and 0 for WM_QUIT, and both end the loop. Only WM_QUIT
    // supplies an exit code, in wParam.
    while ((got = GetMessageW(&msg, nullptr, 0, 0)) > 0) {
        if (!AfxPreTranslateMessage(&msg)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    if (got == 0)
        m_quitCode = static_cast<int>(msg.wParam);
    m_running = false;
    return ExitInstance();
}

void CWinApp::SetRegistryKey(LPCWSTR key)
{
    // A null key clears the stored key.
    m_registryKey = key ? std::u16string(reinterpret_cast<const char16_t*>(key)) : std::u16string();
}

// The table holds only its end marker, so every lookup passes on to CCmdTarget's map.
BEGIN_MESSAGE_MAP(CWinApp, CCmdTarget)
END_MESSAGE_MAP()
