#include "AboutDlg.h"

#include "QoWide.h"
#include "StatusMonitorRes.h"

namespace {
const WCHAR kVersion[] = L"7.1.3.1";
}

// Either button ends the box: the OK button, or the caption close button, which shows its active
// bitmap for both pressed and hover.
CAboutDlg::CAboutDlg(CWnd* parent)
    : CMonitorBox(IDD_ABOUTBOX, { IDC_ABOUT_OK, IDB_OK_NORMAL, IDB_OK_PRESSED, IDB_OK_HOVER },
                  { IDC_ABOUT_CLOSE, IDB_CAPTION_CLOSE_NORMAL, IDB_CAPTION_CLOSE_ACTIVE, IDB_CAPTION_CLOSE_ACTIVE }, parent)
{
}

BOOL CAboutDlg::OnInitDialog()
{
    CMonitorBox::OnInitDialog();
    SetDlgItemText(IDC_ABOUT_PRODUCT, qo::W(AfxLoadString(IDS_ABOUT_PRODUCT)));
    SetDlgItemText(IDC_ABOUT_VERSION, kVersion);
    SetDlgItemText(IDC_ABOUT_COPYRIGHT, qo::W(AfxLoadString(IDS_ABOUT_COPYRIGHT)));
    SetWindowText(qo::W(AfxLoadString(IDS_ABOUT_TITLE)));
    return TRUE;
}
