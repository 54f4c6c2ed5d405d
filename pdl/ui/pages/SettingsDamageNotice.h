// The message that tells the user, once, that the settings file was damaged (what could be read from it and
// where the damaged copy was kept), could not be read at all (where it was kept; a new one was started) or
// could not be read because another program holds it. The Basic page, the first page of every document
// sheet, asks for it when the sheet opens; it comes once the sheet is up, in front of it.
#pragma once
#include "DriverUiContext.h"

// Asks for the message on the page's own queue (from WM_INITDIALOG); held: the page found the settings file
// held by another program, which is told when nothing else waits to be told.
void PostSettingsDamageNotice(HWND page, bool held);
// Handles the page's message: shows the notice when one is waiting (and no more after that). True when the
// message was that one.
bool HandleSettingsDamageNotice(HWND page, const DriverUiContext* ctx, UINT message, WPARAM wParam);
