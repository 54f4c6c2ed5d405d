/*
 * Runs the main monitor window, which usually stays hidden behind a tray icon. A 2 s timer posts
 * query requests to a worker thread. The worker posts back list and single-printer messages whose
 * wParam hands over a heap record; each record is taken here and applied to the list, the shared
 * status file and the pop-ups. Tray commands and private messages show and hide the window. Exit
 * runs in a fixed order: stop the timer, close the boxes and pop-ups, join the thread, then delete
 * the status file.
 */
#include "StatusMonitorDlg.h"

#include <shellapi.h>

#include <algorithm>
#include <iterator>

#include "AboutDlg.h"
#include "MsgDlg.h"
#include "PopupPolicy.h"
#include "PopupWindows.h"
#include "QoStrSafe.h"
#include "QoWide.h"
#include "StatusBlock.h"
#include "StatusFile.h"
#include "StatusMessages.h"
#include "StatusMonitorApp.h"
#include "StatusMonitorRes.h"
#include "ThreadQueryStatus.h"

// The caption animation of DrawAnimatedRects.
#ifndef IDANI_CAPTION
#define IDANI_CAPTION 3
#endif

namespace {

// Each tick posts one request, even while an earlier pass is still running; the requests wait in
// the thread's queue.
const UINT_PTR kQueryTimer = 2001;
const UINT kQueryPeriodMs = 2000;
// How long the exit waits for the pop-ups to close, and for the query thread to finish its pass.
const DWORD kPopupCloseWaitMs = 3000;

// Categories that count as no fault: they never set the error icon and never clear allWell.
const BYTE kUnreachable = 126;
const BYTE kInformation = 128;

bool WindowAnimationOn()
{
    ANIMATIONINFO info = { sizeof(info) };
    // A nonzero iMinAnimate means the user's minimize/restore animation is on; otherwise hide and
    // restore skip DrawAnimatedRects.
    return SystemParametersInfoW(SPI_GETANIMATION, sizeof(info), &info, 0) && info.iMinAnimate;
}

std::u16string Text(const WCHAR* s, size_t max)
{
    // The record fields are fixed arrays that may have no terminator, so reading stops at max
    // characters or the first zero.
    size_t n = 0;
    while (n < max && s[n])
        ++n;
    return qo::U16(s, n);
}

}  // namespace

// The icon comes from the current resource handle, which InitInstance set to the language library
// before building this dialog.
CStatusMonitorDlg::CStatusMonitorDlg(MonitorStart start, CWnd* parent)
    : CSkinnedDialog(IDD_STATUSMONITOR, IDB_MONITOR_BACK, parent), m_start(start),
      m_hIcon(LoadIconW(AfxGetResourceHandle(), MAKEINTRESOURCEW(IDR_MAINFRAME)))
{
}

CStatusMonitorDlg::~CStatusMonitorDlg()
{
    // Frees a box that is still allocated when the dialog object dies. ShowAbout and
    // ShowDeviceInfo free their box only for IDOK, IDCANCEL or -1.
    delete m_aboutDlg;
    delete m_msgDlg;
}

