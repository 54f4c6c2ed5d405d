/*
 * Gives the address book's button and edit a shared tooltip helper and gives the edit input
 * filtering. CQoTip creates its tooltip on the first SetTipText and registers the control as one
 * tool covering its client area. Each control's PreTranslateMessage feeds its mouse messages to
 * the tip, and WM_DESTROY tears the tip down. The edit routes typed characters and pastes of the
 * filtered kinds through InputFilter. It shows a tip once each time the length limit is hit.
 */
#include "QoControls.h"
#include "FaxAddressRes.h"
#include "MsgTipDlg.h"
#include "QoWide.h"

void CQoTip::SetTipText(CWnd& control, const std::u16string& text)
{
    if (!m_tip.IsWindow()) {
        // The tip stays inactive until its text is set below. A maximum width lets long texts wrap
        // onto several lines.
        m_tip.Create(&control, TTS_ALWAYSTIP | TTS_NOPREFIX);
        m_tip.Activate(FALSE);
        m_tip.SetMaxTipWidth(400);
    }
    // The tool is added once, as id 1 over the client area; later calls only replace its text.
    if (!m_hasTool) {
        RECT client = {};
        control.GetClientRect(&client);
        m_hasTool = m_tip.AddTool(&control, qo::W(text), &client, 1);
    }
    m_tip.UpdateTipText(qo::W(text), &control, 1);
    m_tip.Activate(TRUE);
}

void CQoTip::Relay(CWnd& control, MSG* msg)
{
    if (!m_tip.IsWindow() || msg->hwnd != control.m_hWnd)
        return;
    if (msg->message == WM_MOUSEMOVE || msg->message == WM_LBUTTONDOWN || msg->message == WM_LBUTTONUP) {
        m_tip.RelayEvent(msg);
        if (msg->message == WM_MOUSEMOVE) {
            POINT p = {static_cast<short>(LOWORD(msg->lParam)), static_cast<short>(HIWORD(msg->lParam))};
            // A tip is popped only when the mouse really moved, since a move message can repeat at
            // the same position. m_lastMouse starts at (-1, -1), so the first move always pops.
            if (p.x != m_lastMouse.x || p.y != m_lastMouse.y)
                m_tip.Pop();
            m_lastMouse = p;
        }
    }
}

void CQoTip::Destroy()
{
    if (m_tip.IsWindow())
        m_tip.DestroyWindow();
    // Resetting the flag lets a recreated control register its tool again.
    m_hasTool = false;
}

BEGIN_MESSAGE_MAP(CQoButton, CButton)
    ON_MESSAGE(WM_DESTROY, &CQoButton::OnDestroy)
END_MESSAGE_MAP()

BOOL CQoButton::PreTranslateMessage(MSG* msg)
{
    m_tip.Relay(*this, msg);
    return CButton::PreTranslateMessage(msg);
}

void CQoButton::OnDestroy()
{
    m_tip.Destroy();
    Default();
}

BEGIN_MESSAGE_MAP(CQoEdit, CEdit)
    ON_MESSAGE(WM_CHAR, &CQoEdit::OnChar)
    ON_MESSAGE(WM_PASTE, &CQoEdit::OnPaste)
    ON_CONTROL_REFLECT(EN_MAXTEXT, &CQoEdit::OnMaxText)
    ON_MESSAGE(WM_DESTROY, &CQoEdit::OnDestroy)
END_MESSAGE_MAP()

void CQoEdit::SetMaxLength(int max)
{
    m_maxLength = max;
    // The edit itself enforces the limit and sends EN_MAXTEXT when input is cut at it.
    SetLimitText(max);
}

BOOL CQoEdit::PreTranslateMessage(MSG* msg)
{
    m_tip.Relay(*this, msg);
    return CEdit::PreTranslateMessage(msg);
}

LRESULT CQoEdit::OnChar(WPARAM ch, LPARAM lParam)
{
    if (m_filterKind == FILTER_NUMBER || m_filterKind == FILTER_NAME || m_filterKind == FILTER_SEARCH) {
        // Ctrl+V typed as a character is turned into the filtered paste, so pasted text passes the
        // same filter.
        if (ch == 0x16)  // Ctrl+V
            return OnPaste(0, 0);
        // A rejected character is swallowed by returning without the default handling. The filter
        // is told whether the edit is still empty.
        if (!FilterAllowsTyped(m_filterKind, static_cast<WCHAR>(ch), GetWindowTextLength() == 0))
            return 0;
    }
    return Default();
}

LRESULT CQoEdit::OnPaste(WPARAM, LPARAM)
{
    if (!IsClipboardFormatAvailable(CF_UNICODETEXT) || !OpenClipboard(m_hWnd))
        return 0;
    HANDLE data = GetClipboardData(CF_UNICODETEXT);
    const WCHAR* text = data ? static_cast<const WCHAR*>(GlobalLock(data)) : nullptr;
    if (text) {
        // The text is filtered and converted before the clipboard memory is unlocked. The filtered
        // text replaces the selection and can be undone.
        std::u16string filtered = FilterText(m_filterKind, qo::U16(text));
        GlobalUnlock(data);
        ReplaceSel(qo::W(filtered), TRUE);
    }
    CloseClipboard();
    return 0;
}

void CQoEdit::OnMaxText()
{
    if (!m_maxNotice)
        return;
    // While the tip is shown the flag is off, so an EN_MAXTEXT handled during ShowTip returns at
    // once and no second tip opens.
    m_maxNotice = FALSE;
    ShowTip(IDS_MAX_CHARS, IDS_SEND_FAX, FALSE);
    m_maxNotice = TRUE;
}

void CQoEdit::OnDestroy()
{
    m_tip.Destroy();
    Default();
}
