// What the printer can do, as the spooler, applications and the XPS print path ask it: paper, bin and
// resolution lists, the imageable area, job attributes, and whether a job's DEVMODE can be printed.
#pragma once
#include "QoPrinterUi.h"

#include <cstdarg>

DWORD DeviceCapabilities(HANDLE hPrinter, const WCHAR* device, WORD capability, void* output, const DEVMODEW* devmode);
// cbDevmode and cbAdjustment are the bytes the caller vouches for at devmode and at adjustment.
HRESULT GetPdevAdjustment(HANDLE hPrinter, DWORD cbDevmode, const DEVMODEW* devmode, DWORD cbAdjustment,
                          PrintPropertiesCollection* adjustment);
BOOL QueryJobAttributes(HANDLE hPrinter, const DEVMODEW* devmode, DWORD level, BYTE* attributeInfo);
BOOL QueryPrint(DEVQUERYPRINT_INFO* info);

// Formats into buffer (cch characters, always terminated): "%!" inserts the resource string whose id is the
// next argument (a space when it is missing), "%s" a wide string (a space for null), "%d" "%u" "%x" "%X"
// numbers, "%c" a character; any other character after "%" stands for itself. Returns the length of the
// whole text, which may exceed what the buffer took.
int FormatResourceMessage(HMODULE library, WCHAR* buffer, int cch, const WCHAR* format, ...);
int FormatResourceMessageV(HMODULE library, WCHAR* buffer, int cch, const WCHAR* format, va_list args);
