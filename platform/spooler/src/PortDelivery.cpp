// Winsock comes first: its headers must precede the C library's.
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include "PortDelivery.h"
#include "QoPortConfig.h"
#include "QoWide.h"
#include "SpoolTrace.h"

namespace qo::spool {

namespace {

bool SendAll(SOCKET s, const BYTE* data, size_t size)
{
    while (size) {
        int chunk = size > 0x10000 ? 0x10000 : (int)size;
        int sent = send(s, reinterpret_cast<const char*>(data), chunk, 0);
        if (sent <= 0) return false;
        data += sent;
        size -= sent;
    }
    return true;
}

bool SendBlocks(SOCKET s, const std::vector<std::vector<BYTE>>& blocks)
{
    for (const std::vector<BYTE>& block : blocks)
        if (!SendAll(s, block.data(), block.size())) return false;
    return true;
}

// How long a device may keep the spooler waiting, for the connection and for each send and receive.
constexpr DWORD kDeviceWaitMs = 30000;

// What a user is told after "the device at host:port" when the connection could not be made: words for
// every failure, the system's text for the rare ones without words of our own.
std::u16string ConnectFailure(DWORD error)
{
    switch (error) {
    case WSAECONNREFUSED: return u" refused the connection";
    case WSAETIMEDOUT: return u" did not answer for 30 seconds";
    case WSAEHOSTUNREACH:
    case WSAENETUNREACH: return u" cannot be reached from this computer";
    case WSAENETDOWN: return u" cannot be reached: this computer's network is down";
    case WSAECONNRESET: return u" reset the connection as it was being made";
    case WSAECONNABORTED: return u" broke off the connection as it was being made";
    case WSAEADDRNOTAVAIL: return u" cannot be connected: the address is not one a device can have";
    case WSAEACCES: return u" may not be connected to from this computer";
    case WSAENOBUFS:
    case WSAEMFILE: return u" could not be connected: this computer has no connections left";
    }
    WCHAR text[256] = {};
    DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, text,
                                  ARRAYSIZE(text), nullptr);
    while (length && (text[length - 1] == L'\n' || text[length - 1] == L'\r' || text[length - 1] == L'.' ||
                      text[length - 1] == L' '))
        text[--length] = 0;
    std::u16string number = u"error " + qo::Widen(std::to_string(error));
    return length ? u" could not be connected: " + qo::U16(text) + u" (" + number + u")"
                  : u" could not be connected (" + number + u")";
}

// Connects within the wait the user is told of. A blocking connect is not bounded by the socket's time-outs:
// a device whose listen queue is full drops the request, and the system's retries stretch it to minutes.
// Returns 0 or the Winsock error; the socket is blocking again afterwards.
int ConnectWithin(SOCKET s, const sockaddr* address, int length, DWORD waitMs)
{
    u_long nonBlocking = 1;
    if (ioctlsocket(s, FIONBIO, &nonBlocking) != 0) return WSAGetLastError();
    int error = 0;
    if (connect(s, address, length) != 0) {
        error = WSAGetLastError();
        if (error == WSAEWOULDBLOCK) {
            fd_set writable, failed;
            FD_ZERO(&writable);
            FD_ZERO(&failed);
            FD_SET(s, &writable);
            FD_SET(s, &failed);
            timeval wait{LONG(waitMs / 1000), LONG(waitMs % 1000 * 1000)};
            int ready = select(0, nullptr, &writable, &failed, &wait);
            if (ready == 0) {
                error = WSAETIMEDOUT;
            } else if (ready < 0) {
                error = WSAGetLastError();
            } else {
                int soError = 0, size = sizeof(soError);
                error = getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&soError), &size) == 0
                            ? soError
                            : WSAGetLastError();
                if (!error && FD_ISSET(s, &failed)) error = WSAECONNREFUSED;
            }
        }
    }
    nonBlocking = 0;
    if (ioctlsocket(s, FIONBIO, &nonBlocking) != 0 && !error) error = WSAGetLastError();
    return error;
}

