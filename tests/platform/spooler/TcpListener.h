// One connection on a loopback TCP port, received whole on a Win32 thread (Winsock lives in its own file: its
// headers clash with the C library's that GoogleTest brings in).
#pragma once
#include <string>

#include <windows.h>

class TcpListener {
public:
    ~TcpListener();
    // Listens on 127.0.0.1, a free port. resetAtEnd: once the peer has closed its side, the connection is
    // reset instead of closed in order (a device that read the whole job and then broke off).
    bool Start(bool resetAtEnd = false);
    unsigned short Port() const { return port_; }
    std::string Join();                 // waits for the peer to close; what it sent

private:
    unsigned long long socket_ = ~0ull;
    unsigned short port_ = 0;
    std::string received_;
    HANDLE thread_ = nullptr;
};
