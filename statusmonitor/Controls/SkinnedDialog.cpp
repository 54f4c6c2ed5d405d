/*
 * Gives a dialog the skinned look. It erases with a stretched background bitmap from the resource
 * handle, lets controls and text show that bitmap through a null brush, lets the window be dragged
 * by its body, and swallows F1. OnInitDialog must run before colour requests arrive, since it sets
 * m_nullBrush.
 */
#include "SkinnedDialog.h"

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
    // A stock object, so it is never deleted.
    m_nullBrush = static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    return TRUE;
}

LRESULT CSkinnedDialog::OnEraseBkgnd(WPARAM wParam, LPARAM)
{
    HDC dc = reinterpret_cast<HDC>(wParam);
    RECT client;
    GetClientRect(&client);
    // The bitmap is loaded and freed on every erase; a missing bitmap falls back to the button
    // face colour.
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
    // Answers TRUE so the default handler does not erase over the bitmap.
    return TRUE;
}

LRESULT CSkinnedDialog::OnCtlColor(WPARAM wParam, LPARAM)
{
    HDC dc = reinterpret_cast<HDC>(wParam);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0, 0, 0));
    // The null brush leaves the control's background unpainted, so the erased bitmap stays
    // visible.
    return reinterpret_cast<LRESULT>(m_nullBrush);
}

LRESULT CSkinnedDialog::OnNcHitTest(WPARAM, LPARAM)
{
    LRESULT hit = Default();
    // Reporting the client area as caption lets a drag anywhere on the body move the window.
    return hit == HTCLIENT ? HTCAPTION : hit;
}
