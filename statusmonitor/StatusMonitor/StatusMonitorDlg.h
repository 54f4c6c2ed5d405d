// The status monitor's main dialog: normally hidden, reached through the tray icon. It owns the tray icon,
// the printer list, the query thread and its 2000 ms timer, and decides printer by printer whether the
// status pop-up is started, refreshed, raised or closed.
#pragma once
#include <memory>
#include <string>

#include "ListCtrlLink.h"
#include "PictureButton.h"
#include "QoAfx.h"
#include "SkinnedDialog.h"
#include "StatusMonitorCommandLine.h"
#include "SystemTray.h"

class CAboutDlg;
class CMsgDlg;
class CThreadQueryStatus;
class StatusFile;
struct PrinterStatusRecord;

class CStatusMonitorDlg : public CSkinnedDialog {
public:
    explicit CStatusMonitorDlg(MonitorStart start, CWnd* parent = nullptr);
    ~CStatusMonitorDlg() override;

    // The text the device-information box shows.
    const WCHAR* DeviceText() const { return m_deviceText; }

    BOOL PreTranslateMessage(MSG* msg) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // Commands (also reached through the tray menu).
    void MinimizeToTray();
    void ShowMonitorWindow();
    void OpenHelpLink();
    void ShowAbout();
    void ExitMonitor();
    void ShowDeviceInfo();
    void OpenStatusPopup(int item);

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnCancel() override;
    void OnOK() override {}

    void OnTimer(UINT_PTR id);
    void OnDestroy();
    void OnPaint();
    HICON OnQueryDragIcon();
    LRESULT OnRefreshList(WPARAM wParam, LPARAM lParam);
    LRESULT OnPrinterStatus(WPARAM wParam, LPARAM lParam);
    LRESULT OnLinkClicked(WPARAM wParam, LPARAM lParam);
    void OnClose() { MinimizeToTray(); }
    void OnOpenFirstPopup() { OpenStatusPopup(0); }
    DECLARE_MESSAGE_MAP()

private:
    int OnCreate(LPCREATESTRUCTW create);
    void HideWindowAnimated();
    void RestoreWindowAnimated();
    void ClearList();
    void StopQueryThread();
    void ApplyPrinterStatus(const PrinterStatusRecord& record, BOOL notify);
    void RefreshList(const PrinterStatusRecord* records, size_t count);

    MonitorStart m_start;
    HICON m_hIcon;
    CSystemTray m_tray;
    CListCtrlLink m_list;
    CPictureButton m_about;
    CPictureButton m_hide;
    CPictureButton m_close;
    BOOL m_visible = FALSE;
    CThreadQueryStatus* m_queryThread = nullptr;
    std::unique_ptr<StatusFile> m_statusFile;
    UINT_PTR m_timer = 0;
    CAboutDlg* m_aboutDlg = nullptr;
    CMsgDlg* m_msgDlg = nullptr;
    WCHAR m_deviceText[256] = {};

    // The size of the dialog as designed; it is kept at 0 x 0 and hidden until the user asks for it.
    SIZE m_designSize = {};
    bool m_keepHidden = true;
    bool m_exiting = false;
};
