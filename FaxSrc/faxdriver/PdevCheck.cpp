// The device record's checks: its markers, its size, and the job's abort flag.
#include "PdevCheck.h"

#include "DrvTrace.h"

// Checks only the two markers; ValidatePDEVFromSurfObj adds the size field and the job's abort
// flag.
BOOL bValidatePDEV(const FaxPdev* pdev)
{
    return pdev && pdev->beginId == kPdevBeginId && pdev->endId == kPdevEndId;
}

// The checks run in order (begin marker, size, end marker), and each failure sets
// ERROR_INVALID_HANDLE before returning NULL.
FaxPdev* ValidatePDEVFromSurfObj(SURFOBJ* pso)
{
    FaxPdev* pdev = pso ? reinterpret_cast<FaxPdev*>(pso->dhpdev) : nullptr;
    if (!pdev) {
        FaxDrvTrace(1, "! ValidatePDEVFromSurfObj: NULL pPDev");
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    if (pdev->beginId != kPdevBeginId) {
        FaxDrvTrace(1, "! ValidatePDEVFromSurfObj: Invalid PDEV Begin ID (%08lx)", static_cast<unsigned long>(pdev->beginId));
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    if (pdev->size != sizeof(FaxPdev)) {
        FaxDrvTrace(1, "! ValidatePDEVFromSurfObj: Invalid PDEV size (%ld)", static_cast<long>(pdev->size));
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    if (pdev->endId != kPdevEndId) {
        FaxDrvTrace(1, "! ValidatePDEVFromSurfObj: Invalid PDEV End ID (%08lx)", static_cast<unsigned long>(pdev->endId));
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // The surface is recorded before the abort test, so even a cancelled job keeps the last
    // surface it was called with.
    pdev->lastSurface = pso;
    // On abort the record is flagged cancelled but no last error is set, unlike the marker
    // failures.
    if (EngCheckAbort(pso)) {
        pdev->cancelled = 1;
        FaxDrvTrace(1, "! ValidatePDEVFromSurfObj: EngCheckAbort returns TRUE");
        return nullptr;
    }
    return pdev;
}
