// Decoding of the device's status block and the status table of the two status programs.
#include "StatusBlock.h"
#include <cstring>
#include "QoStrSafe.h"
#include "QoWide.h"
#include "StatusFile.h"

BOOL StatusBlockFromBytes(const BYTE* data, size_t size, StatusBlock* block)
{
    if (!data || !block || size < STATUS_BLOCK_SIZE)
        return FALSE;
    memcpy(block, data, STATUS_BLOCK_SIZE);
    return TRUE;
}

std::u16string StatusBlockJobOwner(const StatusBlock& block)
{
    std::u16string owner;
    for (int i = 0; i < 16; i++) {
        char16_t c = char16_t(block.jobOwner[2 * i] | (block.jobOwner[2 * i + 1] << 8));
        if (c == 0)
            break;
        // The text goes into a line-based file: no line breaks or other control characters.
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029)
            continue;
        owner += c;
    }
    return owner;
}

int DecodeStatusState(const StatusBlock& block, BYTE* category, BYTE* code)
{
    static const BYTE kInfo[8] = { INFO_STATE0, INFO_STATE1, INFO_STATE2, INFO_STATE3,
                                   INFO_STATE4, 0,           INFO_STATE6, INFO_STATE7 };
    BYTE state = block.state & 0x7F;
    if (state > 7)
        return 0;
    if (state != 5) {
        *category = STATUS_INFO;
        *code = kInfo[state];
        return 1;
    }
    // Error groups in the device's order of precedence (group 16 before group 8); an active-low bit each.
    struct Group { int bit; BYTE category; int codeIndex; };
    static const Group kGroups[] = {
        { 0, STATUS_GROUP1, 0 },  { 1, STATUS_GROUP2, 1 },  { 2, STATUS_GROUP4, 2 },  { 4, STATUS_GROUP16, 4 },
        { 3, STATUS_GROUP8, 3 },  { 5, STATUS_GROUP32, 5 }, { 6, STATUS_GROUP64, 6 },
    };
    DWORD flags;
    memcpy(&flags, &block.errorFlags, sizeof(flags));
    for (const Group& g : kGroups) {
        if (flags & (1u << g.bit))
            continue;
        *category = g.category;
        BYTE value = block.groupCode[g.codeIndex];
        if (g.category == STATUS_GROUP4 && block.group4SubCode >= 1 && block.group4SubCode <= 3)
            value = BYTE(value + 4 * block.group4SubCode);
        *code = value;
        return 1;
    }
    *category = STATUS_INFO;
    *code = INFO_STATE6;
    return 0;
}

int DecodeStatusBlock(const StatusBlock& block, PrinterStatusRecord& record, StatusFile& file)
{
    LPCWSTR printer = record.printerName;
    {
        StatusFile::Lock lock(file);
        int remain = file.ReadInt(printer, SF_TONER_REMAIN);
        int low = file.ReadInt(printer, SF_TONER_LOW);
        bool same = remain == block.tonerRemain && low == block.tonerLow;
        file.WriteText(printer, SF_TONER_STATUS_CHANGE, same ? L"0" : L"1");
        file.WriteInt(printer, SF_SLEEP_TIME, block.sleepTime);
        file.WriteInt(printer, SF_TONER_REMAIN, block.tonerRemain);
        file.WriteInt(printer, SF_TONER_LOW, block.tonerLow);
        file.WriteText(printer, SF_JOB_OWNER, qo::W(StatusBlockJobOwner(block)));
    }
    return DecodeStatusState(block, &record.category, &record.code);
}

