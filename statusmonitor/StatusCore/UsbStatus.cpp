// The USB side of the status queries: the device path of a USB port (second USB printing class first, then
// the USB printer class), the vendor request for the status block and the one for the device information.
#include <windows.h>
#include "GetPrinterDeviceName.h"
#include "QoWide.h"
#include "ThreadQueryStatus.h"

namespace {

// {F2F40381-F46D-4E51-BCE7-62DE6CF2D098}: the second class of USB printing interfaces.
const GUID kIppPrintClass = { 0xF2F40381, 0xF46D, 0x4E51, { 0xBC, 0xE7, 0x62, 0xDE, 0x6C, 0xF2, 0xD0, 0x98 } };

constexpr DWORD kUsbVendorGetCommand = 0x22003C;  // IOCTL_USBPRINT_VENDOR_GET_COMMAND
constexpr DWORD kReplyCapacity = 255;

void Trace(LPCWSTR text)
{
    OutputDebugStringW(text);
    OutputDebugStringW(L"\n");
}

// The device path of the port, by the second class first; the trace line names the lookup that gave it.
std::u16string LookUpDevicePath(LPCWSTR portName, LPCWSTR ippTrace, LPCWSTR usbTrace)
{
    WCHAR path[PRINTER_DEVICE_PATH_CHARS] = {};
    if (GetPrinterDeviceName_IPP(portName, path)) {
        Trace(ippTrace);
    } else {
        Trace(usbTrace);
        if (!GetPrinterDeviceName(portName, path))
            path[0] = 0;
    }
    return qo::U16(path);
}

BOOL TraceInterface(const WCHAR* path)
{
    WCHAR shown[PRINTER_DEVICE_PATH_CHARS];
    lstrcpynW(shown, path, PRINTER_DEVICE_PATH_CHARS);
    Trace(shown);
    return TRUE;
}

HANDLE OpenDevice(const std::u16string& path)
{
    if (path.empty())
        return INVALID_HANDLE_VALUE;
    return CreateFileW(qo::W(path), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                       OPEN_EXISTING, 0, nullptr);
}

// One vendor request; the zero-filled reply and the number of bytes the device gave.
bool VendorRequest(HANDLE device, BYTE request, BYTE reply[kReplyCapacity], DWORD* got)
{
    BYTE input[3] = { request, 0, 0 };  // request, then the 16-bit value 0
    memset(reply, 0, kReplyCapacity);
    *got = 0;
    return DeviceIoControl(device, kUsbVendorGetCommand, input, sizeof(input), reply, kReplyCapacity, got, nullptr) !=
           FALSE;
}

}  // namespace

BOOL GetPrinterDeviceName_IPP(LPCWSTR portName, LPWSTR devicePath)
{
    // Every interface of the class is traced; the walk stops at the first index that fails, and the last
    // interface that names the port wins.
    const UsbPortLookup ipp{&kIppPrintClass, true, TraceInterface, true};
    if (!FindUsbPortInterface(ipp, portName, devicePath))
        return FALSE;
    Trace(L"GetPrinterDeviceName_IPP bIPPFalg is TRUE");
    return TRUE;
}

BOOL ParseUsbStatusReply(const BYTE* reply, size_t size, StatusBlock* block)
{
    // A reply shorter than the block is no answer.
    return size >= STATUS_BLOCK_SIZE && StatusBlockFromBytes(reply, STATUS_BLOCK_SIZE, block);
}

BOOL QueryUsbStatus(PrinterStatusRecord& record, StatusFile& file, int* notify, HANDLE stop)
{
    LPCWSTR printer = record.printerName;
    std::u16string portName = file.ReadText(printer, SF_PORT_NAME, 64);
    std::u16string path = file.ReadText(printer, SF_DEVICE_NAME, PRINTER_DEVICE_PATH_CHARS);
    if (portName != qo::U16(record.port) || path.empty()) {
        path = LookUpDevicePath(record.port, L"GetPrinterDeviceName_IPP-- get hDevice",
                                L"GetPrinterDeviceName-- get hDevice");
        file.WriteText(printer, SF_DEVICE_NAME, qo::W(path));
    }
    HANDLE device = OpenDevice(path);
    if (device == INVALID_HANDLE_VALUE) {
        record.category = STATUS_OFFLINE;
        record.code = 0;
        return FALSE;
    }
    BYTE reply[kReplyCapacity];
    StatusBlock block;
    bool answered = false;
    for (int attempt = 0; attempt < 3 && !answered; attempt++) {
        DWORD got = 0;
        answered = VendorRequest(device, 0, reply, &got) && ParseUsbStatusReply(reply, got, &block);
        if (!answered && !PauseUnlessStopped(stop, 20))
            break;
    }
    CloseHandle(device);
    if (!answered) {
        record.category = STATUS_OFFLINE;
        record.code = 0;
        return FALSE;
    }
    *notify = DecodeStatusBlock(block, record, file);
    return TRUE;
}

void GetDeviceInfo(LPCWSTR portName, BYTE info[DEVICE_INFO_SIZE])
{
    memset(info, 0, DEVICE_INFO_SIZE);
    std::u16string path =
        LookUpDevicePath(portName, L"GetPrinterDeviceName_IPP get hDevice", L"GetPrinterDeviceName get hDevice");
    HANDLE device = OpenDevice(path);
    if (device == INVALID_HANDLE_VALUE)
        return;
    BYTE reply[kReplyCapacity];
    DWORD got = 0;
    if (VendorRequest(device, 1, reply, &got))
        memcpy(info, reply, DEVICE_INFO_SIZE);
    CloseHandle(device);
}
