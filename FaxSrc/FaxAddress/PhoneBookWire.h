// The phone book on the device's wire: payload = sub-type (1 speed dials, 2 groups), record count R, then R
// records: 65 bytes per speed dial (number, name[32], fax[32]), 133 per group (number + 200, name[32],
// member count M, 99 member bytes of which the first M are used).
#pragma once
#include <windows.h>
#include <vector>
#include "MsgHead.h"
#include "PhoneBook.h"

#define SPEEDDIAL_RECORD_SIZE 65
#define GROUP_RECORD_SIZE 133

std::vector<BYTE> BuildSpeedDialPayload(const std::vector<Tag_PhoneInfo>& entries);
// Members are packed: every non-zero slot, in slot order; M is the number copied.
std::vector<BYTE> BuildGroupPayload(const std::vector<Tag_GroupInfo>& groups);
// Read only as far as the payload reaches: at most 200 speed dials, 10 groups, 99 members per group.
std::vector<Tag_PhoneInfo> ParseSpeedDialPayload(const BYTE* payload, size_t length);
std::vector<Tag_GroupInfo> ParseGroupPayload(const BYTE* payload, size_t length);
