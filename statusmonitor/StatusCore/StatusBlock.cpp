// Decoding of the device's status block and the status table of the two status programs.
#include "StatusBlock.h"
#include <cstring>
#include "QoStrSafe.h"
#include "QoWide.h"
#include "StatusFile.h"
#include "StatusRes.h"

// Copies exactly the first 60 bytes even when more are given; callers choose which 60, and the
// SNMP reply passes its value's last 60.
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
        // Characters are little-endian byte pairs, so 0x41 0x00 gives 'A'. The loop stops at the
        // first NUL or after 16 characters, so an unterminated owner is cut at 16.
        char16_t c = char16_t(block.jobOwner[2 * i] | (block.jobOwner[2 * i + 1] << 8));
        if (c == 0)
            break;
        // The text goes into a line-based file: no line breaks or other control characters.
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029)
            continue;
        // Disallowed characters are dropped, not replaced: "A", line feed, "B" becomes "AB".
        owner += c;
    }
    return owner;
}

int DecodeStatusState(const StatusBlock& block, BYTE* category, BYTE* code)
{
    static const BYTE kInfo[8] = { INFO_STATE0, INFO_STATE1, INFO_STATE2, INFO_STATE3,
                                   INFO_STATE4, 0,           INFO_STATE6, INFO_STATE7 };
    // Bit 7 is masked off, so 0x83 is state 3 and gives INFO_STATE3 with notify 1.
    BYTE state = block.state & 0x7F;
    if (state > 7)
        return 0;
    // kInfo[5] is never read, because state 5 takes the error path below.
    if (state != 5) {
        *category = STATUS_INFO;
        *code = kInfo[state];
        return 1;
    }
    // Error groups in the device's order of precedence (group 16 before group 8); an active-low bit each.
    struct Group { int bit; BYTE category; int codeIndex; };
    // Scanned in this order, and the first group whose bit is 0 wins. Example: flags 0xFFFFFFE7
    // clear bits 3 and 4, and group 16 is reported with groupCode[4] because its row comes first.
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
        // Group-4 codes are shifted by the sub-code: code 1 with sub-code 2 becomes 9, the
        // out-of-paper-with-feeder-jam row. Sub-codes outside 1..3 leave the code as sent.
        if (g.category == STATUS_GROUP4 && block.group4SubCode >= 1 && block.group4SubCode <= 3)
            value = BYTE(value + 4 * block.group4SubCode);
        *code = value;
        return 1;
    }
    *category = STATUS_INFO;
    *code = INFO_STATE6;
    // All seven bits set in state 5: the record gets (128, 134), but the notify flag is 0.
    return 0;
}

