// The status monitor's icon in the notification area: its context menu on a right click, the menu's first
// command on a double click, the error and normal icons, and the icon added again when the taskbar comes
// back. An invisible pop-up window of its own receives the notifications.
#pragma once
#include "QoAfx.h"

#include <shellapi.h>

class CSystemTray : public CWnd {
public:
    CSystemTray();
    ~CSystemTray() override;
    CSystemTray(const CSystemTray&) = delete;
    CSystemTray& operator=(const CSystemTray&) = delete;

    // Creates the notification window and adds the icon (icon id of the resource source) with the tooltip
    // (cut to 127 characters), the callback message and the id, which is also the context menu's id.
    // Fails only when the system has no notification area; an icon the shell did not take yet is added
    // when the taskbar appears.
    BOOL Create(LPCWSTR tooltip, UINT iconId, UINT callbackMessage, UINT id);
    // Shows the icon with this id of the resource source; the tray keeps the icon for adding it again.
    BOOL SetIcon(UINT iconId);
    // Takes the icon out of the notification area.
    BOOL RemoveIcon();
    // The window that receives the menu commands; nullptr: the application's main window.
    void SetTargetWnd(CWnd* target) { m_target = target; }

    virtual LRESULT OnTrayNotification(WPARAM wParam, LPARAM lParam);
    virtual void CustomizeMenu(HMENU) {}

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    BOOL IsHidden() const { return m_hidden; }
    const NOTIFYICONDATAW& NotifyData() const { return m_data; }

    // The rectangle of the notification area (screen coordinates) that the monitor's hide and restore
    // animations aim at.
    static void GetTrayWndRect(RECT* rect);

private:
    HWND Target() const;
    void AddAgain();

    NOTIFYICONDATAW m_data = {};
    BOOL m_enabled = FALSE;
    BOOL m_hidden = TRUE;
    BOOL m_removed = TRUE;
    BOOL m_showPending = FALSE;
    CWnd* m_target = nullptr;
    UINT m_defaultItem = 0;
    BOOL m_defaultByPos = TRUE;
    UINT m_creationFlags = 0;
    CMenu m_menu;
    HICON m_ownedIcon = nullptr;
};
