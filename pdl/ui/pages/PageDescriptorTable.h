// The pages of the document sheet, in the order they are added, and the pages of the device sheet: each by
// its dialog template, title string and dialog procedure (all from the sheet resource library). Each table
// has one row per page of SheetPages.h, in its order.
#pragma once
#include "SheetPages.h"

#include <windows.h>

struct PageDescriptor {
    WORD templateId;
    UINT titleId;
    DLGPROC dialogProc;
};

extern const PageDescriptor PageDescriptorTable[kDocumentPageCount];
extern const PageDescriptor DevicePageDescriptorTable[kDevicePageCount];
