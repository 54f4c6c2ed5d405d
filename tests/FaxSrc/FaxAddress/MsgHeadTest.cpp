// The device message header and its framing arithmetic.
#include "qotest.h"
#include <vector>
#include "MsgHead.h"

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
    EXPECT_STREQ(MsgStatusText(9), "msgHead.Status = Error");
    BYTE raw[32] = {'1', 'P', 'F', 'M'};
    raw[20] = 0xF0;
    raw[21] = raw[22] = raw[23] = 0xFF;  // length 0xFFFFFFF0
    EXPECT_EQ(MsgTotalSize(raw), 0x100000010ULL);
    raw[0] = 'X';
    EXPECT_FALSE(IsMsgHeadMagic(raw));
}
