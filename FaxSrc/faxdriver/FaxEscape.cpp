// The escapes the driver answers: the support query, PASSTHROUGH, and the fax user interface's own.
#include "FaxEscape.h"

#include "DrvTrace.h"

#include <cstring>

// Answers one DrvEscape call by its code. A nonzero result means success, or support for a queried
// escape. A result of 0 means refusal; for bad PASSTHROUGH data and unknown codes the last error
// is also set.
ULONG FaxEscape(FaxPdev* pdev, SURFOBJ* pso, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut)
{
    switch (iEsc) {
    case QUERYESCSUPPORT: {
        // The query is a 4-byte escape code, read with memcpy so the input buffer needs no
        // alignment. Only these three codes are reported as supported, so the private FAXESC_
        // escapes are answered but never advertised.
        if (cjIn < 4 || !pvIn) return 0;
        DWORD query;
        memcpy(&query, pvIn, 4);
        FaxDrvTrace(1, "   QUERYESCAPESUPPORT (%lu)", static_cast<unsigned long>(query));
        return query == QUERYESCSUPPORT || query == SETCOPYCOUNT || query == PASSTHROUGH ? 1 : 0;
    }
    case SETCOPYCOUNT:
        // The copy count is not taken from this escape; it comes from the DEVMODE's dmCopies in
        // FillDevData.
        return 0;
    case PASSTHROUGH: {
        FaxDrvTrace(1, "DrvEscape: in PASSTHROUGH");
        // The abort is checked before the input, so a cancelled job writes nothing more and the
        // record is marked cancelled.
        if (EngCheckAbort(pso)) {
            pdev->cancelled = 1;
            FaxDrvTrace(1, "! DrvEscape(PASSTHROUGH): Job Canceled");
            return 0;
        }
        // The input is a 2-byte count followed by the data, so at least 3 bytes are needed for one
        // data byte.
        if (cjIn <= 2 || !pvIn) {
            SetLastError(ERROR_INVALID_PARAMETER);
            FaxDrvTrace(1, "! DrvEscape(PASSTHROUGH): cjIn <= 2 or pvIn=NULL, nothing to output");
            return 0;
        }
        WORD count;
        memcpy(&count, pvIn, 2);
        // The count must fit in what follows it. For example, cjIn of 10 allows counts 1 to 8, and
        // a count of 9 is refused.
        if (count == 0 || count > cjIn - 2) {
            FaxDrvTrace(1, "! DrvEscape(PASSTHROUGH): cjIn to small OR wCount is zero/too big");
            SetLastError(ERROR_INVALID_DATA);
            return 0;
        }
        DWORD written = 0;
        // One plain WritePrinter call with no retry. A short write returns 0 even though some
        // bytes already reached the spooler.
        if (WritePrinter(pdev->printer, static_cast<BYTE*>(pvIn) + 2, count, &written) && written == count) return count;
        FaxDrvTrace(1, "DrvEscape(PASSTHROUGH): WritePrinter() FAILED, cbWritten=%ld bytes", static_cast<long>(written));
        return 0;
    }
    case FAXESC_FILESIZEOUT:
        // Hands out fileSizeOut as 4 bytes. FinishedTiff::Open sets it to 1 when the TIFF is over
        // the size limit.
        if (cjOut < 4 || !pvOut) return 0;
        memcpy(pvOut, &pdev->job.fileSizeOut, 4);
        FaxDrvTrace(1, "DrvEscape: return FileSizeOut=%u", pdev->job.fileSizeOut);
        return 1;
    case FAXESC_CANCEL:
        // Only marks the record; nothing is stopped here.
        pdev->cancelled = 1;
        return 1;
    case FAXESC_SETPREFIX:
        if (cjIn && pvIn) {
            // Keeps at most one byte less than the buffer and stops at the first NUL, so the
            // prefix is always terminated. For example, with a 32-byte buffer and cjIn of 100, at
            // most 31 characters are kept. Empty input leaves the old prefix and still returns 1.
            size_t n = cjIn < sizeof pdev->job.jobPrefix - 1 ? cjIn : sizeof pdev->job.jobPrefix - 1;
            const char* in = static_cast<const char*>(pvIn);
            size_t len = strnlen(in, n);
            memcpy(pdev->job.jobPrefix, in, len);
            pdev->job.jobPrefix[len] = '\0';
            FaxDrvTrace(1, "DrvEscape: Set prefix=%s", pdev->job.jobPrefix);
        }
        return 1;
    default:
        FaxDrvTrace(1, "DrvEscape: Unsupported Escape Code : %lu\n", static_cast<unsigned long>(iEsc));
        SetLastError(ERROR_INVALID_FUNCTION);
        return 0;
    }
}
