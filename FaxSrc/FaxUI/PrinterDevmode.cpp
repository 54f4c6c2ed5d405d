// The printer's DEVMODE: DrvPrinterEvent writes the default one when the printer is initialised, and
// DrvConvertDevMode converts one through the document DEVMODE operation.
#include "SysInterface.h"

#include "Devmode.h"
#include "FaxDevmode.h"
#include "TraceLog.h"
#include "UIData.h"
#include <cstdlib>

namespace {

// Opens the printer with full access and builds the context's default record. That record is
// stored both as binary "PrivateData" and as the printer's level-8 DEVMODE. The function returns 0
// only when the printer cannot be opened; failed defaults or writes are only traced and still
// return 1.
DWORD InitializePrinter(CUIApp* app, WCHAR* printerName) {
    HANDLE printer = nullptr;
    PRINTER_DEFAULTSW defaults = {nullptr, nullptr, PRINTER_ALL_ACCESS};
    if (!OpenPrinterW(printerName, &printer, &defaults))
        return 0;
    // calloc zeroes all 5064 bytes, so any byte GetDefDevmode does not set stays zero.
    FaxDevmode* dm = static_cast<FaxDevmode*>(calloc(1, sizeof(FaxDevmode)));
    CUIData* data = app->GetUIData(printer);
    if (!dm || !data || !data->Devmode() || !data->Devmode()->GetDefDevmode(dm)) {
        QO_TRACE_WARNING(L"DrvPrinterEvent GetDefDevmode failed!");
    } else {
        // The whole record is stored, including the private block of 4844 bytes.
        if (SetPrinterDataW(printer, const_cast<WCHAR*>(L"PrivateData"), REG_BINARY, reinterpret_cast<BYTE*>(dm),
                            kFaxDevmodeSize) != ERROR_SUCCESS)
            QO_TRACE_WARNING(L"DrvPrinterEvent SetPrinterData failed!");
        DWORD needed = 0;
        // This first call only reports the size that level 8 needs.
        GetPrinterW(printer, 8, nullptr, 0, &needed);
        PRINTER_INFO_8W* info = needed ? static_cast<PRINTER_INFO_8W*>(malloc(needed)) : nullptr;
        if (!info) {
            QO_TRACE_WARNING(L"DrvPrinterEvent malloc failed!");
        } else if (!GetPrinterW(printer, 8, reinterpret_cast<BYTE*>(info), needed, &needed)) {
            QO_TRACE_WARNING(L"DrvPrinterEvent GetPrinter failed! err:%d", (int)GetLastError());
        } else {
            // Only the DEVMODE pointer in the fetched info is replaced. dm and info are freed only
            // after SetPrinterW has used them.
            info->pDevMode = &dm->dm;
            if (!SetPrinterW(printer, 8, reinterpret_cast<BYTE*>(info), 0))
                QO_TRACE_WARNING(L"DrvPrinterEvent SetPrinter failed! err:%d", (int)GetLastError());
        }
        free(info);
    }
    free(dm);
    ClosePrinter(printer);
    return 1;
}

}  // namespace

// Only PRINTER_EVENT_INITIALIZE does any work; every other event returns TRUE.
BOOL OnDrvPrinterEvent(CUIApp** cell, WCHAR* printerName, INT event) {
    CUIApp* app = ContextOf(cell);
    if (!app)
        return FALSE;
    QO_TRACE(L"DrvPrinterEvent event:%d------------->", event);
    BOOL result = TRUE;
    if (event == PRINTER_EVENT_INITIALIZE) {
        QO_TRACE(L"DrvPrinterEvent Initialize");
        result = InitializePrinter(app, printerName);
    }
    QO_TRACE(L"<----------- DrvPrinterEvent return=%d\n\n", result);
    return result;
}


// A null cbNeeded fails with ERROR_INVALID_PARAMETER. With no output buffer, or one under 5064
// bytes, the needed size is written back and the call fails with ERROR_INSUFFICIENT_BUFFER: for
// example, a cbNeeded of 220 becomes 5064. Otherwise the conversion runs through DevmodeOperation,
// and any result except -1 counts as success. The last error is set on every path, to 0 once the
// operation is reached, and mode is only traced.
BOOL OnDrvConvertDevMode(CUIApp** cell, LPWSTR printerName, PDEVMODEW dmIn, PDEVMODEW dmOut, PLONG cbNeeded,
                         DWORD mode) {
    CUIApp* app = ContextOf(cell);
    if (!app)
        return FALSE;
    QO_TRACE(L"DrvConvertDevMode mode:%d ------------->", (int)mode);
    BOOL result = FALSE;
    DWORD error = 0;
    HANDLE printer = nullptr;
    if (!cbNeeded) {
        error = ERROR_INVALID_PARAMETER;
    } else if (!dmOut || *cbNeeded < (LONG)kFaxDevmodeSize) {
        *cbNeeded = kFaxDevmodeSize;
        error = ERROR_INSUFFICIENT_BUFFER;
    } else if (!OpenPrinterW(printerName, &printer, nullptr)) {
        error = ERROR_INVALID_PRINTER_NAME;
    } else {
        // The header asks for both input and output buffers, with a 5064-byte output. A null dmIn
        // is passed on as it is.
        DOCUMENTPROPERTYHEADER dph = {sizeof(DOCUMENTPROPERTYHEADER), 0, printer, printerName, dmIn, dmOut,
                                      kFaxDevmodeSize, DM_IN_BUFFER | DM_OUT_BUFFER};
        CUIData* data = app->GetUIData(printer);
        if (data && data->Devmode())
            result = data->Devmode()->DevmodeOperation(&dph) != -1;
        ClosePrinter(printer);
    }
    QO_TRACE(L"<------------- DrvConvertDevMode return %d, err:%d\n\n", result, (int)error);
    SetLastError(error);
    return result;
}
