/*
 * Keeps the printer's own data with the spooler: value pairs named from PrinterDataNameTable,
 * PRINTER_INFO records read by Registry_GetHL, and the work done on printer events and upgrades.
 * PrinterEvent answers a delete by closing the driver's two pipes. On install or cache refresh it
 * opens the printer, writes the calling user's default settings (PIN zeroed) and the global
 * DEVMODE, then sets the print processor. UpgradePrinter rewrites the version pair as an 8-byte
 * record, keeping a stored record of version 0x0600 or later. PrinterHandle and SpoolerSelf undo
 * their work on every return path.
 */
#include "PrinterData.h"

#include "Pcl6Support.h"
#include "PropertySheets.h"
#include "QoPrinterUi.h"
#include "QoStrSafe.h"

#include <cstring>
#include <new>

// Indexed by PrinterDataPair, so the row order here must match that enum; WritePrinterDataPair
// writes each row size first, then data.
const PrinterDataNames PrinterDataNameTable[5] = {
    {L"PrinterDataSize", L"PrinterData"},
    {L"DeviceDataSize", L"DeviceData"},
    {L"PrivateDevmodeDataSize", L"PrivateDevmodeData"},
    {L"CustomPaperSize", L"CustomPaperData"},
    {L"FontDataSize", L"FontData"},
};

namespace {

constexpr WCHAR kPrintProcessor[] = L"Quorel Cedar PCL6 Processor";
// The record UpgradePrinter writes: bytes 0-1 hold this version little-endian, bytes 2-3 the
// record size of 8.
constexpr WORD kRecordVersion = 0x0600;
constexpr WORD kRecordSize = 8;
// A stored version record larger than this is not one.
constexpr DWORD kLargestVersionRecord = 0x10000;

// Closes the handle it holds when it leaves scope, so each early return in PrinterEvent and
// UpgradePrinter releases the printer.
struct PrinterHandle {
    HANDLE handle = nullptr;
    ~PrinterHandle()
    {
        if (handle)
            ClosePrinter(handle);
    }
};

bool OpenForAdministration(const WCHAR* printerName, PrinterHandle* printer)
{
    // Full access is asked for because the caller writes printer data and calls SetPrinterW at
    // levels 2 and 8; a null name fails without calling OpenPrinterW.
    PRINTER_DEFAULTSW defaults = {nullptr, nullptr, PRINTER_ALL_ACCESS};
    return printerName && OpenPrinterW(const_cast<WCHAR*>(printerName), &printer->handle, &defaults);
}

// The settings every user starts from, written with the printer: the driver defaults merged with the
// printer's DEVMODE. A secure-print PIN stays with the job that was given it: it is never kept here.
void StoreDefaultSettings(HANDLE printer)
{
    DriverUiContext* ctx = CreateUiContext(printer, nullptr);
    if (!ctx)
        return;
    // The DEVMODE is copied before FreeUiContext so that it outlives the context; a failed
    // allocation leaves the printer unchanged.
    std::unique_ptr<Pcl6Devmode> stored(new (std::nothrow) Pcl6Devmode(ctx->devmode));
    FreeUiContext(ctx);
    if (!stored)
        return;
    memset(stored->priv.SecurePrintPassword, 0, sizeof stored->priv.SecurePrintPassword);
    if (!WritePrinterDataPair(printer, stored.get(), kPcl6DevmodeSize, kPrivateDevmodePair))
        DebugPrintf("DrvPrinterEvent: the default settings were not written, error %lu\n", (unsigned long)GetLastError());
    PrinterInfoPtr<PRINTER_INFO_8W> info8(static_cast<PRINTER_INFO_8W*>(Registry_GetHL(printer, 8)));
    if (info8) {
        // Level 8 holds the printer's global DEVMODE; pDevMode points into stored, which lives
        // until this function returns, after SetPrinterW is done with it.
        info8->pDevMode = &stored->pub;
        if (!SetPrinterW(printer, 8, reinterpret_cast<BYTE*>(info8.get()), 0))
            DebugPrintf("DrvPrinterEvent: SetPrinter level 8 failed, error %lu\n", (unsigned long)GetLastError());
    }
}

void SetPrintProcessor(HANDLE printer)
{
    PrinterInfoPtr<PRINTER_INFO_2W> info = GetPrinterInfo2(printer);
    if (!info)
        return;
    // Only the processor name changes; the rest of the level-2 record is written back as it was
    // read.
    info->pPrintProcessor = const_cast<WCHAR*>(kPrintProcessor);
    if (!SetPrinterW(printer, 2, reinterpret_cast<BYTE*>(info.get()), 0))
        DebugPrintf("DrvPrinterEvent: SetPrinter level 2 failed, error %lu\n", (unsigned long)GetLastError());
}

// While the spooler refreshes its cache the driver runs as the spooler itself; the client is impersonated
// again on every way out.
class SpoolerSelf {
public:
    // Both entry points are resolved before reverting, so a missing export never leaves the thread
    // reverted with no way back; token_ is the client token to restore.
    bool Revert()
    {
        library_ = LoadLibraryW(L"spoolss.dll");
        if (!library_)
            return false;
        revert_ = reinterpret_cast<HANDLE(WINAPI*)()>(GetProcAddress(library_, "RevertToPrinterSelf"));
        impersonate_ = reinterpret_cast<BOOL(WINAPI*)(HANDLE)>(GetProcAddress(library_, "ImpersonatePrinterClient"));
        if (!revert_ || !impersonate_)
            return false;
        token_ = revert_();
        return true;
    }
    // The client is impersonated again only when Revert got a token, so an object whose Revert
    // failed just frees the library.
    ~SpoolerSelf()
    {
        if (token_ && impersonate_)
            impersonate_(token_);
        if (library_)
            FreeLibrary(library_);
    }

private:
    HMODULE library_ = nullptr;
    HANDLE(WINAPI* revert_)() = nullptr;
    BOOL(WINAPI* impersonate_)(HANDLE) = nullptr;
    HANDLE token_ = nullptr;
};

}  // namespace

