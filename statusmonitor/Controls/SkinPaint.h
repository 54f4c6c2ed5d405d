// Painting shared by the skinned windows of the status programs: a background bitmap stretched over the
// client area, and control text drawn straight onto it.
#pragma once
#include <windows.h>

// Stretches bitmap `bitmapId` of `module` over `client`; without the bitmap the button face colour fills it.
void PaintSkinBackground(HDC dc, const RECT& client, HINSTANCE module, UINT bitmapId);

// WM_CTLCOLOR* answer that lets the background show through: black text, transparent, the
// window's null brush.
LRESULT TransparentControlColor(HDC dc, HBRUSH nullBrush);
