// A job sent to a raw TCP port (9100 and the like) over a socket of the Linux kernel, not Winsock: only the
// kernel can tell how much of the job the device's end has acknowledged and whether the device ended its side
// or reset the connection before the job's end (see docs/platform-notes.md). This file and RawPort.cpp use
// no Windows header: the module that links them must not import ws2_32, whose names would take the place of
// the C library's socket functions.
#pragma once
#include <string>
#include <vector>

namespace qo::spool {

// How long a device may keep a job waiting, in milliseconds (tests make them shorter).
struct RawLimits {
    unsigned answerMs = 30000;          // to accept the connection
    unsigned idleMs = 30000;            // to take more of the job, each time it has stopped taking it
    unsigned graceMs = 30000;           // to take the whole job: this, plus a second for every
    unsigned bytesPerSecond = 65536;    // this many bytes of it
    unsigned endMs = 30000;             // after the job's end, to close its side
};

struct RawOutcome {
    enum End {
        Printed,       // every byte and the job's end acknowledged, the device did not break off
        NoAddress,     // the host name is not known
        NotConnected,  // no address could be connected: error is the errno of the last
        BrokeOff,      // the device ended its side or reset the connection before taking the whole job
        Stalled,       // the device took no more of the job for idleMs
        TooSlow,       // the device took the job too slowly (graceMs plus one second per bytesPerSecond)
    } end = NotConnected;
    int error = 0;                  // NotConnected: errno (ETIMEDOUT for the answer wait)
    unsigned long long taken = 0;   // bytes of the job the device's end acknowledged
    unsigned long long size = 0;    // bytes of the job
    unsigned long long elapsedMs = 0;  // from the connection to the end of the sending
    bool keptOpen = false;          // Printed: the device neither closed nor reset for endMs after the job's end
};

// Sends the blocks in order, as one job, to host:port (each address of the name in turn until one accepts
// the connection; one that accepted is never passed over for the next).
RawOutcome SendRaw(const std::string& host, unsigned short port, const std::vector<std::vector<unsigned char>>& blocks,
                   const RawLimits& limits = RawLimits());

// The C library's text for errno (English).
std::string RawErrorText(int error);

}  // namespace qo::spool
