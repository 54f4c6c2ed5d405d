// Command targets, windows and the module-wide functions of the class library.
#pragma once
#include <windows.h>
#include <commctrl.h>
#include <string>
#include "QoAfxMsg.h"

#pragma GCC visibility push(hidden)

class CWinApp;
class CWnd;

// Something that has a message map: windows and the application object.
class CCmdTarget {
public:
    CCmdTarget() = default;
    CCmdTarget(const CCmdTarget&) = delete;
    CCmdTarget& operator=(const CCmdTarget&) = delete;
    virtual ~CCmdTarget() = default;

    // Runs the command map entry for WM_COMMAND (id, code); TRUE when one was found.
    virtual BOOL OnCmdMsg(UINT id, UINT code, WPARAM wParam, LPARAM lParam);

protected:
    static const qo::afx::MessageMap* GetThisMessageMap();
    virtual const qo::afx::MessageMap* GetMessageMap() const;
};

// A window handle with the object that handles its messages. A window becomes "permanent" (its messages go
// through this object's message map) when it is created by the object or subclassed.
class CWnd : public CCmdTarget {
public:
    HWND m_hWnd = nullptr;

    CWnd() = default;
    // A window that this object still handles is unsubclassed (controls) or destroyed (windows it created).
    ~CWnd() override;

    operator HWND() const { return m_hWnd; }
    HWND GetSafeHwnd() const { return m_hWnd; }

    // The object that handles hWnd, or nullptr.
    static CWnd* FromHandlePermanent(HWND hWnd);
    // The handling object, else a temporary wrapper (valid while the window exists); nullptr for nullptr.
    static CWnd* FromHandle(HWND hWnd);

    // The object lets go of its window (whose procedure stays as it is) and answers the handle.
    HWND Detach();
    // Subclassing: the window's messages go through this object's map first (PreSubclassWindow runs
    // before). Fails for a window that another object already handles.
    BOOL SubclassWindow(HWND hWnd);
    BOOL SubclassDlgItem(UINT id, CWnd* parent);
    HWND UnsubclassWindow();

    // Creates a window whose first message (WM_NCCREATE) already goes through this object.
    BOOL CreateEx(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int cx, int cy,
                  HWND parent, HMENU menuOrId, LPVOID param = nullptr);
    virtual BOOL DestroyWindow();

    virtual void PreSubclassWindow() {}
    // Called for every message of a message loop of this library (CWinApp::Run, CDialog::DoModal) whose
    // target is this window or one of its children, before translation; TRUE swallows the message.
    virtual BOOL PreTranslateMessage(MSG* msg);
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // The window's previous handling of the message being handled.
    LRESULT Default();
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result);
    // A notification that the parent reflected to this control (see ON_*_REFLECT); TRUE when handled.
    virtual BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    // Owner draw: reached through the parent's WM_DRAWITEM / WM_MEASUREITEM for this control.
    virtual void DrawItem(LPDRAWITEMSTRUCT) {}
    virtual void MeasureItem(LPMEASUREITEMSTRUCT) {}
    // After the last message (WM_NCDESTROY); the object no longer has a window. Heap objects may delete
    // themselves here.
    virtual void PostNcDestroy() {}

    // Thin wrappers over the window functions.
    LRESULT SendMessage(UINT m, WPARAM w = 0, LPARAM l = 0) const { return ::SendMessageW(m_hWnd, m, w, l); }
    BOOL PostMessage(UINT m, WPARAM w = 0, LPARAM l = 0) const { return ::PostMessageW(m_hWnd, m, w, l); }
    HWND GetDlgItemHwnd(int id) const { return ::GetDlgItem(m_hWnd, id); }
    CWnd* GetParent() const { return FromHandle(::GetParent(m_hWnd)); }
    void SetWindowText(LPCWSTR text) { ::SetWindowTextW(m_hWnd, text); }
    std::u16string GetWindowText() const;
    int GetWindowTextLength() const { return ::GetWindowTextLengthW(m_hWnd); }
    void SetDlgItemText(int id, LPCWSTR text) { ::SetDlgItemTextW(m_hWnd, id, text); }
    std::u16string GetDlgItemText(int id) const;
    void CheckDlgButton(int id, UINT check) { ::CheckDlgButton(m_hWnd, id, check); }
    UINT IsDlgButtonChecked(int id) const { return ::IsDlgButtonChecked(m_hWnd, id); }
    void CheckRadioButton(int first, int last, int check) { ::CheckRadioButton(m_hWnd, first, last, check); }
    BOOL ShowWindow(int cmd) { return ::ShowWindow(m_hWnd, cmd); }
    BOOL EnableWindow(BOOL enable = TRUE) { return ::EnableWindow(m_hWnd, enable); }
    BOOL IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
    BOOL IsIconic() const { return ::IsIconic(m_hWnd); }
    BOOL IsWindow() const { return m_hWnd && ::IsWindow(m_hWnd); }
    void MoveWindow(int x, int y, int cx, int cy, BOOL repaint = TRUE) { ::MoveWindow(m_hWnd, x, y, cx, cy, repaint); }
    BOOL SetWindowPos(HWND after, int x, int y, int cx, int cy, UINT flags) { return ::SetWindowPos(m_hWnd, after, x, y, cx, cy, flags); }
    void GetClientRect(LPRECT r) const { ::GetClientRect(m_hWnd, r); }
    void GetWindowRect(LPRECT r) const { ::GetWindowRect(m_hWnd, r); }
    void ScreenToClient(LPRECT r) const { ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(r), 2); }
    void Invalidate(BOOL erase = TRUE) { ::InvalidateRect(m_hWnd, nullptr, erase); }
    BOOL RedrawWindow(const RECT* r = nullptr, HRGN rgn = nullptr, UINT flags = RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE)
    { return ::RedrawWindow(m_hWnd, r, rgn, flags); }
    void SetRedraw(BOOL redraw = TRUE) { SendMessage(WM_SETREDRAW, redraw); }
    CWnd* SetFocus() { return FromHandle(::SetFocus(m_hWnd)); }
    BOOL SetForegroundWindow() { return ::SetForegroundWindow(m_hWnd); }
    void CenterWindow(HWND alternateOwner = nullptr);
    UINT_PTR SetTimer(UINT_PTR id, UINT elapse, TIMERPROC proc = nullptr) { return ::SetTimer(m_hWnd, id, elapse, proc); }
    BOOL KillTimer(UINT_PTR id) { return ::KillTimer(m_hWnd, id); }
    HICON SetIcon(HICON icon, BOOL big) { return reinterpret_cast<HICON>(SendMessage(WM_SETICON, big ? ICON_BIG : ICON_SMALL, reinterpret_cast<LPARAM>(icon))); }
    void SetFont(HFONT font, BOOL redraw = TRUE) { SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font), redraw); }
    HFONT GetFont() const { return reinterpret_cast<HFONT>(SendMessage(WM_GETFONT)); }
    DWORD GetStyle() const { return static_cast<DWORD>(::GetWindowLongW(m_hWnd, GWL_STYLE)); }
    BOOL ModifyStyle(DWORD remove, DWORD add, UINT swpFlags = 0);
    BOOL ModifyStyleEx(DWORD remove, DWORD add, UINT swpFlags = 0);
    HDC GetDC() { return ::GetDC(m_hWnd); }
    int ReleaseDC(HDC dc) { return ::ReleaseDC(m_hWnd, dc); }

