/*
 * Keeps the user's DEVMODE for each printer as a REG_BINARY value named after the printer under
 * HKCU "Printers\DevModePerUser". Reading checks the value twice: its type and size against fixed
 * bounds before fetching it, then that the header's dmSize plus dmDriverExtra equals the bytes
 * fetched. Any mismatch gives an empty record. Storing checks the header the same way and writes
 * exactly dmSize + dmDriverExtra bytes; a null DEVMODE deletes the value instead.
 */
#include "UserDevmode.h"

#include <cstddef>

namespace qo::spool {

namespace {

const WCHAR kPerUserKey[] = L"Printers\\DevModePerUser";
// Driver extra must stay below 64 KiB, so a stored record is at most sizeof(DEVMODEW) + 0x10000
// bytes.
constexpr size_t kMaxDriverExtra = 0x10000;

// A header that describes a record: at least the public fields up to dmFields, at most a whole DEVMODEW.
bool Describes(const DEVMODEW& dm)
{
    return dm.dmSize >= offsetof(DEVMODEW, dmFields) + sizeof(dm.dmFields) && dm.dmSize <= sizeof(DEVMODEW) &&
           dm.dmDriverExtra < kMaxDriverExtra;
}

}  // namespace

std::vector<BYTE> UserDevmode(const std::u16string& printer)
{
    HKEY key = nullptr;
    if (printer.empty() || RegOpenKeyExW(HKEY_CURRENT_USER, kPerUserKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return {};
    const WCHAR* name = reinterpret_cast<const WCHAR*>(printer.c_str());
    DWORD type = 0, bytes = 0;
    std::vector<BYTE> record;
    // The first query passes no buffer and learns only type and size; the lower bound guarantees
    // dmFields can be read before Describes looks at the header.
    if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &bytes) == ERROR_SUCCESS && type == REG_BINARY &&
        bytes >= offsetof(DEVMODEW, dmFields) + sizeof(DWORD) && bytes <= sizeof(DEVMODEW) + kMaxDriverExtra) {
        record.resize(bytes);
        // A value that changed size between the two queries is dropped rather than half read.
        if (RegQueryValueExW(key, name, nullptr, &type, record.data(), &bytes) != ERROR_SUCCESS ||
            bytes != record.size())
            record.clear();
    }
    RegCloseKey(key);
    if (record.empty()) return {};
    const auto* dm = reinterpret_cast<const DEVMODEW*>(record.data());
    // A header with dmSize 220 and dmDriverExtra 16 is accepted only when exactly 236 bytes were
    // stored.
    if (!Describes(*dm) || size_t(dm->dmSize) + dm->dmDriverExtra != record.size()) return {};
    return record;
}

BOOL StoreUserDevmode(const std::u16string& printer, const DEVMODEW* devmode)
{
    // A null DEVMODE is allowed here, since it means "remove the record".
    if (printer.empty() || (devmode && !Describes(*devmode))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const WCHAR* name = reinterpret_cast<const WCHAR*>(printer.c_str());
    HKEY key = nullptr;
    LONG rc = RegCreateKeyExW(HKEY_CURRENT_USER, kPerUserKey, 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &key,
                              nullptr);
    if (rc == ERROR_SUCCESS) {
        if (devmode) {
            // The driver extra bytes must follow the header in the caller's memory; both are
            // written as one value.
            rc = RegSetValueExW(key, name, 0, REG_BINARY, reinterpret_cast<const BYTE*>(devmode),
                                DWORD(devmode->dmSize) + devmode->dmDriverExtra);
        } else {
            rc = RegDeleteValueW(key, name);
            // Removing a record that was never stored still succeeds.
            if (rc == ERROR_FILE_NOT_FOUND) rc = ERROR_SUCCESS;
        }
        RegCloseKey(key);
    }
    if (rc != ERROR_SUCCESS) {
        SetLastError(rc);
        return FALSE;
    }
    return TRUE;
}

}  // namespace qo::spool
