// The handlers behind the driver UI entry points of SysInterface.cpp. Each runs with the per-call context
// cell the entry point made; ContextOf gives the context, or nullptr (traced) when there is none.
#pragma once
#include "QoPrinterUi.h"

class CUIApp;

CUIApp* ContextOf(CUIApp** cell);

// DocumentEvents.cpp
INT OnDrvDocumentEvent(CUIApp** cell, HANDLE printer, HDC hdc, INT iEsc, ULONG cbIn, PVOID pvIn);
// PrinterDevmode.cpp
BOOL OnDrvPrinterEvent(CUIApp** cell, WCHAR* printerName, INT event);
BOOL OnDrvConvertDevMode(CUIApp** cell, LPWSTR printerName, PDEVMODEW dmIn, PDEVMODEW dmOut, PLONG cbNeeded,
                         DWORD mode);
// DeviceCapabilities.cpp
DWORD OnDrvDeviceCapabilities(CUIApp** cell, HANDLE printer, WORD capability, void* output, DEVMODEW* dmIn);
// DriverSheets.cpp
LONG OnDrvDocumentPropertySheets(CUIApp** cell, PPROPSHEETUI_INFO info, LPARAM lParam);
LONG OnDrvDevicePropertySheets(CUIApp** cell, PPROPSHEETUI_INFO info, LPARAM lParam);
