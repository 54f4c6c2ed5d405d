// The monitor's about box: its name, version and copyright on the box background.
#pragma once
#include "MonitorBox.h"

class CAboutDlg : public CMonitorBox {
public:
    explicit CAboutDlg(CWnd* parent = nullptr);

protected:
    BOOL OnInitDialog() override;
};
