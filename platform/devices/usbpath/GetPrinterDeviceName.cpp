#include "GetPrinterDeviceName.h"
#include <initguid.h>
#include <objbase.h>
#include <setupapi.h>
#include <vector>
#include "QoStrSafe.h"

DEFINE_GUID(QO_GUID_DEVINTERFACE_USBPRINT, 0x28D78FAD, 0x5A12, 0x11D1, 0xAE, 0x5B, 0x00, 0x00, 0xF8, 0x03, 0xA8,
            0xC2);

namespace {

// SetupAPI lists a class's interfaces by walking the subkeys of the class's key by index. An interface added or
// removed meanwhile (another device plugged in or out) moves the keys after it one place, so that one list can
// leave out an interface that was there all along, or hold it twice. The class's key is watched while the class
// is listed: a list that did not give the port is taken again when interfaces came or went while it was taken.
class ClassKeyWatch {
public:
    explicit ClassKeyWatch(const WCHAR* classText)
    {
        WCHAR keyPath[128];
        StringCchPrintfW(keyPath, ARRAYSIZE(keyPath), L"SYSTEM\\CurrentControlSet\\Control\\DeviceClasses\\%s",
                         classText);
        // A class without a key has no interface to miss; a watch that cannot be set counts as no change, and the
        // list stands as it was taken.
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, keyPath, 0, KEY_NOTIFY, &key_) != ERROR_SUCCESS) {
            key_ = nullptr;
            return;
        }
        event_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        armed_ = event_ && RegNotifyChangeKeyValue(key_, FALSE, REG_NOTIFY_CHANGE_NAME, event_, TRUE) == ERROR_SUCCESS;
    }
    ~ClassKeyWatch()
    {
        if (key_) RegCloseKey(key_);
        if (event_) CloseHandle(event_);
    }
    ClassKeyWatch(const ClassKeyWatch&) = delete;
    ClassKeyWatch& operator=(const ClassKeyWatch&) = delete;
    // Whether an interface of the class was added or removed since the watch was set.
    bool Changed() const { return armed_ && WaitForSingleObject(event_, 0) == WAIT_OBJECT_0; }

private:
    HKEY key_ = nullptr;
    HANDLE event_ = nullptr;
    bool armed_ = false;
};

// How many lists one lookup takes at most while the class keeps changing: each further list is taken only when
// the one before missed the port while interfaces came or went. With another device plugged in and out every
// 10 ms on a loaded machine, about every other list that saw a change missed the port, and 3 of 4800 lookups
// still missed it after ten lists (each time with the class changed during all ten).
constexpr int kClassListings = 50;

// One list of the class, walked as FindUsbPortInterface describes.
BOOL WalkClass(const UsbPortLookup& lookup, const WCHAR* classText, const WCHAR* portName, WCHAR* devicePath)
{
    const GUID& interfaceClass = *lookup.interfaceClass;
    HDEVINFO set = SetupDiGetClassDevsW(&interfaceClass, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    if (set == INVALID_HANDLE_VALUE) return FALSE;
    BOOL matched = FALSE;
    bool detailFailed = false;
    for (DWORD index = 0; !matched || lookup.lastMatchWins; ++index) {
        SP_DEVICE_INTERFACE_DATA data{};
        data.cbSize = sizeof(data);
        if (!SetupDiEnumDeviceInterfaces(set, nullptr, &interfaceClass, index, &data)) {
            if (lookup.stopAtAnyEnumFailure || GetLastError() == ERROR_NO_MORE_ITEMS) break;
            continue;
        }
        DWORD required = 0;
        SetupDiGetDeviceInterfaceDetailW(set, &data, nullptr, 0, &required, nullptr);
        std::vector<BYTE> buffer(required < sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W) ? 0 : required);
        auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_W*>(buffer.data());
        if (detail) detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
        if (!detail || !SetupDiGetDeviceInterfaceDetailW(set, &data, detail, required, nullptr, nullptr)) {
            detailFailed = true;
            break;
        }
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
    return matched && !detailFailed;
}

}  // namespace

BOOL FindUsbPortInterface(const UsbPortLookup& lookup, const WCHAR* portName, WCHAR* devicePath)
{
    if (!devicePath) return FALSE;
    devicePath[0] = 0;
    if (!portName || !lookup.interfaceClass) return FALSE;
    WCHAR classText[64] = {};
    StringFromGUID2(*lookup.interfaceClass, classText, ARRAYSIZE(classText));

    for (int listing = 0; listing < kClassListings; ++listing) {
        ClassKeyWatch watch(classText);
        devicePath[0] = 0;
        if (WalkClass(lookup, classText, portName, devicePath) && devicePath[0]) return TRUE;
        if (!watch.Changed()) break;
    }
    devicePath[0] = 0;
    return FALSE;
}

BOOL GetPrinterDeviceName(const WCHAR* portName, WCHAR* devicePath)
{
    const UsbPortLookup printers{&QO_GUID_DEVINTERFACE_USBPRINT, false, nullptr};
    return FindUsbPortInterface(printers, portName, devicePath);
}
