// Controls of a page by id: shown, enabled or disabled, owner-drawn bitmaps, and information icons with
// their tooltips.
#pragma once
#include "DriverUiContext.h"

#include <commctrl.h>

void ShowControl(HWND page, int controlId, bool show);
void EnableControl(HWND page, int controlId, bool enable);
// A read-only sheet: the controls that change settings are disabled.
void DisableControls(HWND window, const int* ids, int count);

// Bitmaps: the whole bitmap stretched into the rectangle. Returns 1.
int DrawBitmapInRect(HDC dc, HBITMAP bitmap, const RECT& rect);
// Draws a bitmap of the library into an owner-drawn item, centred or from its top-left corner.
void DrawItemBitmap(const DRAWITEMSTRUCT* item, HMODULE library, UINT bitmapId, bool centred);

// Information icons and their tooltips; the text comes from the page's TTN_GETDISPINFOW handler.
void CreateInfoIcon(HWND page, const DriverUiContext* ctx, int controlId);
HWND CreateTooltip(HWND page, const DriverUiContext* ctx, int controlId);
void TrackTooltip(HWND page, HWND tooltip, int controlId);
// TTN_GETDISPINFOW: the id of the control whose tooltip asks for its text.
int TooltipControlId(const NMTTDISPINFOW* info);
