/*
 * Accepts one connection on a loopback port the system picks and gathers everything the peer sends
 * on a worker thread. Join waits for that thread, closes the listening socket and returns the
 * bytes. The destructor calls Join, so a test that never calls it still releases the socket and
 * thread handle.
 */
#define NOMINMAX
#include <winsock2.h>

#include "TcpListener.h"
#include "QoThread.h"

bool TcpListener::Start(bool resetAtEnd)
{
    WSADATA wsa;
    WSAStartup(MAKEWORD(2, 2), &wsa);
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    // Stored before the checks so that Join closes the socket even when bind, listen or
    // getsockname fails.
    socket_ = s;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int size = sizeof(address);
    if (s == INVALID_SOCKET || bind(s, reinterpret_cast<sockaddr*>(&address), sizeof(address)) || listen(s, 1) ||
        getsockname(s, reinterpret_cast<sockaddr*>(&address), &size))
        return false;
    port_ = ntohs(address.sin_port);
    thread_ = qo::StartThread([this, s, resetAtEnd]() -> DWORD {
        SOCKET peer = accept(s, nullptr, nullptr);
        if (peer == INVALID_SOCKET) return 1;
        char chunk[4096];
        int got;
        while ((got = recv(peer, chunk, sizeof(chunk), 0)) > 0) received_.append(chunk, got);
        if (resetAtEnd) {
            // Linger on with a zero timeout makes closesocket reset the connection instead of
            // closing it in order.
            linger reset{1, 0};
            setsockopt(peer, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&reset), sizeof(reset));
        }
        closesocket(peer);
        return 0;
    });
    return thread_ != nullptr;
}

std::string TcpListener::Join()
{
    if (thread_) {
        WaitForSingleObject(thread_, 20000);
        CloseHandle(thread_);
        thread_ = nullptr;
    }
    // Reset to the marker so a second Join, such as the one from the destructor, does not close
    // the socket again.
    if (socket_ != ~0ull) closesocket((SOCKET)socket_);
    socket_ = ~0ull;
    return received_;
}

TcpListener::~TcpListener() { Join(); }
