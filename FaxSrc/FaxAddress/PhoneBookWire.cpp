/*
 * Builds and parses the phone book payloads of the device protocol. The two builders turn the
 * book's vectors into byte payloads for a write. The two parsers turn a read's reply payloads back
 * into vectors. Each payload starts with its sub-type and record count, then holds fixed-size
 * zero-filled records.
 */
#include "PhoneBookWire.h"
#include <cstring>

std::vector<BYTE> BuildSpeedDialPayload(const std::vector<Tag_PhoneInfo>& entries)
{
    // The count is clamped so it fits the count byte and the device's limit; entries past the
    // limit are not sent.
    size_t count = entries.size() > kMaxPhoneEntries ? kMaxPhoneEntries : entries.size();
    std::vector<BYTE> out = {MSGSUB_SPEEDDIAL, static_cast<BYTE>(count)};
    for (size_t i = 0; i < count; ++i) {
        // The record is zeroed, so bytes not set below go out as 0.
        BYTE rec[SPEEDDIAL_RECORD_SIZE] = {};
        rec[0] = static_cast<BYTE>(entries[i].nSpeedDial);
        memcpy(rec + 1, entries[i].szName, kPhoneTextBytes);
        memcpy(rec + 33, entries[i].szFaxNumber, kPhoneTextBytes);
        out.insert(out.end(), rec, rec + sizeof(rec));
    }
    return out;
}

std::vector<BYTE> BuildGroupPayload(const std::vector<Tag_GroupInfo>& groups)
{
    size_t count = groups.size() > kMaxGroups ? kMaxGroups : groups.size();
    std::vector<BYTE> out = {MSGSUB_GROUP, static_cast<BYTE>(count)};
    for (size_t i = 0; i < count; ++i) {
        const Tag_GroupInfo& g = groups[i];
        BYTE rec[GROUP_RECORD_SIZE] = {};
        // Example: group 3 is sent as 203; the parser subtracts 200 again.
        rec[0] = static_cast<BYTE>(g.nGroupNo + 200);
        memcpy(rec + 1, g.szName, kPhoneTextBytes);
        BYTE m = 0;
        for (int slot = 0; slot < kMaxGroupMembers; ++slot)
            if (g.Members[slot]) rec[34 + m++] = g.Members[slot];
        rec[33] = m;
        out.insert(out.end(), rec, rec + sizeof(rec));
    }
    return out;
}

std::vector<Tag_PhoneInfo> ParseSpeedDialPayload(const BYTE* payload, size_t length)
{
    std::vector<Tag_PhoneInfo> entries;
    if (length < 2) return entries;
    size_t count = payload[1];
    // Example: count 3 with length 132 (2 + 2 * 65): the third record would start at 132 and end
    // past the payload, so two entries are returned.
    for (size_t i = 0; i < count && entries.size() < kMaxPhoneEntries; ++i) {
        size_t at = 2 + i * SPEEDDIAL_RECORD_SIZE;
        if (at + SPEEDDIAL_RECORD_SIZE > length) break;
        Tag_PhoneInfo e;
        memset(&e, 0, sizeof(e));
        e.nSpeedDial = payload[at];
        memcpy(e.szName, payload + at + 1, kPhoneTextBytes);
        memcpy(e.szFaxNumber, payload + at + 33, kPhoneTextBytes);
        entries.push_back(e);
    }
    return entries;
}

std::vector<Tag_GroupInfo> ParseGroupPayload(const BYTE* payload, size_t length)
{
    std::vector<Tag_GroupInfo> groups;
    if (length < 2) return groups;
    size_t count = payload[1];
    for (size_t i = 0; i < count && groups.size() < kMaxGroups; ++i) {
        size_t at = 2 + i * GROUP_RECORD_SIZE;
        if (at + GROUP_RECORD_SIZE > length) break;
        Tag_GroupInfo g;
        memset(&g, 0, sizeof(g));
        g.nGroupNo = static_cast<BYTE>(payload[at] - 200);
        memcpy(g.szName, payload + at + 1, kPhoneTextBytes);
        // The member count is clamped before the copy so it never reads past the 99 member bytes.
        // The memset above leaves the unused slots 0.
        BYTE m = payload[at + 33] > kMaxGroupMembers ? kMaxGroupMembers : payload[at + 33];
        g.nMemberCount = m;
        memcpy(g.Members, payload + at + 34, m);
        groups.push_back(g);
    }
    return groups;
}
