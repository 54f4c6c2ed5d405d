// The device settings exchange over the printer's USB device path, and the checks made before it.
#include "DeviceSettings.h"

#include <winspool.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "DriverUiContext.h"
#include "GetPrinterDeviceName.h"
#include "Pcl6Support.h"
#include "QoSpoolerQuery.h"
#include "QoStrSafe.h"
#include "QoWide.h"

// Rows are sent in this order, and QueryDeviceSettings stores reply values by position, so a row's
// index here is its index in the values array.
const DeviceSettingKey DeviceSettingKeys[kDeviceSettingCount] = {
    {"Sleeptime", "<!--#ssi Idr OID_PLATFORM_SLEEP_TIME -->"},
    {"Silent", "<!--#ssi Idr OID_PLATFORM_QUIET -->"},
    {"EnableShut", "<!--#ssi IDr OID_PLATFORM_AUTO_SHUTDOWN_ENABLED -->"},
    {"Shuttime", "<!--#ssi IDr OID_PLATFORM_AUTO_SHUTDOWN_TIME -->"},
    {"Shutcondition", "<!--#ssi IDr OID_PLATFORM_AUTO_SHUTDOWN_CONDITION -->"},
};

namespace {

// Every request is sent between these two strings. The assert keeps the counts that Exchange
// writes with sizeof - 1 equal to the text's length.
const char kEnterAcl[] = "\x1b%-12345X@PJL ENTER LANGUAGE=ACL\r\n";  // 34 bytes
const char kUniversalExit[] = "\x1b%-12345X";                         // 9 bytes
static_assert(sizeof(kEnterAcl) - 1 == 34 && sizeof(kUniversalExit) - 1 == 9, "PJL framing");

// {F2F40381-F46D-4E51-BCE7-62DE6CF2D098}: USB printing interfaces of composite IPP-over-USB devices.
const GUID kIppPrintClass = {0xF2F40381, 0xF46D, 0x4E51, {0xBC, 0xE7, 0x62, 0xDE, 0x6C, 0xF2, 0xD0, 0x98}};
constexpr DWORD kUsbVendorGetCommand = 0x22003C;  // IOCTL_USBPRINT_VENDOR_GET_COMMAND

// The device path of a printer's port (second printing class first); empty when there is none.
void FindPortDevice(const WCHAR* port, WCHAR* path)
{
    // The path is cleared first, so a failed lookup leaves it empty for OpenPortDevice to test.
    // The IPP interface lookup is tried before the plain one.
    path[0] = 0;
    if (GetPrinterDeviceName_IPP(port, path)) {
        DebugPrintf("GetPrinterDeviceName_IPP get hDevice\n");
    } else {
        DebugPrintf("GetPrinterDeviceName get hDevice\n");
        if (!GetPrinterDeviceName(port, path)) path[0] = 0;
    }
}

// The device of a printer's port, opened for overlapped I/O.
HANDLE OpenPortDevice(const WCHAR* port)
{
    WCHAR path[PRINTER_DEVICE_PATH_CHARS] = {};
    FindPortDevice(port, path);
    if (!path[0]) {
        DebugPrintf("DeviceSettings: no device for the port %s\n", qo::Narrow(qo::U16(port)).c_str());
        return INVALID_HANDLE_VALUE;
    }
    // Opened overlapped so that DeviceChannel can bound each transfer by a timed wait; other
    // openers may still read and write the device.
    HANDLE device = CreateFileW(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
    if (device == INVALID_HANDLE_VALUE)
        DebugPrintf("DeviceSettings: the device does not open, %lu\n", static_cast<unsigned long>(GetLastError()));
    return device;
}

// One exchange's device: every transfer waits at most until the exchange's deadline, then is cancelled.
class DeviceChannel {
public:
    // The deadline is set once here, so all transfers on one channel share
    // kDeviceExchangeDeadlineMs between them. The manual-reset event is reused by every transfer's
    // OVERLAPPED, and the channel closes the device handle it was given.
    explicit DeviceChannel(HANDLE device)
        : device_(device), event_(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
          deadline_(GetTickCount64() + kDeviceExchangeDeadlineMs)
    {
    }
    ~DeviceChannel()
    {
        if (event_) CloseHandle(event_);
        if (device_ != INVALID_HANDLE_VALUE) CloseHandle(device_);
    }
    DeviceChannel(const DeviceChannel&) = delete;
    DeviceChannel& operator=(const DeviceChannel&) = delete;

    // False when the device did not open or the event could not be created.
    bool Open() const { return device_ != INVALID_HANDLE_VALUE && event_; }

    // All of data, or failure (a short write is a failure).
    bool Write(const void* data, DWORD size)
    {
        OVERLAPPED ov{};
        ov.hEvent = event_;
        DWORD done = 0;
        BOOL started = WriteFile(device_, data, size, &done, &ov);
        // A single WriteFile call; completing with fewer bytes than size is a failure and is not
        // retried.
        return Finish(started, &ov, &done, "WriteFile") && done == size;
    }
    // Exactly size bytes, in as many reads as the device needs, before the deadline.
    bool ReadExact(void* data, DWORD size)
    {
        DWORD got = 0;
        // A read of zero bytes does not advance, but each ReadSome checks the deadline, so once
        // time runs out the loop ends in failure.
        while (got < size) {
            DWORD n = 0;
            if (!ReadSome(static_cast<BYTE*>(data) + got, size - got, &n)) return false;
            got += n;
        }
        return true;
    }
    bool Control(DWORD code, const void* in, DWORD inSize, void* out, DWORD outSize, DWORD* returned)
    {
        OVERLAPPED ov{};
        ov.hEvent = event_;
        *returned = 0;
        // returned is cleared beforehand, so a failure before completion leaves it 0.
        BOOL started = DeviceIoControl(device_, code, const_cast<void*>(in), inSize, out, outSize, returned, &ov);
        return Finish(started, &ov, returned, "DeviceIoControl");
    }

private:
    bool ReadSome(BYTE* data, DWORD size, DWORD* got)
    {
        // Once the deadline has passed, no further read is started.
        if (Remaining() == 0) return false;
        OVERLAPPED ov{};
        ov.hEvent = event_;
        BOOL started = ReadFile(device_, data, size, got, &ov);
        return Finish(started, &ov, got, "ReadFile");
    }
    DWORD Remaining() const
    {
        ULONGLONG now = GetTickCount64();
        // Milliseconds left until the deadline, or 0 once it is reached or passed.
        return now >= deadline_ ? 0 : static_cast<DWORD>(deadline_ - now);
    }
    bool Finish(BOOL started, OVERLAPPED* ov, DWORD* count, const char* what)
    {
        // A pending status is the normal start on an overlapped handle; any other error fails at
        // once.
        if (!started && GetLastError() != ERROR_IO_PENDING) {
            DebugPrintf("DeviceSettings: %s failed, %lu\n", what, static_cast<unsigned long>(GetLastError()));
            return false;
        }
        // Waits only for the time left. On timeout the I/O is cancelled and then waited on to
        // completion, so the stack OVERLAPPED and the caller's buffer are out of use when this
        // returns.
        if (WaitForSingleObject(event_, Remaining()) != WAIT_OBJECT_0) {
            CancelIoEx(device_, ov);
            GetOverlappedResult(device_, ov, count, TRUE);
            DebugPrintf("DeviceSettings: %s timed out\n", what);
            return false;
        }
        // count receives the number of bytes actually transferred.
        if (!GetOverlappedResult(device_, ov, count, TRUE)) {
            DebugPrintf("DeviceSettings: %s failed, %lu\n", what, static_cast<unsigned long>(GetLastError()));
            return false;
        }
        return true;
    }

    HANDLE device_;
    HANDLE event_;
    ULONGLONG deadline_;
};

// True only when the spooler's reply is large enough to hold a PRINTER_INFO_2W.
BOOL PrinterInfo2(HANDLE printer, std::vector<BYTE>& buffer)
{
    return qo::AskSpooler(&buffer, [&](BYTE* data, DWORD size, DWORD* needed) {
               return GetPrinterW(printer, 2, data, size, needed);
           }) && buffer.size() >= sizeof(PRINTER_INFO_2W);
}

// The port of a USB printer, or FALSE without any device access.
BOOL UsbPortOf(HANDLE printer, WCHAR* port)
{
    WCHAR driver[MAX_PATH];
    if (!GetPortAndDriverName(printer, port, driver)) return FALSE;
    // A port counts as USB only when its name starts with uppercase "USB"; port must hold MAX_PATH
    // characters.
    return port[0] == L'U' && port[1] == L'S' && port[2] == L'B';
}

struct Reply {
    AclHeader header{};
    bool headerRead = false;
    bool passed = false;          // the header passed its checks
    // One byte is reserved for the terminator, so at most kAclReplyBodyCapacity - 1 body bytes are
    // stored.
    char body[kAclReplyBodyCapacity] = {};
    DWORD bodyLength = 0;         // bytes kept, terminated after them
    bool oversize = false;
};

// High byte first: {0x01, 0x02} gives 0x0102, which is 258.
WORD BigEndian(const BYTE bytes[2]) { return WORD(bytes[0] << 8 | bytes[1]); }

// One request and its reply. lengthField is the header's length word (body length or value); withBody
// reads a reply body of the length the reply gives.
BOOL Exchange(HANDLE printer, BYTE command, WORD lengthField, const char* body, DWORD bodyLength, bool withBody,
              Reply* reply)
{
    WCHAR port[MAX_PATH];
    if (!UsbPortOf(printer, port)) return FALSE;
    // The device is opened for this exchange alone and closed when device leaves scope, so each
    // request gets its own open and its own deadline.
    DeviceChannel device(OpenPortDevice(port));
    if (!device.Open()) return FALSE;

    AclHeader request{};
    request.mark[1] = 0xAC;
    request.command[0] = 0xFF;
    request.command[1] = command;
    // The length word is written big-endian: 300 goes out as 0x01, then 0x2C.
    request.length[0] = BYTE(lengthField >> 8);
    request.length[1] = BYTE(lengthField);
    // The order is the enter-language string, the header, the body when there is one, then the
    // universal exit; the first failed write ends the exchange.
    if (!device.Write(kEnterAcl, sizeof(kEnterAcl) - 1) || !device.Write(&request, sizeof(request)) ||
        (bodyLength && !device.Write(body, bodyLength)) || !device.Write(kUniversalExit, sizeof(kUniversalExit) - 1))
        return FALSE;
    if (!device.ReadExact(&reply->header, sizeof(reply->header))) return FALSE;
    reply->headerRead = true;
    // The reply must echo both command bytes and carry a length word of 1. headerRead is set even
    // when these checks fail, so callers can still use the header.
    reply->passed = reply->header.command[0] == request.command[0] && reply->header.command[1] == command &&
                    reply->header.length[0] == 0x00 && reply->header.length[1] == 0x01;
    if (!withBody) return reply->passed;

    // The body length is the header's reply word. With a capacity of 256, an announced 300 keeps
    // 255 bytes and drains the other 45.
    const DWORD announced = BigEndian(reply->header.reply);
    const DWORD kept = announced < kAclReplyBodyCapacity - 1 ? announced : kAclReplyBodyCapacity - 1;
    if (!device.ReadExact(reply->body, kept)) return FALSE;
    reply->body[kept] = 0;
    reply->bodyLength = kept;
    // The rest of a longer reply is read and dropped, so it never meets the next request.
    for (DWORD left = announced - kept; left > 0;) {
        char scrap[256];
        DWORD n = left < sizeof(scrap) ? left : sizeof(scrap);
        if (!device.ReadExact(scrap, n)) break;
        left -= n;
    }
    // A reply longer than the buffer is flagged and fails the exchange, yet the kept part stays in
    // body for the caller.
    if (announced > kept) {
        reply->oversize = true;
        DebugPrintf("DeviceSettings: a reply body of %lu bytes is longer than %lu\n",
                    static_cast<unsigned long>(announced), static_cast<unsigned long>(kept));
    }
    return reply->passed && !reply->oversize;
}

// A reply value: at most 7 characters up to "\r" or the end of the body, read as a decimal number. False for
// an empty value.
bool ReadValue(const char* text, const char* end, int* value, const char** next)
{
    char digits[8] = {};
    int n = 0;
    // Characters past the seventh are skipped, not kept; reading stops at a carriage return, a NUL
    // or the end.
    while (text < end && *text != '\r' && *text) {
        if (n < 7) digits[n++] = *text;
        ++text;
    }
    *next = text;
    // An empty value fails. Otherwise strtol reads the leading decimal digits, so "120\r" gives
    // 120 with next left on the carriage return; text that starts with no digit gives 0 and still
    // counts as a value.
    if (n == 0) return false;
    *value = static_cast<int>(std::strtol(digits, nullptr, 10));
    return true;
}

}  // namespace

BOOL QueryDeviceSettings(HANDLE hPrinter, int values[kDeviceSettingCount])
{
    char body[1024];
    int length = 0;
    for (const DeviceSettingKey& row : DeviceSettingKeys) {
        // Each row adds "key=request" and a carriage return. The whole body must fit in 1024 bytes
        // together with snprintf's terminator, or nothing is sent.
        int n = std::snprintf(body + length, sizeof(body) - length, "%s=%s%s", row.key, row.ssiRequest, "\r");
        if (n < 0 || length + n >= static_cast<int>(sizeof(body))) return FALSE;
        length += n;
    }
    Reply reply;
    // The body length also goes out as the header's length word.
    BOOL result = Exchange(hPrinter, ACL_CMD_QUERY_SSI, WORD(length), body, length, true, &reply);
    const char* p = reply.body;
    const char* end = reply.body + reply.bodyLength;
    // Each '=' in the reply starts the value for the next index; an empty value leaves its slot
    // unchanged but still uses up that index. "Sleeptime=15\rSilent=0\r" sets values[0] to 15 and
    // values[1] to 0. Values are parsed whatever Exchange returned, so an oversize reply can fill
    // them while the result is FALSE.
    for (int index = 0; index < kDeviceSettingCount && p < end; ++p) {
        if (*p != '=') continue;
        int value = 0;
        if (ReadValue(p + 1, end, &value, &p)) values[index] = value;
        ++index;
        if (p >= end) break;
    }
    return result;
}

BOOL SetDeviceSetting(HANDLE hPrinter, int* value, BOOL hasValue, BYTE command, const char* key)
{
    // A set needs a value. A query may pass a null value, and then only the key is sent.
    if (!key || (hasValue && !value)) return FALSE;
    char body[1024];
    // With a value the body is "key=value", so "Silent=1" is 8 bytes; without one it is the key
    // alone.
    int length = hasValue ? std::snprintf(body, sizeof(body), "%s=%d", key, *value)
                          : std::snprintf(body, sizeof(body), "%s", key);
    if (length < 0 || length >= static_cast<int>(sizeof(body))) return FALSE;
    Reply reply;
    BOOL result = Exchange(hPrinter, command, WORD(length), body, length, true, &reply);
    // On a query, the first value in the reply body is written back to *value; if it cannot be
    // read, *value keeps its old content.
    if (!hasValue && value && reply.bodyLength) {
        const char* next = nullptr;
        int read = 0;
        if (ReadValue(reply.body, reply.body + reply.bodyLength, &read, &next)) *value = read;
    }
    return result;
}

BOOL SetQueryDeviceSetting(HANDLE hPrinter, int* value, BOOL isSet, BYTE command)
{
    if (!value) return FALSE;
    Reply reply;
    // No body is sent. A set carries the value in the header's length word, so only its low 16
    // bits go out; a query sends 0 there.
    BOOL result = Exchange(hPrinter, command, isSet ? WORD(*value) : 0, nullptr, 0, false, &reply);
    // A query takes the header's reply word whenever the header was read, even if the header's
    // checks failed and the result is FALSE.
    if (!isSet && reply.headerRead) *value = BigEndian(reply.header.reply);
    return result;
}

BOOL GetPortAndDriverName(HANDLE hPrinter, WCHAR* port, WCHAR* driver)
{
    std::vector<BYTE> buffer;
    if (!PrinterInfo2(hPrinter, buffer)) return FALSE;
    const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data());
    const WCHAR* portName = info->pPortName ? info->pPortName : L"";
    const WCHAR* driverName = info->pDriverName ? info->pDriverName : L"";
    // Names of MAX_PATH characters or more fail rather than being cut, and a missing name is
    // copied as empty; port and driver must each hold MAX_PATH characters.
    if (lstrlenW(portName) >= MAX_PATH || lstrlenW(driverName) >= MAX_PATH) return FALSE;
    lstrcpynW(port, portName, MAX_PATH);
    lstrcpynW(driver, driverName, MAX_PATH);
    return TRUE;
}

BOOL GetPortMonitorName(const WCHAR* port, WCHAR* monitor)
{
    monitor[0] = 0;
    DWORD count = 0;
    std::vector<BYTE> buffer;
    // Lists the local machine's level-2 ports. The first entry whose name matches port exactly,
    // case included, supplies the monitor.
    if (!qo::AskSpooler(&buffer, [&](BYTE* data, DWORD size, DWORD* needed) {
            return EnumPortsW(nullptr, 2, data, size, needed, &count);
        }))
        return FALSE;
    const auto* ports = reinterpret_cast<const PORT_INFO_2W*>(buffer.data());
    for (DWORD i = 0; i < count; ++i) {
        if (!ports[i].pPortName || lstrcmpW(ports[i].pPortName, port) != 0) continue;
        const WCHAR* name = ports[i].pMonitorName ? ports[i].pMonitorName : L"";
        if (lstrlenW(name) >= MAX_PATH) return FALSE;
        lstrcpynW(monitor, name, MAX_PATH);
        return TRUE;
    }
    return FALSE;
}

BOOL IsNetworkPort(HWND hPage)
{
    // The page's DriverUiContext comes from its DWLP_USER slot. A missing context or a failed
    // lookup counts as not a network port.
    auto* ctx = reinterpret_cast<DriverUiContext*>(GetWindowLongPtrW(hPage, DWLP_USER));
    WCHAR port[MAX_PATH], driver[MAX_PATH], monitor[MAX_PATH];
    if (!ctx || !GetPortAndDriverName(ctx->hPrinter, port, driver) || !GetPortMonitorName(port, monitor)) return FALSE;
    bool wsd = false;
    // A monitor counts as network when it is TCPMON.DLL, is the other named TCP monitor, or
    // contains "WSD" anywhere in its name; all comparisons are case-sensitive.
    for (const WCHAR* m = monitor; *m && !wsd; ++m) wsd = m[0] == L'W' && m[1] == L'S' && m[2] == L'D';
    return lstrcmpW(monitor, L"TCPMON.DLL") == 0 || wsd || lstrcmpW(monitor, L"Quorel TCP MON") == 0;
}

BOOL IsUserAdmin()
{
    // Only an enabled membership counts: a filtered token keeps Administrators as a deny-only group, and
    // such a process cannot act as an administrator.
    SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
    PSID administrators = nullptr;
    if (!AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0,
                                  &administrators))
        return FALSE;
    BOOL member = FALSE;
    // With a null token, CheckTokenMembership checks the calling thread's effective token; a
    // failed check counts as not a member.
    if (!CheckTokenMembership(nullptr, administrators, &member)) member = FALSE;
    FreeSid(administrators);
    return member;
}

