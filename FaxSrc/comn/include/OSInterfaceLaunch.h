// The steps of the two companion-program launches, apart from the printer they are built for.
#pragma once
#include <windows.h>
#include <string>

// "<folder>\qocedarfaxaddr.exe -<printer> -<resolution> -<paper> -<job id> -<port>" (nothing quoted).
std::u16string BuildFaxAddressCommandLine(const WCHAR* folder, const WCHAR* printerName, int resolutionIndex,
                                          int paperIndex, const WCHAR* jobId, const WCHAR* portArgument);
// "<folder>\qocedarfaxmon.exe -"<printer>" -49".
std::u16string BuildFaxMonitorCommandLine(const WCHAR* folder, const WCHAR* printerName);
// The address book's port argument: the network address of a network port ("" when it cannot be read),
// "USB" for any other port.
void FaxAddressPortArgument(HANDLE printer, WCHAR* out, size_t capacity);
// Starts the address book, waits for it and traces its exit code; FALSE when it could not be started.
BOOL RunFaxAddress(const std::u16string& commandLine);
// Starts the fax monitor without waiting.
BOOL StartFaxMonitor(const std::u16string& commandLine);
