// A job to a raw TCP port against devices that take it or break off in every way a device can (RawDevices),
// each on real loopback sockets and repeated to show one answer every run, with the waits shortened. The
// print command's end-to-end test (tests/e2e/fax_e2e.py) runs each behaviour once more at the real waits.
#define NOMINMAX
#include "qotest.h"

#include <cerrno>
#include <chrono>
#include <string>
#include <vector>

#include "RawDevices.h"
#include "RawPort.h"

namespace {

using qo::spool::RawLimits;
using qo::spool::RawOutcome;
using rawdevices::Behaviour;
using rawdevices::Device;

constexpr unsigned long long kOnePage = 40000, kTwentyPages = 1500000;

RawLimits Short()
{
    RawLimits limits;
    limits.answerMs = 1000;
    limits.idleMs = 1500;
    limits.graceMs = 1500;
    limits.endMs = 1500;
    return limits;
}

std::vector<std::vector<unsigned char>> Job(unsigned long long size)
{
    // Two blocks, as a spooled job comes, of bytes that show any reordering.
    std::vector<std::vector<unsigned char>> blocks(2);
    for (unsigned long long i = 0; i < size; i++) blocks[i < size / 3 ? 0 : 1].push_back((unsigned char)(i * 7 + i / 251));
    return blocks;
}

std::string Flat(const std::vector<std::vector<unsigned char>>& blocks)
{
    std::string all;
    for (const auto& block : blocks) all.append(block.begin(), block.end());
    return all;
}

const char* EndName(RawOutcome::End end)
{
    switch (end) {
    case RawOutcome::Printed: return "printed";
    case RawOutcome::NoAddress: return "no address";
    case RawOutcome::NotConnected: return "not connected";
    case RawOutcome::BrokeOff: return "broke off";
    case RawOutcome::Stalled: return "stalled";
    case RawOutcome::TooSlow: return "too slow";
    }
    return "?";
}

struct Row {
    const char* name;
    Behaviour behaviour;
    unsigned long long size;
    int receiveBuffer;
    int runs;
    RawOutcome::End end;
    bool keptOpen;
};

// Every run of a row ends the same way; a printed job reached the device whole and in order.
TEST(RawPort, EachDeviceBehaviourGetsOneAnswerEveryRun)
{
    // Devices whose stack holds a few kilobytes (tight) or 64 KiB (window) beyond what their program read, as
    // a printer's does. Linux grows a reading socket's buffer to megabytes: a stack that took a whole job and
    // its end before its program ended its side has, for all the wire shows, taken the job (see the last row).
    const int tight = 4096, window = 65536;
    const Row rows[] = {
        {"reads to the end, closes", Behaviour::ReadsToTheEndAndCloses, kOnePage, 0, 20, RawOutcome::Printed, false},
        {"reads to the end, closes (20 pages)", Behaviour::ReadsToTheEndAndCloses, kTwentyPages, 0, 3,
         RawOutcome::Printed, false},
        {"reads every byte, closes", Behaviour::ReadsTheJobAndCloses, kOnePage, 0, 20, RawOutcome::Printed, false},
        {"reads to the end, silent", Behaviour::ReadsToTheEndStaysSilent, kOnePage, 0, 2, RawOutcome::Printed, true},
        {"reads to the end, talks", Behaviour::ReadsToTheEndAndTalks, kOnePage, 0, 2, RawOutcome::Printed, true},
        {"reads to the end, resets", Behaviour::ReadsToTheEndAndResets, kOnePage, 0, 20, RawOutcome::BrokeOff, false},
        {"reads every byte, resets", Behaviour::ReadsTheJobAndResets, kOnePage, 0, 20, RawOutcome::BrokeOff, false},
        {"reads every byte, resets (20 pages)", Behaviour::ReadsTheJobAndResets, kTwentyPages, 0, 3,
         RawOutcome::BrokeOff, false},
        {"reads 4 bytes, resets", Behaviour::ReadsFourBytesAndResets, kOnePage, 0, 20, RawOutcome::BrokeOff, false},
        {"reads 4 bytes, resets (20 pages)", Behaviour::ReadsFourBytesAndResets, kTwentyPages, 0, 3,
         RawOutcome::BrokeOff, false},
        {"reads half, ends its side, closes 2 s later", Behaviour::ReadsHalfAndEndsItsSide, kOnePage, tight, 20,
         RawOutcome::BrokeOff, false},
        {"reads half, ends its side, holds", Behaviour::ReadsHalfAndHolds, kOnePage, tight, 20, RawOutcome::BrokeOff,
         false},
        {"reads half, ends its side, closes 2 s later (20 pages)", Behaviour::ReadsHalfAndEndsItsSide, kTwentyPages,
         window, 3, RawOutcome::BrokeOff, false},
        {"reads half, ends its side, holds (20 pages)", Behaviour::ReadsHalfAndHolds, kTwentyPages, window, 3,
         RawOutcome::BrokeOff, false},
        {"reads half, closes", Behaviour::ReadsHalfAndCloses, kOnePage, 0, 20, RawOutcome::BrokeOff, false},
        {"reads half, closes (20 pages)", Behaviour::ReadsHalfAndCloses, kTwentyPages, 0, 3, RawOutcome::BrokeOff,
         false},
        {"closes at once", Behaviour::ClosesAtOnce, kOnePage, 0, 20, RawOutcome::BrokeOff, false},
        {"never reads (20 pages)", Behaviour::NeverReads, kTwentyPages, 0, 2, RawOutcome::Stalled, false},
        {"never reads (tight buffer)", Behaviour::NeverReads, kOnePage, tight, 2, RawOutcome::Stalled, false},
        // Reads of a byte open no window again: the device takes nothing more, as far as its stack tells.
        {"reads a byte every 100 ms", Behaviour::ReadsAByteEvery100Ms, kOnePage, tight, 2, RawOutcome::Stalled, false},
        {"reads a kilobyte every 100 ms", Behaviour::ReadsAKilobyteEvery100Ms, 5 * kOnePage, tight, 2,
         RawOutcome::TooSlow, false},
        // A stack that takes a whole tight job and its end into its buffer has acknowledged everything: what its
        // program then does no raw port can see, and a silent device is left after the end wait, as printed.
        {"reads a byte every 100 ms (its stack took the job)", Behaviour::ReadsAByteEvery100Ms, kOnePage, 0, 2,
         RawOutcome::Printed, true},
    };
    const RawLimits limits = Short();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Device device(row.behaviour, row.size, row.receiveBuffer);
        auto job = Job(row.size);
        for (int run = 0; run < row.runs; run++) {
            auto started = std::chrono::steady_clock::now();
            RawOutcome outcome = qo::spool::SendRaw("127.0.0.1", device.Port(), job, limits);
            long ms = (long)std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::steady_clock::now() - started).count();
            EXPECT_STREQ(EndName(outcome.end), EndName(row.end)) << "run " << run << ", error " << outcome.error
                                                                  << ", " << outcome.taken << " of " << outcome.size
                                                                  << " bytes taken, " << ms << " ms";
            EXPECT_EQ(outcome.keptOpen, row.keptOpen) << "run " << run;
            // No wait beyond the limits: the answer, the sending (its grace plus a second per 64 KiB) and the end.
            EXPECT_LT(ms, long(limits.answerMs + limits.graceMs + row.size * 1000 / limits.bytesPerSecond +
                               limits.endMs + 500))
                << "run " << run;
            if (row.end == RawOutcome::Printed) {
                EXPECT_EQ(outcome.taken, row.size);
                if (row.behaviour == Behaviour::ReadsToTheEndAndCloses || row.behaviour == Behaviour::ReadsTheJobAndCloses) {
                    EXPECT_TRUE(device.LastJob() == Flat(job)) << "run " << run;
                }
            } else if (row.end != RawOutcome::BrokeOff) {  // a device may reset after taking every byte
                EXPECT_LT(outcome.taken, row.size);
            }
            // Both clocks count whole milliseconds, so the port's wait may read up to 2 ms short here.
            if (row.end == RawOutcome::Stalled) {
                EXPECT_GE(ms, long(limits.idleMs) - 2);
            }
            if (row.end == RawOutcome::TooSlow) {
                EXPECT_GE(ms, long(limits.graceMs + row.size * 1000 / limits.bytesPerSecond) - 2);
            }
        }
    }
}

TEST(RawPort, ConnectionsThatCannotBeMadeSayWhy)
{
    const RawLimits limits = Short();
    auto job = Job(kOnePage);
    {
        Device full(Behaviour::QueueFull, kOnePage);
        auto started = std::chrono::steady_clock::now();
        RawOutcome outcome = qo::spool::SendRaw("127.0.0.1", full.Port(), job, limits);
        EXPECT_STREQ(EndName(outcome.end), "not connected");
        EXPECT_EQ(outcome.error, ETIMEDOUT);
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(limits.answerMs + 500));
    }
    unsigned short off;
    {
        Device gone(Behaviour::ClosesAtOnce, kOnePage);
        off = gone.Port();
    }
    RawOutcome refused = qo::spool::SendRaw("127.0.0.1", off, job, limits);
    EXPECT_STREQ(EndName(refused.end), "not connected");
    EXPECT_EQ(refused.error, ECONNREFUSED);
    EXPECT_STREQ(EndName(qo::spool::SendRaw("no-such-host.invalid", 9100, job, limits).end), "no address");
}

}  // namespace
