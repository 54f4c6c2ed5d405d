// Phone-book payloads of the device's replies: what is read fits the phone book's limits, and what is
// read is sent back the same way.
#include "FuzzEngine.h"
#include <cstring>
#include "PhoneBookWire.h"

namespace {

void Run(const BYTE* data, size_t size)
{
    std::vector<Tag_PhoneInfo> entries = ParseSpeedDialPayload(data, size);
    FUZZ_CHECK(entries.size() <= 200);
    for (const Tag_PhoneInfo& e : entries) {
        FUZZ_CHECK(memchr(e.szName, 0, sizeof(e.szName)) != nullptr);
        FUZZ_CHECK(memchr(e.szFaxNumber, 0, sizeof(e.szFaxNumber)) != nullptr);
    }
    std::vector<BYTE> again = BuildSpeedDialPayload(entries);
    FUZZ_CHECK(again.size() == 2 + SPEEDDIAL_RECORD_SIZE * entries.size());
    FUZZ_CHECK(ParseSpeedDialPayload(again.data(), again.size()).size() == entries.size());

    std::vector<Tag_GroupInfo> groups = ParseGroupPayload(data, size);
    FUZZ_CHECK(groups.size() <= 10);
    for (const Tag_GroupInfo& g : groups) FUZZ_CHECK(g.nMemberCount <= 99);
    std::vector<BYTE> back = BuildGroupPayload(groups);
    FUZZ_CHECK(back.size() == 2 + GROUP_RECORD_SIZE * groups.size());
}

}  // namespace

QOFUZZ_MAIN("devicepayload", Run, {"\x01\xc8", "\x02\x0a", "\xc9", "\xd2"}, 32768)
