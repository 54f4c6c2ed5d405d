/*
 * Owner-draws the printer list and turns each linked item's first-column text into a link.
 * DrawItem stores in the item's LinkItemData the part of column 0 that the text covers, and
 * OnMouseMove and OnLButtonDown hit-test against that rectangle, so a row's link only responds
 * after the row has been drawn. Activation, by a click or by Enter or Space on the focused item,
 * goes through ActivateLink, which sends WM_LINK_CLICKED to the parent with SendMessageW. The
 * underlined link font is derived from the list's current font and rebuilt when that font's handle
 * changes; a font change also makes the items be measured again.
 */
#include "ListCtrlLink.h"

BEGIN_MESSAGE_MAP(CListCtrlLink, CListCtrl)
    ON_MESSAGE(WM_SETFONT, &CListCtrlLink::OnSetFont)
    ON_MESSAGE(WM_MOUSEMOVE, &CListCtrlLink::OnMouseMove)
    ON_MESSAGE(WM_LBUTTONDOWN, &CListCtrlLink::OnLButtonDown)
    ON_MESSAGE(WM_SETCURSOR, &CListCtrlLink::OnSetCursor)
END_MESSAGE_MAP()

CListCtrlLink::~CListCtrlLink()
{
    // The link font is only created when a linked item is first drawn, so it may be null.
    if (m_linkFont)
        DeleteObject(m_linkFont);
}

HFONT CListCtrlLink::LinkFont()
{
    HFONT base = GetFont();
    // Cached per base font handle: the same handle reuses the link font, while a new one (after
    // WM_SETFONT) deletes it and builds another.
    if (m_linkFont && m_linkFontBase == base)
        return m_linkFont;
    if (m_linkFont)
        DeleteObject(m_linkFont);
    LOGFONTW lf = {};
    GetObjectW(base ? base : GetStockObject(DEFAULT_GUI_FONT), sizeof(lf), &lf);
    lf.lfUnderline = TRUE;
    m_linkFont = CreateFontIndirectW(&lf);
    m_linkFontBase = base;
    return m_linkFont;
}

void CListCtrlLink::MeasureItem(LPMEASUREITEMSTRUCT mis)
{
    LOGFONTW lf = {};
    HFONT font = GetFont();
    GetObjectW(font ? font : GetStockObject(DEFAULT_GUI_FONT), sizeof(lf), &lf);
    // Row height is the font's height plus 4. Example: lfHeight -11 gives 15; a positive lfHeight
    // (cell height) is used as it stands.
    mis->itemHeight = (lf.lfHeight < 0 ? -lf.lfHeight : lf.lfHeight) + 4;
}

