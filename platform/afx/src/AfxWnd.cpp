/*
 * Binds CWnd objects to window handles and routes window messages through them. g_permanent maps
 * each subclassed handle to its object; for other handles, FromHandle hands out temporary wrappers
 * owned by g_temporary. A window gets its object either through CreationHook, whose CBT hook
 * subclasses the first window created on the thread, or through SubclassWindow. Both install
 * AfxWndProc and keep the previous procedure in m_pfnSuper. Messages flow AfxWndProc, Dispatch,
 * WindowProc, OnWndMsg, which reflects control messages to the control's own object, then searches
 * the message map; unhandled messages go to the saved procedure. On WM_NCDESTROY, Dispatch
 * restores the procedure and unbinds the object.
 */
#include "AfxState.h"

#include <memory>
#include <mutex>
#include <unordered_map>

using qo::afx::FindEntry;
using qo::afx::MsgEntry;
using qo::afx::MsgKind;

namespace {

// Guards both maps, which every thread's windows share.
std::mutex g_mapLock;
std::unordered_map<HWND, CWnd*> g_permanent;
// Owns the temporary wrappers; a pointer from FromHandle stays valid until its entry is pruned.
std::unordered_map<HWND, std::unique_ptr<CWnd>> g_temporary;

// The object whose window is being created on this thread (CreateEx, dialogs); the CBT hook subclasses
// the first window created while it is set.
thread_local CWnd* t_creating = nullptr;

}  // namespace

