// Page geometry and job settings: the private DEVMODE fields, the paper and fax page tables, the surface sizes
// and the engine's GDIINFO and DEVINFO answers.
#pragma once
#include "FaxDriver.h"

struct FaxPaperRow {
    int16_t code;
    int32_t width, height;  // 0.1 mm
    int32_t manualFeed;
};
extern const FaxPaperRow FaxPaperTable[];
extern const int32_t FaxPageTable[3][4][2];
BOOL FillDevData(FaxPdev* pdev, DEVMODEW* pdm, LPWSTR deviceName);
BOOL VaildateSetUIData(DEVMODEW* pdm);
void CalcPaperSize(FaxPdev* pdev, const DEVMODEW* pdm);
int GetPaperArrayIndex(int16_t code, const FaxPaperRow* table);
BOOL FillDevCaps(FaxPdev* pdev, ULONG cj, void* gdiInfo);
BOOL FillDevInfo(FaxPdev* pdev, ULONG cj, DEVINFO* devInfo);
// The private part of a DEVMODE, NULL when dmSize or dmDriverExtra do not cover the fields used here.
BYTE* PrivatePart(const DEVMODEW* pdm);
