/*
 * Packs and unpacks the 32-byte message header field by field in little-endian order, whatever the
 * host's byte order or the struct's layout in memory. BuildMsgHead fills a header and PutMsgHead
 * writes it into a caller's 32-byte buffer. GetMsgHead, IsMsgHeadMagic and MsgTotalSize read
 * received header bytes. Of these, IsMsgHeadMagic and MsgTotalSize look only at offsets 0 (Magic)
 * and 20 (Length).
 */
#include "MsgHead.h"

const char FaxMark[FAXMARK_SIZE] = {'@', 'F', 'A', 'X'};

const char MsgStatusNames[MSGSTATUS_NAMES][128] = {
    "e_Success", "e_Fail", "e_Busy", "e_CmdNotRecognized", "e_InvalidArg", "e_InvalidPath", "e_DiskFull",
};

namespace {
void Put32(BYTE* p, DWORD v)
{
    p[0] = static_cast<BYTE>(v);
    p[1] = static_cast<BYTE>(v >> 8);
    p[2] = static_cast<BYTE>(v >> 16);
    p[3] = static_cast<BYTE>(v >> 24);
}

DWORD Get32(const BYTE* p)
{
    // The top byte is widened to DWORD before its shift. The other bytes are promoted to int, and
    // shifting an int left by 24 would overflow for bytes of 0x80 or more.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<DWORD>(p[3]) << 24);
}
}  // namespace

void BuildMsgHead(msgHead* head, DWORD command, DWORD subType, DWORD length)
{
    ZeroMemory(head, sizeof(*head));
    head->Magic = MSGHEAD_MAGIC;
    head->Command = command;
    head->SubType = subType;
    head->Length = length;
}

void PutMsgHead(BYTE* out, const msgHead* head)
{
    const DWORD fields[8] = {head->Magic,  head->Command, head->SubType,   head->Reserved1,
                             head->Status, head->Length,  head->Reserved2, head->Reserved3};
    // Each field goes to 4 times its position in msgHead, so Length lands at offset 20, where
    // MsgTotalSize reads it.
    for (int i = 0; i < 8; ++i) Put32(out + 4 * i, fields[i]);
}

void GetMsgHead(const BYTE* in, msgHead* head)
{
    head->Magic = Get32(in);
    head->Command = Get32(in + 4);
    head->SubType = Get32(in + 8);
    head->Reserved1 = Get32(in + 12);
    head->Status = Get32(in + 16);
    head->Length = Get32(in + 20);
    head->Reserved2 = Get32(in + 24);
    head->Reserved3 = Get32(in + 28);
}

BOOL IsMsgHeadMagic(const BYTE* in)
{
    return Get32(in) == MSGHEAD_MAGIC;
}

ULONGLONG MsgTotalSize(const BYTE* in)
{
    return static_cast<ULONGLONG>(MSGHEAD_SIZE) + Get32(in + 20);
}

const char* MsgStatusText(DWORD status)
{
    return status < MSGSTATUS_NAMES ? MsgStatusNames[status] : "msgHead.Status = Error";
}
