// Window and thread messages between the status monitor's query thread, its main window and the status
// pop-up (all numbers decimal, as the two programs and the query thread agree on them).
#pragma once

// To the monitor's main window (posted by the window itself for a hidden start): hide with the tray animation.
#define WM_MONITOR_HIDE 1025
// To the monitor's main window, from outside: show and activate it.
#define WM_MONITOR_SHOW 1026
// Query thread to the monitor's main window at the end of each pass: wParam = PrinterStatusRecord array
// (new[], the receiver frees it: TakePrinterStatusList), lParam = number of records.
#define WM_REFRESH_LIST 1027
// Thread message to the query thread: run one query pass (wParam 0, lParam 0).
#define WM_QUERY_STATUS 1028
// Query thread to the monitor's main window: wParam = one PrinterStatusRecord (new, the receiver frees it:
// TakePrinterStatus), lParam = notify flag 0 or 1.
#define WM_PRINTER_STATUS 1029
// Monitor to a pop-up: wParam 1 close; 0 close unless the user opened it, else refresh.
#define WM_POPUP_CLOSE 1030
// Monitor to a pop-up: wParam 0 refresh and restart the animation; 1 refresh only.
#define WM_POPUP_REFRESH 1031
// To the monitor's main window, from outside: exit as the tray command Exit does.
#define WM_MONITOR_EXIT 1034
// Printer list to the monitor's main window: wParam = index of the item whose link was clicked.
#define WM_LINK_CLICKED 1125
