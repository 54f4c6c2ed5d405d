// CListCtrlLink: the monitor's owner-drawn printer list (report view, LVS_OWNERDRAWFIXED). The first
// column of a reachable printer is drawn as a link; activating it (click, Enter, Space) sends
// WM_LINK_CLICKED to the parent.
#pragma once
#include "QoAfx.h"

// Sent to the list's parent: wParam = the item whose link was activated, lParam 0.
#define WM_LINK_CLICKED 1125

// The data attached to each list item (SetItemData); allocated and freed by the list's owner.
struct LinkItemData {
    WCHAR printerName[260];
    WCHAR statusText[256];
    WCHAR port[64];
    BOOL isLink;    // the printer is reachable: its name is drawn and works as a link
    int portType;   // 0 other, 1 USB, 2 network
    RECT linkRect;  // the part of column 0 under the name's text (kept by drawing, for hit tests)
};

class CListCtrlLink : public CListCtrl {
public:
    CListCtrlLink() = default;
    ~CListCtrlLink() override;

    BOOL PreTranslateMessage(MSG* msg) override;
    // Sends WM_LINK_CLICKED for item when it is valid and linked.
    void ActivateLink(int item);

protected:
    void DrawItem(LPDRAWITEMSTRUCT dis) override;
    void MeasureItem(LPMEASUREITEMSTRUCT mis) override;
    LRESULT OnSetFont(WPARAM, LPARAM);
    LRESULT OnMouseMove(WPARAM, LPARAM);
    LRESULT OnLButtonDown(WPARAM, LPARAM);
    LRESULT OnSetCursor(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()

private:
    LinkItemData* ItemData(int item) const { return reinterpret_cast<LinkItemData*>(GetItemData(item)); }
    HFONT LinkFont();

    BOOL m_inClick = FALSE;
    int m_clickedItem = -1;
    BOOL m_linkClicked = FALSE;
    BOOL m_overLink = FALSE;
    HFONT m_linkFont = nullptr;
    HFONT m_linkFontBase = nullptr;
};
