// qoinstall [--device-address ADDR] | --list | --fax-trace DIR|off
// Installs the package into the Wine prefix it runs in: the two printer drivers (their files already lie
// in the driver folder), the ports of our three port monitors, the printers "Quorel CedarFX Series PCL6"
// (on USB001) and "Quorel CedarFX Fax" (on the standard TCP/IP port IP_<ADDR>), and the registry values the
// components read. Running it again brings an installed prefix up to date; the fax printer keeps its
// device's address (127.0.0.1 on a first install).
// With --device-address in a prefix where the package is installed, only the fax printer's port is moved to
// ADDR: nothing else of the installation is written again. In a prefix without it, the package is installed
// with the fax printer's port at ADDR.
#define NOMINMAX
#include <winsock2.h>
#include <ws2tcpip.h>

#include "Inspect.h"
#include "Pcl6Support.h"
#include "QoPortConfig.h"
#include "QoPortMonitor.h"
#include "QoStrSafe.h"
#include "QoWide.h"
#include "StatusLanguage.h"
#include "UIResource.h"

#include <cstdio>
#include <string>
#include <utility>
#include <vector>
#include <winspool.h>
#include <ddk/winddiui.h>

namespace {

const char16_t kPclPrinter[] = u"Quorel CedarFX Series PCL6";
const char16_t kFaxPrinter[] = u"Quorel CedarFX Fax";
const char16_t kEnvironment[] = u"Windows x64";

// The PCL6 driver package's INF as Windows keeps an installed package's INF: a copy named oem<N>.inf in the
// "inf" folder of the Windows directory. The device settings page shows the version of its DriverVer line.
const char kPclInf[] =
    "[Version]\r\n"
    "Signature=\"$Windows NT$\"\r\n"
    "Class=Printer\r\n"
    "ClassGuid={4D36E979-E325-11CE-BFC1-08002BE10318}\r\n"
    "Provider=Quorel\r\n"
    "DriverVer=12/01/2026,6.0.0.1\r\n"
    "\r\n"
    "[Quorel]\r\n"
    "Quorel CedarFX Series PCL6=qorowan.inf\r\n";

int g_failures = 0;

void Report(const char* what, const std::u16string& name, DWORD error)
{
    if (error == ERROR_SUCCESS) {
        std::printf("qoinstall: %s %s\n", what, qo::Narrow(name).c_str());
    } else {
        std::fprintf(stderr, "qoinstall: %s %s failed (error %lu)\n", what, qo::Narrow(name).c_str(),
                     (unsigned long)error);
        ++g_failures;
    }
}

// A list of names as a REG_MULTI_SZ / DRIVER_INFO_3W dependent-files block.
std::u16string MultiSz(const std::vector<std::u16string>& names)
{
    std::u16string block;
    for (const auto& n : names) block += n + u'\0';
    return block + u'\0';
}

struct DriverSpec {
    std::u16string name, driver, config, data, help;
    std::vector<std::u16string> dependents;
};

LONG SetText(HKEY key, const WCHAR* value, const std::u16string& text, DWORD type = REG_SZ)
{
    DWORD bytes = (DWORD)((type == REG_MULTI_SZ ? text.size() : text.size() + 1) * sizeof(char16_t));
    return RegSetValueExW(key, value, 0, type, reinterpret_cast<const BYTE*>(text.c_str()), bytes);
}

LONG SetNumber(HKEY key, const WCHAR* value, DWORD number)
{
    return RegSetValueExW(key, value, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof(number));
}

// The spooler's own call first; Wine refuses a driver whose files are not all there yet, so then the
// driver's registry entry is written directly, as the spooler would have.
DWORD InstallDriver(const DriverSpec& spec, const std::u16string& folder)
{
    std::u16string dependents = MultiSz(spec.dependents);
    auto path = [&](const std::u16string& file) { return folder + u"\\" + file; };
    std::u16string driver = path(spec.driver), config = path(spec.config), data = path(spec.data),
                   help = path(spec.help);
    DRIVER_INFO_3W info = {};
    info.cVersion = 3;
    info.pName = const_cast<WCHAR*>(qo::W(spec.name));
    info.pDriverPath = qo::W(driver);
    info.pConfigFile = qo::W(config);
    info.pDataFile = qo::W(data);
    info.pHelpFile = qo::W(help);
    info.pDependentFiles = qo::W(dependents);
    info.pDefaultDataType = const_cast<WCHAR*>(L"RAW");
    std::u16string environment = kEnvironment;
    info.pEnvironment = qo::W(environment);
    if (AddPrinterDriverExW(nullptr, 3, reinterpret_cast<BYTE*>(&info), APD_COPY_NEW_FILES)) return ERROR_SUCCESS;
    DWORD apiError = GetLastError();

    std::u16string keyName = u"System\\CurrentControlSet\\Control\\Print\\Environments\\Windows x64\\Drivers\\"
                             u"Version-3\\" + spec.name;
    HKEY key;
    LONG rc = RegCreateKeyExW(HKEY_LOCAL_MACHINE, qo::W(keyName), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                              nullptr);
    if (rc != ERROR_SUCCESS) return apiError;
    SetNumber(key, L"Version", 3);
    SetText(key, L"Driver", spec.driver);
    SetText(key, L"Configuration File", spec.config);
    SetText(key, L"Data File", spec.data);
    SetText(key, L"Help File", spec.help);
    SetText(key, L"Dependent Files", dependents, REG_MULTI_SZ);
    SetText(key, L"Datatype", u"RAW");
    SetText(key, L"Monitor", u"");
    RegCloseKey(key);
    return ERROR_SUCCESS;
}

bool IsIPv4Literal(const std::u16string& address)
{
    in_addr parsed;
    return InetPtonW(AF_INET, qo::W(address), &parsed) == 1;
}

// The fax printer's standard TCP/IP port for the device at address, as a first install makes it.
QoPortConfig FaxTcpPort(const std::u16string& address)
{
    QoPortConfig tcp;
    tcp.name = u"IP_" + address;
    tcp.monitor = qo::U16(QO_MONITOR_TCP);
    tcp.description = u"Standard TCP/IP Port";
    (IsIPv4Literal(address) ? tcp.ipAddress : tcp.hostName) = address;
    tcp.portNumber = 9100;
    tcp.protocol = PROTOCOL_RAWTCP_TYPE;
    tcp.snmpCommunity = u"public";
    tcp.snmpEnabled = 1;
    tcp.snmpIndex = 1;
    return tcp;
}

DWORD InstallPorts(const std::u16string& address, std::u16string* faxPort)
{
    // Its own three ports are written again; other ports of the prefix stay as they are (the fax printer keeps its
    // address, and a move with --device-address removes the port it left).
    QoPortConfig usb;
    usb.name = u"USB001";
    usb.monitor = qo::U16(QO_MONITOR_USB);
    usb.description = u"Virtual printer port for USB";

    QoPortConfig wsd;
    wsd.name = u"WSD-1";
    wsd.monitor = qo::U16(QO_MONITOR_WSD);
    wsd.description = u"WSD Port";

    QoPortConfig tcp = FaxTcpPort(address);
    *faxPort = tcp.name;

    // The fax printer's port, when it is there already, keeps what was set on it (its port number, SNMP).
    QoPortConfig existing;
    const bool keepTcp = QoReadPort(qo::W(tcp.name), &existing) && existing.monitor == tcp.monitor;
    for (const QoPortConfig* port : {&usb, &tcp, &wsd}) {
        LONG rc = port == &tcp && keepTcp ? ERROR_SUCCESS : QoWritePort(*port);
        Report("port", port->name, rc);
        if (rc != ERROR_SUCCESS) return rc;
    }
    return ERROR_SUCCESS;
}

// The per-user device lists that printing applications read: the printer on its port.
void WriteDeviceLists(const std::u16string& name, const std::u16string& port)
{
    const std::pair<const WCHAR*, std::u16string> lists[] = {
        {L"Software\\Microsoft\\Windows NT\\CurrentVersion\\Devices", u"winspool," + port},
        {L"Software\\Microsoft\\Windows NT\\CurrentVersion\\PrinterPorts", u"winspool," + port + u",15,45"},
    };
    for (const auto& [listKey, entry] : lists) {
        HKEY key;
        if (RegCreateKeyExW(HKEY_CURRENT_USER, listKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) ==
            ERROR_SUCCESS) {
            SetText(key, qo::W(name), entry);
            RegCloseKey(key);
        }
    }
}

// Defines the printer as the spooler keeps it (its registry key), or puts an existing one on the given
// port and driver. Wine's AddPrinterW would load the driver file as a display driver to ask it for a
// DEVMODE; the drivers' own DEVMODE comes from their user-interface library at run time instead.
DWORD InstallPrinter(const std::u16string& name, const std::u16string& driver, const std::u16string& port)
{
    std::u16string keyName = u"System\\CurrentControlSet\\Control\\Print\\Printers\\" + name;
    HKEY key;
    DWORD disposition = 0;
    LONG rc = RegCreateKeyExW(HKEY_LOCAL_MACHINE, qo::W(keyName), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                              &disposition);
    if (rc != ERROR_SUCCESS) return rc;
    rc = SetText(key, L"Name", name);
    if (rc == ERROR_SUCCESS) rc = SetText(key, L"Port", port);
    if (rc == ERROR_SUCCESS) rc = SetText(key, L"Printer Driver", driver);
    if (rc == ERROR_SUCCESS && disposition == REG_CREATED_NEW_KEY) {
        SetText(key, L"Print Processor", u"winprint");
        SetText(key, L"Datatype", u"RAW");
        SetText(key, L"Description", u"");
        SetText(key, L"Location", u"");
        SetText(key, L"Parameters", u"");
        SetText(key, L"Separator File", u"");
        SetText(key, L"Share Name", u"");
        SetNumber(key, L"Attributes", PRINTER_ATTRIBUTE_LOCAL);
        SetNumber(key, L"Priority", 1);
        SetNumber(key, L"Default Priority", 0);
        SetNumber(key, L"StartTime", 0);
        SetNumber(key, L"UntilTime", 0);
        SetNumber(key, L"Status", 0);
    }
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS) return rc;

