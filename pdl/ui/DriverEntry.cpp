// The entry points the spooler and the common property-sheet service call, each handing over to the part
// of the library that does the work.
#include "DeviceCapabilities.h"
#include "DocumentEvents.h"
#include "Pcl6Devmode.h"
#include "PrinterData.h"
#include "PropertySheets.h"

extern "C" {

// Always S_OK: nothing here counts live objects, so the library may be unloaded whenever the
// caller asks.
HRESULT WINAPI DllCanUnloadNow() { return S_OK; }

LONG WINAPI DrvDocumentPropertySheets(PPROPSHEETUI_INFO pPSUIInfo, LPARAM lParam)
{
    return DocumentPropertySheets(pPSUIInfo, lParam);
}

LONG WINAPI DrvDevicePropertySheets(PPROPSHEETUI_INFO pPSUIInfo, LPARAM lParam)
{
    return DevicePropertySheets(pPSUIInfo, lParam);
}

// pcbNeeded and fMode pass through untouched, so the size negotiation and the direction of
// conversion belong wholly to Pcl6ConvertDevMode.
BOOL WINAPI DrvConvertDevMode(LPWSTR pPrinterName, PDEVMODEW pdmIn, PDEVMODEW pdmOut, PLONG pcbNeeded, DWORD fMode)
{
    return Pcl6ConvertDevMode(pPrinterName, pdmIn, pdmOut, pcbNeeded, fMode);
}

DWORD WINAPI DrvDeviceCapabilities(HANDLE hPrinter, WCHAR* pDevice, WORD capability, void* pOutput,
                                   DEVMODEW* pDevMode)
{
    return DeviceCapabilities(hPrinter, pDevice, capability, pOutput, pDevMode);
}

// The spooler asks here whether a job can print on this printer, and QueryPrint's BOOL is returned
// as it is.
BOOL WINAPI DevQueryPrintEx(PDEVQUERYPRINT_INFO pDQPInfo) { return QueryPrint(pDQPInfo); }

BOOL WINAPI DrvQueryJobAttributes(HANDLE hPrinter, PDEVMODEW pDevMode, DWORD dwLevel, LPBYTE lpAttributeInfo)
{
    return QueryJobAttributes(hPrinter, pDevMode, dwLevel, lpAttributeInfo);
}

// The XPS print path's input block (cbIn, pvIn) carries nothing this driver adjusts by.
HRESULT WINAPI MxdcGetPDEVAdjustment(HANDLE hPrinter, ULONG cbDevMode, const DEVMODEW* pDevMode, ULONG, const VOID*,
                                     ULONG cbPrintPropertiesCollection,
                                     PrintPropertiesCollection* pPrintPropertiesCollection)
{
    // Only the DEVMODE and the property collection go on to GetPdevAdjustment, each with its byte
    // count.
    return GetPdevAdjustment(hPrinter, cbDevMode, pDevMode, cbPrintPropertiesCollection, pPrintPropertiesCollection);
}

BOOL WINAPI DrvPrinterEvent(LPWSTR pPrinterName, INT event, DWORD flags, LPARAM lParam)
{
    return PrinterEvent(pPrinterName, event, flags, lParam);
}

BOOL WINAPI DrvUpgradePrinter(DWORD level, LPBYTE pDriverUpgradeInfo) { return UpgradePrinter(level, pDriverUpgradeInfo); }

// Only the event code reaches DriverEvent, and the level's data and lParam are dropped. The result
// is FALSE for every event, as DriverEvent returns it.
BOOL WINAPI DrvDriverEvent(DWORD event, DWORD, LPBYTE, LPARAM) { return DriverEvent(event); }

INT WINAPI DrvDocumentEvent(HANDLE hPrinter, HDC hdc, INT iEsc, ULONG, PVOID, ULONG, PVOID)
{
    // Of the seven arguments, only the printer handle, the device context and the escape are
    // passed on; both buffers and their sizes are ignored.
    return DocumentEvent(hPrinter, hdc, iEsc);
}

}  // extern "C"
