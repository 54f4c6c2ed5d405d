// How qospool.dll takes over spooler names from Wine's winspool.drv.
//
// The package's modules link qospool's import library ahead of winspool (qo_link_our_dll(target qospool)),
// so every name that qospool.spec exports lands here; every other name still reaches Wine. Each exported
// name is implemented under a "Qo" name (QoOpenPrinterW for OpenPrinterW: the spec file maps one to the
// other) so that calls inside this DLL to the Win32 name keep reaching Wine. An implementation handles
// what is ours and hands the rest to Wine's own function through QO_WINE_SPOOL(Name).
//
// Handles: objects derived from QoSpoolHandle are ours; any other handle is Wine's. OpenPrinterW asks the
// registered open handlers in order (lowest first), then Wine. ClosePrinter deletes our objects and
// forwards the rest. A part that adds handles of its own registers an open handler from its own file:
//     static QoOpenHandlerRegistration registration(100, &MyOpenHandler);
#pragma once
#include <windows.h>
#include <winspool.h>

// Wine's own export of winspool.drv by name (NULL when it has none).
FARPROC QoWineSpoolProc(const char* name);
#define QO_WINE_SPOOL(name)                                                                    \
    ([]() {                                                                                    \
        static const auto qo_fn_ = reinterpret_cast<decltype(&::name)>(QoWineSpoolProc(#name)); \
        return qo_fn_;                                                                         \
    }())

class QoSpoolHandle {
public:
    QoSpoolHandle();
    virtual ~QoSpoolHandle();
    QoSpoolHandle(const QoSpoolHandle&) = delete;
    QoSpoolHandle& operator=(const QoSpoolHandle&) = delete;

    // The handle given to callers.
    HANDLE AsHandle() { return reinterpret_cast<HANDLE>(this); }
    // Wine's handle behind this one, for the spooler functions our layer leaves to Wine (a printer kept in the
    // registry opens Wine's printer at the first such call); NULL, with the last error set, when there is none.
    virtual HANDLE WineHandle() const
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }

    // Our live object behind a handle, or NULL for Wine's handles and closed ones.
    static QoSpoolHandle* From(HANDLE handle);
    template <class T>
    static T* As(HANDLE handle) { return dynamic_cast<T*>(From(handle)); }
};

// Returns TRUE when it handled the name (*printer set, or FALSE returned with the last error set through
// *result); FALSE to let the next handler or Wine have it.
typedef BOOL (*QoOpenHandler)(LPWSTR name, HANDLE* printer, PRINTER_DEFAULTSW* defaults, BOOL* result);

struct QoOpenHandlerRegistration {
    QoOpenHandlerRegistration(int order, QoOpenHandler handler);
};

extern "C" {
BOOL WINAPI QoOpenPrinterW(LPWSTR name, HANDLE* printer, PRINTER_DEFAULTSW* defaults);
BOOL WINAPI QoClosePrinter(HANDLE printer);
BOOL WINAPI QoEnumPortsW(LPWSTR server, DWORD level, LPBYTE ports, DWORD size, LPDWORD needed, LPDWORD returned);
BOOL WINAPI QoXcvDataW(HANDLE xcv, LPCWSTR command, PBYTE input, DWORD inputSize, PBYTE output, DWORD outputSize,
                       PDWORD outputNeeded, PDWORD status);
}
