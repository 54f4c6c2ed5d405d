/*
 * Loads resource strings through the context's library, passing a null library when there is no
 * context, and uses them for comparisons and control captions.
 */
#include "PageStrings.h"

#include "Pcl6Support.h"

int LoadPageString(const DriverUiContext* ctx, UINT id, WCHAR* buffer, int cch)
{
    return LoadResString(ctx ? ctx->resourceLibrary : nullptr, id, buffer, cch);
}

bool IsPageString(const DriverUiContext* ctx, const WCHAR* text, UINT id)
{
    WCHAR name[256];
    // The resource string is cut to 255 characters, and only that prefix is compared with the
    // whole text.
    LoadPageString(ctx, id, name, 256);
    return lstrcmpW(text, name) == 0;
}

void SetControlCaption(HWND page, const DriverUiContext* ctx, int controlId, UINT stringId)
{
    HWND control = GetDlgItem(page, controlId);
    // A missing control is skipped, so a caption table may name controls that a dialog lacks.
    if (!control)
        return;
    WCHAR text[kPageStringChars];
    LoadPageString(ctx, stringId, text, kPageStringChars);
    SetWindowTextW(control, text);
}

void SetControlCaptions(HWND page, const DriverUiContext* ctx, const CaptionRow* rows, int count)
{
    for (int i = 0; i < count; ++i)
        SetControlCaption(page, ctx, rows[i].controlId, rows[i].stringId);
}
