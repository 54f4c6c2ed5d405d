// Starts the device simulator (tools/devicesim/devicesim.py) for a test and stops it again. Plain C++ with
// no Windows types, so any test can link it. Each test uses a loopback address of its own (127.0.0.N) so
// that tests may run at the same time.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace qotest {

class DeviceSim {
public:
    // Listens on port 9100 and the USB stand-in port 9101 of address; extra are more command-line switches
    // ("--silent", "--delay", "500", ...). Waits until the simulator is ready.
    explicit DeviceSim(const std::string& address, const std::vector<std::string>& extra = {});
    ~DeviceSim();
    DeviceSim(const DeviceSim&) = delete;
    DeviceSim& operator=(const DeviceSim&) = delete;

    bool Ready() const { return ready_; }
    const std::string& Address() const { return address_; }
    // The folder with the simulator's files (a Unix path) and one of its files ("" when missing).
    const std::string& RecordDir() const { return dir_; }
    std::vector<uint8_t> File(const std::string& name) const;
    std::string Text(const std::string& name) const;
    // Waits up to timeoutMs for a file to appear.
    bool WaitForFile(const std::string& name, int timeoutMs) const;
    // Stops the simulator (also done by the destructor).
    void Stop();

private:
    std::string address_;
    std::string dir_;
    int pid_ = -1;
    bool ready_ = false;
};

// The loopback address a test names as "127.0.0.N", moved to 127.A.B.N with A and B taken from the build
// folder, so that test runs of several build folders on one machine never share a simulator address.
std::string LoopbackAddress(const std::string& address);

// A JSON phone book for --phonebook, written into the build tree; returns its Unix path.
std::string WritePhoneBookJson(const std::string& name, const std::string& json);

}  // namespace qotest
