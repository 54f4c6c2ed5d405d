// Resource strings of the context's library for the pages and their dialogs: loaded, compared, and shown as
// control captions.
#pragma once
#include "DriverUiContext.h"

// The characters of a buffer that holds one resource string.
constexpr int kPageStringChars = 512;

// A resource string of the context's library; the "id:%d missing!" text when the string or library is missing.
int LoadPageString(const DriverUiContext* ctx, UINT id, WCHAR* buffer, int cch);
// Whether text is resource string id (its first 255 characters).
bool IsPageString(const DriverUiContext* ctx, const WCHAR* text, UINT id);
// Sets a control's text to a resource string when the control exists.
void SetControlCaption(HWND page, const DriverUiContext* ctx, int controlId, UINT stringId);
struct CaptionRow {
    int controlId;
    UINT stringId;
};
void SetControlCaptions(HWND page, const DriverUiContext* ctx, const CaptionRow* rows, int count);
