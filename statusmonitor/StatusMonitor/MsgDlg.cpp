/*
 * Shows the monitor's name and the parent's prepared device text. The text is read once, in
 * OnInitDialog, so the parent must fill it before the box opens.
 */
#include "MsgDlg.h"

#include "QoWide.h"
#include "StatusMonitorDlg.h"
#include "StatusMonitorRes.h"

CMsgDlg::CMsgDlg(CStatusMonitorDlg* parent)
    : CMonitorBox(IDD_MSGDLG, { IDC_MSG_OK, IDB_OK_NORMAL, IDB_OK_PRESSED, IDB_OK_HOVER },
                  { IDC_MSG_CLOSE, IDB_CLOSE_NORMAL, IDB_CLOSE_ACTIVE, IDB_CLOSE_ACTIVE }, parent),
      m_monitor(parent)
{
}

BOOL CMsgDlg::OnInitDialog()
{
    CMonitorBox::OnInitDialog();
    SetDlgItemText(IDC_MSG_TITLE, qo::W(AfxLoadString(IDS_MONITOR_NAME)));
    SetDlgItemText(IDC_MSG_TEXT, m_monitor->DeviceText());
    return TRUE;
}
