// The fax job stream written to the spooler at the end of the document: the fax mark, the settings (the
// recipients' numbers) and the TIFF, each part behind its message header.
#pragma once
#include "FaxDriver.h"

#include <functional>

// Writes every byte: a partial write continues with the rest; an attempt that fails or writes nothing is
// retried three times, 150 ms apart. *written (when given) tells how many bytes went out.
BOOL WritePrinterRetry(HANDLE printer, const void* bytes, DWORD count, DWORD* written);
// Writes the job stream, the TIFF's tiffBytes bytes through writeTiff. Returns FALSE at the first part that
// fails; *started tells whether any byte reached the spooler before that.
BOOL SendFaxJobStream(HANDLE printer, const FaxSettings* settings, DWORD tiffBytes,
                      const std::function<BOOL()>& writeTiff, bool* started);
// Cancels and deletes the record's spooler job.
void CancelSpoolerJob(FaxPdev* pdev);
// Leaves the reason a fax of that many bytes is not sent on the record's spooler job, as its status text: what
// the printing program can show its user.
void TellSpoolerTooLarge(FaxPdev* pdev, LONGLONG bytes);
