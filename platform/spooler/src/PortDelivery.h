// Delivery of a finished job's bytes to the printer's port: a standard TCP/IP port sends them to its address
// (raw, port 9100 unless the port says otherwise) over a real socket, a USB port writes them to the USB
// printer interface (the device layer), and a port that names a file - or the job's own output file - gets
// them as that file, replaced whole.
#pragma once
#include <windows.h>
#include <string>
#include <vector>

namespace qo::spool {

struct PortTarget {
    enum Kind { Unknown, Tcp, Usb, File, Refused } kind = Unknown;
    std::u16string port;       // the port's name
    std::string host;          // Tcp: address or host name
    unsigned short tcpPort = 9100;
    std::u16string path;       // File: the file; Usb: the device interface path
    std::u16string refusal;    // Refused: why the port's settings lead nowhere, in words
};

// Tells where a port leads. outputFile, when not empty, wins (print to file).
PortTarget ResolvePort(const std::u16string& port, const std::u16string& outputFile);

// Sends every byte of the blocks in order (a job's SpoolData); false with a readable reason (and the last error set) on failure.
bool Deliver(const PortTarget& target, const std::vector<std::vector<BYTE>>& data, std::u16string* reason);

}  // namespace qo::spool
