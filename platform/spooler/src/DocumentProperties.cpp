// DocumentPropertiesW without a dialog, taken over from Wine (whose version fails to load our drivers): the
// printer's user-interface library answers it through DrvDocumentPropertySheets with a document property
// header and no property-sheet information, as the spooler does. Asking for the dialog (DM_PROMPT) goes on to
// Wine, and so do Wine's printers whose library has no such entry; for a printer kept in the registry whose
// library has none the answer is Wine's (-1: Wine cannot load our drivers), given without loading Wine.
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <windows.h>
#include <winspool.h>

#include "PrintHost.h"
#include "QoSpoolLayer.h"
#include "QoWide.h"
#include "RegistryPrinters.h"

namespace {

struct DocumentPropertyHeader {  // the spooler's DOCUMENTPROPERTYHEADER
    WORD cbSize;
    WORD reserved;
    HANDLE printer;
    LPWSTR printerName;
    PDEVMODEW in;
    PDEVMODEW out;
    DWORD cbOut;
    DWORD mode;
};
static_assert(sizeof(DocumentPropertyHeader) == 48);

typedef LONG(WINAPI* PFN_DrvDocumentPropertySheets)(void*, LPARAM);

}  // namespace

namespace qo::spool {

HMODULE LoadDriverModule(const WCHAR* path)
{
    static std::mutex lock;
    static std::map<std::u16string, HMODULE> loaded;
    std::u16string key = qo::U16(path);
    for (auto& c : key)
        if (c >= u'A' && c <= u'Z') c += 32;
    std::lock_guard<std::mutex> hold(lock);
    auto it = loaded.find(key);
    if (it != loaded.end()) return it->second;
    HMODULE module = LoadLibraryExW(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (module) loaded[key] = module;
    return module;
}

LONG DriverDocumentProperties(HANDLE printer, LPWSTR name, DEVMODEW* out, DEVMODEW* in, DWORD mode, bool* handled)
{
    *handled = false;
    DWORD needed = 0;
    QoGetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &needed);
    std::vector<BYTE> block(needed ? needed : 1);
    if (!needed || !QoGetPrinterDriverW(printer, nullptr, 2, block.data(), needed, &needed)) return -1;
    auto* driver = reinterpret_cast<DRIVER_INFO_2W*>(block.data());
    if (!driver->pConfigFile || !driver->pConfigFile[0]) return -1;
    HMODULE ui = LoadDriverModule(driver->pConfigFile);
    auto sheets = ui ? reinterpret_cast<PFN_DrvDocumentPropertySheets>(GetProcAddress(ui, "DrvDocumentPropertySheets"))
                     : nullptr;
    LONG result = -1;
    if (sheets) {
        *handled = true;
        DocumentPropertyHeader header{sizeof(header), 0, printer, name, nullptr, nullptr, 0, 0};
        LONG size = sheets(nullptr, reinterpret_cast<LPARAM>(&header));  // the size of the driver's DEVMODE
        if (!mode || !out) {
            result = size;
        } else if (size > 0) {
            header.in = (mode & DM_IN_BUFFER) ? in : nullptr;
            header.out = out;
            header.cbOut = size;
            header.mode = mode;
            result = sheets(nullptr, reinterpret_cast<LPARAM>(&header)) > 0 ? IDOK : -1;
        }
    }
    return result;
}

}  // namespace qo::spool

extern "C" LONG WINAPI QoDocumentPropertiesW(HWND window, HANDLE printer, LPWSTR name, DEVMODEW* out, DEVMODEW* in,
                                             DWORD mode)
{
    if (!(mode & DM_PROMPT)) {
        HANDLE opened = nullptr;
        if (!printer && name && QoOpenPrinterW(name, &opened, nullptr)) printer = opened;
        bool handled = false;
        LONG result = printer ? qo::spool::DriverDocumentProperties(printer, name, out, in, mode, &handled) : -1;
        const bool registry = printer && qo::spool::IsRegistryPrinter(printer);
        if (opened) QoClosePrinter(opened);
        if (handled) return result;
        if (registry) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return -1;
        }
    }
    HANDLE wine = printer ? qo::spool::ForWine(printer) : nullptr;
    if (printer && !wine) return -1;
    return DocumentPropertiesW(window, wine, name, out, in, mode);
}