BOOL IsPrinterIdle(HANDLE hPrinter)
{
    std::vector<BYTE> buffer;
    if (!PrinterInfo2(hPrinter, buffer)) {
        DebugPrintf("IsPrinterIdle: the printer's record cannot be read, %lu\n", static_cast<unsigned long>(GetLastError()));
        return FALSE;
    }
    const DWORD jobs = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data())->cJobs;
    if (jobs) DebugPrintf("IsPrinterIdle: %lu jobs in the queue\n", static_cast<unsigned long>(jobs));
    // Idle means no jobs are queued; a printer whose record cannot be read is reported as not
    // idle.
    return jobs == 0;
}

// Returns -1 when the port or device cannot be reached or the status request yields nothing.
// Returns 1 when the reported state is 1 to 3, and 0 for any other state.
int ProbeUsbReady(HWND hPage)
{
    auto* ctx = reinterpret_cast<DriverUiContext*>(GetWindowLongPtrW(hPage, DWLP_USER));
    WCHAR port[MAX_PATH], driver[MAX_PATH];
    if (!ctx || !GetPortAndDriverName(ctx->hPrinter, port, driver)) {
        DebugPrintf("ProbeUsbReady: the printer's port cannot be read, %lu\n", static_cast<unsigned long>(GetLastError()));
        return -1;
    }
    DeviceChannel device(OpenPortDevice(port));
    if (!device.Open()) return -1;
    Sleep(25);
    const BYTE request[3] = {0, 0, 0};  // the status request: request 0, value 0
    BYTE reply[255] = {};
    DWORD got = 0;
    // The status request goes out as a vendor IOCTL on the channel, so it is bounded by the same
    // deadline as an exchange.
    if (!device.Control(kUsbVendorGetCommand, request, sizeof(request), reply, sizeof(reply), &got) || got == 0)
        return -1;
    // The state is the low seven bits: a reply byte of 0x82 is state 2, which gives 1.
    const BYTE state = reply[0] & 0x7F;  // bit 7 is not part of the state, as for the status monitor
    if (state < 1 || state > 3) DebugPrintf("ProbeUsbReady: device state %u\n", static_cast<unsigned>(state));
    return state >= 1 && state <= 3 ? 1 : 0;
}

