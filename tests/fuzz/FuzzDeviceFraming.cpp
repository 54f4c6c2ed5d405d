// The framing of the device's replies as the address book's link receives them: the bytes are cut into whole
// messages, and the result must not depend on how the bytes were split into received chunks (the link keeps
// what is left of one chunk and puts it before the next). Every chunk lies against a guard page.
#include "FuzzEngine.h"
#include <cstring>
#include "DeviceLink.h"
#include "MsgHead.h"

namespace {

struct Message {
    size_t offset;  // in the whole stream
    DWORD payload;
    bool operator==(const Message& o) const { return offset == o.offset && payload == o.payload; }
};

struct Result {
    std::vector<Message> messages;
    DeviceCutEnd end = DeviceCutEnd::AllUsed;
    size_t used = 0;  // stream bytes up to the end of the last whole message
};

DWORD PayloadField(const BYTE* header)
{
    return header[20] | header[21] << 8 | header[22] << 16 | static_cast<DWORD>(header[23]) << 24;
}

bool BeginsWithMagic(const BYTE* at, size_t available)
{
    return memcmp(at, "1PFM", available < 4 ? available : 4) == 0;
}

// The stream offset after the last message; start when there is none.
size_t End(const std::vector<Message>& messages, size_t start)
{
    return messages.empty() ? start : messages.back().offset + MSGHEAD_SIZE + messages.back().payload;
}

// Cuts bytes that begin at stream offset base, as one received chunk with what was held before it.
Result CutChunk(const BYTE* stream, size_t base, size_t size)
{
    static qofuzz::GuardedBuffer chunk(1 << 17);
    const BYTE* bytes = chunk.Copy(stream + base, size);
    Result r;
    DeviceCut cut = CutDeviceMessages(bytes, size, [&](const BYTE* message, DWORD payload) {
        FUZZ_CHECK(message >= bytes && message < bytes + size);
        size_t at = static_cast<size_t>(message - bytes);
        FUZZ_CHECK(base + at == End(r.messages, base));  // whole messages, one after the other, from the start
        FUZZ_CHECK(size - at >= MSGHEAD_SIZE && payload == PayloadField(message));
        FUZZ_CHECK(size - at - MSGHEAD_SIZE >= payload);
        FUZZ_CHECK(IsMsgHeadMagic(message) && payload <= DEVICE_REPLY_MAX_PAYLOAD);
        r.messages.push_back({base + at, payload});
    });
    FUZZ_CHECK(base + cut.used == End(r.messages, base));
    r.end = cut.end;
    r.used = base + cut.used;

    // How the rest after the last whole message is told.
    const BYTE* rest = bytes + cut.used;
    size_t left = size - cut.used;
    bool capped = left >= MSGHEAD_SIZE && PayloadField(rest) > DEVICE_REPLY_MAX_PAYLOAD;
    switch (cut.end) {
    case DeviceCutEnd::AllUsed: FUZZ_CHECK(left == 0); break;
    case DeviceCutEnd::NeedHeader: FUZZ_CHECK(left > 0 && left < MSGHEAD_SIZE && BeginsWithMagic(rest, left)); break;
    case DeviceCutEnd::NeedPayload:
        FUZZ_CHECK(left >= MSGHEAD_SIZE && BeginsWithMagic(rest, left) && !capped);
        FUZZ_CHECK(left < MSGHEAD_SIZE + static_cast<size_t>(PayloadField(rest)));
        break;
    case DeviceCutEnd::NotAReply: FUZZ_CHECK(left > 0 && (!BeginsWithMagic(rest, left) || capped)); break;
    default: FUZZ_CHECK(!"a known end");
    }
    return r;
}

// Feeds the stream in chunks that end at the given offsets, keeping the rest of each chunk for the next as
// the link does; stops at bytes that cannot begin a reply, after which the link drops what it holds.
Result CutInChunks(const BYTE* stream, size_t size, const std::vector<size_t>& ends)
{
    Result all;
    size_t held = 0;  // stream offset of the first byte held
    for (size_t end : ends) {
        Result r = CutChunk(stream, held, end - held);
        all.messages.insert(all.messages.end(), r.messages.begin(), r.messages.end());
        all.end = r.end;
        all.used = r.used;
        if (r.end == DeviceCutEnd::NotAReply) return all;
        held = r.used;
    }
    FUZZ_CHECK(ends.empty() || ends.back() == size);
    return all;
}

// A bad header seen in an early chunk is bad in the whole stream too, after the same messages.
void ExpectSame(const Result& whole, const Result& split)
{
    FUZZ_CHECK(whole.end == split.end && whole.used == split.used);
    FUZZ_CHECK(whole.messages == split.messages);
}

void Run(const BYTE* data, size_t size)
{
    Result whole = CutChunk(data, 0, size);

    // Two chunks split at every offset of a short stream, at sampled offsets and around the boundaries of
    // the first and last messages of a long one.
    std::vector<size_t> splits;
    if (size <= 512) {
        for (size_t k = 1; k < size; ++k) splits.push_back(k);
    } else {
        for (size_t k = 1; k < size; k += size / 64) splits.push_back(k);
        for (size_t i = 0; i < whole.messages.size(); ++i) {
            if (i == 8 && whole.messages.size() > 16) i = whole.messages.size() - 8;  // the first and last few
            const Message& m = whole.messages[i];
            for (size_t k : {m.offset, m.offset + 1, m.offset + 4, m.offset + MSGHEAD_SIZE - 1,
                             m.offset + MSGHEAD_SIZE})
                if (k > 0 && k < size) splits.push_back(k);
        }
        for (size_t k : {whole.used - 1, whole.used + 1})
            if (k > 0 && k < size) splits.push_back(k);
    }
    for (size_t k : splits) ExpectSame(whole, CutInChunks(data, size, {k, size}));

    // One byte at a time, as a slow USB device may deliver them.
    if (size <= 256) {
        std::vector<size_t> ends;
        for (size_t k = 1; k <= size; ++k) ends.push_back(k);
        ExpectSame(whole, CutInChunks(data, size, ends));
    }
}

}  // namespace

// Tokens: the magic, the request mark, the commands and sub-types as little-endian fields.
using namespace std::string_literals;

QOFUZZ_MAIN("deviceframing", Run,
            {"1PFM", "@FAX", "\x0f\0\0\0"s, "\x10\0\0\0"s, "\x11\0\0\0"s, "\x01\0\0\0"s, "\x02\0\0\0"s,
             "\0\0\x01\0"s, "\xff\xff\0\0"s},
            1 << 15)
