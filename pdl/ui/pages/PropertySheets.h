// The document and device property sheets of the PCL6 printer: the context each sheet works on, the pages
// added from PageDescriptorTable, and the DEVMODE size query and conversion of the document sheet entry
// point. The sheet commits with CommitUiContext (SheetLinks.h), as its pages do on Apply.
#pragma once
#include "DriverUiContext.h"
#include "QoPrinterUi.h"

// A new context for the printer: defaults, the printer's default DEVMODE and pdmIn merged in, its
// resource and image libraries loaded. Null when the printer or the image library cannot be read.
DriverUiContext* CreateUiContext(HANDLE hPrinter, const DEVMODEW* pdmIn);
// Frees the context with everything it owns: its page and dialog objects and both of its libraries (null is
// ignored). Every context CreateUiContext made ends here, whichever sheet it served.
void FreeUiContext(DriverUiContext* ctx);

// DrvDocumentPropertySheets without a PROPSHEETUI_INFO: the DEVMODE size, or the DEVMODE for the header.
LONG ConvertDocumentDevmode(DOCUMENTPROPERTYHEADER* header);
LONG DocumentPropertySheets(PROPSHEETUI_INFO* info, LPARAM lParam);
LONG DevicePropertySheets(PROPSHEETUI_INFO* info, LPARAM lParam);
UINT CALLBACK SheetPageCallback(HWND window, UINT message, PROPSHEETPAGEW* page);

// The sheet resource library (loaded once per process for the first driver that asks) and the activation
// context of the pages, made from its manifest resource 2 (INVALID_HANDLE_VALUE when there is none).
HMODULE SheetResourceLibrary(const WCHAR* driverName);
HANDLE CreatePageActivationContext();
// At process detach: releases what the two above made.
void ReleaseSheetResources();
