// The device replies the status queries read, made by hand and fed to the parsers directly: the USB status
// reply and the SNMP GetResponse around the status block. Each reply lies in a buffer of exactly its size,
// so that a parser reading past it is caught by the sanitizer build.
#include "qotest.h"
#include "StatusQueries.h"

#include <cstring>
#include <memory>
#include <vector>

namespace {

using Bytes = std::vector<BYTE>;

// 1.3.6.1.4.1.52817.1.1.3.16.2
const Bytes kStatusOid = { 0x2B, 0x06, 0x01, 0x04, 0x01, 0x83, 0x9C, 0x51, 0x01, 0x01, 0x03, 0x10, 0x02 };

Bytes BlockBytes(BYTE first)
{
    Bytes block(STATUS_BLOCK_SIZE);
    for (size_t i = 0; i < block.size(); i++)
        block[i] = BYTE(first + i);
    return block;
}

// One BER element; its length field says `extra` bytes more than its contents have (long form from 128).
Bytes Element(BYTE tag, const Bytes& contents, int extra = 0)
{
    size_t length = contents.size() + extra;
    Bytes out = { tag };
    if (length < 0x80) {
        out.push_back(BYTE(length));
    } else {
        out.push_back(0x82);
        out.push_back(BYTE(length >> 8));
        out.push_back(BYTE(length));
    }
    out.insert(out.end(), contents.begin(), contents.end());
    return out;
}

Bytes Join(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The elements of a reply, from the outside in.
enum Part { kMessage, kVersion, kCommunity, kPdu, kRequestId, kErrorStatus, kErrorIndex, kBindings, kBinding,
            kOid, kValue, kParts };

struct Reply {
    BYTE version = 0;
    const char* community = "public";
    BYTE pduTag = 0xA2;
    BYTE requestId = 0, errorStatus = 0;
    Bytes oid = kStatusOid;
    Bytes value = BlockBytes(1);
    int shortPart = -1;  // the element whose contents are one byte shorter than its length says
    bool endsThere = false;  // the reply ends with that element (cut inside it), the enclosing lengths fit

    Bytes Encode() const
    {
        bool cut = false;
        auto e = [&](Part part, BYTE tag, Bytes contents, bool constructed = false) {
            if (cut && (!constructed || contents.empty()))
                return Bytes();  // after the cut
            if (part != shortPart)
                return Element(tag, contents);
            if (!endsThere)
                return Element(tag, contents, 1);
            contents.pop_back();
            cut = true;
            return Element(tag, contents, 1);
        };
        Bytes text(community, community + strlen(community));
        Bytes version_ = e(kVersion, 0x02, { version }), text_ = e(kCommunity, 0x04, text);
        Bytes requestId_ = e(kRequestId, 0x02, { requestId }), errorStatus_ = e(kErrorStatus, 0x02, { errorStatus }),
              errorIndex_ = e(kErrorIndex, 0x02, { 0 });
        Bytes oid_ = e(kOid, 0x06, oid), value_ = e(kValue, 0x04, value);
        Bytes bindings = e(kBindings, 0x30, e(kBinding, 0x30, Join({ oid_, value_ }), true), true);
        Bytes pdu = e(kPdu, pduTag, Join({ requestId_, errorStatus_, errorIndex_, bindings }), true);
        return e(kMessage, 0x30, Join({ version_, text_, pdu }), true);
    }
};

// The parser's verdict on a reply in a heap buffer of exactly its size; *block gets the block on success.
BOOL ParseSnmp(const Bytes& reply, StatusBlock* block)
{
    std::unique_ptr<BYTE[]> exact(new BYTE[reply.size() ? reply.size() : 1]);
    if (!reply.empty())
        memcpy(exact.get(), reply.data(), reply.size());
    return ParseSnmpStatusReply(exact.get(), reply.size(), "public", block);
}

}  // namespace

TEST(ReplyParsers, UsbReplyGivesTheBlockAtItsStartOnlyWhenItHoldsAWholeBlock)
{
    struct Case {
        size_t size;
        bool answered;
    } cases[] = { { 0, false }, { 1, false }, { STATUS_BLOCK_SIZE - 1, false }, { STATUS_BLOCK_SIZE, true },
                  { STATUS_BLOCK_SIZE + 1, true }, { 256, true } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        Bytes reply = BlockBytes(7);
        reply.resize(c.size, 0xEE);
        std::unique_ptr<BYTE[]> exact(new BYTE[c.size ? c.size : 1]);
        memcpy(exact.get(), reply.data(), c.size);
        StatusBlock block;
        memset(&block, 0xAA, sizeof(block));
        EXPECT_EQ(ParseUsbStatusReply(exact.get(), c.size, &block) != FALSE, c.answered);
        if (c.answered) {
            EXPECT_EQ(memcmp(&block, BlockBytes(7).data(), STATUS_BLOCK_SIZE), 0);
        }
    }
}

TEST(ReplyParsers, SnmpReplyAnsweringTheRequestGivesTheLastSixtyBytesOfItsValue)
{
    Reply plain;
    Reply longer;  // a value over 127 bytes: every enclosing length in the long form
    longer.value = Join({ Bytes(100, 0x55), BlockBytes(9) });
    for (const Reply* r : { &plain, &longer }) {
        StatusBlock block;
        ASSERT_TRUE(ParseSnmp(r->Encode(), &block));
        Bytes last(r->value.end() - STATUS_BLOCK_SIZE, r->value.end());
        EXPECT_EQ(memcmp(&block, last.data(), STATUS_BLOCK_SIZE), 0);
    }
}

TEST(ReplyParsers, SnmpReplyThatIsNotTheAnswerIsRefused)
{
    struct Case {
        const char* what;
        Reply reply;
    } cases[] = {
        { "version 2c", [] { Reply r; r.version = 1; return r; }() },
        { "another community", [] { Reply r; r.community = "publik"; return r; }() },
        { "a longer community", [] { Reply r; r.community = "public1"; return r; }() },
        { "a GetRequest", [] { Reply r; r.pduTag = 0xA0; return r; }() },
        { "another request id", [] { Reply r; r.requestId = 1; return r; }() },
        { "an error status", [] { Reply r; r.errorStatus = 2; return r; }() },
        { "another object", [] { Reply r; r.oid.back() = 3; return r; }() },
        { "a value one byte short of a block", [] { Reply r; r.value.pop_back(); return r; }() },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StatusBlock block;
        EXPECT_FALSE(ParseSnmp(c.reply.Encode(), &block));
    }
}

// Every element in turn says one byte more than it holds, with what follows it or as the end of the reply
// (the enclosing elements' lengths fit what they hold); every cut of a good reply short of its end; a byte
// after its end.
TEST(ReplyParsers, SnmpReplyWithAnElementShorterThanItsLengthOrCutShortIsRefused)
{
    for (int part = 0; part < kParts; part++) {
        for (bool endsThere : { false, true }) {
            SCOPED_TRACE(testing::Message() << "element " << part << (endsThere ? ", ending the reply" : ""));
            Reply r;
            r.shortPart = part;
            r.endsThere = endsThere;
            StatusBlock block;
            EXPECT_FALSE(ParseSnmp(r.Encode(), &block));
        }
    }
    const Bytes good = Reply().Encode();
    for (size_t size = 0; size < good.size(); size++) {
        SCOPED_TRACE(size);
        StatusBlock block;
        EXPECT_FALSE(ParseSnmp(Bytes(good.begin(), good.begin() + size), &block));
    }
    StatusBlock block;
    EXPECT_FALSE(ParseSnmp(Join({ good, { 0 } }), &block));
}