// Ends the job's side of the connection and waits until the device closes its side, for waitMs at most in
// all, whatever the device sends meanwhile (what it sends is read and dropped): 0 for an orderly close or the
// end of the wait, the Winsock error when the device reset the connection. *closed tells whether the device
// closed within the wait. A receive is already waiting when the end is told: Wine reads a reset that comes
// before any receive waits as an orderly end.
int EndAndAwaitClose(SOCKET s, DWORD waitMs, bool* closed)
{
    *closed = false;
    WSAEVENT event = WSACreateEvent();
    if (event == WSA_INVALID_EVENT) return WSAGetLastError();
    char sink[4096];
    bool ended = false;
    int error = 0;
    const ULONGLONG deadline = GetTickCount64() + waitMs;
    for (;;) {
        WSAOVERLAPPED overlapped{};
        overlapped.hEvent = event;
        WSABUF buffer{sizeof(sink), sink};
        DWORD got = 0, flags = 0;
        if (WSARecv(s, &buffer, 1, &got, &flags, &overlapped, nullptr) != 0) {
            error = WSAGetLastError();
            if (error != WSA_IO_PENDING) break;
            error = 0;
            if (!ended && shutdown(s, SD_SEND) != 0) error = WSAGetLastError();
            ended = true;
            ULONGLONG now = GetTickCount64();
            DWORD left = now < deadline ? DWORD(deadline - now) : 0;
            bool done = !error && WSAWaitForMultipleEvents(1, &event, FALSE, left, FALSE) == WSA_WAIT_EVENT_0;
            if (!done) CancelIo(reinterpret_cast<HANDLE>(s));  // the wait is over (or no end told): the job was sent
            if (!WSAGetOverlappedResult(s, &overlapped, &got, TRUE, &flags)) {
                if (done) error = WSAGetLastError();
                break;
            }
            if (!done) break;
        }
        if (got == 0) {  // an orderly close
            *closed = true;
            break;
        }
        if (GetTickCount64() >= deadline) break;  // a device that keeps talking: the wait is over all the same
    }
    WSACloseEvent(event);
    return error;
}

bool DeliverTcp(const PortTarget& target, const std::vector<std::vector<BYTE>>& data, std::u16string* reason)
{
    WSADATA wsa;
    if (WSAStartup(MAKEWORD(2, 2), &wsa) != 0) {
        *reason = u"Winsock did not start";
        return false;
    }
    bool ok = false;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* found = nullptr;
    char service[8];
    wsprintfA(service, "%u", target.tcpPort);
    if (getaddrinfo(target.host.c_str(), service, &hints, &found) != 0 || !found) {
        *reason = u"the device's address " + qo::Widen(target.host) + u" is not known";
        WSACleanup();
        SetLastError(ERROR_BAD_NET_NAME);
        return false;
    }
    DWORD error = 0;
    // Only an address that could not be connected passes the job on to the name's next address: one that
    // took part of it is not sent it twice.
    bool reached = false;
    for (addrinfo* a = found; a && !ok && !reached; a = a->ai_next) {
        SOCKET s = socket(a->ai_family, a->ai_socktype, a->ai_protocol);
        if (s == INVALID_SOCKET) continue;
        DWORD timeout = kDeviceWaitMs;
        setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&timeout), sizeof(timeout));
        setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout), sizeof(timeout));
        std::u16string device = u"the device at " + qo::Widen(target.host) + u":" + qo::Widen(service);
        if ((error = ConnectWithin(s, a->ai_addr, (int)a->ai_addrlen, kDeviceWaitMs)) != 0) {
            *reason = device + ConnectFailure(error);
        } else if (!SendBlocks(s, data)) {
            error = WSAGetLastError();
            reached = true;
            *reason = device + (error == WSAETIMEDOUT ? u" did not answer for 30 seconds"
                                                      : u" closed the connection while the job was being sent");
        } else {
            // Tell the device the job is complete and wait until it has taken everything and closed. A device
            // that resets the connection instead may not have taken the job; one that stays silent for the
            // whole wait, silent or still talking, has been sent every byte and is left to print them.
            bool closed = false;
            error = EndAndAwaitClose(s, kDeviceWaitMs, &closed);
            if (error) {
                reached = true;
                *reason = device + u" closed the connection while the job was being sent";
            } else {
                ok = true;
                if (!closed)
                    Trace("%s kept the connection open 30 seconds after the job's last byte: the job was sent",
                          qo::Narrow(device).c_str());
            }
        }
        closesocket(s);
    }
    freeaddrinfo(found);
    WSACleanup();
    if (!ok) SetLastError(error ? error : ERROR_CONNECTION_REFUSED);
    return ok;
}

