/*
 * Keeps spooler port settings in the registry, one subkey per port under HKEY_LOCAL_MACHINE, and
 * decides whether a port name leads anywhere. QoReadPorts walks every subkey under a named mutex
 * and retries while the key keeps changing. QoReadPort and QoPortRefusal both build on that whole
 * list. QoWritePort replaces a port by deleting its key and writing it afresh under the same
 * mutex. Values of the wrong registry type read as empty text or zero.
 */
#include "QoPortConfig.h"

#include "QoPrefixLock.h"

#include "QoWide.h"

namespace {

std::u16string ReadText(HKEY key, const WCHAR* value)
{
    // Sizes are in bytes. A failed first query or a value that is not REG_SZ yields empty text, so
    // callers cannot tell a missing value from an empty one.
    DWORD type = 0, size = 0;
    if (RegQueryValueExW(key, value, nullptr, &type, nullptr, &size) != ERROR_SUCCESS || type != REG_SZ) return {};
    // One extra character leaves room for a terminator the stored data may lack. Example: "abc"
    // stored with its terminator is 8 bytes, giving a 5-character buffer; the read returns 8, the
    // resize keeps 4 and the loop strips the null, leaving 3.
    std::u16string text(size / sizeof(WCHAR) + 1, u'\0');
    size = (DWORD)(text.size() * sizeof(WCHAR));
    if (RegQueryValueExW(key, value, nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &size) != ERROR_SUCCESS)
        return {};
    text.resize(size / sizeof(WCHAR));
    while (!text.empty() && text.back() == u'\0') text.pop_back();
    return text;
}

DWORD ReadNumber(HKEY key, const WCHAR* value)
{
    // A missing value, a failed read and a value of another type all give 0, the same as a stored
    // 0.
    DWORD type = 0, number = 0, size = sizeof(number);
    if (RegQueryValueExW(key, value, nullptr, &type, reinterpret_cast<BYTE*>(&number), &size) != ERROR_SUCCESS ||
        type != REG_DWORD)
        return 0;
    return number;
}

// "PortNumber" is a DWORD; anything else there is told in words (a missing value is no fault).
std::u16string PortNumberFault(HKEY key)
{
    DWORD type = 0, size = 0;
    if (RegQueryValueExW(key, L"PortNumber", nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return {};
    // A DWORD is read as a number only if it is exactly four bytes, otherwise it falls through to
    // the cases below. Example: 70000 gives "PortNumber 70000", while 0 and 9100 give no fault.
    if (type == REG_DWORD && size == sizeof(DWORD)) {
        DWORD number = ReadNumber(key, L"PortNumber");
        return number > 65535 ? u"PortNumber " + qo::Widen(std::to_string(number)) : u"";
    }
    if (type == REG_SZ) {
        std::u16string text = ReadText(key, L"PortNumber");
        return text.empty() ? u"an empty PortNumber" : u"PortNumber \"" + text + u"\", which is text";
    }
    // A value of any other type with no data counts as empty; one with data is named by its
    // numeric registry type.
    if (size == 0) return u"an empty PortNumber";
    return u"a PortNumber of registry type " + qo::Widen(std::to_string(type));
}

LONG WriteText(HKEY key, const WCHAR* value, const std::u16string& text)
{
    return RegSetValueExW(key, value, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                          (DWORD)((text.size() + 1) * sizeof(char16_t)));
}

LONG WriteNumber(HKEY key, const WCHAR* value, DWORD number)
{
    return RegSetValueExW(key, value, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof(number));
}

bool ReadPortKey(HKEY ports, const WCHAR* name, QoPortConfig* port)
{
    HKEY key;
    if (RegOpenKeyExW(ports, name, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    // The fields are filled whether or not Monitor exists, but the caller keeps the port only when
    // Monitor is non-empty.
    port->name = qo::U16(name);
    port->monitor = ReadText(key, L"Monitor");
    port->description = ReadText(key, L"Description");
    port->hostName = ReadText(key, L"HostName");
    port->ipAddress = ReadText(key, L"IPAddress");
    port->queue = ReadText(key, L"Queue");
    port->snmpCommunity = ReadText(key, L"SNMP Community");
    port->portNumber = ReadNumber(key, L"PortNumber");
    // PortNumber is read twice: once as a number (0 when not a DWORD) and once as text explaining
    // why it is no usable TCP port number.
    port->portNumberFault = PortNumberFault(key);
    port->protocol = ReadNumber(key, L"Protocol");
    port->snmpEnabled = ReadNumber(key, L"SNMP Enabled");
    port->snmpIndex = ReadNumber(key, L"SNMP Index");
    RegCloseKey(key);
    return !port->monitor.empty();
}

// The prefix-wide mutex of the port keys: a writer replaces a port (its key removed, made again and filled
// value by value) as one step, and a walk never sees a port half written or missing meanwhile.
HANDLE PortsMutex()
{
    // Created once per process on first use and kept open; processes using the same name share the
    // one mutex.
    static HANDLE mutex = CreateMutexW(nullptr, FALSE, L"QoSpoolPorts");
    return mutex;
}

}  // namespace

std::vector<QoPortConfig> QoReadPorts()
{
    std::vector<QoPortConfig> result;
    QoPrefixLock lock(PortsMutex());
    HKEY ports;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, QO_PORTS_KEY, 0, KEY_READ, &ports) != ERROR_SUCCESS) return result;
    // Writers that do not take the lock (a .reg file imported meanwhile) can still change the list under the
    // walk, and enumeration by index then skips keys: read the names again until the key did not change.
    for (int attempt = 0; attempt < 20; ++attempt) {
        FILETIME before = {}, after = {};
        // The ports key's last-write time, taken before and after the walk, decides whether
        // another pass is needed.
        RegQueryInfoKeyW(ports, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                         nullptr, &before);
        std::vector<std::u16string> names;
        WCHAR name[256];
        // Any enumeration failure ends the list, both the end of the subkeys and a name that does
        // not fit the 256-character buffer.
        for (DWORD i = 0;; ++i) {
            DWORD length = ARRAYSIZE(name);
            if (RegEnumKeyExW(ports, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
            names.push_back(qo::U16(name));
        }
        // Only the final pass's ports are returned; if all 20 passes saw a change, the last one is
        // kept as it stands.
        result.clear();
        for (const std::u16string& n : names) {
            QoPortConfig port;
            if (ReadPortKey(ports, qo::W(n), &port)) result.push_back(std::move(port));
        }
        RegQueryInfoKeyW(ports, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                         nullptr, &after);
        if (CompareFileTime(&before, &after) == 0) break;
        Sleep(1);
    }
    RegCloseKey(ports);
    return result;
}

bool QoReadPort(const WCHAR* name, QoPortConfig* port)
{
    if (!name || !*name) return false;
    // Key names ignore case; port names do not.
    for (QoPortConfig& candidate : QoReadPorts()) {
        // Example: a port stored as "LPT1:" is not found by "lpt1:", though the registry would
        // open its key under either name.
        if (candidate.name == qo::U16(name)) {
            *port = std::move(candidate);
            return true;
        }
    }
    return false;
}

LONG QoWritePort(const QoPortConfig& port)
{
    QoPrefixLock lock(PortsMutex());
    // Deleting first keeps values from an earlier configuration, such as TCP values of a port now
    // on another monitor, from lingering. The delete takes the same mutex again on this thread,
    // which a Windows mutex allows its owner.
    QoDeletePort(qo::W(port.name));
    HKEY key;
    std::u16string path = u"Software\\Quorel\\Spooler\\Ports\\" + port.name;
    LONG rc = RegCreateKeyExW(HKEY_LOCAL_MACHINE, qo::W(path), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr);
    if (rc != ERROR_SUCCESS) return rc;
    rc = WriteText(key, L"Monitor", port.monitor);
    if (rc == ERROR_SUCCESS) rc = WriteText(key, L"Description", port.description);
    // Address, queue, SNMP and number values are stored only for TCPMON.DLL ports. The first
    // failing write ends the chain and its code is returned, leaving the values written so far.
    if (rc == ERROR_SUCCESS && port.monitor == u"TCPMON.DLL") {
        rc = WriteText(key, L"HostName", port.hostName);
        if (rc == ERROR_SUCCESS) rc = WriteText(key, L"IPAddress", port.ipAddress);
        if (rc == ERROR_SUCCESS) rc = WriteText(key, L"Queue", port.queue);
        if (rc == ERROR_SUCCESS) rc = WriteText(key, L"SNMP Community", port.snmpCommunity);
        if (rc == ERROR_SUCCESS) rc = WriteNumber(key, L"PortNumber", port.portNumber);
        if (rc == ERROR_SUCCESS) rc = WriteNumber(key, L"Protocol", port.protocol);
        if (rc == ERROR_SUCCESS) rc = WriteNumber(key, L"SNMP Enabled", port.snmpEnabled);
        if (rc == ERROR_SUCCESS) rc = WriteNumber(key, L"SNMP Index", port.snmpIndex);
    }
    RegCloseKey(key);
    return rc;
}

LONG QoDeletePort(const WCHAR* name)
{
    QoPrefixLock lock(PortsMutex());
    std::u16string path = u"Software\\Quorel\\Spooler\\Ports\\" + qo::U16(name);
    LONG rc = RegDeleteTreeW(HKEY_LOCAL_MACHINE, qo::W(path));
    // A port that does not exist counts as deleted, so QoWritePort can delete before creating a
    // new port.
    return rc == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : rc;
}

bool QoIsFilePort(const std::u16string& port)
{
    // Example: "C:\out.prn", "D:/x" and "\\server\share" count as file ports; "LPT1:" does not.
    if (port.size() >= 3 && port[1] == u':' && (port[2] == u'\\' || port[2] == u'/')) return true;
    return port.size() >= 3 && port[0] == u'\\' && port[1] == u'\\';
}

std::u16string QoPortRefusal(const std::u16string& port)
{
    // Empty text means the port can be used; anything else is the sentence shown to the user.
    if (port.empty()) return u"the printer has no port set up";
    QoPortConfig config;
    bool known = QoReadPort(qo::W(port), &config);
    bool tcp = known && config.monitor == u"TCPMON.DLL";
    // A TCP port with a bad PortNumber is refused even when it has a host, rather than being sent
    // to another number.
    if (tcp && !config.portNumberFault.empty())
        return u"the port \"" + port + u"\" has " + config.portNumberFault + u", not a TCP port number from 1 to 65535";
    // A TCP port leads somewhere only with a host name or address. Any other port leads somewhere
    // only if its monitor is Dynamic Print Monitor or its name is a file path, which needs no
    // registry key.
    bool leads = tcp ? !config.hostName.empty() || !config.ipAddress.empty()
                     : (known && config.monitor == u"Dynamic Print Monitor") || QoIsFilePort(port);
    return leads ? u"" : u"the port \"" + port + u"\" leads nowhere this spooler knows";
}