BEGIN_MESSAGE_MAP(CStatusMonitorDlg, CSkinnedDialog)
    ON_MESSAGE(WM_CREATE, &CStatusMonitorDlg::OnCreate)
    ON_WM_TIMER(&CStatusMonitorDlg::OnTimer)
    ON_MESSAGE(WM_DESTROY, &CStatusMonitorDlg::OnDestroy)
    ON_MESSAGE(WM_PAINT, &CStatusMonitorDlg::OnPaint)
    ON_MESSAGE(WM_QUERYDRAGICON, &CStatusMonitorDlg::OnQueryDragIcon)
    ON_MESSAGE(WM_CLOSE, &CStatusMonitorDlg::OnClose)
    ON_MESSAGE(WM_REFRESH_LIST, &CStatusMonitorDlg::OnRefreshList)
    ON_MESSAGE(WM_PRINTER_STATUS, &CStatusMonitorDlg::OnPrinterStatus)
    ON_MESSAGE(WM_LINK_CLICKED, &CStatusMonitorDlg::OnLinkClicked)
    ON_BN_CLICKED(IDC_HIDE, &CStatusMonitorDlg::MinimizeToTray)
    ON_BN_CLICKED(IDC_MONITOR_CLOSE, &CStatusMonitorDlg::MinimizeToTray)
    ON_BN_CLICKED(IDC_ABOUT, &CStatusMonitorDlg::ShowAbout)
    ON_COMMAND(ID_TRAY_SHOW, &CStatusMonitorDlg::ShowMonitorWindow)
    ON_COMMAND(ID_TRAY_HELP, &CStatusMonitorDlg::OpenHelpLink)
    ON_COMMAND(ID_TRAY_ABOUT, &CStatusMonitorDlg::ShowAbout)
    ON_COMMAND(ID_TRAY_EXIT, &CStatusMonitorDlg::ExitMonitor)
    ON_COMMAND(ID_TRAY_DEVICEINFO, &CStatusMonitorDlg::ShowDeviceInfo)
    ON_COMMAND(ID_TRAY_POPUP, &CStatusMonitorDlg::OnOpenFirstPopup)
END_MESSAGE_MAP()

void CStatusMonitorDlg::DoDataExchange(CDataExchange* dx)
{
    CSkinnedDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_PRINTER_LIST, m_list);
    DDX_Control(dx, IDC_ABOUT, m_about);
    DDX_Control(dx, IDC_HIDE, m_hide);
    DDX_Control(dx, IDC_MONITOR_CLOSE, m_close);
}

int CStatusMonitorDlg::OnCreate(LPCREATESTRUCTW)
{
    // Default creates the window first; returning -1 makes creation fail.
    if (Default() == -1)
        return -1;
    // The status file's folders exist before the first pass writes into it.
    m_statusFile = std::make_unique<StatusFile>(StatusFile::UserPath(true));

    m_tray.SetTargetWnd(this);
    std::u16string tip = AfxLoadString(IDS_MONITOR_NAME);
    if (!m_tray.Create(qo::W(tip), IDI_TRAY_NORMAL, WM_TRAY_NOTIFY, IDR_TRAYMENU))
        return -1;

    // The hide request is posted, so it is handled in PreTranslateMessage once the message loop
    // runs.
    if (m_start == MonitorStart::Hidden)
        PostMessage(WM_MONITOR_HIDE);
    // Kept (not self-deleting) so that the exit can wait for it.
    m_queryThread = AfxBeginThread<CThreadQueryStatus>(THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    if (!m_queryThread)
        return -1;
    // With auto-delete off, the object and m_hThread stay valid after the thread ends;
    // StopQueryThread waits on the handle and then deletes the object.
    m_queryThread->m_bAutoDelete = FALSE;
    // Set while the thread is suspended, so its first pass already knows the window to post to and
    // the file to use.
    m_queryThread->SetNotifyWindow(m_hWnd);
    m_queryThread->SetStatusFile(m_statusFile->Path());
    m_queryThread->ResumeThread();
    m_timer = SetTimer(kQueryTimer, kQueryPeriodMs);
    // A normal start queries at once; a hidden start waits for the first tick, 2 s later.
    if (m_start != MonitorStart::Hidden)
        m_queryThread->PostThreadMessage(WM_QUERY_STATUS, 0, 0);
    return 0;
}

BOOL CStatusMonitorDlg::OnInitDialog()
{
    CSkinnedDialog::OnInitDialog();
    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);
    m_hide.SetBitmaps(IDB_HIDE_NORMAL, IDB_HIDE_PRESSED, IDB_HIDE_HOVER);
    m_about.SetBitmaps(IDB_ABOUT_NORMAL, IDB_ABOUT_PRESSED, IDB_ABOUT_HOVER);
    m_close.SetBitmaps(IDB_CAPTION_CLOSE_NORMAL, IDB_CAPTION_CLOSE_ACTIVE, IDB_CAPTION_CLOSE_ACTIVE);

    m_list.InsertColumn(0, qo::W(AfxLoadString(IDS_COLUMN_PRINTER)), LVCFMT_LEFT, 155);
    m_list.InsertColumn(1, qo::W(AfxLoadString(IDS_COLUMN_STATUS)), LVCFMT_LEFT, 170);
    m_list.InsertColumn(2, qo::W(AfxLoadString(IDS_COLUMN_PORT)), LVCFMT_LEFT, 95);
    m_list.SetBkColor(RGB(255, 255, 255));
    SetDlgItemText(IDC_MONITOR_NAME, qo::W(AfxLoadString(IDS_MONITOR_NAME)));

    // The designed size is recorded, then the window is shrunk to 0×0, hidden and made a tool
    // window so it has no taskbar button. RestoreWindowAnimated brings the size back when the
    // window is first shown.
    RECT design;
    GetWindowRect(&design);
    m_designSize = { design.right - design.left, design.bottom - design.top };
    MoveWindow(0, 0, 0, 0);
    ShowWindow(SW_HIDE);
    ModifyStyleEx(WS_EX_APPWINDOW, WS_EX_TOOLWINDOW);
    m_visible = FALSE;
    return TRUE;
}