LRESULT CListCtrlLink::OnSetFont(WPARAM, LPARAM)
{
    // The list takes the new font first, so the height measured afterwards comes from it.
    LRESULT result = Default();
    // The list measures its items again when it hears that its size changed.
    RECT r;
    GetWindowRect(&r);
    // The size passed is the current one, so nothing moves or resizes; only the notification
    // matters.
    WINDOWPOS pos = { m_hWnd, nullptr, 0, 0, r.right - r.left, r.bottom - r.top,
                      SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER };
    SendMessage(WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
    return result;
}

void CListCtrlLink::DrawItem(LPDRAWITEMSTRUCT dis)
{
    // Items without attached data are drawn as plain text and get no link rectangle.
    int item = static_cast<int>(dis->itemID);
    LinkItemData* data = ItemData(item);
    HDC dc = dis->hDC;
    HWND header = GetHeaderCtrl();
    // Without a header the row is drawn as a single column.
    int columns = header ? static_cast<int>(::SendMessageW(header, HDM_GETITEMCOUNT, 0, 0)) : 1;
    // The DC belongs to the list, so mode, colour and font are put back after the loop.
    int oldMode = ::SetBkMode(dc, TRANSPARENT);
    COLORREF oldColor = GetTextColor(dc);
    HGDIOBJ oldFont = GetCurrentObject(dc, OBJ_FONT);
    for (int column = 0; column < columns; ++column) {
        RECT r = {};
        if (column == 0) {
            // For column 0, LVIR_BOUNDS covers the whole row, so it is cut at column 1's left
            // edge. Example: a row spanning 0..400 with column 1 starting at 150 gives 0..150.
            GetItemRect(item, &r, LVIR_BOUNDS);
            RECT second = {};
            if (columns > 1 && GetSubItemRect(item, 1, LVIR_BOUNDS, &second))
                r.right = second.left;
        } else {
            GetSubItemRect(item, column, LVIR_BOUNDS, &r);
        }
        // Every cell is cleared to white before its text is drawn, whatever the item's state.
        FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        std::u16string text = GetItemText(item, column);
        LPCWSTR t = reinterpret_cast<LPCWSTR>(text.c_str());
        RECT textRect = r;
        textRect.left += 2;
        if (column == 0) {
            // A zero-width first column draws nothing and leaves the stored link rectangle as it
            // was.
            if (!IsRectEmpty(&r)) {
                bool linked = data && data->isLink;
                // Linked names use the underlined font in blue; others use the list's font in the
                // window-text colour.
                SelectObject(dc, linked ? LinkFont() : (GetFont() ? GetFont() : GetStockObject(DEFAULT_GUI_FONT)));
                ::SetTextColor(dc, linked ? RGB(0, 0, 255) : GetSysColor(COLOR_WINDOWTEXT));
                DrawTextW(dc, t, -1, &textRect, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
                if (data) {
                    RECT measured = textRect;
                    // DT_CALCRECT measures the whole name without the ellipsis; the link area then
                    // ends at the text's end or the cell's edge, whichever comes first. Example:
                    // cell 0..150, text 200 wide starting at 2: measured.right is 202, so
                    // linkRect.right is 150.
                    DrawTextW(dc, t, -1, &measured, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX | DT_CALCRECT);
                    // The link area spans the cell's full height and starts at the cell's left
                    // edge, not at the 2-pixel text margin.
                    data->linkRect = r;
                    data->linkRect.right = measured.right < r.right ? measured.right : r.right;
                }
            }
            if (dis->itemState & ODS_FOCUS)
                DrawFocusRect(dc, &r);
            // Puts the normal font and colour back so the link style does not carry into the other
            // columns.
            SelectObject(dc, GetFont() ? GetFont() : GetStockObject(DEFAULT_GUI_FONT));
            ::SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        } else if (column == 1) {
            // Keeps the hit area from reaching into the status column, even when column 1's
            // rectangle could not be found while drawing column 0.
            if (data && data->linkRect.right > r.left)
                data->linkRect.right = r.left;
            if (!IsRectEmpty(&r))
                DrawTextW(dc, t, -1, &textRect, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
        } else {
            // A text that does not fit its column is left out rather than cut.
            RECT measured = textRect;
            DrawTextW(dc, t, -1, &measured, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX | DT_CALCRECT);
            // Example: a port text 90 wide in a text rectangle 80 wide draws nothing.
            if (measured.right - measured.left <= textRect.right - textRect.left)
                DrawTextW(dc, t, -1, &textRect, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        }
    }
    SelectObject(dc, oldFont);
    ::SetTextColor(dc, oldColor);
    ::SetBkMode(dc, oldMode);
}

LRESULT CListCtrlLink::OnMouseMove(WPARAM, LPARAM lParam)
{
    LVHITTESTINFO hit = {};
    hit.pt = { static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)) };
    int item = SubItemHitTest(&hit);
    LinkItemData* data = item >= 0 ? ItemData(item) : nullptr;
    // Only x is checked; the hit test already placed the point on this item's row. The result is
    // kept for WM_SETCURSOR.
    m_overLink = data && data->isLink && hit.pt.x >= data->linkRect.left && hit.pt.x < data->linkRect.right;
    if (m_overLink)
        ::SetCursor(LoadCursorW(nullptr, IDC_HAND));
    return Default();
}

LRESULT CListCtrlLink::OnSetCursor(WPARAM wParam, LPARAM lParam)
{
    // Only the client area gets the hand; elsewhere the default handling picks the cursor.
    if (m_overLink && LOWORD(lParam) == HTCLIENT) {
        ::SetCursor(LoadCursorW(nullptr, IDC_HAND));
        return TRUE;
    }
    return Default();
}

LRESULT CListCtrlLink::OnLButtonDown(WPARAM, LPARAM lParam)
{
    // A button-down that arrives while an earlier one is still being handled returns at once
    // without effect.
    if (m_inClick)
        return 0;
    m_inClick = TRUE;
    // Default() is not called, so the list's own click handling is replaced; focus is taken here
    // instead.
    SetFocus();
    LVHITTESTINFO hit = {};
    hit.pt = { static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)) };
    int item = SubItemHitTest(&hit);
    if (item < 0) {
        // A click on no item takes the focus mark from every item, so Enter and Space then
        // activate nothing.
        for (int i = 0, n = GetItemCount(); i < n; ++i)
            SetItemState(i, 0, LVIS_FOCUSED);
    } else {
        // The focused item is the one that Enter and Space activate in PreTranslateMessage.
        SetItemState(item, LVIS_FOCUSED, LVIS_FOCUSED);
        LinkItemData* data = ItemData(item);
        if (data && data->isLink && hit.pt.x >= data->linkRect.left && hit.pt.x < data->linkRect.right) {
            // Records which item a click activated.
            m_clickedItem = item;
            m_linkClicked = TRUE;
            ActivateLink(item);
        }
    }
    m_inClick = FALSE;
    return 0;
}

void CListCtrlLink::ActivateLink(int item)
{
    // ActivateLink is public, so an out-of-range index is ignored.
    if (item < 0 || item >= GetItemCount())
        return;
    LinkItemData* data = ItemData(item);
    if (!data || !data->isLink)
        return;
    ::SendMessageW(::GetParent(m_hWnd), WM_LINK_CLICKED, static_cast<WPARAM>(item), 0);
}

BOOL CListCtrlLink::PreTranslateMessage(MSG* msg)
{
    // Only keys aimed at the list itself count; afterwards the message still goes on to the base
    // handling.
    if (msg->message == WM_KEYDOWN && msg->hwnd == m_hWnd && (msg->wParam == VK_RETURN || msg->wParam == VK_SPACE)) {
        int item = GetNextItem(-1, LVNI_FOCUSED);
        if (item >= 0)
            ActivateLink(item);
    }
    return CListCtrl::PreTranslateMessage(msg);
}
