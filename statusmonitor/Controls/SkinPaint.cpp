/*
 * Stretches a bitmap resource over a client rectangle as a skinned background, with the button
 * face colour as the fallback, and answers control colour requests so text draws in black over
 * that background.
 */
#include "SkinPaint.h"

void PaintSkinBackground(HDC dc, const RECT& client, HINSTANCE module, UINT bitmapId)
{
    HBITMAP bitmap = static_cast<HBITMAP>(
        LoadImageW(module, MAKEINTRESOURCEW(bitmapId), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    if (!bitmap) {
        FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
        return;
    }
    BITMAP info = {};
    GetObjectW(bitmap, sizeof(info), &info);
    HDC source = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(source, bitmap);
    SetStretchBltMode(dc, COLORONCOLOR);
    // The whole bitmap is scaled to client.right x client.bottom from the origin, so client is
    // expected to start at (0, 0).
    StretchBlt(dc, 0, 0, client.right, client.bottom, source, 0, 0, info.bmWidth, info.bmHeight, SRCCOPY);
    SelectObject(source, old);
    DeleteDC(source);
    DeleteObject(bitmap);
}

LRESULT TransparentControlColor(HDC dc, HBRUSH nullBrush)
{
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0, 0, 0));
    return reinterpret_cast<LRESULT>(nullBrush);
}
