/*
 * A modal tip box that works in two modes. A message box sizes its text area to the text's line
 * count and shows one centred OK button, or OK and Cancel. A progress box becomes Current(), moves
 * its bar every 200 ms and waits for SetTipResult or SetTipResultText to report an outcome. Layout
 * runs at init and again on each result text, measuring with a DC that is held from OnInitDialog
 * until OnDestroy. ShowTip and ShowTipText run a message box modally and return its Result.
 */
#include "MsgTipDlg.h"
#include "FaxAddressGlobals.h"
#include "FaxAddressRes.h"
#include "QoWide.h"
#include <htmlhelp.h>

namespace {

const UINT_PTR kProgressTimer = 1;
const UINT_PTR kCloseTimer = 2;

}  // namespace

CMsgTipDlg* CMsgTipDlg::s_current = nullptr;

// Splits the text at each '\n', so a trailing newline adds an empty last line, and keeps the
// longest line's length in characters.
TipLayout ComputeTipLayout(const std::u16string& text, int textExtentCx)
{
    TipLayout layout;
    size_t start = 0;
    layout.lines = 0;
    for (;;) {
        size_t end = text.find(u'\n', start);
        size_t len = (end == std::u16string::npos ? text.size() : end) - start;
        layout.lines++;
        layout.longest = std::max(layout.longest, static_cast<int>(len));
        if (end == std::u16string::npos)
            break;
        start = end + 1;
    }
    // The average character width times the longest line; an empty text has no average.
    int width = text.empty() ? 0 : static_cast<int>(static_cast<long long>(textExtentCx) * layout.longest /
                                                   static_cast<long long>(text.size())) + 40;
    // Example: "ab\ncdef" with an extent of 140 gives 2 lines, a longest line of 4 and 140*4/7+40
    // = 120, which is raised to the minimum of 255.
    layout.width = std::max(width, 255);
    return layout;
}

BEGIN_MESSAGE_MAP(CMsgTipDlg, CDialog)
    ON_BN_CLICKED(IDC_TIP_OK, &CMsgTipDlg::OnOkButton)
    ON_BN_CLICKED(IDC_TIP_CANCEL, &CMsgTipDlg::OnCancelButton)
    ON_WM_TIMER(&CMsgTipDlg::OnTimer)
    ON_MESSAGE(WM_HELP, &CMsgTipDlg::OnHelpInfo)
    ON_MESSAGE(WM_DESTROY, &CMsgTipDlg::OnDestroy)
END_MESSAGE_MAP()

CMsgTipDlg::CMsgTipDlg(const std::u16string& text, const std::u16string& title, BOOL messageMode,
                       BOOL twoButtons, CWnd* parent)
    : CDialog(IDD_MSGTIP, parent), m_text(text), m_title(title), m_messageMode(messageMode),
      m_twoButtons(twoButtons)
{
}

CMsgTipDlg::~CMsgTipDlg()
{
    if (s_current == this)
        s_current = nullptr;
}

BOOL CMsgTipDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_progressBar.SubclassDlgItem(IDC_TIP_PROGRESS, this);
    SetWindowText(qo::W(m_title));
    // Kept for every later Layout call and released in OnDestroy.
    m_measureDC = ::GetDC(m_hWnd);
    Layout();
    return TRUE;
}

