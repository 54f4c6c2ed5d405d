// The driver's trace: lines to the debugger and the trace folder's mark file, raw page dumps beside it.
#pragma once
#include <windows.h>

#include <stddef.h>

void InitFaxDrvTrace();
void FaxDrvTrace(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
void FaxDrvWrite(const char* text);
void DumpRawPage(const BYTE* bytes, size_t count);
// The same for rows that lie `stride` bytes apart, written back to back.
void DumpRawRows(const BYTE* first, int width, int height, LONG stride);
bool FaxDrvTracing();
// Lets tests point the trace at a folder without the registry; empty switches tracing off.
void SetFaxDrvTraceFolder(const char* folder);
