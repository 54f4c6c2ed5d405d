// Finds the simulated device behind a device interface path through the interface's registry entry.
#pragma once
#include <windows.h>
#include <string>

namespace qo::devices {

struct SimTarget {
    std::string host;       // dotted IPv4 address
    unsigned short port = 0;
    DWORD readTimeoutMs = 2000;
};

// True when path is a device interface path ("\\?\..." or "\\.\..." holding '#') whose registry entry names a
// simulator; fills target then.
bool LookUpSimTarget(const WCHAR* path, SimTarget& target);

}  // namespace qo::devices
