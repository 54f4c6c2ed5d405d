/*
 * Gives the monitor's dialogs their shared look by handling raw messages. An erase paints the
 * background bitmap of the current resource module across the client rectangle. Static and button
 * color requests get a transparent setup with the null brush. A hit on the client area is reported
 * as caption, so dragging the body moves the window. It also holds the two-button box's
 * constructor, data exchange, initialization and click handling.
 */
#include "SkinnedDialog.h"

#include "SkinPaint.h"
#include "StatusMonitorRes.h"

CSkinnedDialog::CSkinnedDialog(UINT templateId, UINT backgroundId, CWnd* parent)
    : CDialog(templateId, parent), m_backgroundId(backgroundId)
{
}

BEGIN_MESSAGE_MAP(CSkinnedDialog, CDialog)
    ON_MESSAGE(WM_ERASEBKGND, &CSkinnedDialog::OnEraseBkgnd)
    ON_MESSAGE(WM_CTLCOLORSTATIC, &CSkinnedDialog::OnCtlColor)
    ON_MESSAGE(WM_CTLCOLORBTN, &CSkinnedDialog::OnCtlColor)
    ON_MESSAGE(WM_NCHITTEST, &CSkinnedDialog::OnNcHitTest)
    ON_MESSAGE(WM_HELP, &CSkinnedDialog::OnHelpInfo)
END_MESSAGE_MAP()

BOOL CSkinnedDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    // A stock object, so it is never deleted. Color requests that arrive before this line get
    // nullptr.
    m_nullBrush = static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    return TRUE;
}

LRESULT CSkinnedDialog::OnEraseBkgnd(WPARAM wParam, LPARAM)
{
    RECT client;
    GetClientRect(&client);
    // The module is read on every paint, so the bitmap comes from whatever library is the resource
    // handle at the time. Returning TRUE tells Windows the background is erased.
    PaintSkinBackground(reinterpret_cast<HDC>(wParam), client, AfxGetResourceHandle(), m_backgroundId);
    return TRUE;
}

LRESULT CSkinnedDialog::OnCtlColor(WPARAM wParam, LPARAM)
{
    return TransparentControlColor(reinterpret_cast<HDC>(wParam), m_nullBrush);
}

LRESULT CSkinnedDialog::OnNcHitTest(WPARAM, LPARAM)
{
    // Default runs first, so borders and caption buttons keep their own hits. Only HTCLIENT
    // becomes HTCAPTION, which lets a drag on bare background move the window.
    LRESULT hit = Default();
    return hit == HTCLIENT ? HTCAPTION : hit;
}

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
    // Both ids end the box through Close, so the result is IDOK either way.
    if (HIWORD(wParam) == BN_CLICKED && (id == m_spec[0].id || id == m_spec[1].id)) {
        Close();
        return TRUE;
    }
    return CSkinnedDialog::OnCommand(wParam, lParam);
}
