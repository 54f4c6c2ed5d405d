/*
 * Carries the request/reply exchange of QoDeviceWire.h over one TCP socket per SimConnection.
 * Transact sends the 20-byte header and the in bytes, then reads the 12-byte reply head and the
 * out bytes. Any send, receive or framing failure closes the socket, and the next Transact
 * reconnects to the stored target. SendAll and RecvAll wait in 50 ms select slices and check the
 * cancel flag between them. A cancel therefore takes effect within about one slice, but it drops
 * the connection, since the stream is left mid-exchange.
 */
#include "SimConnection.h"
#include <ws2tcpip.h>
#include <mutex>
#include "QoDeviceWire.h"

namespace qo::devices {
namespace {

void StartSockets()
{
    static std::once_flag once;
    // call_once makes Winsock start exactly once even when several first Connect calls race.
    std::call_once(once, [] {
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
    });
}

// Little-endian whatever the host order: 0x00000102 is written as 02 01 00 00.
void Put32(uint8_t* p, uint32_t v)
{
    p[0] = v & 0xFF;
    p[1] = (v >> 8) & 0xFF;
    p[2] = (v >> 16) & 0xFF;
    p[3] = (v >> 24) & 0xFF;
}

uint32_t Get32(const uint8_t* p)
{
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// Waits up to 50 ms for the socket to become readable or writable.
int WaitSocket(SOCKET s, bool forWrite)
{
    fd_set set;
    FD_ZERO(&set);
    FD_SET(s, &set);
    timeval tv{0, 50000};
    // Winsock ignores the first argument. The result is 0 on time-out, 1 when ready and
    // SOCKET_ERROR on failure.
    return select(0, forWrite ? nullptr : &set, forWrite ? &set : nullptr, nullptr, &tv);
}

}  // namespace

bool SimConnection::Connect(const SimTarget& target)
{
    StartSockets();
    // A reconnect replaces any old socket. The target is stored even if connecting fails, so a
    // later Transact can retry it.
    Close();
    target_ = target;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(target.port);
    if (inet_pton(AF_INET, target.host.c_str(), &addr.sin_addr) != 1) return false;
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET) return false;
    if (connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
        closesocket(s);
        return false;
    }
    BOOL noDelay = TRUE;
    // TCP_NODELAY sends each small header at once instead of holding it back to batch it with
    // later bytes.
    setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&noDelay), sizeof(noDelay));
    sock_ = s;
    return true;
}

void SimConnection::Close()
{
    if (sock_ != INVALID_SOCKET) {
        shutdown(sock_, SD_BOTH);
        closesocket(sock_);
        sock_ = INVALID_SOCKET;
    }
}

bool SimConnection::SendAll(const uint8_t* data, size_t len, const std::atomic<bool>& cancel, Result& why)
{
    size_t done = 0;
    while (done < len) {
        if (cancel.load()) {
            why = Result::Cancelled;
            return false;
        }
        int ready = WaitSocket(sock_, true);
        if (ready < 0) {
            why = Result::Broken;
            return false;
        }
        // A quiet slice loops back to the cancel check; send may take only part of the rest.
        if (ready == 0) continue;
        int n = send(sock_, reinterpret_cast<const char*>(data + done), static_cast<int>(len - done), 0);
        if (n <= 0) {
            why = Result::Broken;
            return false;
        }
        done += n;
    }
    return true;
}

bool SimConnection::RecvAll(uint8_t* data, size_t len, const std::atomic<bool>& cancel, Result& why)
{
    size_t done = 0;
    while (done < len) {
        if (cancel.load()) {
            why = Result::Cancelled;
            return false;
        }
        int ready = WaitSocket(sock_, false);
        if (ready < 0) {
            why = Result::Broken;
            return false;
        }
        if (ready == 0) continue;
        int n = recv(sock_, reinterpret_cast<char*>(data + done), static_cast<int>(len - done), 0);
        // recv returning 0 means the simulator closed the connection, which counts as broken like
        // an error does.
        if (n <= 0) {
            why = Result::Broken;
            return false;
        }
        done += n;
    }
    return true;
}

SimConnection::Result SimConnection::Transact(uint32_t op, uint32_t code, const void* in, uint32_t inLen,
                                              uint32_t outCap, std::vector<uint8_t>& out, uint32_t& error,
                                              const std::atomic<bool>& cancel)
{
    out.clear();
    error = 0;
    // Reconnects lazily after a previous Close.
    if (sock_ == INVALID_SOCKET && !Connect(target_)) return Result::Broken;
    uint8_t head[devwire::kRequestSize];
    Put32(head, devwire::kMagic);
    Put32(head + 4, op);
    Put32(head + 8, code);
    Put32(head + 12, inLen);
    Put32(head + 16, outCap);
    Result why = Result::Ok;
    uint8_t reply[devwire::kReplySize];
    if (!SendAll(head, sizeof(head), cancel, why) ||
        !SendAll(static_cast<const uint8_t*>(in), inLen, cancel, why) ||
        !RecvAll(reply, sizeof(reply), cancel, why)) {
        Close();
        return why;
    }
    uint32_t outLen = Get32(reply + 8);
    // A reply longer than the caller's capacity or kMaxTransfer drops the connection. This
    // guarantees out never exceeds outCap, which the callers' memcpy relies on.
    if (Get32(reply) != devwire::kMagic || outLen > outCap || outLen > devwire::kMaxTransfer) {
        Close();
        return Result::Broken;
    }
    out.resize(outLen);
    if (outLen && !RecvAll(out.data(), outLen, cancel, why)) {
        Close();
        out.clear();
        return why;
    }
    // The simulator's Win32 error is returned only once the whole reply has been read.
    error = Get32(reply + 4);
    return Result::Ok;
}

}  // namespace qo::devices