    WriteDeviceLists(name, port);
    return ERROR_SUCCESS;
}

// What the spooler does when a printer is added: its driver's user-interface library is told, and keeps the
// printer's default settings. Driver libraries stay loaded (a Winelib library does not load a second time).
DWORD InitializePrinter(const std::u16string& printer, const std::u16string& folder, const std::u16string& config)
{
    std::u16string path = folder + u"\\" + config;
    HMODULE ui = LoadLibraryExW(qo::W(path), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!ui) return GetLastError();
    auto printerEvent = reinterpret_cast<BOOL(WINAPI*)(LPWSTR, INT, DWORD, LPARAM)>(GetProcAddress(ui, "DrvPrinterEvent"));
    if (!printerEvent) return ERROR_PROC_NOT_FOUND;
    std::u16string name = printer;
    SetLastError(ERROR_SUCCESS);
    if (printerEvent(const_cast<WCHAR*>(qo::W(name)), PRINTER_EVENT_INITIALIZE, PRINTER_EVENT_FLAG_NO_UI, 0))
        return ERROR_SUCCESS;
    return GetLastError() != ERROR_SUCCESS ? GetLastError() : ERROR_GEN_FAILURE;
}

const std::u16string kPrintersKey = u"System\\CurrentControlSet\\Control\\Print\\Printers";

