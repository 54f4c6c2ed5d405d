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

// Another device of a class plugged in and out over and over, on a thread of its own, for as long as the object
// lives: its entries are written, kept 5 ms, removed, and written again 5 ms later. Its interface key sorts
// before those of the tests' devices ("QOA..." after the hashed "USB#VID_F0C3&PID_CE0F#"), so that each removal
// moves them one place up in the class's list. Its port, USB250, is one no test looks up.
class PluggingDevice {
public:
    explicit PluggingDevice(const std::u16string& classGuid);
    ~PluggingDevice();
    PluggingDevice(const PluggingDevice&) = delete;
    PluggingDevice& operator=(const PluggingDevice&) = delete;
    int Plugs() const { return plugs_; }  // how often it was plugged in and out so far

private:
    static DWORD WINAPI Run(void* self);
    std::u16string classGuid_;
    volatile LONG stop_ = 0;
    volatile LONG plugs_ = 0;
    HANDLE thread_ = nullptr;
};

}  // namespace qotest
