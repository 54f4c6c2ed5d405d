// The printer's own data: the value pairs the driver keeps with the spooler, the PRINTER_INFO records, and
// what a printer keeps when it is installed, refreshed or upgraded.
#pragma once
#include <windows.h>
#include <winspool.h>

#include <memory>

// The pairs of {size value, data value} names, in their order.
enum PrinterDataPair : int {
    kPrinterVersionPair = 0,   // "PrinterDataSize" / "PrinterData"
    kDeviceDataPair = 1,
    kPrivateDevmodePair = 2,   // per user: the user name follows both names
    kCustomPaperPair = 3,
    kFontDataPair = 4,
};
struct PrinterDataNames {
    const WCHAR* sizeName;
    const WCHAR* dataName;
};
extern const PrinterDataNames PrinterDataNameTable[5];

// Writes the pair's size (REG_DWORD) and then its data (REG_BINARY); TRUE when both were written.
BOOL WritePrinterDataPair(HANDLE hPrinter, const void* data, DWORD size, int pair);

// A newly allocated PRINTER_INFO_<level> of the printer, or null (the failure is traced).
struct PrinterInfoFree {
    void operator()(void* p) const { HeapFree(GetProcessHeap(), 0, p); }
};
template <typename T>
using PrinterInfoPtr = std::unique_ptr<T, PrinterInfoFree>;
void* Registry_GetHL(HANDLE hPrinter, DWORD level);
inline PrinterInfoPtr<PRINTER_INFO_2W> GetPrinterInfo2(HANDLE hPrinter)
{
    return PrinterInfoPtr<PRINTER_INFO_2W>(static_cast<PRINTER_INFO_2W*>(Registry_GetHL(hPrinter, 2)));
}

BOOL PrinterEvent(const WCHAR* printerName, int event, DWORD flags, LPARAM lParam);
BOOL UpgradePrinter(DWORD level, const BYTE* upgradeInfo);
