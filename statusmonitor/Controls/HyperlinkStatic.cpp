/*
 * Draws a static control's caption underlined in black and, when a left click lands inside the
 * caption's measured extent, hands the link target to a replaceable opener. PreSubclassWindow adds
 * SS_NOTIFY so the static receives mouse messages, and keeps the window text as the caption. The
 * first paint builds the underlined font from the parent's font and measures the caption; until
 * that measurement exists, no point counts as inside. Mouse tracking switches the cursor between
 * hand and arrow. Destruction frees the font and clears both flags, so a later paint starts over.
 */
#include "HyperlinkStatic.h"

#include <shellapi.h>

BEGIN_MESSAGE_MAP(CHyperlinkStatic, CStatic)
    ON_MESSAGE(WM_PAINT, &CHyperlinkStatic::OnPaint)
    ON_MESSAGE(WM_MOUSEMOVE, &CHyperlinkStatic::OnMouseMove)
    ON_MESSAGE(WM_MOUSELEAVE, &CHyperlinkStatic::OnMouseLeave)
    ON_MESSAGE(WM_LBUTTONDOWN, &CHyperlinkStatic::OnLButtonDown)
    ON_MESSAGE(WM_SETCURSOR, &CHyperlinkStatic::OnSetCursor)
    ON_MESSAGE(WM_DESTROY, &CHyperlinkStatic::OnDestroy)
END_MESSAGE_MAP()

CHyperlinkStatic::CHyperlinkStatic()
    : m_hand(LoadCursorW(nullptr, IDC_HAND)), m_arrow(LoadCursorW(nullptr, IDC_ARROW)), m_cursor(m_arrow)
{
}

CHyperlinkStatic::~CHyperlinkStatic()
{
    // The font is only created by the first paint, so it may still be null here; OnDestroy
    // normally frees it first and nulls it.
    if (m_font)
        DeleteObject(m_font);
}

void CHyperlinkStatic::OpenWithShell(LPCWSTR target)
{
    ShellExecuteW(nullptr, L"open", target, nullptr, nullptr, SW_SHOWNORMAL);
}

void CHyperlinkStatic::PreSubclassWindow()
{
    ModifyStyle(0, SS_NOTIFY);
    m_caption = GetWindowText();
}

void CHyperlinkStatic::MeasureCaption(HDC dc)
{
    // Measured once per font; without a font nothing is measured, so InCaption keeps answering
    // false.
    if (m_sizeKnown || !m_fontReady)
        return;
    HGDIOBJ old = SelectObject(dc, m_font);
    GetTextExtentPoint32W(dc, reinterpret_cast<LPCWSTR>(m_caption.c_str()), static_cast<int>(m_caption.size()), &m_captionSize);
    SelectObject(dc, old);
    m_sizeKnown = TRUE;
}

void CHyperlinkStatic::OnPaint()
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(m_hWnd, &ps);
    if (!m_fontReady) {
        LOGFONTW lf = {};
        HWND parent = ::GetParent(m_hWnd);
        // A parent whose WM_GETFONT answers null (system font) falls back to the stock GUI font.
        HFONT parentFont = parent ? reinterpret_cast<HFONT>(::SendMessageW(parent, WM_GETFONT, 0, 0)) : nullptr;
        GetObjectW(parentFont ? parentFont : GetStockObject(DEFAULT_GUI_FONT), sizeof(lf), &lf);
        lf.lfUnderline = TRUE;
        // A negative height asks for a 12-unit character height, whatever size the parent font
        // has.
        lf.lfHeight = -12;
        m_font = CreateFontIndirectW(&lf);
        // If creation fails the flag stays FALSE, so the next paint tries again and clicks stay
        // ignored meanwhile.
        m_fontReady = m_font != nullptr;
    }
    MeasureCaption(dc);
    HGDIOBJ old = SelectObject(dc, m_font ? m_font : GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0, 0, 0));
    TextOutW(dc, 0, 0, reinterpret_cast<LPCWSTR>(m_caption.c_str()), static_cast<int>(m_caption.size()));
    SelectObject(dc, old);
    EndPaint(m_hWnd, &ps);
}

bool CHyperlinkStatic::InCaption(LPARAM lParam) const
{
    // Cast through short so that a point left of or above the control becomes negative and fails
    // the test, instead of wrapping to a large positive value.
    int x = static_cast<short>(LOWORD(lParam));
    int y = static_cast<short>(HIWORD(lParam));
    // Example: with a caption measured at 80 x 15, the point (79, 14) is inside and (80, 14) is
    // not.
    return m_sizeKnown && x >= 0 && y >= 0 && x < m_captionSize.cx && y < m_captionSize.cy;
}

LRESULT CHyperlinkStatic::OnMouseMove(WPARAM, LPARAM lParam)
{
    // The first move only asks for WM_MOUSELEAVE; the cursor choice starts with the next move. If
    // TrackMouseEvent fails, the next move asks again.
    if (!m_tracking) {
        TRACKMOUSEEVENT tme = { sizeof(tme), TME_LEAVE, m_hWnd, 0 };
        m_tracking = TrackMouseEvent(&tme);
    } else {
        m_cursor = InCaption(lParam) ? m_hand : m_arrow;
        ::SetCursor(m_cursor);
    }
    return Default();
}

// Returning TRUE keeps the default handling from resetting the cursor, so the choice made by the
// last mouse move persists.
LRESULT CHyperlinkStatic::OnSetCursor(WPARAM, LPARAM)
{
    ::SetCursor(m_cursor);
    return TRUE;
}

LRESULT CHyperlinkStatic::OnMouseLeave(WPARAM, LPARAM)
{
    // Tracking ends with each leave notice, so the next move must request it again.
    m_tracking = FALSE;
    m_cursor = m_arrow;
    ::SetCursor(m_arrow);
    return Default();
}

LRESULT CHyperlinkStatic::OnLButtonDown(WPARAM, LPARAM lParam)
{
    // A null opener (SetOpener(nullptr)) or an empty target makes clicks do nothing.
    if (InCaption(lParam) && !m_target.empty() && m_opener)
        m_opener(reinterpret_cast<LPCWSTR>(m_target.c_str()));
    return Default();
}

LRESULT CHyperlinkStatic::OnDestroy(WPARAM, LPARAM)
{
    LRESULT result = Default();
    if (m_font) {
        DeleteObject(m_font);
        m_font = nullptr;
    }
    m_fontReady = FALSE;
    m_sizeKnown = FALSE;
    return result;
}