int DecodeStatusBlock(const StatusBlock& block, PrinterStatusRecord& record, StatusFile& file)
{
    LPCWSTR printer = record.printerName;
    {
        // The lock is scoped to this block and released before DecodeStatusState, which only
        // touches the record.
        StatusFile::Lock lock(file);
        int remain = file.ReadInt(printer, SF_TONER_REMAIN);
        int low = file.ReadInt(printer, SF_TONER_LOW);
        // The old values are read before they are overwritten. File 40/0 against block 38/0 gives
        // TonerStatusChange "1"; equal values give "0".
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

// Matches codes codeFirst..codeLast inclusive. Rows are searched in order, and the rows of
// categories 1 and 126 match every code.
struct TableRow {
    BYTE category;
    BYTE codeFirst;
    BYTE codeLast;
    StatusTableEntry entry;
};

// Helpers for texts without the code suffix; None() is the empty text.
constexpr StatusText Text(UINT first, UINT second = 0) { return StatusText{ first, second, false }; }
constexpr StatusText None() { return StatusText{ 0, 0, false }; }

// Monitor text, pop-up title, pop-up description, pop-up picture. The title is the monitor text but for
// (128, 136), which only the monitor names.
const TableRow kTable[] = {
    { 1, 0, 255, { { IDS_ERROR_CALL_TITLE, 0, true }, { IDS_ERROR_CALL_TITLE, 0, true }, IDS_ERROR_CALL_TEXT, 1207 } },
    { 2, 1, 1, { Text(IDS_FRONT_COVER_OPEN), Text(IDS_FRONT_COVER_OPEN), IDS_FRONT_COVER_OPEN_TEXT, 1208 } },
    { 2, 2, 2, { Text(IDS_REAR_COVER_OPEN), Text(IDS_REAR_COVER_OPEN), IDS_REAR_COVER_OPEN_TEXT, 1201 } },
    { 4, 1, 1, { Text(IDS_JAM_FEEDER), Text(IDS_JAM_FEEDER), IDS_JAM_FEEDER_TEXT, 1216 } },
    { 4, 2, 2, { Text(IDS_JAM_INSIDE), Text(IDS_JAM_INSIDE), IDS_JAM_INSIDE_TEXT, 1223 } },
    { 4, 3, 3, { Text(IDS_JAM_OUTPUT), Text(IDS_JAM_OUTPUT), IDS_JAM_OUTPUT_TEXT, 1224 } },
    { 4, 4, 7, { Text(IDS_JAM), Text(IDS_JAM), IDS_JAM_TEXT, 1215 } },
    { 4, 8, 8, { Text(IDS_OUT_OF_PAPER), Text(IDS_OUT_OF_PAPER), IDS_OUT_OF_PAPER_TEXT, 1215 } },
    { 4, 9, 9, { Text(IDS_OUT_OF_PAPER, IDS_JAM_FEEDER), Text(IDS_OUT_OF_PAPER, IDS_JAM_FEEDER), IDS_OUT_OF_PAPER_TEXT, 1215 } },
    { 4, 10, 10, { Text(IDS_OUT_OF_PAPER, IDS_JAM_INSIDE), Text(IDS_OUT_OF_PAPER, IDS_JAM_INSIDE), IDS_OUT_OF_PAPER_TEXT, 1215 } },
    { 4, 11, 11, { Text(IDS_OUT_OF_PAPER, IDS_JAM_OUTPUT), Text(IDS_OUT_OF_PAPER, IDS_JAM_OUTPUT), IDS_OUT_OF_PAPER_TEXT, 1215 } },
    { 4, 12, 12, { Text(IDS_PAPER_MISMATCH), Text(IDS_PAPER_MISMATCH), IDS_PAPER_MISMATCH_TEXT, 1204 } },
    { 4, 13, 13, { Text(IDS_PAPER_MISMATCH, IDS_JAM_FEEDER), Text(IDS_PAPER_MISMATCH, IDS_JAM_FEEDER), IDS_PAPER_MISMATCH_TEXT, 1204 } },
    { 4, 14, 14, { Text(IDS_PAPER_MISMATCH, IDS_JAM_INSIDE), Text(IDS_PAPER_MISMATCH, IDS_JAM_INSIDE), IDS_PAPER_MISMATCH_TEXT, 1204 } },
    { 4, 15, 15, { Text(IDS_PAPER_MISMATCH, IDS_JAM_OUTPUT), Text(IDS_PAPER_MISMATCH, IDS_JAM_OUTPUT), IDS_PAPER_MISMATCH_TEXT, 1204 } },
    { 8, 1, 1, { Text(IDS_NO_TONER), Text(IDS_NO_TONER), IDS_NO_TONER_TEXT, 1200 } },
    { 8, 2, 2, { Text(IDS_TONER_UNSUPPORTED), Text(IDS_TONER_UNSUPPORTED), IDS_TONER_UNSUPPORTED_TEXT, 1214 } },
    { 16, 1, 1, { Text(IDS_OUT_OF_TONER), Text(IDS_OUT_OF_TONER), IDS_OUT_OF_TONER_TEXT, 1209 } },
    { 16, 2, 2, { Text(IDS_DRUM_END_OF_LIFE), Text(IDS_DRUM_END_OF_LIFE), IDS_DRUM_END_OF_LIFE_TEXT, 1210 } },
    { 16, 3, 3, { Text(IDS_REPLACE_DRUM), Text(IDS_REPLACE_DRUM), IDS_REPLACE_DRUM_TEXT, 1213 } },
    { 16, 4, 4, { Text(IDS_MEMORY_FULL), Text(IDS_MEMORY_FULL), IDS_MEMORY_FULL_TEXT, 1206 } },
    { 16, 5, 5, { Text(IDS_MANUAL_FEED), Text(IDS_MANUAL_FEED), IDS_MANUAL_FEED_TEXT, 1205 } },
    { 32, 2, 2, { Text(IDS_PRINT_DATA_ERROR), Text(IDS_PRINT_DATA_ERROR), IDS_PRINT_DATA_ERROR_TEXT, 1203 } },
    { 64, 1, 1, { Text(IDS_FAX_MEMORY_FULL), Text(IDS_FAX_MEMORY_FULL), IDS_FAX_MEMORY_FULL_TEXT, 1222 } },
    { 126, 0, 255, { Text(IDS_OFFLINE_TITLE), Text(IDS_OFFLINE_TITLE), IDS_OFFLINE_TEXT, 1218 } },
    { 128, 128, 128, { Text(IDS_STATUS_SLEEPING), Text(IDS_STATUS_SLEEPING), IDS_STATUS_SLEEPING_TEXT, 1211 } },
    { 128, 129, 129, { Text(IDS_STATUS_PAUSED), Text(IDS_STATUS_PAUSED), IDS_STATUS_PAUSED_TEXT, 1217 } },
    { 128, 130, 130, { Text(IDS_STATUS_CANCELLING), Text(IDS_STATUS_CANCELLING), IDS_STATUS_CANCELLING_TEXT, 1225 } },
    { 128, 131, 131, { Text(IDS_STATUS_WARMING_UP), Text(IDS_STATUS_WARMING_UP), IDS_STATUS_WARMING_UP_TEXT, 1220 } },
    { 128, 132, 132, { Text(IDS_STATUS_PRINTING), Text(IDS_STATUS_PRINTING), IDS_STATUS_PRINTING_TEXT, 1221 } },
    { 128, 133, 133, { Text(IDS_STATUS_READY), Text(IDS_STATUS_READY), IDS_STATUS_READY_TEXT, 1219 } },
    { 128, 134, 134, { Text(IDS_STATUS_PROCESSING), Text(IDS_STATUS_PROCESSING), IDS_STATUS_PROCESSING_TEXT, 1212 } },
    { 128, 136, 136, { Text(IDS_STATUS_STANDBY), None(), 0, IDG_DEFAULT } },
};

// Returned by reference for unknown pairs, so it has static storage like the table rows.
const StatusTableEntry kNoEntry = { None(), None(), 0, IDG_DEFAULT };

// LoadStringW gives 0 for a missing id, which yields an empty string; longer strings are cut to
// 511 characters.
std::u16string LoadText(HINSTANCE strings, UINT id)
{
    WCHAR buf[512];
    int length = LoadStringW(strings, id, buf, 512);
    return std::u16string(reinterpret_cast<const char16_t*>(buf), length > 0 ? length : 0);
}

}  // namespace

// A linear scan where the first matching row wins. (4, 9) gets the out-of-paper-with-feeder-jam
// row, while (2, 3) and (4, 0) match no row and get kNoEntry.
const StatusTableEntry& LookupStatusTable(BYTE category, BYTE code)
{
    for (const TableRow& row : kTable) {
        if (row.category == category && code >= row.codeFirst && code <= row.codeLast)
            return row.entry;
    }
    return kNoEntry;
}

// Example: Text(IDS_OUT_OF_PAPER, IDS_JAM_FEEDER) gives the first string, "--" and the second. The
// category-1 row sets withCode, so code 7 adds "(007)". A text whose first id is 0 stays empty
// even when second is set.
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
    // Copies at most 255 characters into the 256-character field, so a longer text is cut and the
    // field stays terminated.
    StringCchCopyNW(record.statusText, 256, qo::W(text), 255);
}

