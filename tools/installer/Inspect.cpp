// qoinstall --list: the printers and ports as the spooler reports them (through our spooler layer).
// qoinstall --fax-trace DIR|off: switches the fax trace on (DIR holds the mark file) or off.
#define NOMINMAX
#include "Inspect.h"

#include "OSInterface.h"
#include "QoSpoolerQuery.h"
#include "QoWide.h"

#include <cstdio>
#include <vector>
#include <winspool.h>

namespace {

template <class Query>
std::vector<BYTE> Enumerate(Query query, DWORD* count)
{
    *count = 0;
    std::vector<BYTE> block;
    // query is an Enum*W call taking buffer, size, needed and count. When AskSpooler fails, the
    // count is reset so the loops below print nothing.
    if (!qo::AskSpooler(&block, [&](BYTE* data, DWORD size, DWORD* needed) { return query(data, size, needed, count); }))
        *count = 0;
    return block;
}

// Converts UTF-16 text to the narrow text that printf's %s prints.
std::string Text(const WCHAR* s) { return qo::Narrow(qo::U16(s)); }

}  // namespace

int ListInstallation()
{
    DWORD count = 0;
    std::vector<BYTE> printers = Enumerate(
        [](BYTE* b, DWORD n, DWORD* needed, DWORD* c) {
            return EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, b, n, needed, c);
        },
        &count);
    std::printf("Printers (%lu):\n", (unsigned long)count);
    for (DWORD i = 0; i < count; ++i) {
        // Level-2 entries sit at the block's start and their strings point into the block, so the
        // block must outlive p.
        const PRINTER_INFO_2W& p = reinterpret_cast<PRINTER_INFO_2W*>(printers.data())[i];
        std::printf("  %-28s driver \"%s\", port %s\n", Text(p.pPrinterName).c_str(), Text(p.pDriverName).c_str(),
                    Text(p.pPortName).c_str());
        HANDLE handle = nullptr;
        // A printer that cannot be opened gets no port-type line.
        if (OpenPrinterW(p.pPrinterName, &handle, nullptr)) {
            static const char* const kTypes[] = {"USB", "network", "unknown"};
            WCHAR address[64] = {};
            int type = GetPrinterPortType(handle);
            // The address shows only for a network port whose address GetPortAddress returns into
            // the 64-character buffer.
            if (type == FAX_PORT_NETWORK && GetPortAddress(handle, address, 64))
                std::printf("  %-28s port type %s, address %s\n", "", kTypes[type], Text(address).c_str());
            else
                std::printf("  %-28s port type %s\n", "", kTypes[type]);
            ClosePrinter(handle);
        }
    }
    // count is reused here; Enumerate sets it again.
    std::vector<BYTE> ports = Enumerate(
        [](BYTE* b, DWORD n, DWORD* needed, DWORD* c) { return EnumPortsW(nullptr, 2, b, n, needed, c); }, &count);
    std::printf("Ports (%lu):\n", (unsigned long)count);
    for (DWORD i = 0; i < count; ++i) {
        const PORT_INFO_2W& p = reinterpret_cast<PORT_INFO_2W*>(ports.data())[i];
        std::printf("  %-16s monitor \"%s\", %s\n", Text(p.pPortName).c_str(), Text(p.pMonitorName).c_str(),
                    Text(p.pDescription).c_str());
    }
    // Always returns exit code 0, even when an enumeration came back empty.
    return 0;
}

int SwitchFaxTrace(std::u16string folder)
{
    HKEY key;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Quorel", 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                        nullptr) != ERROR_SUCCESS) {
        std::fprintf(stderr, "qoinstall: cannot open HKLM\\SOFTWARE\\Quorel\n");
        return 1;
    }
    // off removes only the value; the folder and its mark file stay.
    if (folder == u"off") {
        RegDeleteValueW(key, L"faxtrace");
        RegCloseKey(key);
        std::printf("qoinstall: fax trace off\n");
        return 0;
    }
    // The value is joined to the mark file's name without a separator: it must end with a backslash.
    if (folder.empty() || folder.back() != u'\\') folder += u'\\';
    // An existing folder is fine here. A folder that cannot be made shows up below as the mark
    // file failing.
    CreateDirectoryW(qo::W(folder), nullptr);
    std::u16string mark = folder + u"qoFaxLog.mark";
    // OPEN_ALWAYS keeps an existing mark file as it is.
    HANDLE file = CreateFileW(qo::W(mark), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, 0, nullptr);
    LONG rc = RegSetValueExW(key, L"faxtrace", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                             (DWORD)((folder.size() + 1) * sizeof(char16_t)));
    RegCloseKey(key);
    // Exit code 0 needs both the mark file and the value; the value is set before this check
    // either way.
    if (file == INVALID_HANDLE_VALUE || rc != ERROR_SUCCESS) {
        std::fprintf(stderr, "qoinstall: cannot switch the fax trace on in %s\n", qo::Narrow(folder).c_str());
        return 1;
    }
    CloseHandle(file);
    std::printf("qoinstall: fax trace on: %s\n", qo::Narrow(mark).c_str());
    return 0;
}
