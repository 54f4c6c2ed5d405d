// A printer of the test prefix written as the spooler keeps it: a key under Control\Print\Printers.
#pragma once
#include <windows.h>
#include <winspool.h>

#include <string>

#include "QoWide.h"

namespace pcl6test {

inline bool WritePrinterKey(const WCHAR* printer, const std::u16string& port, const std::u16string& driver)
{
    const std::u16string name = u"System\\CurrentControlSet\\Control\\Print\\Printers\\" + qo::U16(printer);
    HKEY key;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, qo::W(name), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr))
        return false;
    auto text = [&](const WCHAR* value, const std::u16string& data) {
        RegSetValueExW(key, value, 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                       DWORD((data.size() + 1) * sizeof(WCHAR)));
    };
    text(L"Name", qo::U16(printer));
    text(L"Port", port);
    text(L"Printer Driver", driver);
    text(L"Print Processor", u"winprint");
    text(L"Datatype", u"RAW");
    DWORD attributes = PRINTER_ATTRIBUTE_LOCAL, priority = 1;
    RegSetValueExW(key, L"Attributes", 0, REG_DWORD, reinterpret_cast<BYTE*>(&attributes), sizeof(attributes));
    RegSetValueExW(key, L"Priority", 0, REG_DWORD, reinterpret_cast<BYTE*>(&priority), sizeof(priority));
    RegCloseKey(key);
    return true;
}

// The sheets of a printer of this driver take their pages from the library of that suffix ("enus": the English
// library of the driver folder), as the installer's "Suffix" setting chooses it.
inline bool WriteDriverSuffix(const std::u16string& driver, const std::u16string& suffix)
{
    HKEY key;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, qo::W(u"Software\\" + driver), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                        &key, nullptr))
        return false;
    const LSTATUS rc = RegSetValueExW(key, L"Suffix", 0, REG_SZ, reinterpret_cast<const BYTE*>(suffix.c_str()),
                                      DWORD((suffix.size() + 1) * sizeof(char16_t)));
    RegCloseKey(key);
    return rc == ERROR_SUCCESS;
}

// Removes the printer's key and the driver's settings key written above.
inline void DeletePrinterAndDriverKeys(const std::u16string& printer, const std::u16string& driver)
{
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, qo::W(u"System\\CurrentControlSet\\Control\\Print\\Printers\\" + printer));
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, qo::W(u"Software\\" + driver));
}

}  // namespace pcl6test
