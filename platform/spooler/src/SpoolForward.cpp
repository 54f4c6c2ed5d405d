// The take-over mechanism: Wine's exports by name, our handle objects, and OpenPrinterW/ClosePrinter
// dispatch between the two.
#include "QoSpoolLayer.h"

#include <algorithm>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

// Loads Wine's winspool.drv on the first call only and keeps it; null when the library or the
// export is missing, so each caller checks the result.
FARPROC QoWineSpoolProc(const char* name)
{
    static HMODULE wine = LoadLibraryW(L"winspool.drv");
    return wine ? GetProcAddress(wine, name) : nullptr;
}

namespace {

// Every handle object our layer created and has not destroyed; an address counts as ours only
// while it is in this set.
struct HandleTable {
    std::mutex lock;
    std::set<QoSpoolHandle*> live;
};

HandleTable& Handles()
{
    static HandleTable* table = new HandleTable;  // never freed: handles may be closed during unload
    return *table;
}

std::vector<std::pair<int, QoOpenHandler>>& OpenHandlers()
{
    static std::vector<std::pair<int, QoOpenHandler>> handlers;
    return handlers;
}

}  // namespace

QoSpoolHandle::QoSpoolHandle()
{
    std::lock_guard<std::mutex> guard(Handles().lock);
    Handles().live.insert(this);
}

QoSpoolHandle::~QoSpoolHandle()
{
    std::lock_guard<std::mutex> guard(Handles().lock);
    Handles().live.erase(this);
}

// The address is looked up before it is treated as ours, so a Wine handle, or one of ours already
// closed, yields null and is never dereferenced.
QoSpoolHandle* QoSpoolHandle::From(HANDLE handle)
{
    auto* object = reinterpret_cast<QoSpoolHandle*>(handle);
    std::lock_guard<std::mutex> guard(Handles().lock);
    return Handles().live.count(object) ? object : nullptr;
}

QoOpenHandlerRegistration::QoOpenHandlerRegistration(int order, QoOpenHandler handler)
{
    auto& handlers = OpenHandlers();
    handlers.emplace_back(order, handler);
    std::stable_sort(handlers.begin(), handlers.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
}

extern "C" BOOL WINAPI QoOpenPrinterW(LPWSTR name, HANDLE* printer, PRINTER_DEFAULTSW* defaults)
{
    // The first handler that claims the name decides the call with its result; only when none does
    // is Wine's spooler asked.
    for (const auto& [order, handler] : OpenHandlers()) {
        BOOL result = FALSE;
        if (handler(name, printer, defaults, &result)) return result;
    }
    auto wine = QO_WINE_SPOOL(OpenPrinterW);
    if (!wine) {
        SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
        return FALSE;
    }
    return wine(name, printer, defaults);
}

extern "C" BOOL WINAPI QoClosePrinter(HANDLE printer)
{
    // Deleting an object of ours removes it from the live set in its destructor; any other handle
    // goes to Wine.
    if (QoSpoolHandle* ours = QoSpoolHandle::From(printer)) {
        delete ours;
        return TRUE;
    }
    auto wine = QO_WINE_SPOOL(ClosePrinter);
    return wine ? wine(printer) : FALSE;
}
