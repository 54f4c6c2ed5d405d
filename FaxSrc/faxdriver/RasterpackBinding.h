// The job TIFF through rasterpack.dll of the driver folder: the module and its three calls bound at the first
// sheet, one frame added per sheet, the file closed at the end of the document.
#pragma once
#include "FaxDriver.h"

// Loads the module, binds OpenTiff, CloseTiff and AddFrame, and opens the job TIFF, each unless done already.
BOOL InitRasterpack(FaxPdev* pdev);
// Images one centred gray page of width x height (the fax page) and adds it to the TIFF as the next frame.
BOOL GrayImg2Tiff(FaxPdev* pdev, const BYTE* gray, int width, int height);
// Whether the job TIFF is open (and can be closed).
bool JobTiffOpen(const FaxPdev* pdev);
// Closes the job TIFF when it is open; the job no longer has one.
void CloseJobTiff(FaxPdev* pdev);
// Forgets the calls and the TIFF and frees the module.
void FreeRasterpack(FaxPdev* pdev);
