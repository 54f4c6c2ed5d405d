/*
 * Acts on a page's controls by dialog id, draws owner-drawn bitmaps and wires up the
 * information-icon tooltips; each helper skips ids the page has no control for. DrawItemBitmap
 * loads a resource bitmap, fits a rectangle to its size and passes both to DrawBitmapInRect. For
 * the icons, CreateInfoIcon puts one icon, shared by every call, into a static control and leaves
 * it hidden. CreateTooltip attaches a tooltip to that control and asks for its text by callback,
 * and TooltipControlId turns that callback back into a control id. TrackTooltip re-reads the
 * control's current rectangle.
 */
#include "PageControls.h"

#include "Pcl6Support.h"
#include "Pcl6UiRes.h"
#include "ReadingOrder.h"

#include <mutex>

void ShowControl(HWND page, int controlId, bool show)
{
    // GetDlgItem gives null for an id the page lacks, so such an id is skipped instead of being
    // passed on.
    if (HWND control = GetDlgItem(page, controlId))
        ShowWindow(control, show ? SW_SHOW : SW_HIDE);
}

void EnableControl(HWND page, int controlId, bool enable)
{
    if (HWND control = GetDlgItem(page, controlId))
        EnableWindow(control, enable);
}

void DisableControls(HWND window, const int* ids, int count)
{
    // A count of zero or less disables nothing.
    for (int i = 0; i < count; ++i)
        if (HWND control = GetDlgItem(window, ids[i]))
            EnableWindow(control, FALSE);
}

int DrawBitmapInRect(HDC dc, HBITMAP bitmap, const RECT& rect)
{
    BITMAP info;
    // A null or unreadable bitmap draws nothing, yet 1 is still returned, so the result never
    // tells a skipped bitmap from a drawn one.
    if (!bitmap || !GetObjectW(bitmap, sizeof info, &info))
        return 1;
    HDC source = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(source, bitmap);
    // For a monochrome bitmap copied to a colour device, these colours turn its 0 bits black and
    // its 1 bits white.
    SetBkColor(dc, RGB(255, 255, 255));
    SetTextColor(dc, RGB(0, 0, 0));
    // COLORONCOLOR drops rows and columns when shrinking instead of blending them; the caller's
    // mode is put back once the copy is done.
    int previous = SetStretchBltMode(dc, COLORONCOLOR);
    // A mirrored (right-to-left) device context shows the picture shifted by its last column: take two more.
    const int sourceWidth = info.bmWidth + (IsRightToLeft() ? 2 : 0);
    StretchBlt(dc, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, source, 0, 0, sourceWidth,
               info.bmHeight, SRCCOPY);
    SetStretchBltMode(dc, previous);
    // The memory DC's first bitmap is reselected before DeleteDC, so the caller's bitmap is not
    // left selected in a deleted DC.
    SelectObject(source, old);
    DeleteDC(source);
    return 1;
}

void DrawItemBitmap(const DRAWITEMSTRUCT* item, HMODULE library, UINT bitmapId, bool centred)
{
    if (!library)
        return;
    // Loaded at the resource's own size; each call loads a new copy and deletes it at the end, so
    // nothing is cached between draws.
    HBITMAP bitmap = static_cast<HBITMAP>(LoadImageW(library, MAKEINTRESOURCEW(bitmapId), IMAGE_BITMAP, 0, 0, 0));
    BITMAP info;
    if (!bitmap || !GetObjectW(bitmap, sizeof info, &info)) {
        if (bitmap)
            DeleteObject(bitmap);
        return;
    }
    RECT rect = item->rcItem;
    if (centred) {
        // Example: an item 100 wide with a bitmap 60 wide moves left by (100 - 60) / 2 = 20; a
        // bitmap wider than the item gives a negative offset.
        rect.left += (rect.right - rect.left - info.bmWidth) / 2;
        rect.top += (rect.bottom - rect.top - info.bmHeight) / 2;
    }
    // The rectangle takes the bitmap's exact size, so in left-to-right layout the copy is one to
    // one.
    rect.right = rect.left + info.bmWidth;
    rect.bottom = rect.top + info.bmHeight;
    DrawBitmapInRect(item->hDC, bitmap, rect);
    DeleteObject(bitmap);
}

