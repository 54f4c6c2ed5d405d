/*
 * Keeps one notification-area icon alive for the monitor. Create registers a hidden window class
 * and adds the icon, and SetIcon and RemoveIcon change it through the same NOTIFYICONDATAW.
 * WindowProc passes the callback message to OnTrayNotification. The flags m_hidden, m_removed and
 * m_showPending track whether the shell holds the icon. When the taskbar is recreated or the work
 * area changes, AddAgain re-adds the icon with the flags saved at creation, and menu commands go
 * to Target.
 */
#include "SystemTray.h"

#include <iterator>

#include "QoStrSafe.h"
#include "StatusMonitorRes.h"

namespace {

const WCHAR kTrayWindowClass[] = L"QoStatusTrayWnd";
// Registered once during static initialisation; the shell broadcasts this message to top-level
// windows when the taskbar is recreated, and WindowProc answers it by re-adding the icon.
const UINT kTaskbarCreated = RegisterWindowMessageW(L"TaskbarCreated");

// The four tray menu items that take their texts from the string table.
const struct {
    UINT command;
    UINT text;
} kRelabelled[] = {
    { ID_TRAY_SHOW, IDS_MENU_SHOW },
    { ID_TRAY_HELP, IDS_MENU_HELP },
    { ID_TRAY_ABOUT, IDS_ABOUT_TITLE },
    { ID_TRAY_EXIT, IDS_MENU_EXIT },
};

HICON LoadLibraryIcon(UINT id)
{
    return static_cast<HICON>(LoadImageW(AfxGetResourceHandle(), MAKEINTRESOURCEW(id), IMAGE_ICON, 0, 0, LR_DEFAULTSIZE));
}

bool RegisterTrayClass()
{
    WNDCLASSW wc = {};
    // An existing class of this instance counts as success, so a second Create does not fail on a
    // duplicate registration.
    if (GetClassInfoW(AfxGetInstanceHandle(), kTrayWindowClass, &wc))
        return true;
    // MFC subclasses the window during CreateEx, so messages still reach the WindowProc override
    // below.
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = AfxGetInstanceHandle();
    wc.lpszClassName = kTrayWindowClass;
    return RegisterClassW(&wc) != 0;
}

bool SameClass(HWND hWnd, const WCHAR* name)
{
    WCHAR cls[64] = {};
    // Longer class names are cut to 63 characters, which cannot match the short names compared
    // here.
    GetClassNameW(hWnd, cls, 64);
    return lstrcmpW(cls, name) == 0;
}

}  // namespace

CSystemTray::CSystemTray()
{
    m_data.cbSize = sizeof(NOTIFYICONDATAW);
}

CSystemTray::~CSystemTray()
{
    RemoveIcon();
    if (m_hWnd && ::IsWindow(m_hWnd))
        DestroyWindow();
    if (m_ownedIcon)
        DestroyIcon(m_ownedIcon);
}

BOOL CSystemTray::Create(LPCWSTR tooltip, UINT iconId, UINT callbackMessage, UINT id)
{
    OSVERSIONINFOW version = { sizeof(version) };
    GetVersionExW(&version);
    // Below major version 4 the tray stays disabled, and SetIcon and RemoveIcon then skip the
    // shell.
    m_enabled = version.dwMajorVersion >= 4;
    if (!m_enabled)
        return FALSE;
    if (!RegisterTrayClass() || !CreateEx(0, kTrayWindowClass, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr))
        return FALSE;

    m_ownedIcon = LoadLibraryIcon(iconId);
    m_data.hWnd = m_hWnd;
    m_data.uID = id;
    m_data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    m_data.uCallbackMessage = callbackMessage;
    m_data.hIcon = m_ownedIcon;
    StringCchCopyW(m_data.szTip, std::size(m_data.szTip), tooltip ? tooltip : L"");

    BOOL added = Shell_NotifyIconW(NIM_ADD, &m_data);
    // A refused NIM_ADD still returns TRUE and leaves the icon marked hidden and removed, with a
    // show pending.
    m_hidden = m_removed = m_showPending = !added;
    // Saved because SetIcon and RemoveIcon narrow uFlags, while AddAgain needs message, icon and
    // tip again.
    m_creationFlags = m_data.uFlags;
    return TRUE;
}

BOOL CSystemTray::SetIcon(UINT iconId)
{
    HICON icon = LoadLibraryIcon(iconId);
    if (!icon)
        return FALSE;
    // The notify data keeps a handle this object owns, so that a later re-add shows a live icon.
    HICON previous = m_ownedIcon;
    m_ownedIcon = icon;
    m_data.hIcon = icon;
    BOOL result = TRUE;
    if (m_enabled) {
        // Only the icon changes; uFlags stays NIF_ICON until AddAgain restores the creation flags.
        m_data.uFlags = NIF_ICON;
        result = Shell_NotifyIconW(NIM_MODIFY, &m_data);
    }
    // The old handle is destroyed only after the shell has been given the new one.
    if (previous)
        DestroyIcon(previous);
    return result;
}

BOOL CSystemTray::RemoveIcon()
{
    // The pending show is cleared even when nothing is deleted.
    m_showPending = FALSE;
    if (!m_enabled || m_removed)
        return TRUE;
    m_data.uFlags = 0;
    // A failed delete reports FALSE and leaves m_removed and m_hidden as they were.
    if (!Shell_NotifyIconW(NIM_DELETE, &m_data))
        return FALSE;
    // With m_hidden set, neither TaskbarCreated nor a work-area change adds the icon back.
    m_removed = m_hidden = TRUE;
    return TRUE;
}

