// The address book's button and edit with a tooltip; the edit also filters what is typed or pasted and
// tells the user once when its length limit is reached.
#pragma once
#include "QoAfx.h"
#include "InputFilter.h"
#include <string>

// The tooltip both controls share.
class CQoTip {
public:
    void SetTipText(CWnd& control, const std::u16string& text);
    void Relay(CWnd& control, MSG* msg);
    void Destroy();

private:
    CToolTipCtrl m_tip;
    bool m_hasTool = false;
    POINT m_lastMouse = {-1, -1};
};

class CQoButton : public CButton {
public:
    void SetTipText(const std::u16string& text) { m_tip.SetTipText(*this, text); }
    BOOL PreTranslateMessage(MSG* msg) override;

protected:
    void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    CQoTip m_tip;
};

class CQoEdit : public CEdit {
public:
    void SetTipText(const std::u16string& text) { m_tip.SetTipText(*this, text); }
    // The length limit (EM_LIMITTEXT) and the filter kind (FILTER_NUMBER, FILTER_NAME, FILTER_SEARCH).
    void SetMaxLength(int max);
    void SetFilter(int kind) { m_filterKind = kind; }
    int Filter() const { return m_filterKind; }
    BOOL PreTranslateMessage(MSG* msg) override;

protected:
    LRESULT OnChar(WPARAM ch, LPARAM lParam);
    LRESULT OnPaste(WPARAM, LPARAM);
    void OnMaxText();
    void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    CQoTip m_tip;
    int m_maxLength = -1;
    int m_filterKind = -1;
    BOOL m_maxNotice = TRUE;
};

// Filling a list row by row redraws it after every row: hold its drawing until the whole fill is done.
class ListRedrawPause {
public:
    explicit ListRedrawPause(CListCtrl& list) : m_list(list) { m_list.SetRedraw(FALSE); }
    ~ListRedrawPause()
    {
        m_list.SetRedraw(TRUE);
        m_list.Invalidate();
    }

private:
    CListCtrl& m_list;
};