namespace {
// Guards the lazy load of the icon shared by every info control; while the load has not succeeded,
// each later call with a library tries again.
std::mutex g_iconLock;
HICON g_infoIcon;
}  // namespace

void CreateInfoIcon(HWND page, const DriverUiContext* ctx, int controlId)
{
    HICON icon;
    {
        std::lock_guard<std::mutex> guard(g_iconLock);
        if (!g_infoIcon && ctx && ctx->resourceLibrary)
            g_infoIcon = static_cast<HICON>(
                LoadImageW(ctx->resourceLibrary, MAKEINTRESOURCEW(IDI_PAGE_INFO), IMAGE_ICON, 18, 18, LR_DEFAULTCOLOR));
        // The handle is taken under the lock so the window calls below run without it; it is still
        // null if no call has had a library.
        icon = g_infoIcon;
    }
    HWND control = GetDlgItem(page, controlId);
    if (!control)
        return;
    SendMessageW(control, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);
    // The icon is set, but showing the control is left to the caller.
    ShowWindow(control, SW_HIDE);
}

HWND CreateTooltip(HWND page, const DriverUiContext* ctx, int controlId)
{
    INITCOMMONCONTROLSEX classes = {sizeof classes, 0xFF};
    InitCommonControlsEx(&classes);
    HINSTANCE instance = ctx ? ctx->resourceLibrary : nullptr;
    // A tooltip is a pop-up: it does not take the page's right-to-left layout unless it is given it.
    const DWORD exStyle = WS_EX_TOPMOST | (IsRightToLeft() ? WS_EX_LAYOUTRTL : 0);
    HWND tooltip = CreateWindowExW(exStyle, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP,
                                   CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, page, nullptr, instance,
                                   nullptr);
    if (!tooltip)
        return nullptr;
    SetWindowPos(tooltip, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE);
    ApplyTooltipReadingOrder(tooltip);
    TOOLINFOW tool = {};
    tool.cbSize = sizeof tool;
    // TTF_IDISHWND makes uId the control's handle, so the whole control is the tool; TTF_SUBCLASS
    // lets the tooltip read its mouse messages without relaying.
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = page;
    tool.uId = reinterpret_cast<UINT_PTR>(GetDlgItem(page, controlId));
    tool.hinst = instance;
    // The text is asked for through TTN_GETDISPINFOW each time the tip appears.
    tool.lpszText = LPSTR_TEXTCALLBACKW;
    SendMessageW(tooltip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    // Texts wider than 300 pixels wrap onto more lines.
    SendMessageW(tooltip, TTM_SETMAXTIPWIDTH, 0, 300);
    SendMessageW(tooltip, TTM_SETTIPBKCOLOR, 0xD8F6FF, 0);
    return tooltip;
}

int TooltipControlId(const NMTTDISPINFOW* info)
{
    // With TTF_IDISHWND, idFrom holds the control's handle and is mapped back to its dialog id;
    // otherwise idFrom already is the id.
    return (info->uFlags & TTF_IDISHWND) ? GetDlgCtrlID(reinterpret_cast<HWND>(info->hdr.idFrom))
                                         : static_cast<int>(info->hdr.idFrom);
}

void TrackTooltip(HWND page, HWND tooltip, int controlId)
{
    HWND control = GetDlgItem(page, controlId);
    // A disabled control keeps the tool's previous rectangle.
    if (!tooltip || !control || !IsWindowEnabled(control))
        return;
    RECT rect;
    GetWindowRect(control, &rect);
    // Both screen corners are converted to the page's client coordinates, the space of the tool's
    // window.
    MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&rect), 2);
    TOOLINFOW tool = {};
    tool.cbSize = sizeof tool;
    tool.hwnd = page;
    tool.uId = reinterpret_cast<UINT_PTR>(control);
    tool.rect = rect;
    SendMessageW(tooltip, TTM_ACTIVATE, FALSE, 0);
    SendMessageW(tooltip, TTM_NEWTOOLRECTW, 0, reinterpret_cast<LPARAM>(&tool));
    SendMessageW(tooltip, TTM_ACTIVATE, TRUE, 0);
}
