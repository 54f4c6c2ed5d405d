// A box of the monitor (about, device information): two picture buttons, either of which closes it, on the
// box background.
#pragma once
#include "PictureButton.h"
#include "SkinnedDialog.h"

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
