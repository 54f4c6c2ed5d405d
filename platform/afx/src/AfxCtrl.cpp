/*
 * Implements the combo box, list view, tooltip and menu wrappers by filling Win32 structures and
 * sending the matching message to the wrapped handle. Text getters size their buffers either by
 * asking the control for the length or by retrying with doubled buffers. A tooltip tool is either
 * a rectangle of a window with an id, or a whole window named by its handle. Menus come from
 * whichever module holds the resource.
 */
#include "AfxState.h"

namespace {
std::u16string ItemText(HWND control, UINT lengthMessage, UINT textMessage, int index)
{
    LRESULT length = SendMessageW(control, lengthMessage, index, 0);
    // CB_GETLBTEXTLEN answers CB_ERR (-1) for a bad index, which yields an empty string here.
    if (length <= 0)
        return {};
    // The extra character leaves room for the terminator. The string is then cut to the count
    // actually copied, and an error leaves it empty.
    std::u16string text(static_cast<size_t>(length) + 1, u'\0');
    LRESULT got = SendMessageW(control, textMessage, index, reinterpret_cast<LPARAM>(text.data()));
    text.resize(got > 0 ? static_cast<size_t>(got) : 0);
    return text;
}
}  // namespace

std::u16string CComboBox::GetLBText(int index) const { return ItemText(m_hWnd, CB_GETLBTEXTLEN, CB_GETLBTEXT, index); }

int CListCtrl::InsertColumn(int column, LPCWSTR heading, int format, int width, int subItem)
{
    LVCOLUMNW col = {};
    col.mask = LVCF_TEXT | LVCF_FMT;
    col.fmt = format;
    col.pszText = const_cast<LPWSTR>(heading);
    // A width or subItem of -1 leaves that field out of the mask.
    if (width != -1) {
        col.mask |= LVCF_WIDTH;
        col.cx = width;
    }
    if (subItem != -1) {
        col.mask |= LVCF_SUBITEM;
        col.iSubItem = subItem;
    }
    // Answers the new column's index, or -1 on failure.
    return static_cast<int>(SendMessage(LVM_INSERTCOLUMNW, column, reinterpret_cast<LPARAM>(&col)));
}

int CListCtrl::InsertItem(int item, LPCWSTR text)
{
    LVITEMW it = {};
    it.mask = LVIF_TEXT;
    it.iItem = item;
    it.pszText = const_cast<LPWSTR>(text);
    return InsertItem(&it);
}

BOOL CListCtrl::SetItemText(int item, int subItem, LPCWSTR text)
{
    LVITEMW it = {};
    // LVM_SETITEMTEXTW takes the item index in wParam and reads only iSubItem and pszText.
    it.iSubItem = subItem;
    it.pszText = const_cast<LPWSTR>(text);
    return static_cast<BOOL>(SendMessage(LVM_SETITEMTEXTW, item, reinterpret_cast<LPARAM>(&it)));
}

int CListCtrl::GetItemText(int item, int subItem, LPWSTR buf, int max) const
{
    LVITEMW it = {};
    it.iSubItem = subItem;
    it.pszText = buf;
    it.cchTextMax = max;
    // Answers the number of characters copied into buf.
    return static_cast<int>(SendMessage(LVM_GETITEMTEXTW, item, reinterpret_cast<LPARAM>(&it)));
}

std::u16string CListCtrl::GetItemText(int item, int subItem) const
{
    for (int size = 256;; size *= 2) {
        std::u16string text(size, u'\0');
        int got = GetItemText(item, subItem, reinterpret_cast<LPWSTR>(text.data()), size);
        // A result of size - 1 may mean the text was cut, so the buffer doubles and the call
        // repeats. For a 300-character text, 256 gets 255 and triggers a retry, then 512 gets 300
        // and that is returned. At 65536 characters whatever was got is returned.
        if (got < size - 1 || size >= 65536) {
            text.resize(got > 0 ? got : 0);
            return text;
        }
    }
}

BOOL CListCtrl::SetItemData(int item, DWORD_PTR data)
{
    LVITEMW it = {};
    it.mask = LVIF_PARAM;
    it.iItem = item;
    it.lParam = static_cast<LPARAM>(data);
    return static_cast<BOOL>(SendMessage(LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&it)));
}

DWORD_PTR CListCtrl::GetItemData(int item) const
{
    LVITEMW it = {};
    it.mask = LVIF_PARAM;
    it.iItem = item;
    // A missing item also answers 0, which cannot be told apart from a stored 0.
    return SendMessage(LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&it)) ? static_cast<DWORD_PTR>(it.lParam) : 0;
}

