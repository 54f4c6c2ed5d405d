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

// The page protocol every page follows, for a page that has nothing of its own to show yet: the context in
// DWLP_USER, its number in ActivePage when activated, Apply commits, Cancel undoes the commit mark, and a
// read-only sheet disables the page's controls. page is 1..5 for the document pages, 0 for the device page.
INT_PTR PlaceholderPageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, int page);
