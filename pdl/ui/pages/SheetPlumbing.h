// What every page does with its sheet: the settings kept in step after a change, the changed notice, the
// sheet's notifications every page answers alike, and the help topics.
#pragma once
#include "DriverUiContext.h"

// What every page does after a change: the settings no longer match a stored quick setting, so the Basic
// page shows them as untitled (FavoriteName becomes the untitled name, "Untitled" when that string is empty,
// at most 23 characters); and the sheet hears that the page changed something (or, changed false, that it
// holds no change any more).
void MarkProfileUnsaved(DriverUiContext* ctx);
void SendPageChanged(HWND page, bool changed = true);

// Whether the printer is local, not a connection to a print server (its PRINTER_INFO_2 names no server).
// What the answer guards is offered only for a printer known to be local: a bitmap watermark, whose file the
// printing computer must reach, and the device's own settings. So a printer whose information cannot be read
// counts as not local.
bool IsLocalPrinter(HANDLE printer);
// The sheet's notifications every page answers alike: PSN_KILLACTIVE (the page may be left), PSN_APPLY (the
// commit), PSN_RESET and PSN_HELP (the page's help topic). false for any other.
bool HandleSheetNotify(HWND page, DriverUiContext* ctx, const NMHDR* header, UINT helpTopic);

// dmDefaultSource from a SourceTray value: 0 automatic (7), 1 manual (4), 2 tray 1 (1).
void SetDefaultSourceFromTray(int tray, DriverUiContext* ctx);

// Help: the driver's help file at the topic. Returns 1.
int ShowPageHelp(HWND window, UINT topic, const WCHAR* driverName);
struct HelpTopic {
    int controlId;
    UINT topic;
};
// WM_HELP of a page or dialog: opens the topic of the control the help was asked for, when it has one.
void ShowControlHelp(HWND window, const HELPINFO* info, const HelpTopic* topics, int count, const WCHAR* driverName);