void GetDriverVersionFromInf(WCHAR* out, const WCHAR* driverName)
{
    out[0] = 0;
    if (!driverName || !driverName[0]) return;
    WCHAR folder[MAX_PATH];
    UINT n = GetWindowsDirectoryW(folder, MAX_PATH);
    // Searches the inf subfolder of the Windows directory; if any MAX_PATH buffer would overflow,
    // out stays empty.
    if (n == 0 || n >= MAX_PATH || FAILED(StringCchCatW(folder, MAX_PATH, L"\\inf"))) return;
    WCHAR pattern[MAX_PATH];
    if (FAILED(StringCchPrintfW(pattern, MAX_PATH, L"%s\\oem*.inf", folder))) return;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(pattern, &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        WCHAR file[MAX_PATH];
        if (FAILED(StringCchPrintfW(file, MAX_PATH, L"%s\\%s", folder, found.cFileName))) continue;
        WCHAR entry[MAX_PATH] = {};
        // A file qualifies when the driver's own section maps this driver name to a non-empty
        // value, and the first such file ends the search.
        GetPrivateProfileStringW(L"Quorel", driverName, L"", entry, MAX_PATH, file);
        if (!entry[0]) continue;
        WCHAR version[MAX_PATH] = {};
        GetPrivateProfileStringW(L"Version", L"DriverVer", L"", version, MAX_PATH, file);
        // DriverVer is read as a date, a comma, then a version; the text after the first comma, at
        // most 127 characters, becomes the version, so out must hold 128. With no comma, out stays
        // empty even though the file matched.
        for (const WCHAR* p = version; *p; ++p) {
            if (*p != L',') continue;
            lstrcpynW(out, p + 1, 128);
            break;
        }
        break;
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

// A null path is skipped. A path containing MI_00 anywhere is kept; any other path is skipped only
// when it is longer than 21 characters and its character at index 21 is '&'.
BOOL IsSkippedCompositeInterface(const WCHAR* path)
{
    if (!path) return TRUE;
    bool firstFunction = false;
    for (const WCHAR* p = path; *p && !firstFunction; ++p)
        firstFunction = p[0] == L'M' && p[1] == L'I' && p[2] == L'_' && p[3] == L'0' && p[4] == L'0';
    return !firstFunction && lstrlenW(path) > 21 && path[21] == L'&';
}

namespace {

// Filter for the IPP lookup: logs each candidate path and rejects the ones
// IsSkippedCompositeInterface marks.
BOOL AcceptIppInterface(const WCHAR* path)
{
    DebugPrintf("%s\n", qo::Narrow(qo::U16(path)).c_str());
    if (IsSkippedCompositeInterface(path)) {
        DebugPrintf("functionClassDeviceData->DevicePath No MI_00 continue\n");
        return FALSE;
    }
    return TRUE;
}

}  // namespace

BOOL GetPrinterDeviceName_IPP(const WCHAR* portName, WCHAR* devicePath)
{
    // Looks among interfaces of the IPP-over-USB class for the one serving portName, passing each
    // candidate through AcceptIppInterface; FindUsbPortInterface fills devicePath.
    const UsbPortLookup ipp{&kIppPrintClass, true, AcceptIppInterface};
    BOOL found = FindUsbPortInterface(ipp, portName, devicePath);
    if (found) DebugPrintf("GetPrinterDeviceName_IPP bIPPFalg is TRUE\n");
    return found;
}