LRESULT CALLBACK AfxCbtHook(int code, WPARAM wParam, LPARAM lParam)
{
    // HCBT_CREATEWND arrives before the window gets any message, so the object sees WM_NCCREATE
    // and WM_CREATE. t_creating is cleared first, so windows created meanwhile, such as a dialog's
    // controls, are not bound to the same object.
    if (code == HCBT_CREATEWND && t_creating) {
        CWnd* wnd = t_creating;
        t_creating = nullptr;
        // m_hWnd is set before PreSubclassWindow so that overrides can use it.
        wnd->m_hWnd = reinterpret_cast<HWND>(wParam);
        wnd->PreSubclassWindow();
        wnd->Subclass(reinterpret_cast<HWND>(wParam));
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

namespace qo::afx {

// Hooks only the current thread. The previous t_creating is saved, so a creation nested inside
// another's is restored in order.
CreationHook::CreationHook(CWnd* wnd)
    : m_previous(t_creating), m_hook(SetWindowsHookExW(WH_CBT, AfxCbtHook, nullptr, GetCurrentThreadId()))
{
    t_creating = wnd;
}

CreationHook::~CreationHook()
{
    // If setting the hook failed, there is nothing to remove, and CreateEx subclasses the window
    // after creation instead.
    if (m_hook)
        UnhookWindowsHookEx(m_hook);
    t_creating = m_previous;
}

}  // namespace qo::afx

CWnd::~CWnd()
{
    // Only the object registered for the handle acts; temporary and detached objects leave the
    // window alone.
    if (!m_hWnd || FromHandlePermanent(m_hWnd) != this)
        return;
    // A window this object created on this thread is destroyed. Otherwise only the procedure and
    // mapping are undone, since a window cannot be destroyed from another thread.
    if (m_bCreated && GetWindowThreadProcessId(m_hWnd, nullptr) == GetCurrentThreadId())
        ::DestroyWindow(m_hWnd);
    else
        UnsubclassWindow();
}

CWnd* CWnd::FromHandlePermanent(HWND hWnd)
{
    if (!hWnd)
        return nullptr;
    std::lock_guard<std::mutex> lock(g_mapLock);
    auto it = g_permanent.find(hWnd);
    return it == g_permanent.end() ? nullptr : it->second;
}

CWnd* CWnd::FromHandle(HWND hWnd)
{
    if (!hWnd)
        return nullptr;
    if (CWnd* wnd = FromHandlePermanent(hWnd))
        return wnd;
    std::lock_guard<std::mutex> lock(g_mapLock);
    auto it = g_temporary.find(hWnd);
    if (it == g_temporary.end()) {
        // Pruning runs only at 256 or more entries, and drops only handles that are no longer
        // windows; wrappers for live windows are kept.
        if (g_temporary.size() >= 256)
            std::erase_if(g_temporary, [](const auto& entry) { return !::IsWindow(entry.first); });
        it = g_temporary.emplace(hWnd, std::make_unique<CWnd>()).first;
    }
    it->second->m_hWnd = hWnd;
    return it->second.get();
}

HWND CWnd::Detach()
{
    HWND hWnd = m_hWnd;
    if (hWnd) {
        std::lock_guard<std::mutex> lock(g_mapLock);
        auto it = g_permanent.find(hWnd);
        // Erased only when the entry is this object's, so a stale object cannot remove another
        // object's mapping.
        if (it != g_permanent.end() && it->second == this)
            g_permanent.erase(it);
    }
    m_hWnd = nullptr;
    return hWnd;
}

void CWnd::Subclass(HWND hWnd)
{
    {
        std::lock_guard<std::mutex> lock(g_mapLock);
        // Registered before the procedure is swapped, so AfxWndProc finds the object on the very
        // first message.
        g_permanent[hWnd] = this;
    }
    m_hWnd = hWnd;
    auto current = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(hWnd, GWLP_WNDPROC));
    // Skipping a window that already runs AfxWndProc keeps m_pfnSuper from pointing back at
    // AfxWndProc, which would recurse forever.
    if (current != AfxWndProc) {
        m_pfnSuper = current;
        SetWindowLongPtrW(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(AfxWndProc));
    }
}

BOOL CWnd::SubclassWindow(HWND hWnd)
{
    // Fails for a null or dead handle, for an object already bound, and for a window already bound
    // to another object.
    if (!hWnd || !::IsWindow(hWnd) || m_hWnd || FromHandlePermanent(hWnd))
        return FALSE;
    m_hWnd = hWnd;
    PreSubclassWindow();
    Subclass(hWnd);
    return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent)
{
    return parent && SubclassWindow(::GetDlgItem(parent->m_hWnd, id));
}

HWND CWnd::UnsubclassWindow()
{
    // Restores only while AfxWndProc is still installed; otherwise the old procedure would replace
    // a later subclasser's procedure.
    if (m_hWnd && m_pfnSuper && reinterpret_cast<WNDPROC>(GetWindowLongPtrW(m_hWnd, GWLP_WNDPROC)) == AfxWndProc)
        SetWindowLongPtrW(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
    m_pfnSuper = nullptr;
    return Detach();
}

BOOL CWnd::CreateEx(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int cx, int cy,
                    HWND parent, HMENU menuOrId, LPVOID param)
{
    if (m_hWnd)
        return FALSE;
    HWND hWnd;
    {
        qo::afx::CreationHook hook(this);
        hWnd = CreateWindowExW(exStyle, className, windowName, style, x, y, cx, cy, parent, menuOrId,
                               AfxGetInstanceHandle(), param);
    }
    if (!hWnd)
        return FALSE;
    if (m_hWnd != hWnd) {  // a window class that the hook did not see (never expected): subclass now
        // Cleared so that SubclassWindow's test for an unbound object passes.
        m_hWnd = nullptr;
        SubclassWindow(hWnd);
    }
    m_bCreated = true;
    return TRUE;
}

BOOL CWnd::DestroyWindow()
{
    return m_hWnd ? ::DestroyWindow(m_hWnd) : FALSE;
}

LRESULT CALLBACK AfxWndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    CWnd* wnd = CWnd::FromHandlePermanent(hWnd);
    // A handle with no object, as after Detach while AfxWndProc is still installed, gets the
    // system default.
    if (!wnd)
        return DefWindowProcW(hWnd, message, wParam, lParam);
    return wnd->Dispatch(message, wParam, lParam);
}

LRESULT CWnd::Dispatch(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Saved and restored because handlers may send messages that re-enter here; Default relies on
    // m_curMsg being the message being handled.
    MSG saved = m_curMsg;
    m_curMsg = MSG{ m_hWnd, message, wParam, lParam, 0, {} };
    LRESULT result = WindowProc(message, wParam, lParam);
    m_curMsg = saved;
    // Runs after the handler. It restores the old procedure, unbinds the handle, and clears the
    // application's main window, posting a quit only while m_running is set. PostNcDestroy comes
    // last, and nothing after it touches the object.
    if (message == WM_NCDESTROY) {
        HWND hWnd = m_hWnd;
        if (m_pfnSuper && reinterpret_cast<WNDPROC>(GetWindowLongPtrW(hWnd, GWLP_WNDPROC)) == AfxWndProc)
            SetWindowLongPtrW(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
        m_pfnSuper = nullptr;
        Detach();
        m_bCreated = false;
        CWinApp* app = AfxGetApp();
        if (app && app->m_pMainWnd == this) {
            app->m_pMainWnd = nullptr;
            if (app->m_running)
                PostQuitMessage(0);
        }
        PostNcDestroy();
    }
    return result;
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    if (!OnWndMsg(message, wParam, lParam, &result))
        result = DefWindowProc(message, wParam, lParam);
    return result;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // For a subclassed window, the default is the original class procedure.
    if (m_pfnSuper)
        return CallWindowProcW(m_pfnSuper, m_hWnd, message, wParam, lParam);
    return ::DefWindowProcW(m_hWnd, message, wParam, lParam);
}

LRESULT CWnd::Default()
{
    return DefWindowProc(m_curMsg.message, m_curMsg.wParam, m_curMsg.lParam);
}

BOOL CWnd::ReflectToChild(HWND hwndChild, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    CWnd* child = FromHandlePermanent(hwndChild);
    return child && child->OnChildNotify(message, wParam, lParam, result);
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    switch (message) {
    case WM_COMMAND:
        if (OnCommand(wParam, lParam)) {
            *result = 0;
            return TRUE;
        }
        break;
    case WM_NOTIFY: {
        LRESULT r = 0;
        if (OnNotify(wParam, lParam, &r)) {
            *result = r;
            return TRUE;
        }
        break;
    }
    case WM_DRAWITEM: {
        auto* dis = reinterpret_cast<LPDRAWITEMSTRUCT>(lParam);
        // Owner-drawn menu items stay with this window; a control's item is sent back to the
        // control's object.
        if (dis && dis->CtlType != ODT_MENU && ReflectToChild(dis->hwndItem, message, wParam, lParam, result))
            return TRUE;
        break;
    }
    case WM_MEASUREITEM: {
        auto* mis = reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam);
        // WM_MEASUREITEM carries no control handle, so the control is found by CtlID.
        if (mis && mis->CtlType != ODT_MENU &&
            ReflectToChild(::GetDlgItem(m_hWnd, mis->CtlID), message, wParam, lParam, result))
            return TRUE;
        break;
    }
    case WM_CTLCOLORBTN:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
    case WM_HSCROLL:
    case WM_VSCROLL:
        // lParam is the control's handle. WM_CTLCOLORDLG passes this window's own handle, and that
        // case is skipped so a window is never reflected to itself.
        if (lParam && reinterpret_cast<HWND>(lParam) != m_hWnd &&
            ReflectToChild(reinterpret_cast<HWND>(lParam), message, wParam, lParam, result))
            return TRUE;
        break;
    default:
        break;
    }
    // Reached when no child took the message: the map is searched by message id alone.
    if (const MsgEntry* e = FindEntry(GetMessageMap(), MsgKind::Message, message, 0, 0)) {
        *result = e->handler(this, wParam, lParam);
        return TRUE;
    }
    return FALSE;
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    UINT id = LOWORD(wParam);
    UINT code = HIWORD(wParam);
    HWND control = reinterpret_cast<HWND>(lParam);
    if (control) {
        // A null result makes OnChildNotify use a scratch value; the WM_COMMAND answer is always
        // 0.
        if (control != m_hWnd && ReflectToChild(control, WM_COMMAND, wParam, lParam, nullptr))
            return TRUE;
    } else if (code == 1) {
        code = 0;  // an accelerator is a command like a menu item
    }
    if (OnCmdMsg(id, code, wParam, lParam))
        return TRUE;
    // Commands that no window handles go on to the application (ID_HELP and the like).
    CWinApp* app = AfxGetApp();
    // Only menu and accelerator commands reach the application; control notifications never do.
    return !control && code == 0 && app && app->OnCmdMsg(id, code, wParam, lParam);
}

BOOL CWnd::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    if (!header)
        return FALSE;
    if (header->hwndFrom != m_hWnd && ReflectToChild(header->hwndFrom, WM_NOTIFY, wParam, lParam, result))
        return TRUE;
    const MsgEntry* e = FindEntry(GetMessageMap(), MsgKind::Notify, WM_NOTIFY, header->code, static_cast<UINT>(header->idFrom));
    if (!e)
        return FALSE;
    *result = e->handler(this, wParam, lParam);
    return TRUE;
}

BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    LRESULT ignored = 0;
    if (!result)
        result = &ignored;
    const MsgEntry* e = nullptr;
    if (message == WM_COMMAND)
        e = FindEntry(GetMessageMap(), MsgKind::ReflectCommand, WM_COMMAND, HIWORD(wParam), 0);
    else if (message == WM_NOTIFY)
        e = FindEntry(GetMessageMap(), MsgKind::ReflectNotify, WM_NOTIFY, reinterpret_cast<NMHDR*>(lParam)->code, 0);
    else
        e = FindEntry(GetMessageMap(), MsgKind::ReflectMessage, message, 0, 0);
    if (e) {
        *result = e->handler(this, wParam, lParam);
        return TRUE;
    }
    // The owner-draw methods are the fallback: the message counts as handled with TRUE even
    // without a map entry.
    if (message == WM_DRAWITEM) {
        DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
        *result = TRUE;
        return TRUE;
    }
    if (message == WM_MEASUREITEM) {
        MeasureItem(reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam));
        *result = TRUE;
        return TRUE;
    }
    return FALSE;
}

BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }

const qo::afx::MessageMap* CWnd::GetThisMessageMap()
{
    static const MsgEntry entries[] = { { MsgKind::End, 0, 0, 0, 0, nullptr } };
    // CWnd's map links to CCmdTarget's, the root.
    static const qo::afx::MessageMap map = { &CCmdTarget::GetThisMessageMap, entries };
    return &map;
}

