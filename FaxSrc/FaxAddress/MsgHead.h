// The header of every message exchanged with the device (phone book, fax job), in either direction: eight
// little-endian 32-bit fields, 32 bytes, followed by "Length" payload bytes. A request a host starts is
// preceded once by the four bytes "@FAX" (FaxMark), written on their own. Shared by the address book and the
// fax graphics driver; needs nothing but windows.h.
#pragma once
#include <windows.h>

#define MSGHEAD_MAGIC 0x4D465031u  // "1PFM" in byte order
#define MSGHEAD_SIZE 32
#define FAXMARK_SIZE 4

// Commands
#define MSGCMD_FAXJOB 2
#define MSGCMD_READPHONEBOOK 15
#define MSGCMD_WRITEPHONEBOOK 16
#define MSGCMD_DEVICEMESSAGE 17

// Sub-types
#define MSGSUB_FAXSETTINGS 1
#define MSGSUB_FAXTIFF 2
#define MSGSUB_SPEEDDIAL 1
#define MSGSUB_GROUP 2

#pragma pack(push, 1)
struct msgHead {
    DWORD Magic;
    DWORD Command;
    DWORD SubType;
    DWORD Reserved1;
    DWORD Status;
    DWORD Length;
    DWORD Reserved2;
    DWORD Reserved3;
};
#pragma pack(pop)
static_assert(sizeof(msgHead) == MSGHEAD_SIZE, "msgHead is 32 bytes on the wire");

extern const char FaxMark[FAXMARK_SIZE];  // "@FAX", no terminator

// Device status names, indexed by the reply's Status (0 to 6).
#define MSGSTATUS_NAMES 7
extern const char MsgStatusNames[MSGSTATUS_NAMES][128];

// Fills a request header: zeros, then magic, command, sub-type and payload length.
void BuildMsgHead(msgHead* head, DWORD command, DWORD subType, DWORD length);
// Writes the header as its 32 wire bytes (little-endian) and reads it back from them.
void PutMsgHead(BYTE* out, const msgHead* head);
void GetMsgHead(const BYTE* in, msgHead* head);
// True when the 32 bytes start with the magic "1PFM".
BOOL IsMsgHeadMagic(const BYTE* in);
// The size of the whole message (32 + payload length) of the 32 header bytes; computed in 64 bits so that no
// payload length can wrap it.
ULONGLONG MsgTotalSize(const BYTE* in);
// "e_Success" ... "e_DiskFull" for 0 to 6, "msgHead.Status = Error" for anything else.
const char* MsgStatusText(DWORD status);
