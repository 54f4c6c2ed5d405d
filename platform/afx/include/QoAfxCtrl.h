// Wrappers of the standard and common controls, usually attached to dialog items with DDX_Control or
// SubclassDlgItem. Each method is the control message of the same name.
#pragma once
#include "QoAfxWnd.h"

#pragma GCC visibility push(hidden)

// The base of the package's own buttons; they need no button message of their own.
class CButton : public CWnd {};

class CEdit : public CWnd {
public:
    // EM_LIMITTEXT takes the maximum number of characters in wParam; a max of 0 gives the control
    // its default limit, and text already in the control is not cut to the new limit.
    void SetLimitText(UINT max) { SendMessage(EM_LIMITTEXT, max); }
    // The text replaces the current selection, or is inserted at the caret when nothing is
    // selected; canUndo in wParam decides whether the replacement can be undone.
    void ReplaceSel(LPCWSTR text, BOOL canUndo = FALSE) { SendMessage(EM_REPLACESEL, canUndo, reinterpret_cast<LPARAM>(text)); }
};

class CStatic : public CWnd {
public:
    // STM_SETIMAGE answers the bitmap handle the static held before, so the caller can release the
    // old image.
    HBITMAP SetBitmap(HBITMAP bitmap) { return reinterpret_cast<HBITMAP>(SendMessage(STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap))); }
};

class CComboBox : public CWnd {
public:
    // Answers the new item's index, which in a sorted combo box need not be the last one, or a
    // negative error code.
    int AddString(LPCWSTR s) { return static_cast<int>(SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s))); }
    // Inserts at index without sorting; an index of -1 appends at the end.
    int InsertString(int index, LPCWSTR s) { return static_cast<int>(SendMessage(CB_INSERTSTRING, index, reinterpret_cast<LPARAM>(s))); }
    // Answers the number of items left, or CB_ERR for an index out of range.
    int DeleteString(UINT index) { return static_cast<int>(SendMessage(CB_DELETESTRING, index)); }
    void ResetContent() { SendMessage(CB_RESETCONTENT); }
    int GetCount() const { return static_cast<int>(SendMessage(CB_GETCOUNT)); }
    // CB_ERR (-1) when no item is selected.
    int GetCurSel() const { return static_cast<int>(SendMessage(CB_GETCURSEL)); }
    // An index of -1 clears the selection.
    int SetCurSel(int index) { return static_cast<int>(SendMessage(CB_SETCURSEL, index)); }
    std::u16string GetLBText(int index) const;
    // Searches after start (-1 for the whole list), wrapping round to the top, for a string equal
    // to s ignoring case; CB_ERR when there is none.
    int FindStringExact(int start, LPCWSTR s) const { return static_cast<int>(SendMessage(CB_FINDSTRINGEXACT, start, reinterpret_cast<LPARAM>(s))); }
};

class CListBox : public CWnd {
public:
    int AddString(LPCWSTR s) { return static_cast<int>(SendMessage(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s))); }
};

