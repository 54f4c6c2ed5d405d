// The status block's decoding and the status table, as one table of cases; the pop-up's toner rules.
#include "qotest.h"
#include "QoWide.h"
#include "StatusBlock.h"
#include "StatusRes.h"

namespace {

// The fields of one case's block. Aggregate initialisation leaves every unlisted field zero, so a
// case written as { 5, Clear(0), { 5 } } has groupCode[0] = 5, the other six codes 0 and sub-code
// 0.
struct BlockSpec {
    BYTE state;
    DWORD errorFlags;
    BYTE codes[7];
    BYTE subCode;
};

// Starts from a zeroed block, so the fields the spec lacks (sleep time, toner, job owner) are zero
// for every case; only the seven group codes and the group 4 sub-code are copied in.
StatusBlock MakeBlock(const BlockSpec& spec)
{
    StatusBlock block{};
    block.state = spec.state;
    block.errorFlags = spec.errorFlags;
    memcpy(block.groupCode, spec.codes, 7);
    block.group4SubCode = spec.subCode;
    return block;
}

// Narrows the UTF-16 results so that EXPECT_EQ can compare them with plain string literals.
std::string Text(const std::u16string& s) { return qo::Narrow(s); }

// Every error flag set. The cases read a set bit as "no error in that group" and a cleared bit as
// an error, as the Clear(n) cases show.
constexpr DWORD kNoError = 0xFFFFFFFF;
// Clears one flag bit, so Clear(2) is 0xFFFFFFFB, which the table decodes as group 4; bits 0 to 6
// map to groups 1, 2, 4, 8, 16, 32 and 64.
constexpr DWORD Clear(int bit) { return kNoError & ~(1u << bit); }

}  // namespace

// Each raw byte holds its own offset, so every field shows where it lies in the 60 bytes.
TEST(StatusBlock, LayoutIsTheDevicesSixtyBytes)
{
    BYTE raw[60];
    for (int i = 0; i < 60; i++)
        raw[i] = BYTE(i);
    StatusBlock block;
    ASSERT_TRUE(StatusBlockFromBytes(raw, sizeof(raw), &block));
    EXPECT_EQ(block.state, 0);
    EXPECT_EQ(block.sleepTime, 1);
    EXPECT_EQ(block.tonerRemain, 2);
    EXPECT_EQ(block.tonerLow, 3);
    // Bytes 36 to 39 read little-endian give 0x27262524.
    EXPECT_EQ(block.errorFlags, 0x27262524u);
    EXPECT_EQ(block.groupCode[0], 40);
    EXPECT_EQ(block.groupCode[6], 46);
    EXPECT_EQ(block.group4SubCode, 47);
    // One byte short of a whole block is refused.
    EXPECT_FALSE(StatusBlockFromBytes(raw, 59, &block));
}