void CMsgTipDlg::Layout()
{
    HWND text = GetDlgItemHwnd(IDC_TIP_TEXT);
    HWND ok = GetDlgItemHwnd(IDC_TIP_OK);
    HWND cancel = GetDlgItemHwnd(IDC_TIP_CANCEL);
    ::SetWindowTextW(text, L"");

    // Measures in the dialog's font rather than the DC's default font, then puts the old font
    // back.
    HFONT old = static_cast<HFONT>(SelectObject(m_measureDC, GetFont()));
    SIZE extent = {};
    GetTextExtentPoint32W(m_measureDC, qo::W(m_text), static_cast<int>(m_text.size()), &extent);
    SelectObject(m_measureDC, old);
    TipLayout layout = ComputeTipLayout(m_text, extent.cx);
    const int W = layout.width, L = layout.lines;

    if (m_messageMode) {
        m_progressBar.ShowWindow(SW_HIDE);
        // Converts the template's text height to pixels; each line then adds 20 pixels.
        RECT templateRect = {0, 0, 0, 8};  // the text's height in the template, in dialog units
        MapDialogRect(m_hWnd, &templateRect);
        int height = templateRect.bottom + 20 * L;
        ::MoveWindow(text, 20, 20, W - 40, height, TRUE);
        int buttonY = 20 + height + 10;
        if (m_twoButtons) {
            ::MoveWindow(ok, (W - 170) / 3, buttonY, 85, 30, TRUE);
            ::MoveWindow(cancel, 2 * (W - 170) / 3 + 85, buttonY, 85, 30, TRUE);
            ::ShowWindow(ok, SW_SHOW);
            ::ShowWindow(cancel, SW_SHOW);
        } else {
            ::MoveWindow(ok, (W - 85) / 2, buttonY, 85, 30, TRUE);
            ::ShowWindow(ok, SW_SHOW);
            ::ShowWindow(cancel, SW_HIDE);
        }
        SetWindowPos(nullptr, 0, 0, W, buttonY + 75, SWP_NOMOVE | SWP_NOZORDER);
    } else {
        // Layout runs again for each result text. In progress mode this resets the bar to 1 and
        // restarts the progress timer each time, and SetTipResultText then changes them by
        // outcome.
        s_current = this;
        m_progress = 1;
        SetTimer(kProgressTimer, 200);
        m_progressBar.SetRange(1, 100);
        m_progressBar.SetStep(1);
        m_progressBar.SetPos(1);
        ::MoveWindow(text, 20, 20, W - 40, 20 * L + 20, TRUE);
        m_progressBar.MoveWindow(20, 20 * L + 20, W - 40, 20);
        ::MoveWindow(ok, (W - 85) / 2, 20 * L + 40, 85, 30, TRUE);
        ::ShowWindow(ok, SW_HIDE);
        ::ShowWindow(cancel, SW_HIDE);
        SetWindowPos(nullptr, 0, 0, W, 20 * L + 115, SWP_NOMOVE | SWP_NOZORDER);
    }
    ::SetWindowTextW(text, qo::W(m_text));
}

void CMsgTipDlg::SetTipResult(UINT textId, int outcome)
{
    SetTipResultText(LoadResString(textId), outcome);
}

void CMsgTipDlg::SetTipResultText(const std::u16string& text, int outcome)
{
    m_text = text;
    Layout();
    // An outcome other than 17, 18 or 19 leaves the box as Layout left it: bar at 1, timer
    // running, OK hidden.
    if (outcome == TIP_SUCCESS) {
        KillTimer(kProgressTimer);
        SetTimer(kCloseTimer, 1000);
        m_progressBar.SetPos(100);
    } else if (outcome == TIP_FAILURE || outcome == TIP_TIMEOUT) {
        KillTimer(kProgressTimer);
        m_progressBar.ShowWindow(SW_HIDE);
        ::ShowWindow(GetDlgItemHwnd(IDC_TIP_OK), SW_SHOW);
    }
}

void CMsgTipDlg::OnTimer(UINT_PTR id)
{
    if (id == kProgressTimer) {
        // One step per 200 ms tick, so the bar starts at 1 and reaches 100 after 99 ticks, about
        // 20 seconds.
        m_progress++;
        m_progressBar.SetPos(m_progress);
    } else if (id == kCloseTimer) {
        KillTimer(kCloseTimer);
        // Posted, so the close is handled after this timer message returns.
        PostMessage(WM_CLOSE);
    }
}

void CMsgTipDlg::OnOkButton()
{
    // m_result starts as TIP_CANCEL, so only this button makes Result() report OK.
    m_result = TIP_OK;
    EndDialog(IDOK);
}

void CMsgTipDlg::OnCancelButton()
{
    m_result = TIP_CANCEL;
    EndDialog(IDCANCEL);
}

void CMsgTipDlg::OnCancel()
{
    // Esc, and the close of the progress box by its timer: the answer stays Cancel.
    EndDialog(IDCANCEL);
}

BOOL CMsgTipDlg::OnHelpInfo()
{
    ShowHelpContext(m_hWnd, 400);
    return TRUE;
}

// Clears the current-box pointer here as well as in the destructor, because the window is
// destroyed when DoModal returns while the object lives on.
void CMsgTipDlg::OnDestroy()
{
    if (s_current == this)
        s_current = nullptr;
    if (m_measureDC) {
        ::ReleaseDC(m_hWnd, m_measureDC);
        m_measureDC = nullptr;
    }
    Default();
}

int ShowTipText(const std::u16string& text, UINT titleId, BOOL twoButtons, CWnd* parent)
{
    // Always message mode, so these helpers never open a progress box.
    CMsgTipDlg dlg(text, LoadResString(titleId), TRUE, twoButtons, parent);
    dlg.DoModal();
    // Read after DoModal returns; the object still holds the answer though its window is gone.
    return dlg.Result();
}

int ShowTip(UINT textId, UINT titleId, BOOL twoButtons, CWnd* parent)
{
    return ShowTipText(LoadResString(textId), titleId, twoButtons, parent);
}

void ShowHelpContext(HWND owner, DWORD context)
{
    HtmlHelpW(owner, qo::W(g_faxAddr.HelpFilePath), HH_HELP_CONTEXT, context);
}