class CListCtrl : public CWnd {
public:
    DWORD GetExtendedStyle() const { return static_cast<DWORD>(SendMessage(LVM_GETEXTENDEDLISTVIEWSTYLE)); }
    // A mask of 0 in wParam makes style replace every extended style, so callers that add one bit
    // must OR it with GetExtendedStyle(); answers the previous styles.
    DWORD SetExtendedStyle(DWORD style) { return static_cast<DWORD>(SendMessage(LVM_SETEXTENDEDLISTVIEWSTYLE, 0, style)); }
    int InsertColumn(int column, LPCWSTR heading, int format = LVCFMT_LEFT, int width = -1, int subItem = -1);
    HWND GetHeaderCtrl() const { return reinterpret_cast<HWND>(SendMessage(LVM_GETHEADER)); }
    int InsertItem(int item, LPCWSTR text);
    int InsertItem(const LVITEMW* item) { return static_cast<int>(SendMessage(LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(item))); }
    BOOL DeleteItem(int item) { return static_cast<BOOL>(SendMessage(LVM_DELETEITEM, item)); }
    BOOL DeleteAllItems() { return static_cast<BOOL>(SendMessage(LVM_DELETEALLITEMS)); }
    int GetItemCount() const { return static_cast<int>(SendMessage(LVM_GETITEMCOUNT)); }
    BOOL SetItemText(int item, int subItem, LPCWSTR text);
    int GetItemText(int item, int subItem, LPWSTR buf, int max) const;
    std::u16string GetItemText(int item, int subItem) const;
    BOOL SetItemData(int item, DWORD_PTR data);
    DWORD_PTR GetItemData(int item) const;
    BOOL SetItemState(int item, UINT state, UINT mask);
    UINT GetItemState(int item, UINT mask) const { return static_cast<UINT>(SendMessage(LVM_GETITEMSTATE, item, mask)); }
    // The check box of an item (LVS_EX_CHECKBOXES).
    BOOL GetCheck(int item) const { return (GetItemState(item, LVIS_STATEIMAGEMASK) >> 12) == 2; }
    // Uses the same state image encoding that GetCheck reads back: index 2 (checked) or 1
    // (cleared), shifted into the state image bits by INDEXTOSTATEIMAGEMASK.
    BOOL SetCheck(int item, BOOL check = TRUE) { return SetItemState(item, INDEXTOSTATEIMAGEMASK(check ? 2 : 1), LVIS_STATEIMAGEMASK); }
    // The LVNI_ flags go in the low word; a start of -1 searches from the first item, and -1 comes
    // back when no item matches.
    int GetNextItem(int start, int flags) const { return static_cast<int>(SendMessage(LVM_GETNEXTITEM, start, MAKELPARAM(flags, 0))); }
    UINT GetSelectedCount() const { return static_cast<UINT>(SendMessage(LVM_GETSELECTEDCOUNT)); }
    BOOL EnsureVisible(int item, BOOL partialOk) { return static_cast<BOOL>(SendMessage(LVM_ENSUREVISIBLE, item, partialOk)); }
    BOOL GetItemRect(int item, LPRECT rect, UINT code) const;
    BOOL GetSubItemRect(int item, int subItem, int area, LPRECT rect) const;
    int SubItemHitTest(LVHITTESTINFO* info) { return static_cast<int>(SendMessage(LVM_SUBITEMHITTEST, 0, reinterpret_cast<LPARAM>(info))); }
    BOOL SetBkColor(COLORREF c) { return static_cast<BOOL>(SendMessage(LVM_SETBKCOLOR, 0, c)); }
};

class CProgressCtrl : public CWnd {
public:
    // Both bounds are 16-bit: lower goes in the low word and upper in the high word, the reverse
    // of CSpinButtonCtrl::SetRange.
    void SetRange(short lower, short upper) { SendMessage(PBM_SETRANGE, 0, MAKELPARAM(lower, upper)); }
    int SetPos(int pos) { return static_cast<int>(SendMessage(PBM_SETPOS, pos)); }
    int GetPos() const { return static_cast<int>(SendMessage(PBM_GETPOS)); }
    int OffsetPos(int delta) { return static_cast<int>(SendMessage(PBM_DELTAPOS, delta)); }
    int SetStep(int step) { return static_cast<int>(SendMessage(PBM_SETSTEP, step)); }
};

class CSpinButtonCtrl : public CWnd {
public:
    // UDM_SETRANGE takes the maximum in the low word and the minimum in the high word, which is
    // why upper comes first here.
    void SetRange(short lower, short upper) { SendMessage(UDM_SETRANGE, 0, MAKELPARAM(upper, lower)); }
    void SetRange32(int lower, int upper) { SendMessage(UDM_SETRANGE32, lower, upper); }
    // Both bounds are written back through the two references.
    void GetRange32(int& lower, int& upper) const { SendMessage(UDM_GETRANGE32, reinterpret_cast<WPARAM>(&lower), reinterpret_cast<LPARAM>(&upper)); }
    // The 32-bit message, so positions beyond the short range of SetRange stay exact; answers the
    // previous position.
    int SetPos(int pos) { return static_cast<int>(SendMessage(UDM_SETPOS32, 0, pos)); }
    int GetPos() const { return static_cast<int>(SendMessage(UDM_GETPOS32)); }
};

