// A user's printing preferences for a printer kept in the registry: the DEVMODE that OK in the printing
// preferences leaves (SetPrinterW level 9), kept per user as Windows keeps it, in HKCU "Printers\DevModePerUser"
// under the printer's name. GetPrinterW levels 2 and 9 give it in place of the printer's own DEVMODE, so the
// driver starts every sheet and every DocumentPropertiesW without an input DEVMODE from it.
#pragma once
#include <string>
#include <vector>

#include <windows.h>

namespace qo::spool {

// The user's record for the printer, whole (dmSize + dmDriverExtra bytes); empty when there is none or the
// stored value is not a whole DEVMODE.
std::vector<BYTE> UserDevmode(const std::u16string& printer);
// Keeps devmode as the user's record for the printer, or removes the record when devmode is null. A DEVMODE
// whose header does not describe a record is refused with ERROR_INVALID_PARAMETER and changes nothing.
BOOL StoreUserDevmode(const std::u16string& printer, const DEVMODEW* devmode);

}  // namespace qo::spool