BOOL CListCtrl::SetItemState(int item, UINT state, UINT mask)
{
    LVITEMW it = {};
    it.state = state;
    it.stateMask = mask;
    // Only the bits in mask change. An item index of -1 applies the state to every item.
    return static_cast<BOOL>(SendMessage(LVM_SETITEMSTATE, item, reinterpret_cast<LPARAM>(&it)));
}

BOOL CListCtrl::GetItemRect(int item, LPRECT rect, UINT code) const
{
    // On input, LVM_GETITEMRECT reads the LVIR_* portion from rect->left, and the rectangle is
    // then overwritten.
    rect->left = static_cast<LONG>(code);
    return static_cast<BOOL>(SendMessage(LVM_GETITEMRECT, item, reinterpret_cast<LPARAM>(rect)));
}

BOOL CListCtrl::GetSubItemRect(int item, int subItem, int area, LPRECT rect) const
{
    // On input, LVM_GETSUBITEMRECT reads the subitem from top and the area from left.
    rect->top = subItem;
    rect->left = area;
    return static_cast<BOOL>(SendMessage(LVM_GETSUBITEMRECT, item, reinterpret_cast<LPARAM>(rect)));
}

BOOL CToolTipCtrl::Create(CWnd* parent, DWORD style)
{
    return CreateEx(0, TOOLTIPS_CLASSW, nullptr, WS_POPUP | style, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                    CW_USEDEFAULT, parent ? parent->m_hWnd : nullptr, nullptr);
}

namespace {
// A tool is a rectangle of a window with an id, or (without a rectangle and id 0) the whole window.
TTTOOLINFOW ToolInfo(CWnd* window, UINT_PTR toolId, bool wholeWindow)
{
    TTTOOLINFOW ti = {};
    ti.cbSize = sizeof(ti);
    if (wholeWindow) {
        HWND parent = ::GetParent(window->m_hWnd);
        // A whole-window tool is named by the window's handle in uId (TTF_IDISHWND). It is
        // registered under its parent, or under the window itself when it has no parent.
        ti.uFlags = TTF_IDISHWND;
        ti.hwnd = parent ? parent : window->m_hWnd;
        ti.uId = reinterpret_cast<UINT_PTR>(window->m_hWnd);
    } else {
        ti.hwnd = window->m_hWnd;
        ti.uId = toolId;
    }
    return ti;
}
}  // namespace

BOOL CToolTipCtrl::AddTool(CWnd* window, LPCWSTR text, const RECT* rect, UINT_PTR toolId)
{
    if (!window || !window->m_hWnd)
        return FALSE;
    // Only a call with no rectangle and id 0 makes a whole-window tool. An id without a rectangle
    // covers the window's client rectangle.
    bool wholeWindow = !rect && toolId == 0;
    TTTOOLINFOW ti = ToolInfo(window, toolId, wholeWindow);
    if (rect)
        ti.rect = *rect;
    else if (!wholeWindow)
        ::GetClientRect(window->m_hWnd, &ti.rect);
    ti.lpszText = const_cast<LPWSTR>(text);
    return static_cast<BOOL>(SendMessage(TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti)));
}

void CToolTipCtrl::UpdateTipText(LPCWSTR text, CWnd* window, UINT_PTR toolId)
{
    if (!window || !window->m_hWnd)
        return;
    // The tooltip finds the tool by hwnd and uId. With toolId 0 these are built as for a
    // whole-window tool of AddTool.
    TTTOOLINFOW ti = ToolInfo(window, toolId, toolId == 0);
    ti.lpszText = const_cast<LPWSTR>(text);
    SendMessage(TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&ti));
}

BOOL CMenu::LoadMenu(UINT id)
{
    HINSTANCE module = qo::afx::FindResourceModule(MAKEINTRESOURCEW(id), RT_MENU);
    // FALSE when no module holds the menu, when loading fails, or when this object already holds a
    // menu.
    return module && Attach(::LoadMenuW(module, MAKEINTRESOURCEW(id)));
}

BOOL CMenu::Attach(HMENU menu)
{
    // Refuses a null handle and refuses to replace a menu already held.
    if (!menu || m_hMenu)
        return FALSE;
    m_hMenu = menu;
    return TRUE;
}

BOOL CMenu::DestroyMenu()
{
    if (!m_hMenu)
        return FALSE;
    BOOL ok = ::DestroyMenu(m_hMenu);
    // The handle is cleared even when destroying fails, so another menu can be attached.
    m_hMenu = nullptr;
    return ok;
}

BOOL CMenu::TrackPopupMenu(HMENU menu, UINT flags, int x, int y, CWnd* owner)
{
    // Answers what the system call answers: the chosen command id when flags has TPM_RETURNCMD,
    // otherwise nonzero on success.
    return ::TrackPopupMenu(menu, flags, x, y, 0, owner ? owner->m_hWnd : nullptr, nullptr);
}
