/*
 * Creates ports, printer registry keys and driver keys whose names carry this process id, and
 * records each one so the destructor can close the opened handles and delete the rest. Printers
 * are written directly into the spooler's Printers registry key, and Open reaches them through
 * OpenPrinterW.
 */
#include "SpoolerFixture.h"

#include <winspool.h>

namespace {
// In process 1234 the tag "USB" becomes "QoTest-1234-USB", so test programs running at the same
// time do not collide.
std::u16string Unique(const std::u16string& tag)
{
    return qo::Format(L"QoTest-%u-", GetCurrentProcessId()) + tag;
}

void SetText(HKEY key, const WCHAR* value, const std::u16string& text)
{
    // The byte count includes the terminating null: (length + 1) * 2 for UTF-16.
    RegSetValueExW(key, value, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                   (DWORD)((text.size() + 1) * 2));
}
}  // namespace

SpoolerFixture::~SpoolerFixture()
{
    // Handles are closed first, before the ports and printer keys they refer to are removed.
    for (HANDLE h : handles_) ClosePrinter(h);
    for (auto& p : ports_) QoDeletePort(qo::W(p));
    for (auto& p : printers_)
        RegDeleteTreeW(HKEY_LOCAL_MACHINE, qo::W(u"System\\CurrentControlSet\\Control\\Print\\Printers\\" + p));
    for (auto& d : driverKeys_) RegDeleteTreeW(HKEY_LOCAL_MACHINE, qo::W(u"Software\\" + d));
}

std::u16string SpoolerFixture::AddPort(const std::u16string& tag, const char16_t* monitor, const std::u16string& ip,
                                       const std::u16string& host)
{
    QoPortConfig port;
    port.name = Unique(tag);
    port.monitor = monitor;
    port.description = u"test port";
    port.ipAddress = ip;
    port.hostName = host;
    // Every port gets number 9100 and protocol 1, whatever its monitor is.
    port.portNumber = 9100;
    port.protocol = 1;
    QoWritePort(port);
    ports_.push_back(port.name);
    return port.name;
}

std::u16string SpoolerFixture::AddPrinter(const std::u16string& tag, const std::u16string& port,
                                          const std::u16string& driver)
{
    std::u16string name = Unique(tag);
    HKEY key;
    RegCreateKeyExW(HKEY_LOCAL_MACHINE, qo::W(u"System\\CurrentControlSet\\Control\\Print\\Printers\\" + name), 0,
                    nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    SetText(key, L"Name", name);
    SetText(key, L"Port", port);
    SetText(key, L"Printer Driver", driver);
    SetText(key, L"Print Processor", u"winprint");
    SetText(key, L"Datatype", u"RAW");
    DWORD attributes = PRINTER_ATTRIBUTE_LOCAL;
    RegSetValueExW(key, L"Attributes", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&attributes), 4);
    RegCloseKey(key);
    printers_.push_back(name);
    return name;
}

void SpoolerFixture::AddDriverKey(const std::u16string& driver, const char16_t* suffix)
{
    HKEY key;
    RegCreateKeyExW(HKEY_LOCAL_MACHINE, qo::W(u"Software\\" + driver), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                    nullptr);
    // With a null suffix the key is created empty, which is how the tests model a driver without
    // Suffix.
    if (suffix) SetText(key, L"Suffix", suffix);
    RegCloseKey(key);
    driverKeys_.push_back(driver);
}

HANDLE SpoolerFixture::Open(const std::u16string& printer)
{
    HANDLE h = nullptr;
    // A failed open returns null and records nothing, so the destructor closes only handles that
    // were really opened.
    if (!OpenPrinterW(const_cast<WCHAR*>(qo::W(printer)), &h, nullptr)) return nullptr;
    handles_.push_back(h);
    return h;
}