// Decoding (category, code, notify flag) and the table row that the result selects: the monitor's text
// and the pop-up's title, description and picture.
TEST(StatusBlock, DecodeAndStatusTable)
{
    // One case: the decoded category and code, DecodeStatusState's return, and the row's expected
    // texts and ids. An empty expected text means the text is not compared unless the row has no
    // description.
    struct Case {
        const char* what;
        BlockSpec block;
        BYTE category, code;
        int notify;
        const char* monitorText;
        const char* popupTitle;
        UINT description, picture;
    };
    // Bit 7 of the state is masked off, so 0x81 acts as 1 and 0x85 as 5. A lower group wins over a
    // higher one, except that group 16 wins over group 8. State 5 without a cleared bit in bits
    // 0..6 gives 128/134 with notify 0.
    const Case cases[] = {
        { "state 0", { 0, kNoError }, 128, 128, 1, "Sleep mode", "Sleep mode", IDS_STATUS_SLEEPING_TEXT, 1211 },
        { "state 1", { 1, kNoError }, 128, 133, 1, "Ready", "Ready", IDS_STATUS_READY_TEXT, 1219 },
        { "state 2", { 2, kNoError }, 128, 130, 1, "", "", IDS_STATUS_CANCELLING_TEXT, 1225 },
        { "state 3", { 3, kNoError }, 128, 131, 1, "", "", IDS_STATUS_WARMING_UP_TEXT, 1220 },
        { "state 4", { 4, kNoError }, 128, 132, 1, "", "", IDS_STATUS_PRINTING_TEXT, 1221 },
        { "state 6", { 6, kNoError }, 128, 134, 1, "", "", IDS_STATUS_PROCESSING_TEXT, 1212 },
        { "state 7: monitor text only", { 7, kNoError }, 128, 136, 1, "Standby", "", 0, 1207 },
        { "bit 7 of the state is ignored", { 0x81, kNoError }, 128, 133, 1, "Ready", "Ready", IDS_STATUS_READY_TEXT, 1219 },
        { "group 1 with its code", { 5, Clear(0), { 5 } }, 1, 5, 1, "Service call(005)", "Service call(005)", IDS_ERROR_CALL_TEXT, 1207 },
        { "state 0x85 is state 5", { 0x85, Clear(0), { 42 } }, 1, 42, 1, "Service call(042)", "Service call(042)", IDS_ERROR_CALL_TEXT, 1207 },
        { "group 1 before group 2", { 5, Clear(0) & Clear(1), { 7, 2 } }, 1, 7, 1, "Service call(007)", "Service call(007)", IDS_ERROR_CALL_TEXT, 1207 },
        { "group 2", { 5, Clear(1), { 0, 2 } }, 2, 2, 1, "", "", IDS_REAR_COVER_OPEN_TEXT, 1201 },
        { "group 4 plain", { 5, Clear(2), { 0, 0, 2 } }, 4, 2, 1, "Tray 2", "Tray 2", IDS_JAM_INSIDE_TEXT, 1223 },
        { "group 4 sub-code 2", { 5, Clear(2), { 0, 0, 2 }, 2 }, 4, 10, 1, "Paper jam--Tray 2", "Paper jam--Tray 2", IDS_OUT_OF_PAPER_TEXT, 1215 },
        { "group 4 sub-code 1", { 5, Clear(2), { 0, 0, 4 }, 1 }, 4, 8, 1, "Paper jam", "Paper jam", IDS_OUT_OF_PAPER_TEXT, 1215 },
        { "group 4 sub-code 3", { 5, Clear(2), { 0, 0, 1 }, 3 }, 4, 13, 1, "Cover open--Tray 1", "Cover open--Tray 1", IDS_PAPER_MISMATCH_TEXT, 1204 },
        { "group 4 sub-code 4 leaves the code", { 5, Clear(2), { 0, 0, 3 }, 4 }, 4, 3, 1, "Tray 3", "Tray 3", IDS_JAM_OUTPUT_TEXT, 1224 },
        { "group 4 codes 4..7 share a row", { 5, Clear(2), { 0, 0, 6 } }, 4, 6, 1, "", "", IDS_JAM_TEXT, 1215 },
        { "group 16 before group 8", { 5, Clear(3) & Clear(4), { 0, 0, 0, 1, 3 } }, 16, 3, 1, "", "", IDS_REPLACE_DRUM_TEXT, 1213 },
        { "group 8", { 5, Clear(3), { 0, 0, 0, 2 } }, 8, 2, 1, "", "", IDS_TONER_UNSUPPORTED_TEXT, 1214 },
        { "group 32", { 5, Clear(5), { 0, 0, 0, 0, 0, 2 } }, 32, 2, 1, "", "", IDS_PRINT_DATA_ERROR_TEXT, 1203 },
        { "group 64", { 5, Clear(6), { 0, 0, 0, 0, 0, 0, 1 } }, 64, 1, 1, "", "", IDS_FAX_MEMORY_FULL_TEXT, 1222 },
        { "a group code without a row", { 5, Clear(1), { 0, 9 } }, 2, 9, 1, "", "", 0, 1207 },
        { "state 5 without an error bit", { 5, kNoError }, 128, 134, 0, "", "", IDS_STATUS_PROCESSING_TEXT, 1212 },
        { "bits 7..31 are ignored", { 5, 0x0000007F }, 128, 134, 0, "", "", IDS_STATUS_PROCESSING_TEXT, 1212 },
        { "state 8 leaves the record", { 8, Clear(0) }, 0, 0, 0, "", "", 0, 1207 },
        { "state 127 leaves the record", { 0x7F, kNoError }, 0, 0, 0, "", "", 0, 1207 },
    };
    // The strings come from this test executable's own module, so its compiled-in resources supply
    // the texts.
    HINSTANCE strings = GetModuleHandleW(nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StatusBlock block = MakeBlock(c.block);
        BYTE category = 0, code = 0;
        // The return is the notify flag: 0 for state 5 without an error, and for states 8 and
        // above, which also leave category and code at 0.
        EXPECT_EQ(DecodeStatusState(block, &category, &code), c.notify);
        EXPECT_EQ(category, c.category);
        EXPECT_EQ(code, c.code);
        // Even a pair with no row of its own (2/9, 0/0) yields a row, with description id 0.
        const StatusTableEntry& row = LookupStatusTable(category, code);
        // Rows whose strings this test does not carry still name their ids.
        if (c.monitorText[0] || c.description == 0) {
            // Compared when the case gives a text, or when the row has no description; in that
            // case an empty expected text checks that the row composes to nothing.
            EXPECT_EQ(Text(ComposeStatusText(row.monitorText, code, strings)), c.monitorText);
        } else {
            EXPECT_NE(row.monitorText.first, 0u);
        }
        // Checked on the same terms as the monitor text, but without the fallback check on the
        // string id.
        if (c.popupTitle[0] || c.description == 0) {
            EXPECT_EQ(Text(ComposeStatusText(row.popupTitle, code, strings)), c.popupTitle);
        }
        EXPECT_EQ(row.popupDescription, c.description);
        EXPECT_EQ(row.popupPicture, c.picture);

        // FormatStatusText must produce the same text as composing the row's monitor text
        // directly, so the record and the table cannot drift apart.
        PrinterStatusRecord record{};
        record.category = category;
        record.code = code;
        FormatStatusText(record, strings);
        EXPECT_EQ(Text(qo::U16(record.statusText)), Text(ComposeStatusText(row.monitorText, code, strings)));
    }
    // Rows that decoding never produces.
    EXPECT_EQ(Text(ComposeStatusText(LookupStatusTable(126, 0).monitorText, 0, strings)), "Off line");
    // 126/0, 128/129 and 128/135 are looked up directly, since none of the states above decode to
    // them.
    EXPECT_EQ(LookupStatusTable(126, 0).popupPicture, 1218u);
    EXPECT_EQ(LookupStatusTable(128, 129).monitorText.first, UINT(IDS_STATUS_PAUSED));
    EXPECT_EQ(LookupStatusTable(128, 135).monitorText.first, 0u);
    EXPECT_EQ(LookupStatusTable(128, 135).popupPicture, 1207u);
}

