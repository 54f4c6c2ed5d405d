// The device message header, its framing arithmetic and the cutting of received bytes into messages.
#include "qotest.h"
#include <vector>
#include "DeviceLink.h"
#include "MsgHead.h"

// The expected bytes show the header after the mark: the "1PFM" magic, then command 15 and subtype
// 1 as four-byte little-endian fields, and zeros for the zero length, 36 bytes in all.
TEST(MsgHead, ReadRequestIsMarkAndAZeroedHeader)
{
    msgHead head;
    BuildMsgHead(&head, MSGCMD_READPHONEBOOK, MSGSUB_SPEEDDIAL, 0);
    std::vector<BYTE> wire(FaxMark, FaxMark + FAXMARK_SIZE);
    wire.resize(FAXMARK_SIZE + MSGHEAD_SIZE);
    PutMsgHead(wire.data() + FAXMARK_SIZE, &head);
    const std::vector<BYTE> expected = {'@', 'F', 'A', 'X', '1', 'P', 'F', 'M', 15, 0, 0, 0, 1, 0, 0, 0, 0, 0,
                                        0,   0,   0,   0,   0,   0,   0,   0,   0,  0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(wire, expected);

    msgHead back;
    // Writing at offset 0 overwrites the mark; memcmp compares the raw structs, so Status and the
    // length must both survive PutMsgHead and GetMsgHead.
    BuildMsgHead(&head, MSGCMD_WRITEPHONEBOOK, MSGSUB_GROUP, 0x01020304);
    head.Status = 6;
    PutMsgHead(wire.data(), &head);
    GetMsgHead(wire.data(), &back);
    EXPECT_EQ(memcmp(&head, &back, sizeof(head)), 0);
    EXPECT_TRUE(IsMsgHeadMagic(wire.data()));
    EXPECT_EQ(wire[20], 0x04);  // little-endian length at offset 20
}

TEST(MsgHead, StatusNamesAndTotalSizeWithoutWrapping)
{
    EXPECT_STREQ(MsgStatusText(0), "e_Success");
    EXPECT_STREQ(MsgStatusText(6), "e_DiskFull");
    // A code without its own name falls back to one generic text.
    EXPECT_STREQ(MsgStatusText(9), "msgHead.Status = Error");
    BYTE raw[32] = {'1', 'P', 'F', 'M'};
    raw[20] = 0xF0;
    raw[21] = raw[22] = raw[23] = 0xFF;  // length 0xFFFFFFF0
    // 0xFFFFFFF0 plus the 32-byte header is 0x100000010; a 32-bit sum would wrap to 0x10.
    EXPECT_EQ(MsgTotalSize(raw), 0x100000010ULL);
    raw[0] = 'X';
    EXPECT_FALSE(IsMsgHeadMagic(raw));
}

TEST(MsgHead, ReceivedBytesAreCutIntoWholeMessages)
{
    // The header declares length but only payloadBytes of 0x5A filler follow, so a header can
    // claim more payload than arrives.
    auto reply = [](DWORD command, DWORD subType, DWORD length, size_t payloadBytes) {
        msgHead head;
        BuildMsgHead(&head, command, subType, length);
        std::vector<BYTE> bytes(MSGHEAD_SIZE + payloadBytes, 0x5A);
        PutMsgHead(bytes.data(), &head);
        return bytes;
    };
    auto join = [](std::vector<std::vector<BYTE>> pieces) {
        std::vector<BYTE> all;
        for (const auto& p : pieces) all.insert(all.end(), p.begin(), p.end());
        return all;
    };
    // read1 is 32 + 132 = 164 bytes; a 40-byte slice of read2 holds its whole header but only 8
    // payload bytes, so the cut stops at 164 with NeedPayload.
    const std::vector<BYTE> read1 = reply(15, 1, 132, 132), read2 = reply(15, 2, 135, 135);
    const std::vector<BYTE> write = reply(16, 1, 0, 0), stray = {0x00};
    // A wrong magic byte ends the cut at once, even after three bytes or behind one stray byte,
    // with no search forward. A length above DEVICE_REPLY_MAX_PAYLOAD, or one that would wrap,
    // fails without waiting for payload.
    struct Case {
        const char* what;
        std::vector<BYTE> bytes;
        std::vector<DWORD> payloads;  // of the messages delivered
        size_t used;
        DeviceCutEnd end;
    } cases[] = {
        {"two replies in one chunk", join({read1, read2}), {132, 135}, read1.size() + read2.size(),
         DeviceCutEnd::AllUsed},
        {"a reply and a half", join({read1, std::vector<BYTE>(read2.begin(), read2.begin() + 40)}), {132},
         read1.size(), DeviceCutEnd::NeedPayload},
        {"20 bytes of a header", std::vector<BYTE>(write.begin(), write.begin() + 20), {}, 0,
         DeviceCutEnd::NeedHeader},
        {"no payload", write, {0}, MSGHEAD_SIZE, DeviceCutEnd::AllUsed},
        {"a stray byte before a good reply", join({stray, write}), {}, 0, DeviceCutEnd::NotAReply},
        {"a wrong third magic byte", {'1', 'P', 'X'}, {}, 0, DeviceCutEnd::NotAReply},
        {"a good reply, then garbage", join({write, {'@', 'F', 'A', 'X'}}), {0}, MSGHEAD_SIZE,
         DeviceCutEnd::NotAReply},
        {"a header at the payload cap waits", reply(15, 1, DEVICE_REPLY_MAX_PAYLOAD, 0), {}, 0,
         DeviceCutEnd::NeedPayload},
        {"a header above the cap fails at once", reply(15, 1, DEVICE_REPLY_MAX_PAYLOAD + 1, 0), {}, 0,
         DeviceCutEnd::NotAReply},
        {"a length that would wrap", reply(15, 1, 0xFFFFFFF0u, 0), {}, 0, DeviceCutEnd::NotAReply},
    };
    for (const Case& c : cases) {
        std::vector<DWORD> payloads;
        // The callback receives each whole message from its header on, with the header's declared
        // length.
        DeviceCut cut = CutDeviceMessages(c.bytes.data(), c.bytes.size(), [&](const BYTE* message, DWORD length) {
            EXPECT_TRUE(IsMsgHeadMagic(message)) << c.what;
            payloads.push_back(length);
        });
        EXPECT_EQ(payloads, c.payloads) << c.what;
        EXPECT_EQ(cut.used, c.used) << c.what;
        EXPECT_EQ(static_cast<int>(cut.end), static_cast<int>(c.end)) << c.what;
    }
}