HWND CSystemTray::Target() const
{
    if (m_target)
        return m_target->m_hWnd;
    CWnd* main = AfxGetMainWnd();
    return main ? main->m_hWnd : nullptr;
}

void CSystemTray::AddAgain()
{
    m_data.uFlags = m_creationFlags;
    BOOL added = Shell_NotifyIconW(NIM_ADD, &m_data);
    // m_removed is cleared only on success and otherwise keeps its earlier value.
    m_hidden = m_showPending = !added;
    if (added)
        m_removed = FALSE;
}

LRESULT CSystemTray::OnTrayNotification(WPARAM wParam, LPARAM lParam)
{
    if (wParam != m_data.uID)
        return 0;
    HWND target = Target();
    if (!target)
        return 0;

    if (LOWORD(lParam) == WM_RBUTTONUP) {
        // The menu resource shares the icon id and is reloaded on each right click, so
        // string-table texts and the default item are applied afresh.
        m_menu.DestroyMenu();
        if (!m_menu.LoadMenu(m_data.uID))
            return 0;
        for (const auto& item : kRelabelled) {
            WCHAR text[128] = {};
            // A string that fails to load leaves the resource's own text.
            if (AfxLoadString(item.text, text, 128) > 0)
                ModifyMenuW(m_menu, item.command, MF_BYCOMMAND | MF_STRING, item.command, text);
        }
        HMENU popup = m_menu.GetSubMenuHandle(0);
        if (!popup)
            return 0;
        SetMenuDefaultItem(popup, m_defaultItem, m_defaultByPos);
        CustomizeMenu(popup);
        POINT pos;
        // The target is made foreground before tracking and sent WM_NULL after it, so the menu
        // closes when the user clicks elsewhere.
        GetCursorPos(&pos);
        ::SetForegroundWindow(target);
        ::TrackPopupMenu(popup, TPM_LEFTALIGN | TPM_LEFTBUTTON, pos.x, pos.y, 0, target, nullptr);
        ::PostMessageW(target, WM_NULL, 0, 0);
        m_menu.DestroyMenu();
        return 1;
    }
    if (LOWORD(lParam) == WM_LBUTTONDBLCLK) {
        ::SetForegroundWindow(target);
        // A local menu, separate from m_menu; it is destroyed when it leaves scope.
        CMenu menu;
        if (!menu.LoadMenu(m_data.uID))
            return 0;
        HMENU popup = menu.GetSubMenuHandle(0);
        if (!popup)
            return 0;
        // The first item is taken from the resource, not relabelled; GetMenuItemID gives -1 for a
        // separator or submenu, and then nothing is posted.
        UINT command = GetMenuItemID(popup, 0);
        if (command == static_cast<UINT>(-1))
            return 0;
        ::PostMessageW(target, WM_COMMAND, command, 0);
        return 1;
    }
    // Other mouse notifications are swallowed and report 1.
    return 1;
}

LRESULT CSystemTray::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The nonzero check keeps message 0 from being taken as a tray notification before Create.
    if (message == m_data.uCallbackMessage && m_data.uCallbackMessage)
        return OnTrayNotification(wParam, lParam);
    if (message == kTaskbarCreated) {
        m_showPending = TRUE;
        if (!m_hidden)
            AddAgain();
        return 0;
    }
    if (message == WM_WININICHANGE) {
        LRESULT result = CWnd::WindowProc(message, wParam, lParam);
        // Default handling runs first; only a work-area change re-adds a showing icon.
        if (wParam == SPI_SETWORKAREA) {
            m_showPending = !m_hidden;
            if (!m_hidden)
                AddAgain();
        }
        return result;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

void CSystemTray::GetTrayWndRect(RECT* rect)
{
    if (HWND tray = FindWindowW(L"Shell_TrayWnd", nullptr)) {
        ::GetWindowRect(tray, rect);
        for (HWND child = GetWindow(tray, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
            if (SameClass(child, L"TrayNotifyWnd")) {
                ::GetWindowRect(child, rect);
            } else if (SameClass(child, L"TrayClockWClass")) {
                RECT clock;
                ::GetWindowRect(child, &clock);
                // Worked: with the area's bottom at 1040 and a clock ending at 1020, 1020 < 1035,
                // so the clock sits above the icons and the rectangle starts below it; otherwise
                // the clock sits beside them and the rectangle ends at its left edge.
                if (clock.bottom < rect->bottom - 5)
                    rect->top = clock.bottom;
                else
                    rect->right = clock.left;
                break;
            }
        }
        return;
    }
    APPBARDATA bar = { sizeof(bar) };
    if (SHAppBarMessage(ABM_GETTASKBARPOS, &bar)) {
        const RECT& r = bar.rc;
        // Worked: with the taskbar ending at right 1920 on a top or bottom edge, the box spans x
        // 1820 to 1904, an 84-pixel strip beside the end.
        if (bar.uEdge == ABE_LEFT || bar.uEdge == ABE_RIGHT)
            *rect = { r.left, r.bottom - 100, r.right, r.bottom - 16 };
        else
            *rect = { r.right - 100, r.top, r.right - 16, r.bottom };
        return;
    }
    // Last fallback: a 150 by 30 pixel box in the bottom-right corner of the work area.
    SystemParametersInfoW(SPI_GETWORKAREA, 0, rect, 0);
    rect->top = rect->bottom - 30;
    rect->left = rect->right - 150;
}
