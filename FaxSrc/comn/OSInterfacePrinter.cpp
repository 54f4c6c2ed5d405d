// Printer information and the resource-language suffix: the part of the services that the fax monitor's
// build carries too.
#define QO_TRACE_FILE "..\\..\\comn\\OSInterface.cpp"
#include "OSInterface.h"

#include "QoStrSafe.h"
#include "TraceLog.h"

#include <cstdlib>

namespace {

// Level 1 or 2 of the printer query into a malloc() block; the warnings name the level.
void* GetPrinterLevel(HANDLE printer, DWORD level)
{
    DWORD size = 0;
    GetPrinterW(printer, level, nullptr, 0, &size);
    if (size == 0) {
        DWORD error = GetLastError();
        if (level == 1) {
            QO_TRACE_WARNING(L"GetPrinterDriver(PRINTER_INFO_1) failed.  size=0.");
            if (error == ERROR_INVALID_HANDLE)
                QO_TRACE_WARNING(L"ERROR_INVALID_HANDLE hPrinter=0x%08lX\n", (DWORD)(ULONG_PTR)printer);
        } else {
            QO_TRACE_WARNING(L"GetPrinterDriver(PRINTER_INFO_2) failed.  size=0. err:%d", error);
            if (error == ERROR_INVALID_HANDLE)
                QO_TRACE(L"ERROR_INVALID_HANDLE hPrinter=0x%08lX\n", (DWORD)(ULONG_PTR)printer);
        }
        return nullptr;
    }
    // The record may grow between the two calls (another program storing its printing preferences for this
    // printer): asked again with the size the second call names.
    for (int attempt = 0;; ++attempt) {
        void* info = std::malloc(size);
        if (!info) {
            QO_TRACE_WARNING(L"malloc(PRINTER_INFO_%d) failed.", (int)level);
            return nullptr;
        }
        if (GetPrinterW(printer, level, static_cast<BYTE*>(info), size, &size)) return info;
        DWORD error = GetLastError();
        std::free(info);
        if (error != ERROR_INSUFFICIENT_BUFFER || attempt == 4 || size == 0) {
            QO_TRACE_WARNING(L" GetPrinter(PRINTER_INFO_%d) failed.  size=%ld  error=%d", (int)level, size, error);
            return nullptr;
        }
    }
}

}  // namespace

PRINTER_INFO_1W* GetPrinterInfo1(HANDLE printer) { return static_cast<PRINTER_INFO_1W*>(GetPrinterLevel(printer, 1)); }

PRINTER_INFO_2W* GetPrinterInfo2(HANDLE printer) { return static_cast<PRINTER_INFO_2W*>(GetPrinterLevel(printer, 2)); }

namespace {
// The printer's driver name through a handle opened with full access (as the suffix lookup asks).
BOOL DriverNameWithFullAccess(HANDLE printer, WCHAR* driver, size_t capacity)
{
    PRINTER_INFO_1W* info1 = GetPrinterInfo1(printer);
    if (!info1) return FALSE;
    PRINTER_DEFAULTSW defaults = {nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE full = nullptr;
    BOOL opened = OpenPrinterW(info1->pName, &full, &defaults);
    std::free(info1);
    if (!opened) return FALSE;
    PRINTER_INFO_2W* info2 = GetPrinterInfo2(full);
    BOOL found = info2 && info2->pDriverName && SUCCEEDED(StringCchCopyW(driver, capacity, info2->pDriverName));
    std::free(info2);
    ClosePrinter(full);
    return found;
}
}  // namespace

BOOL GetResFileSuffix(HANDLE printer, WCHAR* out, size_t capacity)
{
    WCHAR driver[MAX_PATH];
    if (!DriverNameWithFullAccess(printer, driver, ARRAYSIZE(driver))) {
        QO_TRACE_WARNING(L"GetResFileSuffix GetDriverName failed!");
        return FALSE;
    }
    WCHAR keyName[128];
    StringCchPrintfW(keyName, ARRAYSIZE(keyName), L"Software\\%s", driver);
    HKEY key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, keyName, 0, KEY_READ, &key) != ERROR_SUCCESS) return FALSE;
    WCHAR suffix[128] = {};
    DWORD size = sizeof(suffix) - sizeof(WCHAR);
    DWORD type = 0;
    if (RegQueryValueExW(key, L"Suffix", nullptr, &type, reinterpret_cast<BYTE*>(suffix), &size) == ERROR_SUCCESS &&
        out && capacity > 0)
        StringCchCopyW(out, capacity, suffix);
    RegCloseKey(key);
    return TRUE;
}
