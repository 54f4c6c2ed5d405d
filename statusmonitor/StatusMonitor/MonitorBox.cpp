/*
 * The two-button box. The constructor keeps both button specs, data exchange attaches each control
 * id to a picture button, and initialization gives each button its three bitmaps. A click on
 * either id ends the box with IDOK.
 */
#include "MonitorBox.h"

#include "StatusMonitorRes.h"

CMonitorBox::CMonitorBox(UINT templateId, const Button& first, const Button& second, CWnd* parent)
    : CSkinnedDialog(templateId, IDB_BOX_BACK, parent), m_spec{ first, second }
{
}

void CMonitorBox::DoDataExchange(CDataExchange* dx)
{
    CSkinnedDialog::DoDataExchange(dx);
    DDX_Control(dx, m_spec[0].id, m_buttons[0]);
    DDX_Control(dx, m_spec[1].id, m_buttons[1]);
}

BOOL CMonitorBox::OnInitDialog()
{
    CSkinnedDialog::OnInitDialog();
    for (int i = 0; i < 2; ++i)
        m_buttons[i].SetBitmaps(m_spec[i].normal, m_spec[i].pressed, m_spec[i].hover);
    return TRUE;
}

BOOL CMonitorBox::OnCommand(WPARAM wParam, LPARAM lParam)
{
    UINT id = LOWORD(wParam);
    // Only a click on one of the two stored ids closes the box. Every other command goes on to the
    // skinned dialog.
    if (HIWORD(wParam) == BN_CLICKED && (id == m_spec[0].id || id == m_spec[1].id)) {
        Close();
        return TRUE;
    }
    return CSkinnedDialog::OnCommand(wParam, lParam);
}
