// The six driver UI entry points. Every entry point runs its handler (SysInterface.h) with a per-call
// context that lives for the call.
#include "SysInterface.h"

#include "TraceLog.h"
#include "UIData.h"

CUIApp* ContextOf(CUIApp** cell) {
    if (!cell || !*cell) {
        QO_TRACE_ERROR(L"POINTER ERR!");
        return nullptr;
    }
    return *cell;
}

namespace {

// Runs handler with a fresh per-call context; failure when the context cannot be made.
template <typename R, typename F>
R WithCallContext(R failure, F handler) {
    // The context is local to the call: when the handler returns, its destructor deletes the cell,
    // along with any user interface and UI data the handler created through it, so nothing from
    // one call reaches the next.
    CUIApp context;
    // When the cell cannot be allocated, the handler never runs and the caller gets the entry
    // point's failure value, e.g. FALSE here or DOCUMENTEVENT_FAILURE for document events.
    if (!context.MakeHandleCell())
        return failure;
    return handler(context.HandleCell());
}

}  // namespace

extern "C" {

BOOL WINAPI DrvConvertDevMode(LPWSTR pPrinterName, PDEVMODEW pdmIn, PDEVMODEW pdmOut, PLONG pcbNeeded, DWORD fMode) {
    // The lambda captures the arguments by reference; it runs before WithCallContext returns, so
    // they are still valid.
    return WithCallContext<BOOL>(FALSE, [&](CUIApp** cell) {
        return OnDrvConvertDevMode(cell, pPrinterName, pdmIn, pdmOut, pcbNeeded, fMode);
    });
}

DWORD WINAPI DrvDeviceCapabilities(HANDLE hPrinter, WCHAR* pDeviceName, WORD iDevCap, void* pvOutput,
                                   DEVMODEW* pDevMode) {
    return WithCallContext<DWORD>((DWORD)-1, [&](CUIApp** cell) {
        // pDeviceName is not passed on; the handler works only from the printer handle and the
        // devmode.
        return OnDrvDeviceCapabilities(cell, hPrinter, iDevCap, pvOutput, pDevMode);
    });
}

LONG WINAPI DrvDevicePropertySheets(PPROPSHEETUI_INFO pPSUIInfo, LPARAM lParam) {
    return WithCallContext<LONG>(-1, [&](CUIApp** cell) { return OnDrvDevicePropertySheets(cell, pPSUIInfo, lParam); });
}

INT WINAPI DrvDocumentEvent(HANDLE hPrinter, HDC hdc, INT iEsc, ULONG cbIn, PVOID pvIn, ULONG cbOut, PVOID pvOut) {
    return WithCallContext<INT>(DOCUMENTEVENT_FAILURE, [&](CUIApp** cell) {
        // cbOut and pvOut are not passed to the handler, so it is given no output buffer.
        return OnDrvDocumentEvent(cell, hPrinter, hdc, iEsc, cbIn, pvIn);
    });
}

LONG WINAPI DrvDocumentPropertySheets(PPROPSHEETUI_INFO pPSUIInfo, LPARAM lParam) {
    return WithCallContext<LONG>(-1, [&](CUIApp** cell) { return OnDrvDocumentPropertySheets(cell, pPSUIInfo, lParam); });
}

BOOL WINAPI DrvPrinterEvent(LPWSTR pPrinterName, INT DriverEvent, DWORD Flags, LPARAM lParam) {
    return WithCallContext<BOOL>(FALSE, [&](CUIApp** cell) { return OnDrvPrinterEvent(cell, pPrinterName, DriverEvent); });
}

}  // extern "C"
