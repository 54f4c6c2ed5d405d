// The fax job of a document: its start at the first sheet, a frame per sheet, the job stream at its end.
#pragma once
#include "FaxDriver.h"

// Reads the job's info file and opens the job TIFF through rasterpack.
BOOL InitFaxJob(FaxPdev* pdev);
// Adds the send page to the job TIFF as the next frame; at the job's first sheet, starts the job first and
// adds the cover when it has one.
BOOL CompressPage(FaxPdev* pdev, const SendPage& page);
// At the end of the document: closes the job TIFF and sends it to the spooler in the job stream (cancelling
// a stream cut short), then gives up rasterpack and the job's files.
BOOL StartFaxJob(FaxPdev* pdev);
// Gives up the job's TIFF, rasterpack module and files (after a finished or an aborted document).
void EndFaxJobState(FaxPdev* pdev);
