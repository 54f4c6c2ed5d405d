// The port monitors' transceiver: OpenPrinterW(",XcvPort <port>") on one of our ports and XcvDataW
// "GetConfigInfo" (standard TCP/IP ports) and "IPAddress".
#include "QoPortConfig.h"
#include "QoPortMonitor.h"
#include "QoSpoolLayer.h"
#include "QoStrSafe.h"
#include "QoWide.h"

#include <cstring>

namespace {

// Handle that OpenPrinterW gives for one of our ports. It holds a copy of the port's settings as
// they were read at open time, and QoXcvDataW recognises it by its type.
class XcvPortHandle : public QoSpoolHandle {
public:
    explicit XcvPortHandle(QoPortConfig port) : port(std::move(port)) {}
    QoPortConfig port;
};

const WCHAR kXcvPort[] = L",XcvPort ";

// Returning FALSE means the name is not handled here. Returning TRUE means it is handled, and
// *result carries the outcome. At most the prefix's length is compared, case-sensitively, so a
// name shorter than ",XcvPort " never matches.
BOOL OpenXcvPort(LPWSTR name, HANDLE* printer, PRINTER_DEFAULTSW*, BOOL* result)
{
    const size_t prefix = ARRAYSIZE(kXcvPort) - 1;
    if (!name || CompareStringOrdinal(name, (int)std::min<size_t>(lstrlenW(name), prefix), kXcvPort, (int)prefix,
                                      FALSE) != CSTR_EQUAL)
        return FALSE;
    QoPortConfig port;
    // The port name is the text after the prefix: ",XcvPort MyPort" reads the settings of
    // "MyPort".
    if (!QoReadPort(name + prefix, &port)) return FALSE;  // not ours: Wine's monitors may know it
    if (!printer) {
        SetLastError(ERROR_INVALID_PARAMETER);
        *result = FALSE;
        return TRUE;
    }
    *printer = (new XcvPortHandle(std::move(port)))->AsHandle();
    *result = TRUE;
    return TRUE;
}

// A namespace-scope object, so the open handler is registered when the module's static objects are
// constructed.
QoOpenHandlerRegistration registration(0, &OpenXcvPort);

// StringCchCopyW stops at the field's capacity, terminator included, so a longer setting is cut
// short in the fixed-size field.
void CopyField(WCHAR* field, size_t capacity, const std::u16string& text)
{
    StringCchCopyW(field, capacity, qo::W(text));
}

DWORD GetConfigInfo(const QoPortConfig& port, PBYTE input, DWORD inputSize, PBYTE output, DWORD outputSize,
                    PDWORD outputNeeded)
{
    // The needed size is set before any check, so every failure still reports sizeof(PORT_DATA_1).
    if (outputNeeded) *outputNeeded = sizeof(PORT_DATA_1);
    if (port.monitor != u"TCPMON.DLL") return ERROR_INVALID_PARAMETER;
    CONFIG_INFO_DATA_1 config;
    // The request is copied out of the input bytes into a local CONFIG_INFO_DATA_1, and only
    // version 1 is accepted.
    if (!input || inputSize < sizeof(config)) return ERROR_INVALID_PARAMETER;
    std::memcpy(&config, input, sizeof(config));
    if (config.dwVersion != 1) return ERROR_INVALID_LEVEL;
    if (!output || outputSize < sizeof(PORT_DATA_1)) return ERROR_INSUFFICIENT_BUFFER;

    PORT_DATA_1 data = {};
    CopyField(data.sztPortName, MAX_PORTNAME_LEN, port.name);
    data.dwVersion = 1;
    // A stored protocol of 0 is reported as raw TCP.
    data.dwProtocol = port.protocol ? port.protocol : PROTOCOL_RAWTCP_TYPE;
    data.cbSize = sizeof(PORT_DATA_1);
    CopyField(data.sztHostAddress, MAX_NETWORKNAME_LEN, port.hostName);
    CopyField(data.sztSNMPCommunity, MAX_SNMP_COMMUNITY_STR_LEN, port.snmpCommunity);
    CopyField(data.sztQueue, MAX_QUEUENAME_LEN, port.queue);
    CopyField(data.sztIPAddress, MAX_IPADDR_STR_LEN, port.ipAddress);
    data.dwPortNumber = port.portNumber;
    data.dwSNMPEnabled = port.snmpEnabled;
    data.dwSNMPDevIndex = port.snmpIndex;
    std::memcpy(output, &data, sizeof(data));
    return ERROR_SUCCESS;
}

DWORD GetIPAddress(const QoPortConfig& port, PBYTE output, DWORD outputSize, PDWORD outputNeeded)
{
    if (port.monitor != u"TCPMON.DLL") return ERROR_NOT_SUPPORTED;
    // An empty IP address falls back to the host name.
    const std::u16string& address = port.ipAddress.empty() ? port.hostName : port.ipAddress;
    // The byte count includes the terminator: "printer1" is 9 UTF-16 units, so 18 bytes.
    DWORD bytes = (DWORD)((address.size() + 1) * sizeof(char16_t));
    if (outputNeeded) *outputNeeded = bytes;
    if (!output || outputSize < bytes) return ERROR_INSUFFICIENT_BUFFER;
    std::memcpy(output, address.c_str(), bytes);
    return ERROR_SUCCESS;
}

}  // namespace

// Handles that are not ours go to Wine's XcvDataW. For ours, TRUE means the command was examined,
// and the command's own result is in *status; unknown commands get ERROR_INVALID_PARAMETER there.
extern "C" BOOL WINAPI QoXcvDataW(HANDLE xcv, LPCWSTR command, PBYTE input, DWORD inputSize, PBYTE output,
                                  DWORD outputSize, PDWORD outputNeeded, PDWORD status)
{
    XcvPortHandle* handle = QoSpoolHandle::As<XcvPortHandle>(xcv);
    if (!handle) {
        auto wine = QO_WINE_SPOOL(XcvDataW);
        return wine ? wine(xcv, command, input, inputSize, output, outputSize, outputNeeded, status) : FALSE;
    }
    if (!command || !status) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Zeroed first, so a command that is not recognised reports no output size.
    if (outputNeeded) *outputNeeded = 0;
    if (CompareStringOrdinal(command, -1, L"GetConfigInfo", -1, FALSE) == CSTR_EQUAL)
        *status = GetConfigInfo(handle->port, input, inputSize, output, outputSize, outputNeeded);
    else if (CompareStringOrdinal(command, -1, L"IPAddress", -1, FALSE) == CSTR_EQUAL)
        *status = GetIPAddress(handle->port, output, outputSize, outputNeeded);
    else
        *status = ERROR_INVALID_PARAMETER;
    return TRUE;
}
