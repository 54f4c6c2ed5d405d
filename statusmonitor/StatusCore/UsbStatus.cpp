// The USB side of the status queries: the device path of a USB port (second USB printing class first, then
// the USB printer class), the vendor request for the status block and the one for the device information.
#include <windows.h>
#include <initguid.h>
#include <setupapi.h>
#include <algorithm>
#include <vector>
#include "GetPrinterDeviceName.h"
#include "QoStrSafe.h"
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
    devicePath[0] = 0;
    HDEVINFO set = SetupDiGetClassDevsW(&kIppPrintClass, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    if (set == INVALID_HANDLE_VALUE)
        return FALSE;
    WCHAR classText[64] = {};
    StringFromGUID2(kIppPrintClass, classText, 64);
    for (DWORD index = 0;; index++) {
        SP_DEVICE_INTERFACE_DATA data = { sizeof(data) };
        if (!SetupDiEnumDeviceInterfaces(set, nullptr, &kIppPrintClass, index, &data))
            break;
        DWORD size = 0;
        SetupDiGetDeviceInterfaceDetailW(set, &data, nullptr, 0, &size, nullptr);
        std::vector<BYTE> buffer(std::max<size_t>(size, sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W)));
        auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_W*>(buffer.data());
        detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
        if (size < sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W) ||
            !SetupDiGetDeviceInterfaceDetailW(set, &data, detail, size, nullptr, nullptr)) {
            devicePath[0] = 0;  // an interface whose detail cannot be read ends the lookup without a result
            break;
        }
        WCHAR path[PRINTER_DEVICE_PATH_CHARS];
        StringCchCopyNW(path, PRINTER_DEVICE_PATH_CHARS, detail->DevicePath, PRINTER_DEVICE_PATH_CHARS - 1);
        Trace(path);
        WCHAR hashed[PRINTER_DEVICE_PATH_CHARS];
        StringCchCopyW(hashed, PRINTER_DEVICE_PATH_CHARS, path);
        for (WCHAR* c = hashed; *c; c++) {
            if (*c == L'\\')
                *c = L'#';
        }
        if (qo::U16(hashed).find(u"#dot4#") != std::u16string::npos)
            continue;
        WCHAR keyPath[1024];
        StringCchPrintfW(keyPath, 1024, L"SYSTEM\\CurrentControlSet\\Control\\DeviceClasses\\%s\\%s\\#\\Device Parameters",
                         classText, hashed);
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, keyPath, 0, KEY_READ, &key) != ERROR_SUCCESS)
            continue;
        DWORD number = 0, type = 0, length = sizeof(number);
        if (RegQueryValueExW(key, L"Port Number", nullptr, &type, reinterpret_cast<BYTE*>(&number), &length) ==
                ERROR_SUCCESS &&
            type == REG_DWORD && length == sizeof(number)) {
            WCHAR name[20];
            StringCchPrintfW(name, 20, L"USB%03d", int(number));
            if (lstrcmpiW(name, portName) == 0) {
                StringCchCopyW(devicePath, PRINTER_DEVICE_PATH_CHARS, path);
                Trace(L"GetPrinterDeviceName_IPP bIPPFalg is TRUE");
            }
        }
        RegCloseKey(key);
    }
    SetupDiDestroyDeviceInfoList(set);
    return devicePath[0] != 0;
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
