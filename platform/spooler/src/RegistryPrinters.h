// Printers kept in the registry, opened and described by our layer without Wine's winspool.drv. Loading
// Wine's library costs a program about a second: it imports compstui, which imports comctl32, whose start makes
// Wine start its desktop process. A print job to one of our printers therefore never loads it; a call our
// layer does not answer for such a printer opens Wine's printer then (RegistryPrinter::WineHandle).
#pragma once
#include <string>

#include <windows.h>
#include <winspool.h>

namespace qo::spool {

// True for a handle our layer opened on a printer kept in the registry.
bool IsRegistryPrinter(HANDLE printer);
// The handle to give Wine's own spooler function: Wine's printer behind one of ours (NULL with the last error
// set when Wine cannot open it), any other handle as it is.
HANDLE ForWine(HANDLE printer);
// GetPrinterW as the printer's records give it, without what our layer adds (job counts, connections):
// levels 1, 2, 4 and 9 of a registry printer from its key and the user's preferences (UserDevmode.h),
// everything else from Wine.
BOOL GetPrinterRecord(HANDLE printer, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed);

}  // namespace qo::spool

extern "C" {
BOOL WINAPI QoGetPrinterDriverW(HANDLE printer, LPWSTR environment, DWORD level, LPBYTE buffer, DWORD size,
                                LPDWORD needed);
}