protected:
    // The super window procedure (the window's own before subclassing).
    WNDPROC m_pfnSuper = nullptr;
    // The window was made by this object (Create*, DoModal) rather than subclassed.
    bool m_bCreated = false;
    // The message being handled (for Default()).
    MSG m_curMsg = {};

    static const qo::afx::MessageMap* GetThisMessageMap();
    const qo::afx::MessageMap* GetMessageMap() const override;

    // Routes a notification from child window hwndChild back to its object; TRUE when that object handled it.
    static BOOL ReflectToChild(HWND hwndChild, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);

private:
    friend LRESULT CALLBACK AfxWndProc(HWND, UINT, WPARAM, LPARAM);
    friend LRESULT CALLBACK AfxCbtHook(int, WPARAM, LPARAM);
    friend class CDialog;
    LRESULT Dispatch(UINT message, WPARAM wParam, LPARAM lParam);
    void Subclass(HWND hWnd);
};

LRESULT CALLBACK AfxWndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);

// The application object of this module (program or DLL) and its main window.
CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();
// The module this code is linked into (the program, or the DLL that carries the CWinApp).
HINSTANCE AfxGetInstanceHandle();
// Where dialog templates and strings are looked up first: the module's own resources unless a language
// library was made the resource source.
HINSTANCE AfxGetResourceHandle();
void AfxSetResourceHandle(HINSTANCE resources);
// Loads a string from the resource source (then the module's own resources); 0 when it has none.
int AfxLoadString(UINT id, LPWSTR buf, int max);
std::u16string AfxLoadString(UINT id);
// Registers a dialog window class of the module (a copy of the system's dialog class under the given name,
// with the given icon) for templates that name it with CLASS; TRUE also when it is already registered.
BOOL AfxRegisterDialogClass(LPCWSTR className, HICON icon = nullptr);
// Control containment of the original class library; nothing to do here.
inline void AfxEnableControlContainer() {}
// Runs a message loop's pre-translation for msg: PreTranslateMessage of the target window and of each
// parent up to its top-level window, then the application's. TRUE when one of them swallowed it.
BOOL AfxPreTranslateMessage(MSG* msg);

namespace qo::afx {
// Switches the resource source for the lifetime of the object and restores it afterwards.
class ResourceScope {
public:
    explicit ResourceScope(HINSTANCE resources) : m_previous(AfxGetResourceHandle()) { AfxSetResourceHandle(resources); }
    ~ResourceScope() { AfxSetResourceHandle(m_previous); }
    ResourceScope(const ResourceScope&) = delete;
    ResourceScope& operator=(const ResourceScope&) = delete;

private:
    HINSTANCE m_previous;
};
}  // namespace qo::afx

#pragma GCC visibility pop
