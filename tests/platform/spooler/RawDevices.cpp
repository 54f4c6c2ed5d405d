/*
 * Runs loopback TCP devices for the spooler tests: each Device listens on a kernel-chosen port and
 * serves every accepted connection on its own detached thread in the way its Behaviour names. The
 * acceptor and connection threads share State through a shared_ptr, so it lives past the Device
 * while they still run; lock and changed guard lastJob, lastDone and open, and stopping cuts every
 * hold short. Each connection's end publishes its bytes for LastJob. The destructor sets stopping,
 * shuts the listener so accept fails, joins the acceptor, closes the sockets, then waits up to 5 s
 * for open to reach zero.
 */
#include "RawDevices.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace rawdevices {

// The threads here call the C library only, never Win32: plain threads are fine.
struct Device::State {
    Behaviour behaviour;
    unsigned long long jobSize;
    // -1 until the constructor's socket call; read by the acceptor thread and shut down and closed
    // by the destructor.
    int listener = -1;
    // Taken from getsockname after binding to port 0, so it is the port the kernel chose.
    unsigned short port = 0;
    // Only QueueFull fills this; the destructor closes each one.
    std::vector<int> fillers;
    std::thread acceptor;
    std::mutex lock;
    std::condition_variable changed;
    std::string lastJob;
    // The acceptor clears it for each new connection and Serve sets it at the end, so LastJob
    // waits for the newest connection rather than an earlier one.
    bool lastDone = false;
    // Atomic because the trickle loop in Serve reads it without the lock; it is still set under
    // the lock so waits on changed see it.
    std::atomic<bool> stopping{false};
    int open = 0;  // connection threads still running
};

namespace {

void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// SO_LINGER on with a zero timeout makes close send a reset and drop unsent data instead of ending
// in order.
void Reset(int fd)
{
    linger now{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &now, sizeof(now));
    close(fd);
}

// Reads up to `limit` bytes (to the job's end when limit is 0) into *job.
void Read(int fd, std::string* job, unsigned long long limit)
{
    char chunk[65536];
    while (!limit || job->size() < limit) {
        size_t want = sizeof(chunk);
        // Never asks past the limit: for a 40000-byte job read by half, the limit is 20000, so
        // want drops from 65536 to 20000.
        if (limit && limit - job->size() < want) want = size_t(limit - job->size());
        ssize_t got = recv(fd, chunk, want, 0);
        // 0 means the peer ended its side and less than 0 an error; either way the bytes read so
        // far are kept.
        if (got <= 0) return;
        job->append(chunk, size_t(got));
    }
}

// Holds the connection for ms unless the device is being stopped.
void Hold(Device::State& s, int ms)
{
    std::unique_lock<std::mutex> hold(s.lock);
    s.changed.wait_for(hold, std::chrono::milliseconds(ms), [&] { return s.stopping.load(); });
}

// Takes the shared_ptr by value so State stays alive for this thread even once the Device is gone.
void Serve(std::shared_ptr<Device::State> state, int fd)
{
    Device::State& s = *state;
    std::string job;
    switch (s.behaviour) {
    case Behaviour::ReadsToTheEndAndCloses: Read(fd, &job, 0); close(fd); break;
    case Behaviour::ReadsTheJobAndCloses: Read(fd, &job, s.jobSize); close(fd); break;
    case Behaviour::ReadsToTheEndStaysSilent: Read(fd, &job, 0); Hold(s, 60000); close(fd); break;
    case Behaviour::ReadsToTheEndAndTalks:
        Read(fd, &job, 0);
        // Up to 600 single bytes, about 60 s, stopping at the first failed send; MSG_NOSIGNAL
        // keeps a peer that has gone from raising SIGPIPE.
        for (int i = 0; i < 600 && send(fd, ".", 1, MSG_NOSIGNAL) == 1; i++) Sleep(100);
        close(fd);
        break;
    case Behaviour::ReadsToTheEndAndResets: Read(fd, &job, 0); Reset(fd); break;
    case Behaviour::ReadsTheJobAndResets: Read(fd, &job, s.jobSize); Reset(fd); break;
    case Behaviour::ReadsFourBytesAndResets: Read(fd, &job, 4); Reset(fd); break;
    case Behaviour::ReadsHalfAndEndsItsSide:
    case Behaviour::ReadsHalfAndHolds:
        Read(fd, &job, s.jobSize / 2);
        // Ends only the sending side: the peer sees the end while the rest of the job stays unread
        // in the stack.
        shutdown(fd, SHUT_WR);
        Hold(s, s.behaviour == Behaviour::ReadsHalfAndHolds ? 120000 : 2000);
        close(fd);
        break;
    case Behaviour::ReadsHalfAndCloses: Read(fd, &job, s.jobSize / 2); close(fd); break;
    case Behaviour::ClosesAtOnce: close(fd); break;
    case Behaviour::NeverReads: Hold(s, 120000); close(fd); break;
    case Behaviour::ReadsAByteEvery100Ms:
    case Behaviour::ReadsAKilobyteEvery100Ms: {
        char chunk[1024];
        size_t each = s.behaviour == Behaviour::ReadsAByteEvery100Ms ? 1 : sizeof(chunk);
        ssize_t got;
        // stopping is checked between reads, so a destructor call ends the trickle after at most
        // one more read and 100 ms sleep.
        while (!s.stopping && (got = recv(fd, chunk, each, 0)) > 0) {
            job.append(chunk, size_t(got));
            Sleep(100);
        }
        close(fd);
        break;
    }
    // With no acceptor thread for QueueFull, no connection is served here.
    case Behaviour::QueueFull: close(fd); break;
    }
    // Published under the lock; notify_all wakes both LastJob and the destructor's wait on open.
    std::lock_guard<std::mutex> done(s.lock);
    s.lastJob = job;
    s.lastDone = true;
    s.open--;
    s.changed.notify_all();
}

}  // namespace

