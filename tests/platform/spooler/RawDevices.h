// Devices on loopback raw TCP ports that take a job well or break off in one of the ways a device can, each on
// real Linux sockets (RawDevices.cpp includes no Windows header; the test linking it must not import ws2_32).
#pragma once
#include <memory>
#include <string>

namespace rawdevices {

enum class Behaviour {
    ReadsToTheEndAndCloses,   // reads until the job's end, then closes in order
    ReadsTheJobAndCloses,     // reads every byte of the job (it knows its length), then closes in order
    ReadsToTheEndStaysSilent, // reads until the job's end, then holds the connection without a word
    ReadsToTheEndAndTalks,    // reads until the job's end, then sends a byte every 100 ms
    ReadsToTheEndAndResets,   // reads until the job's end, then resets
    ReadsTheJobAndResets,     // reads every byte of the job, then resets without waiting for its end
    ReadsFourBytesAndResets,
    ReadsHalfAndEndsItsSide,  // reads half the job, ends its sending side, closes 2 s later
    ReadsHalfAndHolds,        // reads half the job, ends its sending side, holds the connection
    ReadsHalfAndCloses,       // reads half the job, then closes (a reset: data unread)
    ClosesAtOnce,             // accepts and closes, reading nothing
    NeverReads,               // accepts and holds the connection, reading nothing
    ReadsAByteEvery100Ms,
    ReadsAKilobyteEvery100Ms,
    QueueFull,                // a listen queue of one, filled: connection requests are dropped
};

class Device {
public:
    // A device of that behaviour for jobs of jobSize bytes; receiveBuffer, when not 0, is the size of its
    // receive buffer (SO_RCVBUF): a device whose stack holds no more than that beyond what it read.
    Device(Behaviour behaviour, unsigned long long jobSize, int receiveBuffer = 0);
    ~Device();
    unsigned short Port() const;
    // The bytes the last connection's reader took before it ended (waits up to 5 s for it to end).
    std::string LastJob();

    struct State;

private:
    std::shared_ptr<State> state_;
};

}  // namespace rawdevices
