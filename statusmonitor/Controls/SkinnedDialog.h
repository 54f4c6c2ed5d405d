// The look the status programs' dialogs share: a bitmap of the language library stretched over the client
// area (the button face colour without it), controls drawn transparently in black on it, the window dragged
// by its body, and F1 ignored.
#pragma once
#include "QoAfx.h"

class CSkinnedDialog : public CDialog {
public:
    CSkinnedDialog(UINT templateId, UINT backgroundId, CWnd* parent);

protected:
    BOOL OnInitDialog() override;
    LRESULT OnEraseBkgnd(WPARAM wParam, LPARAM lParam);
    LRESULT OnCtlColor(WPARAM wParam, LPARAM lParam);
    LRESULT OnNcHitTest(WPARAM wParam, LPARAM lParam);
    BOOL OnHelpInfo(HELPINFO*) { return TRUE; }
    DECLARE_MESSAGE_MAP()

    HBRUSH m_nullBrush = nullptr;

private:
    UINT m_backgroundId;
};
