/*
 * Maps a device interface path to the simulator that serves it. LookUpSimTarget first checks the
 * path's shape. It then turns the path into the key name used under each device class and searches
 * every class key for that name. In the first class whose QoDeviceLink parses as host:port, it
 * takes that host and port and, if present, ReadTimeout into the target.
 */
#include "DeviceRegistry.h"
#include "QoWide.h"

namespace qo::devices {
namespace {

const WCHAR kDeviceClasses[] = L"SYSTEM\\CurrentControlSet\\Control\\DeviceClasses";

// A path qualifies only with a "\\?\" or "\\.\" prefix and at least one '#' after it. For example
// "\\.\COM1" has no '#' and returns false, so such names fall through to CreateFileW.
bool IsInterfacePath(const WCHAR* path)
{
    if (!path || lstrlenW(path) < 5) return false;
    if (path[0] != L'\\' || path[1] != L'\\' || (path[2] != L'?' && path[2] != L'.') || path[3] != L'\\')
        return false;
    for (const WCHAR* p = path + 4; *p; ++p)
        if (*p == L'#') return true;
    return false;
}

bool ParseHostPort(const std::u16string& text, SimTarget& target)
{
    size_t colon = text.rfind(u':');
    if (colon == std::u16string::npos || colon == 0 || colon + 1 >= text.size()) return false;
    unsigned long port = 0;
    for (size_t i = colon + 1; i < text.size(); ++i) {
        if (text[i] < u'0' || text[i] > u'9') return false;
        port = port * 10 + (text[i] - u'0');
        if (port > 65535) return false;
    }
    if (port == 0) return false;
    target.host = Narrow(text.substr(0, colon));
    target.port = static_cast<unsigned short>(port);
    return true;
}

}  // namespace

bool LookUpSimTarget(const WCHAR* path, SimTarget& target)
{
    if (!IsInterfacePath(path)) return false;
    // The interface's key is its path with every backslash as '#', always written with the "\\?\" prefix.
    std::u16string keyName = u"##?#";
    for (const WCHAR* p = path + 4; *p; ++p) keyName += (*p == L'\\') ? u'#' : static_cast<char16_t>(*p);
    keyName += u"\\#\\Device Parameters";

    HKEY classes = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kDeviceClasses, 0, KEY_READ, &classes) != ERROR_SUCCESS) return false;
    bool found = false;
    for (DWORD index = 0; !found; ++index) {
        WCHAR guid[64];
        DWORD guidLen = ARRAYSIZE(guid);
        LONG rc = RegEnumKeyExW(classes, index, guid, &guidLen, nullptr, nullptr, nullptr, nullptr);
        if (rc == ERROR_NO_MORE_ITEMS) break;
        // A class key that cannot be enumerated is skipped, not treated as the end.
        if (rc != ERROR_SUCCESS) continue;
        std::u16string sub = U16(guid) + u"\\" + keyName;
        HKEY params = nullptr;
        if (RegOpenKeyExW(classes, W(sub), 0, KEY_READ, &params) != ERROR_SUCCESS) continue;
        WCHAR link[128] = {};
        // One WCHAR of the zeroed buffer stays unused, so the string stays terminated even when
        // the stored value lacks a terminator.
        DWORD type = 0, size = sizeof(link) - sizeof(WCHAR);
        if (RegQueryValueExW(params, L"QoDeviceLink", nullptr, &type, reinterpret_cast<BYTE*>(link), &size) ==
                ERROR_SUCCESS &&
            type == REG_SZ) {
            // A malformed link leaves found false and the search moves on to the next class.
            found = ParseHostPort(U16(link), target);
            DWORD timeout = 0;
            size = sizeof(timeout);
            // ReadTimeout is read only for the matching entry; without it the target keeps its
            // 2000 ms default.
            if (found && RegQueryValueExW(params, L"ReadTimeout", nullptr, &type, reinterpret_cast<BYTE*>(&timeout),
                                          &size) == ERROR_SUCCESS &&
                type == REG_DWORD)
                target.readTimeoutMs = timeout;
        }
        RegCloseKey(params);
    }
    RegCloseKey(classes);
    return found;
}

}  // namespace qo::devices
