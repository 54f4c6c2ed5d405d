// The page steps of the entry points (DrvSendPage, DrvEndDoc, DrvResetPDEV), reached by tests as well.
#pragma once
#include "FaxDriver.h"

// The page turned (landscape) and sized for sending; the start of DrvSendPage.
void QoSendPage(FaxPdev* pdev);
// Sends the page (or, N-up, the sheet when it is complete) into the job; kind 1 at a page's end, 2 at the
// document's, 3 at a reset.
BOOL SendEntiePage(FaxPdev* pdev, int kind);
