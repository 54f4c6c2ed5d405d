#include "GetPrinterDeviceName.h"
#include <initguid.h>
#include <objbase.h>
#include <setupapi.h>
#include <vector>
#include "QoStrSafe.h"

DEFINE_GUID(QO_GUID_DEVINTERFACE_USBPRINT, 0x28D78FAD, 0x5A12, 0x11D1, 0xAE, 0x5B, 0x00, 0x00, 0xF8, 0x03, 0xA8,
            0xC2);

BOOL FindUsbPortInterface(const UsbPortLookup& lookup, const WCHAR* portName, WCHAR* devicePath)
{
    if (!devicePath) return FALSE;
    devicePath[0] = 0;
    if (!portName || !lookup.interfaceClass) return FALSE;
    const GUID& interfaceClass = *lookup.interfaceClass;
    HDEVINFO set = SetupDiGetClassDevsW(&interfaceClass, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    if (set == INVALID_HANDLE_VALUE) return FALSE;
    WCHAR classText[64] = {};
    StringFromGUID2(interfaceClass, classText, ARRAYSIZE(classText));

    BOOL matched = FALSE;
    for (DWORD index = 0; !matched; ++index) {
        SP_DEVICE_INTERFACE_DATA data{};
        data.cbSize = sizeof(data);
        if (!SetupDiEnumDeviceInterfaces(set, nullptr, &interfaceClass, index, &data)) {
            if (lookup.stopAtAnyEnumFailure || GetLastError() == ERROR_NO_MORE_ITEMS) break;
            continue;
        }
        DWORD required = 0;
        SetupDiGetDeviceInterfaceDetailW(set, &data, nullptr, 0, &required, nullptr);
        if (required < sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W)) break;
        std::vector<BYTE> buffer(required);
        auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_W*>(buffer.data());
        detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
        if (!SetupDiGetDeviceInterfaceDetailW(set, &data, detail, required, nullptr, nullptr)) break;
        if (lookup.accept && !lookup.accept(detail->DevicePath)) continue;

        WCHAR work[PRINTER_DEVICE_PATH_CHARS];
        lstrcpynW(work, detail->DevicePath, PRINTER_DEVICE_PATH_CHARS);
        for (WCHAR* p = work; *p; ++p)
            if (*p == L'\\') *p = L'#';
        // An IEEE 1284.4 (DOT4) transport path is never the printer's own interface.
        bool dot4 = false;
        for (const WCHAR* p = work; *p && !dot4; ++p)
            dot4 = p[0] == L'#' && p[1] == L'd' && p[2] == L'o' && p[3] == L't' && p[4] == L'4' && p[5] == L'#';
        if (dot4) continue;

        WCHAR keyPath[1024];
        StringCchPrintfW(keyPath, ARRAYSIZE(keyPath),
                         L"SYSTEM\\CurrentControlSet\\Control\\DeviceClasses\\%s\\%s\\#\\Device Parameters",
                         classText, work);
        // Read only: looking a port up never creates keys.
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, keyPath, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) continue;
        DWORD port = 0, type = 0, size = sizeof(port);
        if (RegQueryValueExW(key, L"Port Number", nullptr, &type, reinterpret_cast<BYTE*>(&port), &size) ==
                ERROR_SUCCESS &&
            size == sizeof(port)) {
            WCHAR name[20];
            StringCchPrintfW(name, ARRAYSIZE(name), L"USB%03d", static_cast<int>(port));
            if (lstrcmpiW(name, portName) == 0) {
                lstrcpynW(devicePath, detail->DevicePath, PRINTER_DEVICE_PATH_CHARS);
                matched = TRUE;
            }
        }
        RegCloseKey(key);
    }
    SetupDiDestroyDeviceInfoList(set);
    if (!matched) devicePath[0] = 0;
    return devicePath[0] != 0;
}

BOOL GetPrinterDeviceName(const WCHAR* portName, WCHAR* devicePath)
{
    const UsbPortLookup printers{&QO_GUID_DEVINTERFACE_USBPRINT, false, nullptr};
    return FindUsbPortInterface(printers, portName, devicePath);
}
