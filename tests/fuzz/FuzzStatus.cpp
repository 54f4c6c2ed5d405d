// What the status programs read from outside: the device's status block (USB reply), the SNMP reply around
// it, and the status file that another process writes.
#include "FuzzEngine.h"
#include <cstring>
#include "StatusBlock.h"
#include "StatusFile.h"
#include "StatusQueries.h"

namespace {

void Decode(const StatusBlock& block)
{
    FUZZ_CHECK(StatusBlockJobOwner(block).size() <= 16);
    BYTE category = 0, code = 0;
    DecodeStatusState(block, &category, &code);
    PrinterStatusRecord record{};
    record.category = category;
    record.code = code;
    FormatStatusText(record, nullptr);
    FUZZ_CHECK(record.statusText[255] == 0);
    LookupStatusTable(category, code);
}

[[maybe_unused]] void RunBlock(const BYTE* data, size_t size)
{
    StatusBlock block;
    if (StatusBlockFromBytes(data, size, &block)) Decode(block);
}

[[maybe_unused]] void RunSnmp(const BYTE* data, size_t size)
{
    StatusBlock block;
    if (ParseSnmpStatusReply(data, size, "public", &block)) Decode(block);
}

// The file as the monitor and the pop-up read it; every text read fits the buffer it was asked for.
[[maybe_unused]] void RunStatusFile(const BYTE* data, size_t size)
{
    StatusFile file(qofuzz::InputAsFile(data, size, u"qocedarsm.dat"));
    for (LPCWSTR printer : {L"Quorel CedarFX Series PCL6", L"A"}) {
        for (LPCWSTR key : {SF_STATUS, SF_VALUE_CODE, SF_TONER_LOW, SF_TONER_REMAIN, SF_PORT_TYPE})
            file.ReadInt(printer, key);
        FUZZ_CHECK(file.ReadText(printer, SF_JOB_OWNER, 64).size() < 64);
        FUZZ_CHECK(file.ReadText(printer, SF_DEVICE_NAME).size() < 260);
    }
}

}  // namespace

// Tokens hold NUL bytes (UTF-16 text, little-endian fields): string literals keep them.
using namespace std::string_literals;

#if defined(QOFUZZ_SNMP)
QOFUZZ_MAIN("snmp", RunSnmp,
            {"\x30\x81", "\x02\x01\x00"s, "\x04\x06public", "\xa2", "\x04\x3c", "\x06\x0a", "\x30\x82"}, 4096)
#elif defined(QOFUZZ_STATUSFILE)
QOFUZZ_MAIN("statusfile", RunStatusFile,
            {"\xff\xfe"s, "[\0A\0]\0"s, "\r\0\n\0"s, "=\0"s, "S\0t\0a\0t\0u\0s\0"s, "J\0o\0b\0O\0w\0n\0e\0r\0"s}, 16384)
#else
QOFUZZ_MAIN("statusblock", RunBlock, {"\x05", "\x85", "\xff\xff\xff\xff", "\x00\x00\x00\x00"s}, 256)
#endif
