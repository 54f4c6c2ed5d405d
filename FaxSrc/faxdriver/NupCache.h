// N-up sheets and the page cache: their temporary files, and what a DrvResetPDEV hands from record to record.
#pragma once
#include "FaxDriver.h"

int NupFit(int a, int b, int* p, int* q);
double NupScaleFactor(const FaxPdev* pdev);
BOOL Nup_Init(FaxPdev* pdev);
BOOL Nup_GetEntiePage(FaxPdev* pdev, SendKind kind);
BOOL SP_Init(FaxPdev* pdev);
BOOL SP_Send(FaxPdev* pdev);
BOOL IsCaching(const FaxPdev* pdev);
void CloseNupAndCacheFiles(FaxPdev* pdev);
// Whether the sheet the old record is composing goes out before a reset hands the N-up state over: the new
// record lays out another sheet, or the cache is replayed.
bool NupSheetEndsAtReset(const FaxPdev* oldPdev, const FaxPdev* newPdev);
BOOL ResetNupAndCache(FaxPdev* oldPdev, FaxPdev* newPdev);
