// DrvEscape's answers for a sound device record.
#pragma once
#include "FaxDriver.h"

// Private escapes between the fax user interface and this driver.
constexpr ULONG FAXESC_FILESIZEOUT = 101;
constexpr ULONG FAXESC_CANCEL = 102;
constexpr ULONG FAXESC_SETPREFIX = 103;

ULONG FaxEscape(FaxPdev* pdev, SURFOBJ* pso, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut);