BOOL WritePrinterDataPair(HANDLE hPrinter, const void* data, DWORD size, int pair)
{
    // Rejects a pair outside the five table rows before the table is indexed.
    if (pair < 0 || pair >= static_cast<int>(sizeof PrinterDataNameTable / sizeof PrinterDataNameTable[0])) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    WCHAR sizeName[64], dataName[64];
    StringCchCopyW(sizeName, 64, PrinterDataNameTable[pair].sizeName);
    StringCchCopyW(dataName, 64, PrinterDataNameTable[pair].dataName);
    // For the per-user pair the user name is appended to both names; when GetUserNameW fails the
    // names get no suffix.
    if (pair == kPrivateDevmodePair) {
        WCHAR user[32] = {};
        DWORD cch = 32;
        if (!GetUserNameW(user, &cch))
            user[0] = 0;
        StringCchCatW(sizeName, 64, user);
        StringCchCatW(dataName, 64, user);
    }
    DWORD error = SetPrinterDataW(hPrinter, sizeName, REG_DWORD, reinterpret_cast<BYTE*>(&size), sizeof size);
    // The data is written only after its size value was; the last error set is that of the first
    // call that failed.
    if (error == ERROR_SUCCESS)
        error = SetPrinterDataW(hPrinter, dataName, REG_BINARY, static_cast<BYTE*>(const_cast<void*>(data)), size);
    SetLastError(error);
    return error == ERROR_SUCCESS;
}

void* Registry_GetHL(HANDLE hPrinter, DWORD level)
{
    DWORD needed = 0;
    void* info = nullptr;
    // The first call only learns the size; any failure other than ERROR_INSUFFICIENT_BUFFER ends
    // with null.
    bool again = !GetPrinterW(hPrinter, level, nullptr, 0, &needed) && GetLastError() == ERROR_INSUFFICIENT_BUFFER;
    // The record may grow between the two calls (another program storing its preferences): asked again with
    // the size the fill names.
    for (int attempt = 0; again && needed && attempt < 5; ++attempt) {
        info = HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, needed);
        if (!info) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            break;
        }
        const DWORD size = needed;
        if (GetPrinterW(hPrinter, level, static_cast<BYTE*>(info), size, &needed))
            break;
        DWORD error = GetLastError();
        HeapFree(GetProcessHeap(), 0, info);
        info = nullptr;
        SetLastError(error);
        // Retried only when the record grew: asked with 600 bytes and told 640, the next pass
        // allocates 640; the same or a smaller size ends the loop with null.
        again = error == ERROR_INSUFFICIENT_BUFFER && needed > size;
    }
    if (!info)
        DebugPrintf("Registry_GetHL fail, level:%d, error code is %d\n", static_cast<int>(level),
                    static_cast<int>(GetLastError()));
    return info;
}