BOOL GetTonerLowSuffix(BYTE category, BYTE code, int tonerLow, UINT* titleId, UINT* descriptionId)
{
    static const UINT kTitle[3] = { IDS_TONER_LOW_1_TITLE, IDS_TONER_LOW_2_TITLE, IDS_TONER_LOW_3_TITLE };
    static const UINT kDescription[3] = { IDS_TONER_LOW_1_TEXT, IDS_TONER_LOW_2_TEXT, IDS_TONER_LOW_3_TEXT };
    // tonerLow 1..3 indexes the arrays at 0..2; any other value gives FALSE and leaves the outputs
    // untouched.
    if (tonerLow < 1 || tonerLow > 3)
        return FALSE;
    if (category == STATUS_GROUP1 || category == STATUS_GROUP4 || category == STATUS_OFFLINE)
        return FALSE;
    if (category == STATUS_INFO && (code == INFO_STATE6 || code == INFO_STATE2))
        return FALSE;
    // Either output may be null and TRUE is still returned, so a caller can ask only whether a
    // suffix applies.
    if (titleId)
        *titleId = kTitle[tonerLow - 1];
    if (descriptionId)
        *descriptionId = kDescription[tonerLow - 1];
    return TRUE;
}

std::u16string FormatTonerText(const std::u16string& tonerRemain, bool turkishLibrary, BYTE category, BYTE code,
                               HINSTANCE strings)
{
    // Only the first 63 characters are used. The text is not checked to be a number, so whatever
    // TonerRemain holds is shown with the percent sign.
    std::u16string number = tonerRemain.substr(0, 63);
    bool noToner = category == STATUS_OFFLINE ||
                   (category == STATUS_INFO && (code == INFO_STATE0 || code == INFO_PAUSED)) || number.empty();
    if (noToner)
        return LoadText(strings, IDS_TONER_UNKNOWN);
    return turkishLibrary ? u"%" + number : number + u"%";
}
