// The pages of the document sheet, in the order they are added, and the page of the device sheet: each by
// its dialog template, title string and dialog procedure (all from the sheet resource library).
#pragma once
#include <windows.h>

struct PageDescriptor {
    WORD templateId;
    UINT titleId;
    DLGPROC dialogProc;
};

// Basic, Paper, Layout, Watermark, Secure print (the last only for drivers of the Quorel Cedar series).
constexpr int kDocumentPageCount = 5;
extern const PageDescriptor PageDescriptorTable[kDocumentPageCount];
extern const PageDescriptor DevicePageDescriptor;
