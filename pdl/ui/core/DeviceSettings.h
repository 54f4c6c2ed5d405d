// Settings stored in the printer itself (sleep time, quiet printing, automatic shut-down), exchanged with a
// USB-attached printer through its device path: a request in the printer's ACL command language wrapped in
// PJL, and the checks the device settings page makes before it talks to the device.
#pragma once
#include <windows.h>
#include <cstddef>
#include <cstdint>

// Command codes of the exchange.
constexpr BYTE ACL_CMD_SET_NAMED = 0x20;    // set a named value
constexpr BYTE ACL_CMD_QUERY_SSI = 0x21;    // query by SSI request
constexpr BYTE ACL_CMD_SET_SLEEP = 0x82;    // set the sleep time
constexpr BYTE ACL_CMD_READ_SLEEP = 0x83;   // read the sleep time
constexpr BYTE ACL_CMD_SET_QUIET = 0x86;    // set quiet printing

#pragma pack(push, 1)
// The 16-byte header of a request and of its reply. Integers are big-endian.
struct AclHeader {
    BYTE mark[2];       // 0x00 0xAC (not checked in a reply)
    BYTE command[2];    // 0xFF, command code; a reply repeats the request's
    BYTE length[2];     // request: body length, or the value being set; reply: 0x00 0x01
    BYTE reply[2];      // request: zero; reply: body length, or the value read
    BYTE reserved[8];
};
#pragma pack(pop)
static_assert(sizeof(AclHeader) == 16, "ACL header");

struct DeviceSettingKey {
    const char* key;
    const char* ssiRequest;
};
constexpr int kDeviceSettingCount = 5;
// "Sleeptime", "Silent", "EnableShut", "Shuttime", "Shutcondition" with their SSI requests, in this order.
extern const DeviceSettingKey DeviceSettingKeys[kDeviceSettingCount];

// The five values of DeviceSettingKeys from the device; an item the device leaves empty keeps its value.
// TRUE when the reply header passes its checks (the values are taken in either case).
BOOL QueryDeviceSettings(HANDLE hPrinter, int values[kDeviceSettingCount]);
// Body "key=value" (hasValue) or "key"; without hasValue the reply's text is read into *value.
BOOL SetDeviceSetting(HANDLE hPrinter, int* value, BOOL hasValue, BYTE command, const char* key);
// No body: the header carries *value when isSet, else 0; a read (isSet FALSE) sets *value from the reply.
BOOL SetQueryDeviceSetting(HANDLE hPrinter, int* value, BOOL isSet, BYTE command);

// PRINTER_INFO_2 port and driver names into buffers of 260 characters; FALSE when the record cannot be read or
// a name does not fit.
BOOL GetPortAndDriverName(HANDLE hPrinter, WCHAR* port, WCHAR* driver);
// The name of the monitor that serves the port (exact name, EnumPorts level 2) into a buffer of 260 characters;
// FALSE when no port has that name.
BOOL GetPortMonitorName(const WCHAR* port, WCHAR* monitor);
// The port of the printer of the page (its DriverUiContext in DWLP_USER) is served by a network port monitor.
BOOL IsNetworkPort(HWND hPage);
// The process can act as a member of BUILTIN\Administrators.
BOOL IsUserAdmin();
// No job in the printer's queue; FALSE when the record cannot be read.
BOOL IsPrinterIdle(HANDLE hPrinter);
// Whether the page's printer can take settings now, by its device state (bits 0..6 of the status block's
// first byte): 1 for 1 ready, 2 cancelling and 3 warming up; 0 for any other state (0 asleep, 4 printing,
// 5 an error, 6 processing, 7 standby); -1 when the device does not answer.
int ProbeUsbReady(HWND hPage);
// The version after the first comma of "DriverVer" in the first "oem*.inf" of the Windows "inf" folder whose
// [Quorel] section names driverName; empty when none does. out holds 128 characters.
void GetDriverVersionFromInf(WCHAR* out, const WCHAR* driverName);
// The device path of a printer behind a composite IPP-over-USB device (buffer of 260 characters).
BOOL GetPrinterDeviceName_IPP(const WCHAR* portName, WCHAR* devicePath);
// The lookup's filter: TRUE for an interface it passes over (only the first function of a composite device
// is used).
BOOL IsSkippedCompositeInterface(const WCHAR* path);

// How long one exchange (all its writes and reads) or one readiness probe may take.
constexpr DWORD kDeviceExchangeDeadlineMs = 5000;
// The longest reply body kept; a longer one is read to its end and refused.
constexpr size_t kAclReplyBodyCapacity = 1024;
