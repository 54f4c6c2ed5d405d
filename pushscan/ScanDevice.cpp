// The USB scan device objects "\\.\Usbscan<n>". On this platform a scan device object is a still-image
// device interface whose "Device Parameters" hold the object's name as "CreateFileName" (as the still-image
// class keeps it); its interface path is opened instead, which the device layer hands to the device.
#include "PushScan.h"

namespace {

const WCHAR kStillImageClass[] =
    L"SYSTEM\\CurrentControlSet\\Control\\DeviceClasses\\{6bdd1fc6-810f-11d0-bec7-08002be2092f}";
const DWORD kGetDeviceDescriptor = 0x80002018;

// The interface path registered for name, or false.
bool FindInterfacePath(const WCHAR* name, WCHAR* path, DWORD chars)
{
    // Walks every interface subkey of the class key and stops at the first one whose "#\Device
    // Parameters" value CreateFileName equals name, ignoring case. That interface's "#"
    // SymbolicLink value becomes the path.
    HKEY classKey = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kStillImageClass, 0, KEY_READ, &classKey) != ERROR_SUCCESS) return false;
    bool found = false;
    for (DWORD index = 0; !found; ++index) {
        WCHAR sub[512];
        DWORD subChars = ARRAYSIZE(sub);
        LONG rc = RegEnumKeyExW(classKey, index, sub, &subChars, nullptr, nullptr, nullptr, nullptr);
        if (rc == ERROR_NO_MORE_ITEMS) break;
        // An index whose name cannot be read, for example one longer than the buffer, is skipped
        // rather than ending the walk.
        if (rc != ERROR_SUCCESS) continue;
        HKEY iface = nullptr;
        if (RegOpenKeyExW(classKey, sub, 0, KEY_READ, &iface) != ERROR_SUCCESS) continue;
        WCHAR createName[64] = {};
        // The byte size leaves the last character of the zeroed buffer untouched, so a value read
        // without a terminator still ends in one.
        DWORD type = 0, size = sizeof(createName) - sizeof(WCHAR);
        HKEY params = nullptr;
        if (RegOpenKeyExW(iface, L"#\\Device Parameters", 0, KEY_READ, &params) == ERROR_SUCCESS) {
            if (RegQueryValueExW(params, L"CreateFileName", nullptr, &type, reinterpret_cast<BYTE*>(createName),
                                 &size) == ERROR_SUCCESS &&
                type == REG_SZ && lstrcmpiW(createName, name) == 0) {
                HKEY hash = nullptr;
                if (RegOpenKeyExW(iface, L"#", 0, KEY_READ, &hash) == ERROR_SUCCESS) {
                    // The same holds for path: it is zeroed first and one character is held back,
                    // and an empty SymbolicLink does not count as found.
                    DWORD pathSize = (chars - 1) * sizeof(WCHAR);
                    ZeroMemory(path, chars * sizeof(WCHAR));
                    found = RegQueryValueExW(hash, L"SymbolicLink", nullptr, &type, reinterpret_cast<BYTE*>(path),
                                             &pathSize) == ERROR_SUCCESS &&
                            type == REG_SZ && path[0];
                    RegCloseKey(hash);
                }
            }
            RegCloseKey(params);
        }
        RegCloseKey(iface);
    }
    RegCloseKey(classKey);
    return found;
}

}  // namespace

HANDLE OpenScanDev(int port)
{
    WCHAR name[32];
    wsprintfW(name, L"\\\\.\\Usbscan%d", port);
    WCHAR path[512];
    // Without a registered interface the object name itself is opened. Overlapped mode means every
    // request on the handle needs an OVERLAPPED, which QueryScanDescriptor supplies.
    const WCHAR* open = FindInterfacePath(name, path, ARRAYSIZE(path)) ? path : name;
    return CreateFileW(open, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                       FILE_FLAG_OVERLAPPED, nullptr);
}

bool QueryScanDescriptor(HANDLE device, WORD& vendor, WORD& product)
{
    BYTE descriptor[8] = {};
    DWORD got = 0;
    OVERLAPPED overlapped = {};
    overlapped.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!overlapped.hEvent) return false;
    BOOL ok = DeviceIoControl(device, kGetDeviceDescriptor, nullptr, 0, descriptor, sizeof(descriptor), &got,
                              &overlapped);
    // A pending request is waited on until it completes. An answer shorter than 8 bytes is a
    // failure.
    if (!ok && GetLastError() == ERROR_IO_PENDING) ok = GetOverlappedResult(device, &overlapped, &got, TRUE);
    CloseHandle(overlapped.hEvent);
    if (!ok || got < sizeof(descriptor)) return false;
    // Both ids are little-endian words: bytes 0x34 and 0x12 give 0x1234.
    vendor = static_cast<WORD>(descriptor[0] | descriptor[1] << 8);
    product = static_cast<WORD>(descriptor[2] | descriptor[3] << 8);
    return true;
}
