// The message that tells the user, once, that the settings file was damaged: what could be read from it and
// where the damaged copy was kept. The Basic page, the first page of every document sheet, asks for it when
// the sheet opens; it comes once the sheet is up, in front of it.
#pragma once
#include "DriverUiContext.h"

// Asks for the message on the page's own queue (from WM_INITDIALOG).
void PostSettingsDamageNotice(HWND page);
// Handles the page's message: shows the notice when one is waiting (and no more after that). True when the
// message was that one.
bool HandleSettingsDamageNotice(HWND page, const DriverUiContext* ctx, UINT message);
