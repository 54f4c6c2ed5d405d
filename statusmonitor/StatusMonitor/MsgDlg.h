// The device-information box: the monitor's title and the text its main dialog prepared (the device's
// firmware version, or that it is not available).
#pragma once
#include "MonitorBox.h"

class CStatusMonitorDlg;

class CMsgDlg : public CMonitorBox {
public:
    explicit CMsgDlg(CStatusMonitorDlg* parent);

protected:
    BOOL OnInitDialog() override;

private:
    CStatusMonitorDlg* m_monitor;
};