const qo::afx::MessageMap* CWnd::GetMessageMap() const { return GetThisMessageMap(); }

std::u16string CWnd::GetWindowText() const
{
    int length = ::GetWindowTextLengthW(m_hWnd);
    // One more for the terminating null; the length is an upper bound, so the string is cut to the
    // count actually copied, and to empty on failure.
    std::u16string text(length + 1, u'\0');
    int got = ::GetWindowTextW(m_hWnd, reinterpret_cast<WCHAR*>(text.data()), length + 1);
    text.resize(got > 0 ? got : 0);
    return text;
}

std::u16string CWnd::GetDlgItemText(int id) const
{
    HWND item = ::GetDlgItem(m_hWnd, id);
    // For an unbound control, FromHandle makes a temporary wrapper.
    return item ? FromHandle(item)->GetWindowText() : std::u16string();
}

// A child is centered in its parent's client area, or over alternateOwner mapped into the parent's
// coordinates. A top-level window is centered over its owner when visible and not minimized, else
// over its monitor's work area. Example: work area 0 to 1920, window 800 wide, owner spanning 1500
// to 2100; the center is 1800, so x = 1400, clamped to 1120.
void CWnd::CenterWindow(HWND alternateOwner)
{
    RECT rc;
    ::GetWindowRect(m_hWnd, &rc);
    int width = rc.right - rc.left;
    int height = rc.bottom - rc.top;
    DWORD style = GetStyle();
    RECT area;
    RECT center;
    if (style & WS_CHILD) {
        HWND parent = ::GetParent(m_hWnd);
        ::GetClientRect(parent, &area);
        center = area;
        if (alternateOwner) {
            ::GetWindowRect(alternateOwner, &center);
            ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&center), 2);
        }
    } else {
        HWND owner = alternateOwner ? alternateOwner : ::GetWindow(m_hWnd, GW_OWNER);
        MONITORINFO mi = { sizeof(mi) };
        GetMonitorInfoW(MonitorFromWindow(owner ? owner : m_hWnd, MONITOR_DEFAULTTONEAREST), &mi);
        area = mi.rcWork;
        if (owner && ::IsWindowVisible(owner) && !::IsIconic(owner))
            ::GetWindowRect(owner, &center);
        else
            center = area;
    }
    int x = (center.left + center.right) / 2 - width / 2;
    int y = (center.top + center.bottom) / 2 - height / 2;
    // Right and bottom are clamped before left and top, so a window larger than the area lines up
    // with the area's left and top edges.
    if (x + width > area.right)
        x = area.right - width;
    if (x < area.left)
        x = area.left;
    if (y + height > area.bottom)
        y = area.bottom - height;
    if (y < area.top)
        y = area.top;
    ::SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Returns FALSE without writing when the bits would not change. A nonzero swpFlags, such as
// SWP_FRAMECHANGED, refreshes the window without moving, sizing or activating it.
static BOOL ModifyLong(HWND hWnd, int index, DWORD remove, DWORD add, UINT swpFlags)
{
    DWORD style = static_cast<DWORD>(::GetWindowLongW(hWnd, index));
    DWORD changed = (style & ~remove) | add;
    if (changed == style)
        return FALSE;
    ::SetWindowLongW(hWnd, index, static_cast<LONG>(changed));
    if (swpFlags)
        ::SetWindowPos(hWnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | swpFlags);
    return TRUE;
}

BOOL CWnd::ModifyStyle(DWORD remove, DWORD add, UINT swpFlags) { return ModifyLong(m_hWnd, GWL_STYLE, remove, add, swpFlags); }
BOOL CWnd::ModifyStyleEx(DWORD remove, DWORD add, UINT swpFlags) { return ModifyLong(m_hWnd, GWL_EXSTYLE, remove, add, swpFlags); }

BOOL AfxPreTranslateMessage(MSG* msg)
{
    // Walks from the target window up through its parents while each is a child, so the top-level
    // window is tried last, and then the application.
    for (HWND hWnd = msg->hwnd; hWnd;) {
        CWnd* wnd = CWnd::FromHandlePermanent(hWnd);
        if (wnd && wnd->PreTranslateMessage(msg))
            return TRUE;
        if (!(GetWindowLongW(hWnd, GWL_STYLE) & WS_CHILD))
            break;
        hWnd = GetParent(hWnd);
    }
    CWinApp* app = AfxGetApp();
    return app && app->PreTranslateMessage(msg);
}