LRESULT CStatusMonitorDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Until the user asks for the window, nothing shows it (the modal loop shows its dialog at the start).
    if (message == WM_WINDOWPOSCHANGING && m_keepHidden)
        reinterpret_cast<WINDOWPOS*>(lParam)->flags &= ~SWP_SHOWWINDOW;
    return CSkinnedDialog::WindowProc(message, wParam, lParam);
}

BOOL CStatusMonitorDlg::PreTranslateMessage(MSG* msg)
{
    // Private messages posted to this window are handled before dispatch, so they work inside the
    // modal loop. The show message may come from a lower-integrity process, through the filter
    // opened in AllowShowMessage.
    if (msg->hwnd == m_hWnd) {
        switch (msg->message) {
        case WM_MONITOR_HIDE:
            HideWindowAnimated();
            m_visible = FALSE;
            return TRUE;
        case WM_MONITOR_SHOW:
            if (!m_visible)
                RestoreWindowAnimated();
            SetFocus();
            m_visible = TRUE;
            return TRUE;
        case WM_MONITOR_EXIT:
            ExitMonitor();
            return TRUE;
        }
    }
    // Enter, Esc and Space are swallowed before the dialog handling sees them, so no key can end
    // or press anything in this dialog.
    if (msg->message == WM_KEYDOWN && (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE || msg->wParam == VK_SPACE))
        return TRUE;
    return CSkinnedDialog::PreTranslateMessage(msg);
}

void CStatusMonitorDlg::OnCancel()
{
    // Esc and the system close hide the window; only Exit ends the monitor.
}

void CStatusMonitorDlg::OnTimer(UINT_PTR id)
{
    // Every tick of this timer requests one pass. Default passes the message on to the base
    // handling.
    if (id == kQueryTimer && m_queryThread)
        m_queryThread->PostThreadMessage(WM_QUERY_STATUS, 0, 0);
    Default();
}

