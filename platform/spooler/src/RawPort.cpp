// A raw TCP port job over a Linux socket (see RawPort.h). What counts as delivered: the kernel's count of the
// bytes the device's end has not yet acknowledged (SIOCOUTQ: every byte handed over, and after the job's end
// our closing of the sending side too), a reset it keeps until read (SO_ERROR), and the device's end of its
// side (a receive of no bytes).
//
// The job's last byte is held back until the device has acknowledged every other byte, and then goes out
// with the job's end in one segment (TCP_CORK until the end is told): a device cannot have the whole job
// before it is told the job's end, so one that ends its side before that point broke off, whatever its
// timing and ours, and one that reads the whole job and then closes is never mistaken for one that did not.
#include "RawPort.h"

#include <cerrno>
#include <cstring>
#include <ctime>

#include <linux/sockios.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace qo::spool {

namespace {

unsigned long long NowMs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (unsigned long long)now.tv_sec * 1000 + now.tv_nsec / 1000000;
}

// A reset the device sent, kept by the kernel until it is read: 0 when there is none.
int PendingError(int fd)
{
    int error = 0;
    socklen_t size = sizeof(error);
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0) return errno;
    return error;
}

// Bytes handed to the kernel (and, once told, the job's end) that the device's end has not acknowledged.
long long Unacknowledged(int fd)
{
    int queued = 0;
    if (ioctl(fd, SIOCOUTQ, &queued) != 0) return -1;
    return queued;
}

// Reads and drops what the device sent (a device may talk while it takes a job): 1 when the device ended
// its side, -1 with *error on a reset, 0 otherwise.
int Drain(int fd, int* error)
{
    char sink[4096];
    for (;;) {
        ssize_t got = recv(fd, sink, sizeof(sink), MSG_DONTWAIT);
        if (got > 0) continue;
        if (got == 0) return 1;
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
        *error = errno;
        return -1;
    }
}

// The device broke off when it reset the connection or ended its side.
bool BrokeOff(int fd, int* error)
{
    if ((*error = PendingError(fd)) != 0) return true;
    return Drain(fd, error) != 0;
}

// Waits for the device's input, its end or reset (and room to send when wantOut), at most waitMs.
void Wait(int fd, bool input, bool wantOut, unsigned long long waitMs)
{
    pollfd p{fd, short((input ? POLLIN | POLLRDHUP : 0) | (wantOut ? POLLOUT : 0)), 0};
    poll(&p, 1, int(waitMs));
}

// Connects within waitMs: 0 or the errno (ETIMEDOUT when the device did not answer in time; a device whose
// listen queue is full drops the request, and the system's retries would stretch it to minutes).
int ConnectWithin(int fd, const sockaddr* address, socklen_t length, unsigned waitMs)
{
    if (connect(fd, address, length) == 0) return 0;
    if (errno != EINPROGRESS) return errno;
    const unsigned long long deadline = NowMs() + waitMs;
    for (;;) {
        unsigned long long now = NowMs();
        if (now >= deadline) return ETIMEDOUT;
        pollfd p{fd, POLLOUT, 0};
        int ready = poll(&p, 1, int(deadline - now));
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) return errno;
        if (ready == 0) return ETIMEDOUT;
        int error = PendingError(fd);
        return error;
    }
}

class JobSender {
public:
    JobSender(int fd, const std::vector<std::vector<unsigned char>>& blocks, const RawLimits& limits,
              RawOutcome* outcome)
        : fd_(fd), blocks_(blocks), limits_(limits), out_(*outcome)
    {
    }

    void Run()
    {
        start_ = NowMs();
        if (SendAllButTheLastByte() && TellTheEnd()) AwaitTheDevice();
        out_.elapsedMs = NowMs() - start_;
    }

private:
    // Hands the job but its last byte to the kernel and waits until the device acknowledged all of it.
    bool SendAllButTheLastByte()
    {
        const unsigned long long body = out_.size ? out_.size - 1 : 0;
        const unsigned long long deadline =
            start_ + limits_.graceMs + out_.size * 1000 / (limits_.bytesPerSecond ? limits_.bytesPerSecond : 1);
        unsigned long long lastProgress = start_, tick = 1;
        for (;;) {
            if (BrokeOff(fd_, &out_.error)) return End(RawOutcome::BrokeOff);
            if (!Hand(body)) return End(RawOutcome::BrokeOff);
            long long queued = Unacknowledged(fd_);
            if (queued < 0) return End(RawOutcome::BrokeOff, errno);
            unsigned long long taken = handed_ - (unsigned long long)queued;
            unsigned long long now = NowMs();
            if (taken > out_.taken) {
                out_.taken = taken;
                lastProgress = now;
                tick = 1;
            }
            if (handed_ == body && out_.taken == body) return true;
            if (now - lastProgress >= limits_.idleMs) return End(RawOutcome::Stalled);
            if (now >= deadline) return End(RawOutcome::TooSlow);
            // Acknowledgments wake no poll: look again soon after progress, more rarely while there is none.
            unsigned long long left = limits_.idleMs - (now - lastProgress);
            if (deadline - now < left) left = deadline - now;
            Wait(fd_, true, handed_ < body, tick < left ? tick : left);
            if (tick < 100) tick *= 2;
        }
    }

