/*
 * Draws an owner-drawn button as one of several bitmaps, loaded by id from the current resource
 * module and chosen from the button's mouse and focus state. SetBitmaps records the ids for
 * normal, pressed and hover (clicked and disabled reuse normal), marks the button as bitmap-drawn
 * and sizes the window to the normal bitmap; DrawItem draws nothing until that has happened. The
 * mouse handlers only set flags and request repaints. DrawItem reconciles these flags with the
 * focus and disabled bits the system passes, loads the chosen bitmap fresh on every paint and
 * blits it, optionally treating one key colour as transparent.
 */
#include "PictureButton.h"

BEGIN_MESSAGE_MAP(CPictureButton, CButton)
    ON_MESSAGE(WM_MOUSEMOVE, &CPictureButton::OnMouseMove)
    ON_MESSAGE(WM_MOUSEHOVER, &CPictureButton::OnMouseHover)
    ON_MESSAGE(WM_MOUSELEAVE, &CPictureButton::OnMouseLeave)
    ON_MESSAGE(WM_LBUTTONDOWN, &CPictureButton::OnLButtonDown)
    ON_MESSAGE(WM_LBUTTONUP, &CPictureButton::OnLButtonUp)
END_MESSAGE_MAP()

CPictureButton::~CPictureButton()
{
    // In this file the bitmap kept by SetBitmaps serves only to size the window.
    if (m_bitmap)
        DeleteObject(m_bitmap);
}

void CPictureButton::PreSubclassWindow()
{
    // With BS_OWNERDRAW the system asks for WM_DRAWITEM, which MFC reflects to DrawItem.
    ModifyStyle(BS_TYPEMASK, BS_OWNERDRAW);
}

BOOL CPictureButton::SetBitmaps(UINT normal, UINT pressed, UINT hover)
{
    m_bitmapIds[kNormal] = normal;
    m_bitmapIds[kPressed] = pressed;
    m_bitmapIds[kHover] = hover;
    m_bitmapIds[kClicked] = normal;
    m_bitmapIds[kDisabled] = normal;
    // DrawItem only draws when m_source holds the value set here.
    m_source = 2;
    m_strip = FALSE;
    if (m_bitmap)
        DeleteObject(m_bitmap);
    m_bitmap = LoadBitmapW(AfxGetResourceHandle(), MAKEINTRESOURCEW(normal));
    // On failure the ids and m_source stay set, so DrawItem still tries each id at paint time.
    if (!m_bitmap)
        return FALSE;
    BITMAP info = {};
    GetObjectW(m_bitmap, sizeof(info), &info);
    // Before the window is attached, its size is not adjusted by this call.
    if (m_hWnd)
        SetWindowPos(HWND_TOP, 0, 0, info.bmWidth, info.bmHeight, SWP_NOMOVE);
    return TRUE;
}

LRESULT CPictureButton::OnMouseMove(WPARAM, LPARAM)
{
    if (!m_tracking) {
        // A hover time of 1 ms makes WM_MOUSEHOVER follow the first move almost at once.
        TRACKMOUSEEVENT tme = { sizeof(tme), TME_LEAVE | TME_HOVER, m_hWnd, 1 };
        m_tracking = TrackMouseEvent(&tme);
    }
    return Default();
}

LRESULT CPictureButton::OnMouseHover(WPARAM, LPARAM)
{
    m_hover = TRUE;
    Invalidate(TRUE);
    return Default();
}

LRESULT CPictureButton::OnMouseLeave(WPARAM, LPARAM)
{
    m_hover = FALSE;
    // Tracking ends with the leave notice, so the next move asks for it again.
    m_tracking = FALSE;
    Invalidate(FALSE);
    return Default();
}

LRESULT CPictureButton::OnLButtonDown(WPARAM, LPARAM)
{
    m_pressed = TRUE;
    m_clicked = TRUE;
    return Default();
}

LRESULT CPictureButton::OnLButtonUp(WPARAM, LPARAM)
{
    m_pressed = FALSE;
    // m_clicked stays TRUE after release, so the clicked picture shows until DrawItem sees the
    // button without focus.
    m_clicked = TRUE;
    return Default();
}