void CStatusMonitorDlg::HideWindowAnimated()
{
    // The animation toward the tray runs only if the window was visible, so hiding a hidden window
    // shows nothing.
    if (WindowAnimationOn() && m_visible) {
        RECT from, to;
        GetWindowRect(&from);
        CSystemTray::GetTrayWndRect(&to);
        DrawAnimatedRects(m_hWnd, IDANI_CAPTION, &from, &to);
    }
    // Owned windows hide along with the dialog, and it goes to the bottom of the Z-order without
    // being activated.
    ShowOwnedPopups(m_hWnd, FALSE);
    ShowWindow(SW_HIDE);
    SetWindowPos(HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void CStatusMonitorDlg::MinimizeToTray()
{
    // Used by both the hide button and the caption close button.
    HideWindowAnimated();
    m_visible = FALSE;
}

void CStatusMonitorDlg::RestoreWindowAnimated()
{
    // From now on WindowProc lets showing through.
    m_keepHidden = false;
    RECT bounds;
    GetWindowRect(&bounds);
    // Only the first showing is smaller than designed, because OnInitDialog made it 0×0; it is
    // then sized and centered, and later showings keep the user's position. Example: work area 0
    // to 1920 wide, design 450 wide gives x = (1920 - 450) / 2 = 735.
    if (bounds.right - bounds.left < m_designSize.cx || bounds.bottom - bounds.top < m_designSize.cy) {
        // First showing: the designed size, in the middle of the work area.
        RECT work;
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
        int x = work.left + (work.right - work.left - m_designSize.cx) / 2;
        int y = work.top + (work.bottom - work.top - m_designSize.cy) / 2;
        SetWindowPos(nullptr, x, y, m_designSize.cx, m_designSize.cy, SWP_NOZORDER | SWP_NOACTIVATE);
        GetWindowRect(&bounds);
    }
    if (WindowAnimationOn()) {
        RECT from;
        CSystemTray::GetTrayWndRect(&from);
        DrawAnimatedRects(m_hWnd, IDANI_CAPTION, &from, &bounds);
    }
    // Any parent is removed, so the window is shown as a top-level window.
    if (::GetParent(m_hWnd))
        ::SetParent(m_hWnd, nullptr);
    ShowWindow(SW_SHOW);
    SendMessage(WM_SYSCOMMAND, SC_RESTORE);
    SetActiveWindow(m_hWnd);
    SetForegroundWindow();
}

void CStatusMonitorDlg::ShowMonitorWindow()
{
    // An open about box is closed first; its DoModal in ShowAbout then returns and frees it.
    if (m_aboutDlg && m_aboutDlg->m_hWnd)
        m_aboutDlg->Close();
    if (!m_visible)
        RestoreWindowAnimated();
    SetFocus();
    m_visible = TRUE;
}

void CStatusMonitorDlg::OpenHelpLink()
{
    std::u16string link = AfxLoadString(IDS_HELP_LINK);
    // Nothing happens when the string table has no link.
    if (!link.empty())
        ShellExecuteW(nullptr, L"open", qo::W(link), nullptr, nullptr, SW_SHOWNORMAL);
}

void CStatusMonitorDlg::ShowAbout()
{
    // A non-null pointer means a box is already running, for example when re-entered through the
    // tray menu, so no second one opens.
    if (m_aboutDlg)
        return;
    m_aboutDlg = new CAboutDlg(this);
    INT_PTR result = m_aboutDlg->DoModal();
    if (result == IDOK || result == IDCANCEL || result == -1) {
        delete m_aboutDlg;
        m_aboutDlg = nullptr;
    }
}

void CStatusMonitorDlg::ShowDeviceInfo()
{
    if (m_list.GetItemCount() == 0)
        return;
    // Only the printer in the first list row is asked.
    std::u16string printer = m_list.GetItemText(0, 0);
    std::u16string port = m_statusFile->ReadText(qo::W(printer), SF_PORT_NAME, 64);
    int portType = m_statusFile->ReadInt(qo::W(printer), SF_PORT_TYPE);
    std::u16string text = AfxLoadString(IDS_DEVICE_VERSION);
    BYTE info[DEVICE_INFO_SIZE] = {};
    // Only USB ports are queried; every other port type keeps the zeroed info and shows the
    // not-available text.
    if (portType == PORT_TYPE_USB)
        GetDeviceInfo(qo::W(port), info);
    // Any nonzero byte counts as an answer. The first four bytes form the version, so bytes 1, 2,
    // 0, 5 give 1.2.0.5.
    if (std::any_of(std::begin(info), std::end(info), [](BYTE b) { return b != 0; })) {
        text += qo::Format(L"%d.%d.%d.%d", info[0], info[1], info[2], info[3]);
    } else {
        // The device did not answer (or is not on USB): say so rather than show a version of zeros.
        text += AfxLoadString(IDS_DEVICE_NOT_AVAILABLE);
    }
    // Copied, at most 255 characters, before the box is built, because CMsgDlg reads it in its
    // OnInitDialog.
    StringCchCopyW(m_deviceText, 256, qo::W(text));
    if (m_msgDlg)
        return;
    m_msgDlg = new CMsgDlg(this);
    INT_PTR result = m_msgDlg->DoModal();
    if (result == IDOK || result == IDCANCEL || result == -1) {
        delete m_msgDlg;
        m_msgDlg = nullptr;
        // Cleared once the box has ended.
        m_deviceText[0] = 0;
    }
}

void CStatusMonitorDlg::OpenStatusPopup(int item)
{
    if (item < 0 || item >= m_list.GetItemCount())
        return;
    std::u16string printer = m_list.GetItemText(item, 0);
    // Cut to 259 characters, the same limit as the pop-up title.
    if (printer.size() > MAX_PATH - 1)
        printer.resize(MAX_PATH - 1);
    // Writes run mode 1 when the user opens the pop-up from the list; the automatic launch in
    // ApplyPrinterStatus writes 0.
    m_statusFile->WriteInt(qo::W(printer), SF_RUN_MODE, 1);
    // An open pop-up is brought forward by setting and then clearing topmost, without activating
    // it.
    if (HWND popup = FindPopup(printer)) {
        ::SetWindowPos(popup, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        ::SetWindowPos(popup, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    } else {
        StartPopup(printer);
    }
}

LRESULT CStatusMonitorDlg::OnLinkClicked(WPARAM wParam, LPARAM)
{
    // wParam carries the list row index; OpenStatusPopup ignores rows out of range.
    OpenStatusPopup(static_cast<int>(wParam));
    return 0;
}

void CStatusMonitorDlg::ExitMonitor()
{
    // Guards against a second exit request while the first is still waiting on pop-ups or the
    // thread.
    if (m_exiting)
        return;
    m_exiting = true;
    // Stopped first, so no new request is posted during the waits below.
    if (m_timer) {
        KillTimer(kQueryTimer);
        m_timer = 0;
    }
    if (m_aboutDlg && m_aboutDlg->m_hWnd)
        m_aboutDlg->Close();
    if (m_msgDlg && m_msgDlg->m_hWnd)
        m_msgDlg->Close();
    // Waits up to 3 s; exit goes on even if some pop-ups are still open.
    CloseAllPopups(kPopupCloseWaitMs);
    // No pass may write the file after it is gone.
    StopQueryThread();
    m_statusFile->Delete();
    // IDCANCEL ends the modal loop. OnDestroy then finds m_queryThread already nullptr, and
    // StopQueryThread returns at once.
    EndDialog(IDCANCEL);
}

void CStatusMonitorDlg::StopQueryThread()
{
    if (!m_queryThread)
        return;
    // A running pass ends at its next wait or printer; the thread is joined whatever that takes, so that no
    // pass writes the status file after it was removed.
    m_queryThread->RequestStop();
    // The handle stays valid after the thread ends, because auto-delete is off.
    HANDLE thread = m_queryThread->m_hThread;
    // A thread whose message queue is not made yet refuses the message: again until it takes it or ended.
    while (!m_queryThread->PostThreadMessage(WM_QUIT, 0, 0)) {
        // Any result other than a timeout (the thread ended, or the wait failed) stops the
        // retries.
        if (WaitForSingleObject(thread, 10) != WAIT_TIMEOUT)
            break;
    }
    WaitForSingleObject(thread, INFINITE);
    // Deleting the CWinThread closes its thread handle.
    delete m_queryThread;
    m_queryThread = nullptr;
}

LRESULT CStatusMonitorDlg::OnPrinterStatus(WPARAM wParam, LPARAM lParam)
{
    // The record is taken, and so freed, even during exit. A nonzero lParam is the notify flag.
    std::unique_ptr<PrinterStatusRecord> record = TakePrinterStatus(wParam);
    if (record && !m_exiting)
        ApplyPrinterStatus(*record, lParam != 0);
    return 0;
}

void CStatusMonitorDlg::ApplyPrinterStatus(const PrinterStatusRecord& record, BOOL notify)
{
    std::u16string name = Text(record.printerName, std::size(record.printerName));
    std::u16string port = Text(record.port, std::size(record.port));
    // printer points into name, which lives until the method returns.
    const WCHAR* printer = qo::W(name);
    StatusFile& file = *m_statusFile;

    PopupSituation s;
    std::u16string owner;
    {
        // The old status and the new one, and what the decision reads, as one step against the query thread
        // and the pop-ups.
        StatusFile::Lock lock(file);
        int oldCategory = file.ReadInt(printer, SF_STATUS);
        int oldCode = file.ReadInt(printer, SF_VALUE_CODE);
        file.WriteInt(printer, SF_STATUS, record.category);
        file.WriteInt(printer, SF_VALUE_CODE, record.code);
        file.WriteText(printer, SF_PORT_NAME, qo::W(port));
        // Example: old 128/0 and new 128/129 count as changed. SF_SHOW_DLG_AGAIN is then reset to
        // 0, so a pop-up the user dismissed may be launched again.
        s.changed = oldCategory != record.category || oldCode != record.code;
        if (s.changed)
            file.WriteInt(printer, SF_SHOW_DLG_AGAIN, 0);
        s.tonerLow = file.ReadInt(printer, SF_TONER_LOW);
        s.tonerStatusChange = file.ReadInt(printer, SF_TONER_STATUS_CHANGE);
        s.showDlgAgain = file.ReadInt(printer, SF_SHOW_DLG_AGAIN);
        owner = file.ReadText(printer, SF_JOB_OWNER, 64);
    }
    s.category = record.category;
    s.code = record.code;
    s.notify = notify;
    s.jobOwnerSet = !owner.empty();
    // An own job needs a non-empty owner equal to this computer's name.
    s.ownJob = s.jobOwnerSet && owner == theApp.ComputerName();
    HWND popup = FindPopup(name);
    s.popupOpen = popup != nullptr;

    // Close, Refresh and RefreshTonerOnly are returned only when popupOpen is set, so popup is
    // non-null for those posts.
    switch (DecidePopupAction(s)) {
    case PopupAction::Close:
        ::PostMessageW(popup, WM_POPUP_CLOSE, 0, 0);
        break;
    case PopupAction::Refresh:
        ::PostMessageW(popup, WM_POPUP_REFRESH, 0, 0);
        break;
    case PopupAction::RefreshTonerOnly:
        ::PostMessageW(popup, WM_POPUP_REFRESH, 1, 0);
        break;
    case PopupAction::Launch:
        // Run mode 0 marks the automatic launch and is written before the pop-up starts.
        file.WriteInt(printer, SF_RUN_MODE, 0);
        StartPopup(name);
        break;
    case PopupAction::None:
        break;
    }

    // Only a changed status in a fault category sets the error icon. RefreshList puts the normal
    // icon back once every printer is in a no-fault category.
    if (s.changed && record.category != kInformation && record.category != kUnreachable)
        m_tray.SetIcon(IDI_TRAY_ERROR);
}

LRESULT CStatusMonitorDlg::OnRefreshList(WPARAM wParam, LPARAM lParam)
{
    std::unique_ptr<PrinterStatusRecord[]> records = TakePrinterStatusList(wParam);
    // lParam is the number of records in the array.
    if (records && !m_exiting)
        RefreshList(records.get(), static_cast<size_t>(lParam));
    return 0;
}

void CStatusMonitorDlg::RefreshList(const PrinterStatusRecord* records, size_t count)
{
    // Rebuilding is skipped when the counts match and every record finds a row with the same name,
    // status and port; an unchanged list is left as it is.
    bool same = static_cast<size_t>(m_list.GetItemCount()) == count;
    for (size_t i = 0; same && i < count; ++i) {
        const PrinterStatusRecord& r = records[i];
        std::u16string name = Text(r.printerName, std::size(r.printerName));
        LVFINDINFOW find = { LVFI_STRING };
        find.psz = qo::W(name);
        int item = static_cast<int>(m_list.SendMessage(LVM_FINDITEMW, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&find)));
        // LVFI_STRING matches without regard to case, so the name is compared again exactly.
        same = item >= 0 && m_list.GetItemText(item, 0) == name &&
               m_list.GetItemText(item, 1) == Text(r.statusText, std::size(r.statusText)) &&
               m_list.GetItemText(item, 2) == Text(r.port, std::size(r.port));
    }
    if (same)
        return;

    // The old rows' data is freed before the rows are removed.
    ClearList();
    bool allWell = true;
    for (size_t i = 0; i < count; ++i) {
        const PrinterStatusRecord& r = records[i];
        // Each row owns a heap LinkItemData stored as its item data; ClearList frees it.
        auto* data = new LinkItemData();
        StringCchCopyW(data->printerName, std::size(data->printerName), r.printerName);
        StringCchCopyW(data->port, std::size(data->port), r.port);
        StringCchCopyW(data->statusText, std::size(data->statusText), r.statusText);
        data->isLink = r.category != kUnreachable;
        data->portType = m_statusFile->ReadInt(r.printerName, SF_PORT_TYPE);
        int item = m_list.InsertItem(static_cast<int>(i), r.printerName);
        // A row that could not be inserted has nothing holding its data, so the data is freed
        // here.
        if (item < 0) {
            delete data;
            continue;
        }
        std::u16string status = Text(r.statusText, std::size(r.statusText));
        if (status.empty())
            status = AfxLoadString(IDS_STATUS_READY);
        m_list.SetItemText(item, 1, qo::W(status));
        m_list.SetItemText(item, 2, r.port);
        m_list.SetItemData(item, reinterpret_cast<DWORD_PTR>(data));
        if (r.category != kInformation && r.category != kUnreachable)
            allWell = false;
    }
    // The normal icon returns only when every row is in a no-fault category, which includes an
    // empty list. One row in any other category keeps the current icon.
    if (allWell && m_tray.m_hWnd)
        m_tray.SetIcon(IDI_TRAY_NORMAL);
}

void CStatusMonitorDlg::ClearList()
{
    // Returns quietly when the list control does not exist (yet or any more).
    if (!m_list.m_hWnd)
        return;
    // Each row's data is deleted before DeleteAllItems, which does not free item data.
    for (int i = 0; i < m_list.GetItemCount(); ++i)
        delete reinterpret_cast<LinkItemData*>(m_list.GetItemData(i));
    m_list.DeleteAllItems();
}

void CStatusMonitorDlg::OnDestroy()
{
    Default();
    ClearList();
    if (m_timer) {
        KillTimer(kQueryTimer);
        m_timer = 0;
    }
    // The thread is joined before the drain, so no new status message can arrive once the loop has
    // finished.
    StopQueryThread();
    // Status messages still queued own their records: free them.
    MSG msg;
    while (PeekMessageW(&msg, m_hWnd, WM_REFRESH_LIST, WM_PRINTER_STATUS, PM_REMOVE)) {
        // Each record is taken only so that it is freed.
        if (msg.message == WM_REFRESH_LIST)
            TakePrinterStatusList(msg.wParam);
        else if (msg.message == WM_PRINTER_STATUS)
            TakePrinterStatus(msg.wParam);
    }
    // Removes the tray icon, so no icon of an ended monitor is left in the notification area.
    m_tray.RemoveIcon();
}

void CStatusMonitorDlg::OnPaint()
{
    // Only a minimized window draws its own centered icon; otherwise default painting runs.
    if (!IsIconic()) {
        Default();
        return;
    }
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(m_hWnd, &ps);
    SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    RECT rect;
    GetClientRect(&rect);
    // Example: a client 36 wide with a 32-wide icon gives x = (36 - 32 + 1) / 2 = 2.
    int x = (rect.right - rect.left - GetSystemMetrics(SM_CXICON) + 1) / 2;
    int y = (rect.bottom - rect.top - GetSystemMetrics(SM_CYICON) + 1) / 2;
    DrawIcon(dc, x, y, m_hIcon);
    EndPaint(m_hWnd, &ps);
}

// The cursor image used while the minimized window is dragged.
HICON CStatusMonitorDlg::OnQueryDragIcon() { return m_hIcon; }
