// Test helper: writes the SetupAPI entries of a device interface into the prefix's registry (as
// scripts/prefix-devices does for the installed device) and removes them again.
#pragma once
#include <windows.h>
#include <string>

namespace qotest {

extern const char16_t kUsbPrintClass[];  // {28D78FAD-5A12-11D1-AE5B-0000F803A8C2}

class SimDeviceEntry {
public:
    // instance: the device instance below Enum, e.g. u"USB\\VID_F0C3&PID_CE0F\\QOTEST05". The interface path
    // is "\\?\" + instance with '\' as '#' + "#" + the class. portNumber < 0 writes no "Port Number";
    // link "" writes no "QoDeviceLink".
    SimDeviceEntry(const std::u16string& classGuid, const std::u16string& instance, int portNumber,
                   const std::u16string& link, DWORD readTimeoutMs = 0);
    ~SimDeviceEntry();
    const std::u16string& Path() const { return path_; }

private:
    std::u16string classKey_, interfaceKey_, enumKey_, path_;
};

}  // namespace qotest
