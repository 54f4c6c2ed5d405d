// The look the monitor's dialogs share: a bitmap of the language library stretched over the client area,
// controls drawn transparently in black on it, the window dragged by its body, and F1 ignored.
#pragma once
#include "PictureButton.h"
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

// A box of the monitor (about, device information): two picture buttons, either of which closes it.
class CMonitorBox : public CSkinnedDialog {
public:
    struct Button {
        UINT id;
        UINT normal, pressed, hover;
    };
    CMonitorBox(UINT templateId, const Button& first, const Button& second, CWnd* parent);

    // The buttons' action: ends the box with OK.
    void Close() { EndDialog(IDOK); }

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnOK() override { Close(); }
    void OnCancel() override { Close(); }

private:
    Button m_spec[2];
    CPictureButton m_buttons[2];
};
