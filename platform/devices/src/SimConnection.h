// One connection to the device simulator: a request and its reply, abandoned when the caller cancels.
#pragma once
#include <winsock2.h>
#include <windows.h>
#include <atomic>
#include <cstdint>
#include <vector>
#include "DeviceRegistry.h"

namespace qo::devices {

class SimConnection {
public:
    enum class Result { Ok, Cancelled, Broken };

    ~SimConnection() { Close(); }
    bool Connect(const SimTarget& target);
    void Close();
    bool IsOpen() const { return sock_ != INVALID_SOCKET; }

    // Sends one request and waits for its reply. Cancelling, or a connection that fails, closes the
    // connection (a reply that still comes would belong to no request); the next request reconnects.
    Result Transact(uint32_t op, uint32_t code, const void* in, uint32_t inLen, uint32_t outCap,
                    std::vector<uint8_t>& out, uint32_t& error, const std::atomic<bool>& cancel);

private:
    bool SendAll(const uint8_t* data, size_t len, const std::atomic<bool>& cancel, Result& why);
    bool RecvAll(uint8_t* data, size_t len, const std::atomic<bool>& cancel, Result& why);

    SOCKET sock_ = INVALID_SOCKET;
    SimTarget target_;
};

}  // namespace qo::devices