void CPictureButton::DrawItem(LPDRAWITEMSTRUCT dis)
{
    if (m_source != 2) {
        m_drawnBitmap = 0;
        return;
    }
    HDC dc = dis->hDC;
    int saved = SaveDC(dc);
    // A button without focus cannot stay pressed or clicked.
    if (!(dis->itemState & ODS_FOCUS)) {
        m_clicked = FALSE;
        m_pressed = FALSE;
    }
    if (dis->itemState & ODS_DISABLED) {
        m_disabled = TRUE;
        m_clicked = FALSE;
        m_pressed = FALSE;
        m_hover = FALSE;
    } else {
        m_disabled = FALSE;
    }
    // The first matching case wins. Example: released after a click with the pointer still over it
    // (clicked, not pressed, hover) gives kHover; the same with the pointer away gives kClicked.
    int which = kNormal;
    if (m_clicked && m_pressed)
        which = kPressed;
    else if (m_clicked && !m_hover)
        which = kClicked;
    else if (m_hover && !m_pressed)
        which = kHover;
    else if (m_disabled)
        which = kDisabled;
    UINT id = m_bitmapIds[which];
    // Loaded on every paint and deleted afterwards; a missing resource draws nothing and leaves
    // m_drawnBitmap at the last id drawn.
    HBITMAP bitmap = LoadBitmapW(AfxGetResourceHandle(), MAKEINTRESOURCEW(id));
    if (bitmap) {
        const RECT& r = dis->rcItem;
        // BitBlt does not stretch, so a bitmap larger than the button is cropped at its right and
        // bottom.
        DrawTransparentBitmap(dc, bitmap, 0, 0, r.right - r.left, r.bottom - r.top, m_transparent, m_keyColor);
        DeleteObject(bitmap);
        m_drawnBitmap = id;
    }
    RestoreDC(dc, saved);
}

void CPictureButton::DrawTransparentBitmap(HDC dc, HBITMAP bitmap, int x, int y, int cx, int cy, BOOL transparent, COLORREF key)
{
    HDC image = CreateCompatibleDC(dc);
    HGDIOBJ oldImage = SelectObject(image, bitmap);
    if (!transparent) {
        BitBlt(dc, x, y, cx, cy, image, 0, 0, SRCCOPY);
    } else {
        // copy = background; copy ^= bitmap; copy &= mask; copy ^= bitmap: key pixels keep the background.
        HDC copy = CreateCompatibleDC(dc);
        HBITMAP copyBitmap = CreateCompatibleBitmap(dc, cx, cy);
        HGDIOBJ oldCopy = SelectObject(copy, copyBitmap);
        BitBlt(copy, 0, 0, cx, cy, dc, x, y, SRCCOPY);

        HDC mask = CreateCompatibleDC(dc);
        HBITMAP maskBitmap = CreateBitmap(cx, cy, 1, 1, nullptr);
        HGDIOBJ oldMask = SelectObject(mask, maskBitmap);
        // A key of 0 means the top-left pixel's colour; since RGB(0, 0, 0) is 0, black cannot be
        // named as the key.
        COLORREF keyColor = key ? key : GetPixel(image, 0, 0);
        COLORREF oldBack = SetBkColor(image, keyColor);
        // In a colour-to-monochrome blit, pixels equal to the source's background colour become 1
        // and all others become 0.
        BitBlt(mask, 0, 0, cx, cy, image, 0, 0, SRCCOPY);  // 1 where the bitmap has the key colour
        SetBkColor(image, oldBack);

        // In a monochrome-to-colour blit, 1 bits take the background colour and 0 bits the text
        // colour, so the mask becomes all-ones or all-zeros for SRCAND.
        COLORREF oldCopyBack = SetBkColor(copy, RGB(255, 255, 255));
        COLORREF oldCopyText = SetTextColor(copy, RGB(0, 0, 0));
        BitBlt(copy, 0, 0, cx, cy, image, 0, 0, SRCINVERT);
        // Example with background 0x40 and bitmap 0x0F: at a normal pixel, (0x4F AND 0) XOR 0x0F
        // gives 0x0F; at a key pixel, (0x4F AND 0xFF) XOR 0x0F gives 0x40.
        BitBlt(copy, 0, 0, cx, cy, mask, 0, 0, SRCAND);
        BitBlt(copy, 0, 0, cx, cy, image, 0, 0, SRCINVERT);
        SetBkColor(copy, oldCopyBack);
        SetTextColor(copy, oldCopyText);
        // The result reaches the screen in one blit, so the intermediate steps are never shown.
        BitBlt(dc, x, y, cx, cy, copy, 0, 0, SRCCOPY);

        // A bitmap must be deselected from its DC before it can be deleted.
        SelectObject(mask, oldMask);
        DeleteObject(maskBitmap);
        DeleteDC(mask);
        SelectObject(copy, oldCopy);
        DeleteObject(copyBitmap);
        DeleteDC(copy);
    }
    SelectObject(image, oldImage);
    DeleteDC(image);
}
