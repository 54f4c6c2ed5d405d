/*
 * Sets up the fax monitor dialog when it opens: icons, the title (the printer name, or string 50
 * of this module), the message text, a centered topmost position, and the focus in the message
 * with nothing selected. OnPaint draws the icon only while the window is minimized and leaves
 * normal painting to the default handler.
 */
#include "FaxMonitorDlg.h"

#include "FaxMonitorRes.h"

CFaxMonitorDlg::CFaxMonitorDlg(CWnd* parent)
    : CDialog(IDD_FAXMONITOR_DIALOG, parent), m_hIcon(LoadIconW(AfxGetInstanceHandle(), MAKEINTRESOURCEW(IDR_MAINFRAME)))
{
}

BEGIN_MESSAGE_MAP(CFaxMonitorDlg, CDialog)
    ON_MESSAGE(WM_PAINT, &CFaxMonitorDlg::OnPaint)
    ON_MESSAGE(WM_QUERYDRAGICON, &CFaxMonitorDlg::OnQueryDragIcon)
END_MESSAGE_MAP()

BOOL CFaxMonitorDlg::OnInitDialog()
{
    CDialog::OnInitDialog();

    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);
    // This call comes after the line before, so the window's small icon ends up as the system
    // error icon, while the large one stays the program's icon.
    SetIcon(LoadIconW(nullptr, IDI_ERROR), FALSE);

    if (m_title.empty()) {
        WCHAR title[260] = {};
        LoadStringW(AfxGetInstanceHandle(), IDS_FAX_MONITOR_TITLE, title, 260);
        m_title = reinterpret_cast<const char16_t*>(title);
    }
    SetWindowText(reinterpret_cast<const WCHAR*>(m_title.c_str()));

    if (m_message.empty())
        m_message = u"Err String!";
    SetDlgItemText(IDC_MESSAGE, reinterpret_cast<const WCHAR*>(m_message.c_str()));

    CenterWindow();
    ShowWindow(SW_SHOW);
    SetWindowPos(HWND_TOPMOST, 0, 0, 0, 0, SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE);
    // The message takes the focus unselected, the caret before its first word: the dialog manager's own
    // choice of focus would select the whole text of the edit.
    HWND message = GetDlgItemHwnd(IDC_MESSAGE);
    ::SetFocus(message);
    ::SendMessageW(message, EM_SETSEL, 0, 0);
    return FALSE;
}

void CFaxMonitorDlg::OnPaint()
{
    if (!IsIconic()) {
        Default();
        return;
    }
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(m_hWnd, &ps);
    SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    int cxIcon = GetSystemMetrics(SM_CXICON);
    int cyIcon = GetSystemMetrics(SM_CYICON);
    RECT rect;
    GetClientRect(&rect);
    // Centers the icon, rounding up: a 100-pixel client and a 32-pixel icon give (100 - 32 + 1) /
    // 2 = 34.
    int x = (rect.right - rect.left - cxIcon + 1) / 2;
    int y = (rect.bottom - rect.top - cyIcon + 1) / 2;
    DrawIcon(dc, x, y, m_hIcon);
    EndPaint(m_hWnd, &ps);
}

HICON CFaxMonitorDlg::OnQueryDragIcon() { return m_hIcon; }