namespace {

struct TableRow {
    BYTE category;
    BYTE codeFirst;
    BYTE codeLast;
    StatusTableEntry entry;
};

constexpr StatusText Text(UINT first, UINT second = 0) { return StatusText{ first, second, false }; }
constexpr StatusText None() { return StatusText{ 0, 0, false }; }

// Monitor text, pop-up title, pop-up description, pop-up picture. The title is the monitor text but for
// (128, 136), which only the monitor names.
const TableRow kTable[] = {
    { 1, 0, 255, { { 1027, 0, true }, { 1027, 0, true }, 1028, 1207 } },
    { 2, 1, 1, { Text(1051), Text(1051), 1052, 1208 } },
    { 2, 2, 2, { Text(1053), Text(1053), 1054, 1201 } },
    { 4, 1, 1, { Text(1055), Text(1055), 1056, 1216 } },
    { 4, 2, 2, { Text(1057), Text(1057), 1058, 1223 } },
    { 4, 3, 3, { Text(1059), Text(1059), 1060, 1224 } },
    { 4, 4, 7, { Text(1081), Text(1081), 1082, 1215 } },
    { 4, 8, 8, { Text(1083), Text(1083), 1084, 1215 } },
    { 4, 9, 9, { Text(1083, 1055), Text(1083, 1055), 1084, 1215 } },
    { 4, 10, 10, { Text(1083, 1057), Text(1083, 1057), 1084, 1215 } },
    { 4, 11, 11, { Text(1083, 1059), Text(1083, 1059), 1084, 1215 } },
    { 4, 12, 12, { Text(1085), Text(1085), 1086, 1204 } },
    { 4, 13, 13, { Text(1085, 1055), Text(1085, 1055), 1086, 1204 } },
    { 4, 14, 14, { Text(1085, 1057), Text(1085, 1057), 1086, 1204 } },
    { 4, 15, 15, { Text(1085, 1059), Text(1085, 1059), 1086, 1204 } },
    { 8, 1, 1, { Text(1063), Text(1063), 1064, 1200 } },
    { 8, 2, 2, { Text(1065), Text(1065), 1091, 1214 } },
    { 16, 1, 1, { Text(1067), Text(1067), 1092, 1209 } },
    { 16, 2, 2, { Text(1069), Text(1069), 1093, 1210 } },
    { 16, 3, 3, { Text(1071), Text(1071), 1072, 1213 } },
    { 16, 4, 4, { Text(1073), Text(1073), 1074, 1206 } },
    { 16, 5, 5, { Text(1075), Text(1075), 1076, 1205 } },
    { 32, 2, 2, { Text(1079), Text(1079), 1095, 1203 } },
    { 64, 1, 1, { Text(1077), Text(1077), 1094, 1222 } },
    { 126, 0, 255, { Text(1025), Text(1025), 1026, 1218 } },
    { 128, 128, 128, { Text(1049), Text(1049), 1050, 1211 } },
    { 128, 129, 129, { Text(1039), Text(1039), 1040, 1217 } },
    { 128, 130, 130, { Text(1043), Text(1043), 1044, 1225 } },
    { 128, 131, 131, { Text(1045), Text(1045), 1046, 1220 } },
    { 128, 132, 132, { Text(1047), Text(1047), 1048, 1221 } },
    { 128, 133, 133, { Text(1041), Text(1041), 1042, 1219 } },
    { 128, 134, 134, { Text(1029), Text(1029), 1030, 1212 } },
    { 128, 136, 136, { Text(1007), None(), 0, STATUS_DEFAULT_PICTURE } },
};

const StatusTableEntry kNoEntry = { None(), None(), 0, STATUS_DEFAULT_PICTURE };

std::u16string LoadText(HINSTANCE strings, UINT id)
{
    WCHAR buf[512];
    int length = LoadStringW(strings, id, buf, 512);
    return std::u16string(reinterpret_cast<const char16_t*>(buf), length > 0 ? length : 0);
}

}  // namespace

const StatusTableEntry& LookupStatusTable(BYTE category, BYTE code)
{
    for (const TableRow& row : kTable) {
        if (row.category == category && code >= row.codeFirst && code <= row.codeLast)
            return row.entry;
    }
    return kNoEntry;
}

std::u16string ComposeStatusText(const StatusText& text, BYTE code, HINSTANCE strings)
{
    if (!text.first)
        return std::u16string();
    std::u16string out = LoadText(strings, text.first);
    if (text.second)
        out += u"--" + LoadText(strings, text.second);
    if (text.withCode)
        out += qo::Format(L"(%.3d)", int(code));
    return out;
}

void FormatStatusText(PrinterStatusRecord& record, HINSTANCE strings)
{
    const StatusTableEntry& entry = LookupStatusTable(record.category, record.code);
    std::u16string text = ComposeStatusText(entry.monitorText, record.code, strings);
    StringCchCopyNW(record.statusText, 256, qo::W(text), 255);
}

BOOL GetTonerLowSuffix(BYTE category, BYTE code, int tonerLow, UINT* titleId, UINT* descriptionId)
{
    static const UINT kTitle[3] = { 1061, 1087, 1089 };
    static const UINT kDescription[3] = { 1062, 1088, 1090 };
    if (tonerLow < 1 || tonerLow > 3)
        return FALSE;
    if (category == STATUS_GROUP1 || category == STATUS_GROUP4 || category == STATUS_OFFLINE)
        return FALSE;
    if (category == STATUS_INFO && (code == INFO_STATE6 || code == INFO_STATE2))
        return FALSE;
    if (titleId)
        *titleId = kTitle[tonerLow - 1];
    if (descriptionId)
        *descriptionId = kDescription[tonerLow - 1];
    return TRUE;
}

std::u16string FormatTonerText(const std::u16string& tonerRemain, bool turkishLibrary, BYTE category, BYTE code,
                               HINSTANCE strings)
{
    std::u16string number = tonerRemain.substr(0, 63);
    bool noToner = category == STATUS_OFFLINE ||
                   (category == STATUS_INFO && (code == INFO_STATE0 || code == INFO_PAUSED)) || number.empty();
    if (noToner)
        return LoadText(strings, 1012);
    return turkishLibrary ? u"%" + number : number + u"%";
}