class CDateTimeCtrl : public CWnd {
public:
    // GDT_VALID when the control holds a date, GDT_NONE when its check box is cleared.
    DWORD GetTime(SYSTEMTIME* time) const { return static_cast<DWORD>(SendMessage(DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(time))); }
    // A null time sends GDT_NONE, which clears the check box of a control that shows one; any
    // other time is set as valid.
    BOOL SetTime(const SYSTEMTIME* time) { return static_cast<BOOL>(SendMessage(DTM_SETSYSTEMTIME, time ? GDT_VALID : GDT_NONE, reinterpret_cast<LPARAM>(time))); }
    BOOL SetFormat(LPCWSTR format) { return static_cast<BOOL>(SendMessage(DTM_SETFORMATW, 0, reinterpret_cast<LPARAM>(format))); }
};

class CToolTipCtrl : public CWnd {
public:
    // A tooltip window owned by parent.
    BOOL Create(CWnd* parent, DWORD style = 0);
    // A tool for the client area of window (or rect of it) with this id; text may be LPSTR_TEXTCALLBACKW.
    BOOL AddTool(CWnd* window, LPCWSTR text, const RECT* rect = nullptr, UINT_PTR toolId = 0);
    void UpdateTipText(LPCWSTR text, CWnd* window, UINT_PTR toolId = 0);
    int GetToolCount() const { return static_cast<int>(SendMessage(TTM_GETTOOLCOUNT)); }
    void Activate(BOOL activate) { SendMessage(TTM_ACTIVATE, activate); }
    // Answers the previous width; a positive width makes long tips wrap onto several lines, and -1
    // removes the limit.
    int SetMaxTipWidth(int width) { return static_cast<int>(SendMessage(TTM_SETMAXTIPWIDTH, 0, width)); }
    // Forwards a mouse message to the tooltip, which needs it to decide when to show or hide its
    // tip.
    void RelayEvent(MSG* msg) { SendMessage(TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(msg)); }
    void Pop() { SendMessage(TTM_POP); }
};

// A menu handle (not a window).
class CMenu {
public:
    // The menu this object owns; the destructor destroys it.
    HMENU m_hMenu = nullptr;

    CMenu() = default;
    // Copying is deleted because two objects holding one handle would each destroy it.
    CMenu(const CMenu&) = delete;
    CMenu& operator=(const CMenu&) = delete;
    ~CMenu() { DestroyMenu(); }
    operator HMENU() const { return m_hMenu; }

    // Loads the menu from the resource source (then the module's own resources).
    BOOL LoadMenu(UINT id);
    // The new empty pop-up menu becomes owned through Attach.
    BOOL CreatePopupMenu() { return Attach(::CreatePopupMenu()); }
    BOOL Attach(HMENU menu);
    BOOL DestroyMenu();
    // A sub-menu; the handle stays owned by this menu.
    HMENU GetSubMenuHandle(int pos) const { return ::GetSubMenu(m_hMenu, pos); }
    // The defaults fit a separator (MF_SEPARATOR with no id and no text); a string item needs
    // MF_STRING with its id and text.
    BOOL AppendMenu(UINT flags, UINT_PTR id = 0, LPCWSTR text = nullptr) { return ::AppendMenuW(m_hMenu, flags, id, text); }
    // Shows a pop-up menu (this one or a sub-menu handle) at screen point x, y for owner.
    static BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, CWnd* owner);
};

#pragma GCC visibility pop