// A printer's "Port" value; false when the printer is not defined.
bool ReadPrinterPort(const std::u16string& printer, std::u16string* port)
{
    HKEY key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, qo::W(kPrintersKey + u"\\" + printer), 0, KEY_QUERY_VALUE, &key) !=
        ERROR_SUCCESS)
        return false;
    WCHAR text[MAX_PATH] = {};
    DWORD type = 0, size = sizeof(text) - sizeof(WCHAR);
    if (RegQueryValueExW(key, L"Port", nullptr, &type, reinterpret_cast<BYTE*>(text), &size) != ERROR_SUCCESS ||
        type != REG_SZ)
        text[0] = 0;
    RegCloseKey(key);
    *port = qo::U16(text);
    return true;
}

// The address of the fax printer's device: that of its standard TCP/IP port, empty when it has none.
std::u16string InstalledFaxAddress()
{
    std::u16string portName;
    QoPortConfig port;
    if (!ReadPrinterPort(kFaxPrinter, &portName) || !QoReadPort(qo::W(portName), &port) ||
        port.monitor != qo::U16(QO_MONITOR_TCP))
        return u"";
    return port.ipAddress.empty() ? port.hostName : port.ipAddress;
}

// Whether any printer's "Port" (a list separated by commas) names the port.
bool PortInUse(const std::u16string& portName)
{
    HKEY printers;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, qo::W(kPrintersKey), 0, KEY_READ, &printers) != ERROR_SUCCESS) return false;
    bool used = false;
    WCHAR name[MAX_PATH];
    for (DWORD i = 0; !used; ++i) {
        DWORD length = ARRAYSIZE(name);
        if (RegEnumKeyExW(printers, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        std::u16string ports;
        if (!ReadPrinterPort(qo::U16(name), &ports)) continue;
        for (size_t start = 0; start <= ports.size() && !used;) {
            size_t comma = ports.find(u',', start);
            if (comma == std::u16string::npos) comma = ports.size();
            used = ports.substr(start, comma - start) == portName;
            start = comma + 1;
        }
    }
    RegCloseKey(printers);
    return used;
}

// Puts the fax printer on the standard TCP/IP port of address and writes nothing else of the installation: the
// new port is the old one's copy (its port number, protocol and SNMP settings kept) with the new address, or a
// new port when the printer was on none of ours; the old port goes when no printer uses it any more.
// -1 when the fax printer is not installed; otherwise the exit code.
int MoveFaxPort(const std::u16string& address)
{
    std::u16string oldName;
    if (!ReadPrinterPort(kFaxPrinter, &oldName)) return -1;
    const std::u16string newName = u"IP_" + address;
    QoPortConfig oldPort, existing;
    const bool oldIsTcp = QoReadPort(qo::W(oldName), &oldPort) && oldPort.monitor == qo::U16(QO_MONITOR_TCP);
    if (oldName == newName && oldIsTcp) {
        std::printf("qoinstall: the fax printer is on %s already\n", qo::Narrow(newName).c_str());
        return 0;
    }
    if (!QoReadPort(qo::W(newName), &existing)) {
        LONG rc = ERROR_SUCCESS;
        if (oldIsTcp) {
            const std::u16string ports = qo::U16(QO_PORTS_KEY) + u"\\";
            HKEY from = nullptr, to = nullptr;
            rc = RegOpenKeyExW(HKEY_LOCAL_MACHINE, qo::W(ports + oldName), 0, KEY_READ, &from);
            if (rc == ERROR_SUCCESS)
                rc = RegCreateKeyExW(HKEY_LOCAL_MACHINE, qo::W(ports + newName), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                     &to, nullptr);
            if (rc == ERROR_SUCCESS) rc = RegCopyTreeW(from, nullptr, to);
            const bool literal = IsIPv4Literal(address);
            if (rc == ERROR_SUCCESS) rc = SetText(to, L"IPAddress", literal ? address : u"");
            if (rc == ERROR_SUCCESS) rc = SetText(to, L"HostName", literal ? u"" : address);
            if (to) RegCloseKey(to);
            if (from) RegCloseKey(from);
            if (rc != ERROR_SUCCESS) QoDeletePort(qo::W(newName));
        } else {
            rc = QoWritePort(FaxTcpPort(address));
        }
        Report("port", newName, rc);
        if (rc != ERROR_SUCCESS) return 1;
    }
    HKEY key;
    LONG rc = RegOpenKeyExW(HKEY_LOCAL_MACHINE, qo::W(kPrintersKey + u"\\" + kFaxPrinter), 0, KEY_SET_VALUE, &key);
    if (rc == ERROR_SUCCESS) {
        rc = SetText(key, L"Port", newName);
        RegCloseKey(key);
    }
    Report("printer on its new port", kFaxPrinter, rc);
    if (rc != ERROR_SUCCESS) return 1;
    WriteDeviceLists(kFaxPrinter, newName);
    if (oldIsTcp && !PortInUse(oldName)) Report("removing the port", oldName, QoDeletePort(qo::W(oldName)));
    return g_failures ? 1 : 0;
}

// Writes the text as the value, or removes the value when text is null (a missing value is no error).
DWORD SetSetting(const std::u16string& keyName, const WCHAR* value, const char16_t* text)
{
    HKEY key;
    LONG rc = RegCreateKeyExW(HKEY_LOCAL_MACHINE, qo::W(keyName), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                              nullptr);
    if (rc != ERROR_SUCCESS) return rc;
    if (text) {
        rc = SetText(key, value, text);
    } else {
        rc = RegDeleteValueW(key, value);
        if (rc == ERROR_FILE_NOT_FOUND) rc = ERROR_SUCCESS;
    }
    RegCloseKey(key);
    return rc;
}

bool FileExists(const std::u16string& path)
{
    DWORD attributes = GetFileAttributesW(qo::W(path));
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The language settings of the installed package, for the system's language.
struct LanguageChoice {
    std::u16string pclSuffix;  // empty: no "Suffix", the PCL6 library's default (English)
    std::u16string faxSuffix;
    std::u16string language;
};

// The PCL6 library gets its locale code and finds the library that ships itself (the code, its language,
// then English). The fax libraries and the status programs have no such fallback (the fax monitor and the
// address book would show their built-in Chinese, the status monitor would not start): they get a language
// only when its library lies in the driver folder (and, for the status programs, the system folder).
LanguageChoice ChooseLanguage(LANGID language, const std::u16string& driverFolder, const std::u16string& systemFolder)
{
    LanguageChoice choice{u"", u"enus", u"English"};
    const std::u16string pcl = qo::U16(LocaleSuffixFor(language));
    if (pcl.size() < 2 || CompareStringOrdinal(qo::W(pcl), 2, L"en", 2, TRUE) != CSTR_EQUAL) choice.pclSuffix = pcl;

    if (const WCHAR* fax = LookupResSuffix(language)) {
        const std::u16string code = qo::U16(fax);
        if (FileExists(driverFolder + u"\\qocedarfax" + code + u".dll")) choice.faxSuffix = code;
    }

    // The status programs' library "qocedarsm<code>.dll"; the address book, which reads the same value,
    // names its library "qocedarfaxaddr<code>.dll" with the same code for every language both know.
    const std::u16string name = LanguageNameForLangId(language);
    const std::u16string file = qo::U16(LanguageLibraryFileName(name));
    const std::u16string prefix = u"qocedarsm", english = u"qocedarsmenus.dll";
    if (file != english && file.size() > prefix.size() + 4) {
        const std::u16string code = file.substr(prefix.size(), file.size() - prefix.size() - 4);
        if (FileExists(systemFolder + u"\\" + file) &&
            FileExists(driverFolder + u"\\qocedarfaxaddr" + code + u".dll"))
            choice.language = name;
    }
    return choice;
}

// Writes kPclInf over the oem<N>.inf of an earlier run (the one whose [Quorel] section names the PCL6
// printer), else as the first free oem<N>.inf; the file is written under a temporary name first.
DWORD InstallPclInf(std::u16string* written)
{
    WCHAR windows[MAX_PATH];
    UINT n = GetWindowsDirectoryW(windows, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return GetLastError() ? GetLastError() : ERROR_PATH_NOT_FOUND;
    const std::u16string folder = qo::U16(windows) + u"\\inf";
    CreateDirectoryW(qo::W(folder), nullptr);
    std::u16string target;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(qo::W(folder + u"\\oem*.inf"), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::u16string path = folder + u"\\" + qo::U16(found.cFileName);
            WCHAR entry[MAX_PATH] = {};
            GetPrivateProfileStringW(L"Quorel", qo::W(std::u16string(kPclPrinter)), L"", entry, MAX_PATH,
                                     qo::W(path));
            if (entry[0]) target = path;
        } while (target.empty() && FindNextFileW(search, &found));
        FindClose(search);
    }
    for (int i = 0; target.empty() && i < 10000; ++i) {
        const std::u16string path = folder + u"\\oem" + qo::Widen(std::to_string(i)) + u".inf";
        if (GetFileAttributesW(qo::W(path)) == INVALID_FILE_ATTRIBUTES) target = path;
    }
    if (target.empty()) return ERROR_FILE_EXISTS;
    const std::u16string part = target + u".part";
    HANDLE file = CreateFileW(qo::W(part), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return GetLastError();
    DWORD count = 0;
    const DWORD size = DWORD(sizeof(kPclInf) - 1);
    BOOL ok = WriteFile(file, kPclInf, size, &count, nullptr) && count == size;
    DWORD error = ok ? ERROR_SUCCESS : GetLastError();
    CloseHandle(file);
    if (ok && !MoveFileExW(qo::W(part), qo::W(target), MOVEFILE_REPLACE_EXISTING)) error = GetLastError();
    if (error != ERROR_SUCCESS) {
        DeleteFileW(qo::W(part));
        return error;
    }
    *written = target;
    return ERROR_SUCCESS;
}

}  // namespace

extern "C" int wmain(int argc, WCHAR** argv)
{
    std::u16string address = u"127.0.0.1";
    bool addressGiven = false;
    for (int i = 1; i < argc; ++i) {
        std::u16string arg = qo::U16(argv[i]);
        if (arg == u"--device-address" && i + 1 < argc) {
            address = qo::U16(argv[++i]);
            addressGiven = true;
        } else if (arg == u"--list" && argc == 2) {
            return ListInstallation();
        } else if (arg == u"--fax-trace" && argc == 3) {
            return SwitchFaxTrace(qo::U16(argv[2]));
        } else {
            std::fprintf(stderr, "usage: qoinstall [--device-address ADDR] | --list | --fax-trace DIR|off\n");
            return 2;
        }
    }
    // A port name and a host name hold no blanks, backslashes or commas (a comma separates port lists).
    auto goodAddress = [](const std::u16string& a) {
        return !a.empty() && a.size() < MAX_NETWORKNAME_LEN && a.find_first_of(u" \\,/\"") == std::u16string::npos;
    };
    if (!goodAddress(address)) {
        std::fprintf(stderr, "qoinstall: bad device address %s\n", qo::Narrow(address).c_str());
        return 2;
    }
    if (addressGiven) {
        const int moved = MoveFaxPort(address);
        if (moved >= 0) return moved;
    } else {
        const std::u16string installed = InstalledFaxAddress();
        if (goodAddress(installed)) address = installed;
    }

    WCHAR directory[MAX_PATH];
    DWORD needed = 0;
    if (!GetPrinterDriverDirectoryW(nullptr, nullptr, 1, reinterpret_cast<BYTE*>(directory), sizeof(directory),
                                    &needed)) {
        std::fprintf(stderr, "qoinstall: no printer-driver directory (error %lu)\n", (unsigned long)GetLastError());
        return 1;
    }
    std::u16string folder = qo::U16(directory) + u"\\3";

    std::u16string faxPort;
    if (InstallPorts(address, &faxPort) != ERROR_SUCCESS) return 1;

    DriverSpec fax{std::u16string(kFaxPrinter), u"qocedarfaxdr.dll", u"qocedarfaxui.dll", u"qocedarfaxuicfg.xml",
                   u"qocedarfaxenus.chm",
                   {u"qocedarfaxaddr.exe", u"qocedarfaxmon.exe", u"qocedarfaxenus.dll", u"rasterpack.dll",
                    u"qospool.dll"}};
    // The PCL6 printer's rendering library is qopcl6render.dll on the graphics engine (tools/pcl6render).
    DriverSpec pcl{std::u16string(kPclPrinter), u"qopcl6render.dll", u"qorowanPCL6UI.dll", u"qorowanPCL6.gpd",
                   u"qorowanPCL6UIenus.chm",
                   {u"qorowanPCL6UIenus.dll", u"qorowanPCL6UIResBmp.dll", u"qospool.dll", u"qodevices.dll",
                    u"qoengine.dll"}};
    for (const DriverSpec* spec : {&pcl, &fax}) Report("driver", spec->name, InstallDriver(*spec, folder));

    Report("printer", kPclPrinter, InstallPrinter(kPclPrinter, kPclPrinter, u"USB001"));
    Report("printer", kFaxPrinter, InstallPrinter(kFaxPrinter, kFaxPrinter, faxPort));
    Report("initialising printer", kPclPrinter, InitializePrinter(kPclPrinter, folder, pcl.config));
    std::u16string inf;
    DWORD infError = InstallPclInf(&inf);
    Report("driver INF", infError == ERROR_SUCCESS ? inf : std::u16string(u"oem*.inf"), infError);

    // The install language is the system's user-interface language, as the package's installer takes it.
    WCHAR system[MAX_PATH];
    UINT systemChars = GetSystemDirectoryW(system, MAX_PATH);
    const LanguageChoice choice = ChooseLanguage(GetSystemDefaultUILanguage(), folder,
                                                 systemChars && systemChars < MAX_PATH ? qo::U16(system) : u"");
    const std::u16string pclKey = u"Software\\" + std::u16string(kPclPrinter);
    Report("setting Suffix of", kPclPrinter,
           SetSetting(pclKey, L"Suffix", choice.pclSuffix.empty() ? nullptr : choice.pclSuffix.c_str()));
    Report("setting Suffix of", kFaxPrinter,
           SetSetting(u"Software\\" + std::u16string(kFaxPrinter), L"Suffix", choice.faxSuffix.c_str()));
    Report("setting Language of", kPclPrinter, SetSetting(pclKey, L"Language", choice.language.c_str()));
    return g_failures ? 1 : 0;
}