    // Hands the kernel the job's bytes up to `upTo` as far as it takes them now; false when the device broke off.
    bool Hand(unsigned long long upTo)
    {
        while (handed_ < upTo) {
            if (block_ >= blocks_.size()) return true;
            const std::vector<unsigned char>& block = blocks_[block_];
            size_t chunk = block.size() - offset_;
            if (chunk > upTo - handed_) chunk = size_t(upTo - handed_);
            if (chunk == 0) {
                block_++;
                offset_ = 0;
                continue;
            }
            ssize_t sent = send(fd_, block.data() + offset_, chunk, MSG_DONTWAIT | MSG_NOSIGNAL);
            if (sent < 0 && errno == EINTR) continue;
            if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
            if (sent < 0) {
                out_.error = errno;
                return false;
            }
            handed_ += (unsigned long long)sent;
            offset_ += (size_t)sent;
        }
        return true;
    }

    // The last byte and the job's end, in one segment; the device must not have broken off before them.
    bool TellTheEnd()
    {
        int one = 1;
        setsockopt(fd_, IPPROTO_TCP, TCP_CORK, &one, sizeof(one));
        if (!Hand(out_.size) || handed_ != out_.size) return End(RawOutcome::BrokeOff);
        if (BrokeOff(fd_, &out_.error)) return End(RawOutcome::BrokeOff);
        if (shutdown(fd_, SHUT_WR) != 0) return End(RawOutcome::BrokeOff, errno);
        return true;
    }

    // Waits until the device acknowledged the last byte and the job's end and closed its side. A reset now
    // may come from a device that does not have the job; one that acknowledged everything and stays open,
    // silent or talking, has been sent all a raw port can send and is left after endMs.
    void AwaitTheDevice()
    {
        const unsigned long long told = NowMs();
        unsigned long long lastProgress = told, tick = 1;
        bool deviceEnded = false;
        for (;;) {
            if ((out_.error = PendingError(fd_)) != 0) return (void)End(RawOutcome::BrokeOff);
            if (!deviceEnded) {
                int drained = Drain(fd_, &out_.error);
                if (drained < 0) return (void)End(RawOutcome::BrokeOff);
                deviceEnded = drained > 0;
            }
            long long queued = Unacknowledged(fd_);  // the job's end counts one
            if (queued < 0) return (void)End(RawOutcome::BrokeOff, errno);
            unsigned long long missing = queued > 1 ? (unsigned long long)queued - 1 : 0;
            unsigned long long now = NowMs();
            if (out_.size - missing > out_.taken) {
                out_.taken = out_.size - missing;
                lastProgress = now;
                tick = 1;
            }
            if (queued == 0 && deviceEnded) return (void)End(RawOutcome::Printed);
            if (queued == 0 && now - told >= limits_.endMs) {
                out_.keptOpen = true;
                return (void)End(RawOutcome::Printed);
            }
            if (queued > 0 && now - lastProgress >= limits_.idleMs)
                return (void)End(deviceEnded ? RawOutcome::BrokeOff : RawOutcome::Stalled);
            unsigned long long left = queued == 0 ? limits_.endMs - (now - told) : limits_.idleMs - (now - lastProgress);
            Wait(fd_, !deviceEnded, false, tick < left ? tick : left);
            if (tick < 100) tick *= 2;
        }
    }

    bool End(RawOutcome::End end, int error = -1)
    {
        out_.end = end;
        if (error >= 0) out_.error = error;
        return false;
    }

    int fd_;
    const std::vector<std::vector<unsigned char>>& blocks_;
    const RawLimits& limits_;
    RawOutcome& out_;
    unsigned long long start_ = 0, handed_ = 0;
    size_t block_ = 0, offset_ = 0;
};

}  // namespace

RawOutcome SendRaw(const std::string& host, unsigned short port, const std::vector<std::vector<unsigned char>>& blocks,
                   const RawLimits& limits)
{
    RawOutcome outcome;
    for (const auto& block : blocks) outcome.size += block.size();
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* found = nullptr;
    std::string service = std::to_string(port);
    if (getaddrinfo(host.c_str(), service.c_str(), &hints, &found) != 0 || !found) {
        outcome.end = RawOutcome::NoAddress;
        return outcome;
    }
    outcome.error = ECONNREFUSED;
    for (addrinfo* a = found; a; a = a->ai_next) {
        int fd = socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) {
            outcome.error = errno;
            continue;
        }
        int error = ConnectWithin(fd, a->ai_addr, a->ai_addrlen, limits.answerMs);
        if (error) {
            outcome.error = error;
            close(fd);
            continue;
        }
        // This address took the connection: the job is not sent to another one, whatever happens now.
        outcome.error = 0;
        JobSender(fd, blocks, limits, &outcome).Run();
        close(fd);
        break;
    }
    freeaddrinfo(found);
    return outcome;
}

std::string RawErrorText(int error)
{
    char text[256] = {};
    return strerror_r(error, text, sizeof(text));
}

}  // namespace qo::spool
