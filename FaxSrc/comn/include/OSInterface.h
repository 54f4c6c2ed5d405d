// Spooler, registry, locale and process services of the fax components.
#pragma once
#include <windows.h>
#include <winspool.h>

// Records of the standard TCP/IP port monitor's transceiver ("GetConfigInfo").
#include "QoPortMonitor.h"
// IsMetricCountryCode: the country rule both printers' libraries share.
#include "QoCountry.h"

// Port types of GetPrinterPortType.
enum { FAX_PORT_USB = 0, FAX_PORT_NETWORK = 1, FAX_PORT_UNKNOWN = 2 };

// Level 1 / level 2 printer information in a malloc() block the caller frees; NULL on failure.
PRINTER_INFO_1W* GetPrinterInfo1(HANDLE printer);
PRINTER_INFO_2W* GetPrinterInfo2(HANDLE printer);
// TRUE when the driver's key HKLM "Software\<driver>" opened; out then holds "Suffix" if there is one.
BOOL GetResFileSuffix(HANDLE printer, WCHAR* out, size_t capacity);

// The functions below are in faxcomn only (the fax monitor's build holds the three above).
int GetPrinterPortType(HANDLE printer);
BOOL IsMetricCountry(int countryCapacity);
BOOL GetDriverNameByPrinterName(const WCHAR* printerName, WCHAR* driverName, size_t capacity);
BOOL GetPrinterPortInfo(HANDLE printer, PORT_DATA_1* portData);
// out: at least 49 characters (a host name).
BOOL GetPortAddress(HANDLE printer, WCHAR* out, size_t capacity);
DWORD GetProcessIdByName();
HANDLE DuplicateProcessToken(DWORD processId);
BOOL CreateProcessAsUserMode(WCHAR* commandLine, STARTUPINFOW* startup, PROCESS_INFORMATION* info);
BOOL LaunchFaxAddress(HANDLE printer, const WCHAR* jobId, int resolutionIndex, int paperIndex);
int LaunchFaxMonitor(HANDLE printer);
BOOL OpenWebPage(const WCHAR* address);

// DriverFilesFolder: the printer-driver directory followed by "\3", cut to capacity - 1 characters.
BOOL GetDriverFilesFolder(WCHAR* out, size_t capacity);