BOOL PrinterEvent(const WCHAR* printerName, int event, DWORD, LPARAM)
{
    // A deleted printer only has the driver's pipes closed; no printer is opened.
    if (event == PRINTER_EVENT_DELETE) {
        SendPipeClose(kXpsPipeName);
        SendPipeClose(kDuplexPipeName);
        return TRUE;
    }
    // Every other event succeeds with nothing done.
    if (event != PRINTER_EVENT_INITIALIZE && event != PRINTER_EVENT_CACHE_REFRESH)
        return TRUE;
    // Declared before printer so that it is destroyed after it: the handle opened as the spooler
    // is closed before the client is impersonated again.
    SpoolerSelf self;
    PrinterHandle printer;
    if (event == PRINTER_EVENT_INITIALIZE) {
        if (!OpenForAdministration(printerName, &printer))
            return FALSE;
    } else {
        // On a cache refresh the printer is opened with default access while running as the
        // spooler.
        if (!self.Revert())
            return FALSE;
        if (!printerName || !OpenPrinterW(const_cast<WCHAR*>(printerName), &printer.handle, nullptr))
            return FALSE;
    }
    // Both steps are attempted; their failures are only traced, so the event still reports TRUE.
    StoreDefaultSettings(printer.handle);
    SetPrintProcessor(printer.handle);
    return TRUE;
}

BOOL UpgradePrinter(DWORD level, const BYTE* upgradeInfo)
{
    PrinterHandle printer;
    // Only level 1 is accepted; its pPrinterName names the printer being upgraded.
    if (level != 1 || !upgradeInfo ||
        !OpenForAdministration(reinterpret_cast<const DRIVER_UPGRADE_INFO_1*>(upgradeInfo)->pPrinterName, &printer)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The stored record: its size first, then at most that many bytes of it.
    BYTE record[kRecordSize] = {};
    DWORD stored = 0, type = 0, needed = 0;
    // The size value must be exactly one DWORD; any other answer counts as no stored record.
    if (GetPrinterDataW(printer.handle, const_cast<WCHAR*>(PrinterDataNameTable[0].sizeName), &type,
                        reinterpret_cast<BYTE*>(&stored), sizeof stored, &needed) != ERROR_SUCCESS ||
        needed != sizeof stored)
        stored = 0;
    DWORD read = 0;
    // A record over 64 KiB is not read, and a fresh header is written instead.
    if (stored != 0 && stored <= kLargestVersionRecord) {
        std::unique_ptr<BYTE[]> old(new (std::nothrow) BYTE[stored]());
        if (!old) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return FALSE;
        }
        // The spooler may answer fewer bytes than asked for: only those are the record.
        if (GetPrinterDataW(printer.handle, const_cast<WCHAR*>(PrinterDataNameTable[0].dataName), &type, old.get(),
                            stored, &needed) == ERROR_SUCCESS)
            read = needed < stored ? needed : stored;
        // The record's own size field (bytes 2-3) limits how much is kept; a record shorter than 4
        // bytes is taken whole.
        WORD sizeField = read >= 4 ? static_cast<WORD>(old[2] | old[3] << 8) : static_cast<WORD>(read);
        DWORD take = sizeField < read ? sizeField : read;
        // At most 8 bytes are kept; the rest of record stays zero.
        memcpy(record, old.get(), take < kRecordSize ? take : kRecordSize);
    }
    const WORD version = read >= 2 ? static_cast<WORD>(record[0] | record[1] << 8) : 0;
    // A 12-byte record of version 0x0500 gives read 12, copies its first 8 bytes, then gets the
    // header 0x0600 with size 8 while bytes 4-7 are kept; a record of 0x0600 or later has its
    // first 8 bytes written back as they were.
    if (read == 0 || version < kRecordVersion) {
        record[0] = kRecordVersion & 0xFF;
        record[1] = kRecordVersion >> 8;
        record[2] = kRecordSize;
        record[3] = 0;
    }
    return WritePrinterDataPair(printer.handle, record, kRecordSize, kPrinterVersionPair);
}
