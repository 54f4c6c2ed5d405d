#include "SkinnedDialog.h"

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
    m_nullBrush = static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    return TRUE;
}

LRESULT CSkinnedDialog::OnEraseBkgnd(WPARAM wParam, LPARAM)
{
    HDC dc = reinterpret_cast<HDC>(wParam);
    RECT client;
    GetClientRect(&client);
    HBITMAP bitmap = static_cast<HBITMAP>(
        LoadImageW(AfxGetResourceHandle(), MAKEINTRESOURCEW(m_backgroundId), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    if (!bitmap) {
        FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
        return TRUE;
    }
    BITMAP info = {};
    GetObjectW(bitmap, sizeof(info), &info);
    HDC source = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(source, bitmap);
    SetStretchBltMode(dc, COLORONCOLOR);
    StretchBlt(dc, 0, 0, client.right, client.bottom, source, 0, 0, info.bmWidth, info.bmHeight, SRCCOPY);
    SelectObject(source, old);
    DeleteDC(source);
    DeleteObject(bitmap);
    return TRUE;
}

LRESULT CSkinnedDialog::OnCtlColor(WPARAM wParam, LPARAM)
{
    HDC dc = reinterpret_cast<HDC>(wParam);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0, 0, 0));
    return reinterpret_cast<LRESULT>(m_nullBrush);
}

LRESULT CSkinnedDialog::OnNcHitTest(WPARAM, LPARAM)
{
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
    if (HIWORD(wParam) == BN_CLICKED && (id == m_spec[0].id || id == m_spec[1].id)) {
        Close();
        return TRUE;
    }
    return CSkinnedDialog::OnCommand(wParam, lParam);
}