bool DeliverFile(const PortTarget& target, const std::vector<std::vector<BYTE>>& data, std::u16string* reason)
{
    // Written beside the target and moved over it, so a failure never leaves half a job in its place.
    std::u16string temp = target.path + u".qospool-part";
    HANDLE file = CreateFileW(qo::W(temp), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        *reason = u"cannot create " + temp;
        return false;
    }
    bool ok = true;
    for (const std::vector<BYTE>& block : data) {
        DWORD written = 0;
        ok = ok && WriteFile(file, block.data(), (DWORD)block.size(), &written, nullptr) && written == block.size();
    }
    DWORD error = GetLastError();
    CloseHandle(file);
    if (ok && MoveFileExW(qo::W(temp), qo::W(target.path), MOVEFILE_REPLACE_EXISTING)) return true;
    error = GetLastError();
    DeleteFileW(qo::W(temp));
    *reason = u"cannot write " + target.path;
    SetLastError(error);
    return false;
}

bool DeliverUsb(const PortTarget& target, const std::vector<std::vector<BYTE>>& data, std::u16string* reason)
{
    if (target.path.empty()) {
        *reason = u"no USB printer is attached at " + target.port;
        SetLastError(ERROR_DEV_NOT_EXIST);
        return false;
    }
    HANDLE device = CreateFileW(qo::W(target.path), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, 0, nullptr);
    if (device == INVALID_HANDLE_VALUE) {
        *reason = u"cannot open " + target.path;
        return false;
    }
    bool ok = true;
    for (const std::vector<BYTE>& block : data) {
        size_t done = 0;
        while (ok && done < block.size()) {
            DWORD chunk = block.size() - done > 0x10000 ? 0x10000 : DWORD(block.size() - done), written = 0;
            ok = WriteFile(device, block.data() + done, chunk, &written, nullptr) && written > 0;
            done += written;
        }
    }
    DWORD error = GetLastError();
    CloseHandle(device);
    if (!ok) {
        *reason = u"the USB write failed";
        SetLastError(error);
    }
    return ok;
}

}  // namespace

std::u16string UsbPortDevicePath(const std::u16string& port);

PortTarget ResolvePort(const std::u16string& port, const std::u16string& outputFile)
{
    PortTarget target;
    target.port = port;
    if (!outputFile.empty()) {
        target.kind = PortTarget::File;
        target.path = outputFile;
        return target;
    }
    target.refusal = QoPortRefusal(port);
    if (!target.refusal.empty()) {
        target.kind = PortTarget::Refused;
        return target;
    }
    QoPortConfig config;
    if (QoReadPort(qo::W(port), &config)) {
        if (config.monitor == u"TCPMON.DLL" && (!config.hostName.empty() || !config.ipAddress.empty())) {
            target.kind = PortTarget::Tcp;
            target.host = qo::Narrow(config.hostName.empty() ? config.ipAddress : config.hostName);
            // A port without a number (or with 0) is the raw port 9100, as the standard TCP/IP port takes it;
            // one whose number no TCP port can have was refused above, not sent to 9100 in its place.
            if (config.portNumber > 0) target.tcpPort = (unsigned short)config.portNumber;
            return target;
        }
        if (config.monitor == u"Dynamic Print Monitor") {
            target.kind = PortTarget::Usb;
            target.path = UsbPortDevicePath(port);
            return target;
        }
    }
    if (QoIsFilePort(port)) {
        target.kind = PortTarget::File;
        target.path = port;
    }
    return target;
}

bool Deliver(const PortTarget& target, const std::vector<std::vector<BYTE>>& data, std::u16string* reason)
{
    switch (target.kind) {
    case PortTarget::Tcp: return DeliverTcp(target, data, reason);
    case PortTarget::File: return DeliverFile(target, data, reason);
    case PortTarget::Usb: return DeliverUsb(target, data, reason);
    case PortTarget::Refused:
        *reason = target.refusal;
        SetLastError(ERROR_INVALID_PORT_ATTRIBUTES);
        return false;
    default:
        *reason = u"the port \"" + target.port + u"\" leads nowhere this spooler knows";
        SetLastError(ERROR_INVALID_PORT_ATTRIBUTES);
        return false;
    }
}

}  // namespace qo::spool
