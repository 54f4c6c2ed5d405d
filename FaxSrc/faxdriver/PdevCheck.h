// The checks every entry point and drawing hook makes of the device record it is given.
#pragma once
#include "FaxDriver.h"

// Whether the record carries both of its markers.
BOOL bValidatePDEV(const FaxPdev* pdev);
// The surface's record when its markers and size are sound and the job is not aborted (NULL, traced, else).
FaxPdev* ValidatePDEVFromSurfObj(SURFOBJ* pso);