Device::Device(Behaviour behaviour, unsigned long long jobSize, int receiveBuffer) : state_(std::make_shared<State>())
{
    State& s = *state_;
    s.behaviour = behaviour;
    s.jobSize = jobSize;
    s.listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Set on the listener before listen so connections accepted from it start with that buffer.
    if (receiveBuffer) setsockopt(s.listener, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof(receiveBuffer));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof(address);
    bind(s.listener, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    // QueueFull gets backlog 0; every other behaviour gets 16.
    listen(s.listener, behaviour == Behaviour::QueueFull ? 0 : 16);
    getsockname(s.listener, reinterpret_cast<sockaddr*>(&address), &size);
    s.port = ntohs(address.sin_port);
    if (behaviour == Behaviour::QueueFull) {
        // Never accepted: one connection made, two more waiting; the queue of one is full.
        for (int i = 0; i < 3; i++) {
            // Nonblocking so connect returns at once even when the queue has no room.
            int filler = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof(address));
            s.fillers.push_back(filler);
        }
        Sleep(100);
        return;
    }
    std::shared_ptr<State> shared = state_;
    s.acceptor = std::thread([shared] {
        for (;;) {
            int fd = accept4(shared->listener, nullptr, nullptr, SOCK_CLOEXEC);
            // Fails once the destructor shuts the listener down, ending the thread.
            if (fd < 0) return;
            {
                std::lock_guard<std::mutex> started(shared->lock);
                // Checked under the same lock the destructor sets it under, so no connection is
                // counted in open after the destructor starts waiting.
                if (shared->stopping) {
                    close(fd);
                    return;
                }
                shared->lastDone = false;
                shared->open++;
            }
            std::thread(Serve, shared, fd).detach();
        }
    });
}

Device::~Device()
{
    State& s = *state_;
    {
        std::lock_guard<std::mutex> stop(s.lock);
        s.stopping = true;
        s.changed.notify_all();
    }
    // The listener is closed only once its thread has left accept(): a number closed under it could be a
    // new device's listener by its next call.
    shutdown(s.listener, SHUT_RDWR);
    // Not joinable for QueueFull, which starts no acceptor.
    if (s.acceptor.joinable()) s.acceptor.join();
    close(s.listener);
    for (int filler : s.fillers) close(filler);
    // Connection threads hold the state; those still reading end as the spooler's side closes.
    std::unique_lock<std::mutex> wait(s.lock);
    // Bounded at 5 s; threads still running past it keep State alive through their own shared_ptr.
    s.changed.wait_for(wait, std::chrono::seconds(5), [&] { return s.open == 0; });
}

unsigned short Device::Port() const { return state_->port; }

std::string Device::LastJob()
{
    State& s = *state_;
    std::unique_lock<std::mutex> wait(s.lock);
    // After 5 s without lastDone, whatever lastJob holds is returned.
    s.changed.wait_for(wait, std::chrono::seconds(5), [&] { return s.lastDone; });
    return s.lastJob;
}

}  // namespace rawdevices