// GetTonerLowSuffix takes its title and description ids from the toner-low level, 1 to 3, and
// refuses levels 0 and 4.
TEST(StatusBlock, PopupTonerRules)
{
    HINSTANCE strings = GetModuleHandleW(nullptr);
    UINT title = 0, description = 0;
    EXPECT_TRUE(GetTonerLowSuffix(128, 128, 2, &title, &description));
    EXPECT_EQ(title, UINT(IDS_TONER_LOW_2_TITLE));
    EXPECT_EQ(description, UINT(IDS_TONER_LOW_2_TEXT));
    EXPECT_TRUE(GetTonerLowSuffix(8, 1, 1, &title, &description));
    EXPECT_EQ(title, UINT(IDS_TONER_LOW_1_TITLE));
    EXPECT_TRUE(GetTonerLowSuffix(128, 132, 3, &title, &description));
    EXPECT_EQ(description, UINT(IDS_TONER_LOW_3_TEXT));
    // Pairs that never get a suffix, at any level, together with 128/128 at the two levels outside
    // 1..3.
    struct NoSuffix { BYTE category, code; int low; };
    for (NoSuffix n : { NoSuffix{ 4, 1, 2 }, NoSuffix{ 1, 3, 1 }, NoSuffix{ 126, 0, 1 }, NoSuffix{ 128, 134, 1 },
                        NoSuffix{ 128, 130, 3 }, NoSuffix{ 128, 128, 0 }, NoSuffix{ 128, 128, 4 } }) {
        SCOPED_TRACE(testing::Message() << int(n.category) << "/" << int(n.code) << " low " << n.low);
        EXPECT_FALSE(GetTonerLowSuffix(n.category, n.code, n.low, &title, &description));
    }
    // The bool puts the percent sign before the number. Sleep (128/128), 128/129, 126/0 and empty
    // toner text all show "No toner information" instead.
    EXPECT_EQ(Text(FormatTonerText(u"37", false, 128, 133, strings)), "37%");
    EXPECT_EQ(Text(FormatTonerText(u"37", true, 128, 133, strings)), "%37");
    EXPECT_EQ(Text(FormatTonerText(u"37", false, 128, 129, strings)), "No toner information");
    EXPECT_EQ(Text(FormatTonerText(u"37", false, 128, 128, strings)), "No toner information");
    EXPECT_EQ(Text(FormatTonerText(u"37", false, 126, 0, strings)), "No toner information");
    EXPECT_EQ(Text(FormatTonerText(u"", false, 4, 2, strings)), "No toner information");
}
