// The fax monitor's one window: the message for one printer in a topmost dialog.
#pragma once
#include "QoAfx.h"

class CFaxMonitorDlg : public CDialog {
public:
    explicit CFaxMonitorDlg(CWnd* parent = nullptr);

    std::u16string m_message;  // empty: "Err String!"
    std::u16string m_title;    // empty: string 50 of the program's own resources

protected:
    BOOL OnInitDialog() override;
    void OnPaint();
    HICON OnQueryDragIcon();
    DECLARE_MESSAGE_MAP()

private:
    HICON m_hIcon;
};
