#include "qotest.h"
#include "FaxAddressGlobals.h"
#include "FaxAddressRes.h"
#include "PhoneBookFile.h"
#include "PhoneBookTestSupport.h"
#include "QoWide.h"
#include "ToolRunner.h"

namespace {

// Runs the body with the thread's ANSI code page set by a locale.
template <typename F>
void WithThreadLocale(LANGID lang, F body)
{
    LCID old = GetThreadLocale();
    SetThreadLocale(MAKELCID(lang, SORT_DEFAULT));
    body();
    SetThreadLocale(old);
}

class PhoneBookFileTest : public ::testing::Test {
protected:
    CPhoneBook book;
    RecordingView view;
    void SetUp() override { book.SetView(&view); }
    void AliceAndBob()
    {
        book.AddPhoneEntry(1, u"Alice", u"123", u"未分组");
        book.AddPhoneEntry(2, u"Bob", u"456", u"未分组");
    }
    std::vector<std::pair<std::u16string, std::u16string>> Contents() const
    {
        std::vector<std::pair<std::u16string, std::u16string>> out;
        for (const Tag_PhoneInfo& e : book.entries)
            out.emplace_back(AnsiFieldText(e.szName), AnsiFieldText(e.szFaxNumber));
        return out;
    }
};

TEST_F(PhoneBookFileTest, ExportsAreByteExact)
{
    AliceAndBob();
    EXPECT_EQ(BuildVCardExport(book.entries),
              "BEGIN:VCARD\r\nVERSION:2.1\r\nFN:Alice\r\nTEL;WORK;FAX:123\r\nEND:VCARD\r\n\r\n"
              "BEGIN:VCARD\r\nVERSION:2.1\r\nFN:Bob\r\nTEL;WORK;FAX:456\r\nEND:VCARD\r\n\r\n");
    EXPECT_EQ(BuildVCardExport({}), "");
    WithThreadLocale(0x0804, [&] {
        // "姓名,传真号码" in GBK.
        EXPECT_EQ(BuildCsvExport(book.entries, LoadResString(IDS_CSV_HEADER)),
                  "\xD0\xD5\xC3\xFB,\xB4\xAB\xD5\xE6\xBA\xC5\xC2\xEB\r\nAlice,123\r\nBob,456\r\n");
    });
    WithThreadLocale(0x0409, [&] {
        EXPECT_EQ(BuildCsvExport(book.entries, u"Name,Fax Number\r\n"),
                  "Name,Fax Number\r\nAlice,123\r\nBob,456\r\n");
    });
}

TEST_F(PhoneBookFileTest, CsvQuotesOnlyWhatNeedsIt)
{
    book.AddPhoneEntry(1, u"Smith, John", u"1", u"未分组");
    book.AddPhoneEntry(2, u"Say \"hi\"", u"2", u"未分组");
    book.AddPhoneEntry(3, u"Plain", u"3", u"未分组");
    EXPECT_EQ(BuildCsvExport(book.entries, u"H\r\n"),
              "H\r\n\"Smith, John\",1\r\n\"Say \"\"hi\"\"\",2\r\nPlain,3\r\n");
}

TEST_F(PhoneBookFileTest, ExportsReadBackByPythonCsvAndVobject)
{
    book.AddPhoneEntry(1, u"Smith, John", u"+1-555", u"未分组");
    book.AddPhoneEntry(2, u"O'Hara \"Jr\"", u"*22#", u"未分组");
    book.AddPhoneEntry(3, u"Alice", u"123", u"未分组");
    std::u16string dir = TestTempDir(u"faxaddr-export");
    std::u16string csv = dir + u"\\book.csv", vcf = dir + u"\\book.vcf";
    WithThreadLocale(0x0409, [&] {
        ASSERT_EQ(ReplaceWholeFile(csv, BuildCsvExport(book.entries, u"Name,Fax Number\r\n")), DWORD(ERROR_SUCCESS));
    });
    std::string out;
    ASSERT_EQ(RunPhoneBookCheck("csv", csv, "cp1252", &out), 0) << out;
    EXPECT_EQ(out, "[['Name', 'Fax Number'], ['Smith, John', '+1-555'], ['O\\'Hara \"Jr\"', '*22#'], "
                   "['Alice', '123']]\n");
    // vobject reads by the rules of vCard 3.0, where a comma in FN needs a backslash; version 2.1, which
    // the file declares, has none, so its check covers the names without one.
    book.entries.erase(book.entries.begin());
    WithThreadLocale(0x0409, [&] {
        ASSERT_EQ(ReplaceWholeFile(vcf, BuildVCardExport(book.entries)), DWORD(ERROR_SUCCESS));
    });
    ASSERT_EQ(RunPhoneBookCheck("vcard", vcf, "cp1252", &out), 0) << out;
    EXPECT_EQ(out, "O'Hara \"Jr\"|*22#|WORK,FAX\nAlice|123|WORK,FAX\n");
}

TEST_F(PhoneBookFileTest, VCardImport)
{
    FillEntries(book, {1, 2, 3});
    const std::string exported =
        "BEGIN:VCARD\r\nVERSION:2.1\r\nFN:Alice\r\nTEL;WORK;FAX:123\r\nEND:VCARD\r\n\r\n"
        "BEGIN:VCARD\r\nVERSION:2.1\r\nFN:  Bob \r\nTEL;WORK;FAX: 4 5-6\r\nEND:VCARD\r\n\r\n";
    ImportOutcome r = ImportRecords(book, ReadVCardRecords(DecodeImportBytes(exported)));
    EXPECT_EQ(r.added, 2);
    EXPECT_FALSE(r.limitReached);
    ASSERT_EQ(book.entries.size(), 5u);
    EXPECT_EQ(book.entries[3].nSpeedDial, 4);
    EXPECT_EQ(Contents()[3], std::make_pair(std::u16string(u"Alice"), std::u16string(u"123")));
    EXPECT_EQ(Contents()[4], std::make_pair(std::u16string(u"Bob"), std::u16string(u"45-6")));
    EXPECT_EQ(book.GroupTextOf(5), u"未分组");

    // Files that give nothing: LF line ends, a vCard 3.0 card with another TEL form, a card with no end,
    // a name of control characters only.
    const char* nothing[] = {
        "BEGIN:VCARD\nVERSION:2.1\nFN:Alice\nTEL;WORK;FAX:123\nEND:VCARD\n",
        "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Doe;Jane\r\nFN:Jane Doe\r\nTEL;TYPE=WORK,FAX:+1 555 0100\r\nEND:VCARD\r\n",
        "BEGIN:VCARD\r\nFN:Cut\r\nTEL;WORK;FAX:1\r\n",
        "BEGIN:VCARD\r\nFN:\x03\x08\r\nTEL;WORK;FAX:1\r\nEND:VCARD\r\n",
    };
    for (const char* text : nothing)
        EXPECT_EQ(ImportRecords(book, ReadVCardRecords(DecodeImportBytes(text))).added, 0) << text;
    // A card with no fax line does not borrow the next card's number.
    auto records = ReadVCardRecords(DecodeImportBytes(
        "BEGIN:VCARD\r\nFN:NoFax\r\nTEL;HOME:9\r\nEND:VCARD\r\nBEGIN:VCARD\r\nFN:Fax\r\nTEL;WORK;FAX:7\r\nEND:VCARD\r\n"));
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].fax, u"");
    EXPECT_EQ(records[1].fax, u"7");
}

TEST_F(PhoneBookFileTest, CsvImport)
{
    const struct {
        const char* text;
        std::vector<std::pair<std::u16string, std::u16string>> expected;
    } cases[] = {
        {"Name,Fax Number\r\nAlice,123\r\nBob,456\r\n", {{u"Name", u""}, {u"Alice", u"123"}, {u"Bob", u"456"}}},
        // The number is the second field only.
        {"Alice,123,456\r\n", {{u"Alice", u"123"}}},
        {"\"Smith, John\",\"+1 (555) 12\"\r\n", {{u"Smith, John", u"+155512"}}},
        {"\"Say \"\"hi\"\"\",1\r\n", {{u"Say hi", u"1"}}},
        {"\r\nAlice,1\r\nlast,2", {{u"Alice", u"1"}}},
        {"NoComma\r\n", {}},
        {"Tab\there,1\r\n", {{u"Tabhere", u"1"}}},
        // A quote that is not closed on its line is an ordinary character: the next lines are records.
        {"\"Open,1\r\nBob,2\r\n", {{u"Open", u"1"}, {u"Bob", u"2"}}},
        {"\"a\"\"b,1\r\n\"c\r\nd,2\r\n", {{u"ab", u"1"}, {u"d", u"2"}}},
        {"x,\"1\r\ny,\"2\"\r\n", {{u"x", u"1"}, {u"y", u"2"}}},
    };
    for (const auto& c : cases) {
        auto records = ReadCsvRecords(DecodeImportBytes(c.text), u"姓名");
        std::vector<std::pair<std::u16string, std::u16string>> filtered;
        CPhoneBook scratch;
        ImportRecords(scratch, records);
        for (const Tag_PhoneInfo& e : scratch.entries)
            filtered.emplace_back(AnsiFieldText(e.szName), AnsiFieldText(e.szFaxNumber));
        // Records whose number filters away are skipped.
        std::vector<std::pair<std::u16string, std::u16string>> expected;
        for (const auto& e : c.expected)
            if (!e.second.empty())
                expected.push_back(e);
        EXPECT_EQ(filtered, expected) << c.text;
    }
    // Our own header is skipped; a round trip through export keeps names with commas whole.
    book.AddPhoneEntry(1, u"Smith, John", u"1", u"未分组");
    WithThreadLocale(0x0804, [&] {
        std::string bytes = BuildCsvExport(book.entries, LoadResString(IDS_CSV_HEADER));
        auto records = ReadCsvRecords(DecodeImportBytes(bytes), LoadResString(IDS_COL_NAME));
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].name, u"Smith, John");
    });
}

TEST_F(PhoneBookFileTest, ImportCountsWhatItRefuses)
{
    const struct {
        const char* text;
        bool csv;
        int added, refused;
    } cases[] = {
        // Another language's header, a line without a comma, a blank line (not a record), a last line
        // without CR LF.
        {"Name,Fax\r\nA,1\r\nNoComma\r\n\r\nB,2\r\nlast,3", true, 2, 3},
        {"\"never closed,1\r\nC,3\r\n", true, 2, 0},
        {"", true, 0, 0},
        // A card without a fax line, a card without its end.
        {"BEGIN:VCARD\r\nFN:A\r\nTEL;WORK;FAX:1\r\nEND:VCARD\r\nBEGIN:VCARD\r\nFN:B\r\nEND:VCARD\r\n"
         "BEGIN:VCARD\r\nFN:C\r\nTEL;WORK;FAX:3\r\n",
         false, 1, 2},
    };
    for (const auto& c : cases) {
        CPhoneBook scratch;
        std::u16string text = DecodeImportBytes(c.text);
        ImportOutcome r = ImportRecords(scratch, c.csv ? ReadCsvRecords(text, u"姓名") : ReadVCardRecords(text));
        EXPECT_EQ(r.added, c.added) << c.text;
        EXPECT_EQ(r.refused, c.refused) << c.text;
    }
}

TEST_F(PhoneBookFileTest, BrokenLinesAndZeroBytesAreRefusedNeverJoinedOrCut)
{
    std::string tenRows;
    for (int n = 1; n <= 10; ++n)
        tenRows += "R" + std::to_string(n) + (n == 4 ? std::string("\0", 1) : "") + "," + std::to_string(n) + "\r\n";
    const std::string card2 = "BEGIN:VCARD\r\nFN:B\r\nTEL;WORK;FAX:2\r\nEND:VCARD\r\n";
    const struct {
        std::string text;
        bool csv;
        int refused;
        std::vector<std::pair<std::u16string, std::u16string>> taken;
    } cases[] = {
        // A lone LF: neither Bob's number nor "Room 12" is stored; both pieces are counted.
        {"Alice,0311111111\r\nBob,0322222222\nRoom 12,0333333333\r\nDave,0344444444\r\n", true, 2,
         {{u"Alice", u"0311111111"}, {u"Dave", u"0344444444"}}},
        {"A,1\r\nB,2\rC,3\r\n", true, 2, {{u"A", u"1"}}},
        // A zero byte refuses its row only; the rows after it are read.
        {tenRows, true, 1, {{u"R1", u"1"}, {u"R2", u"2"}, {u"R3", u"3"}, {u"R5", u"5"}, {u"R6", u"6"},
                            {u"R7", u"7"}, {u"R8", u"8"}, {u"R9", u"9"}, {u"R10", u"10"}}},
        // LF line ends only, and UTF-16: each line is refused, none is taken.
        {"A,1\nB,2\n", true, 2, {}},
        {std::string("\xFF\xFE" "A\0,\0" "1\0\r\0\n\0" "B\0,\0" "2\0\r\0\n\0", 22), true, 2, {}},
        // vCards: a zero byte between cards 2 and 3, then inside card 3; a lone LF inside a name.
        {"BEGIN:VCARD\r\nFN:A\r\nTEL;WORK;FAX:1\r\nEND:VCARD\r\n" + card2 + std::string("\0", 1) +
             "BEGIN:VCARD\r\nFN:C\r\nTEL;WORK;FAX:3\r\nEND:VCARD\r\n",
         false, 0, {{u"A", u"1"}, {u"B", u"2"}, {u"C", u"3"}}},
        {card2 + "BEGIN:VCARD\r\nFN:C\r\nTEL;WORK;FAX:3" + std::string("\0", 1) + "4\r\nEND:VCARD\r\n" + card2,
         false, 1, {{u"B", u"2"}, {u"B", u"2"}}},
        {"BEGIN:VCARD\r\nFN:Bob\nRoom 12\r\nTEL;WORK;FAX:2\r\nEND:VCARD\r\n" + card2, false, 1, {{u"B", u"2"}}},
    };
    for (const auto& c : cases) {
        CPhoneBook scratch;
        std::u16string text = DecodeImportBytes(c.text);
        ImportOutcome r = ImportRecords(scratch, c.csv ? ReadCsvRecords(text, u"姓名") : ReadVCardRecords(text));
        std::vector<std::pair<std::u16string, std::u16string>> taken;
        for (const Tag_PhoneInfo& e : scratch.entries)
            taken.emplace_back(AnsiFieldText(e.szName), AnsiFieldText(e.szFaxNumber));
        EXPECT_EQ(taken, c.taken) << c.text;
        EXPECT_EQ(r.added, static_cast<int>(c.taken.size())) << c.text;
        EXPECT_EQ(r.refused, c.refused) << c.text;
    }
}

TEST_F(PhoneBookFileTest, ImportStopsAt200Entries)
{
    for (int n = 1; n <= 199; ++n)
        book.AddPhoneEntry(n, u"x", u"1", u"未分组");
    ImportOutcome r = ImportRecords(book, ReadCsvRecords(DecodeImportBytes("a,1\r\nb,2\r\nc,3\r\nd,4\r\ne,5\r\n"), u"姓名"));
    EXPECT_EQ(r.added, 1);
    EXPECT_EQ(r.refused, 4);
    EXPECT_TRUE(r.limitReached);
    EXPECT_EQ(book.entries.size(), 200u);
    EXPECT_EQ(book.entries.back().nSpeedDial, 200);
}

TEST_F(PhoneBookFileTest, FormatsByExtensionAndFileLimits)
{
    EXPECT_EQ(FormatFromPath(u"C:\\a\\Book.VCF"), PhoneBookFormat::VCard);
    EXPECT_EQ(FormatFromPath(u"C:\\a\\book.csv"), PhoneBookFormat::Csv);
    EXPECT_EQ(FormatFromPath(u"C:\\a\\book.txt"), PhoneBookFormat::Unknown);
    EXPECT_EQ(FormatFromPath(u"C:\\a.csv\\book"), PhoneBookFormat::Unknown);

    std::u16string dir = TestTempDir(u"faxaddr-files");
    std::u16string path = dir + u"\\big.csv";
    ASSERT_EQ(ReplaceWholeFile(path, std::string(100, 'x')), DWORD(ERROR_SUCCESS));
    std::string bytes;
    EXPECT_EQ(ReadWholeFile(path, 99, bytes), DWORD(ERROR_FILE_TOO_LARGE));
    EXPECT_TRUE(bytes.empty());
    EXPECT_EQ(ReadWholeFile(path, 100, bytes), DWORD(ERROR_SUCCESS));
    EXPECT_EQ(bytes.size(), 100u);
    // A write that cannot happen leaves the good file as it was.
    EXPECT_NE(ReplaceWholeFile(dir + u"\\missing\\x.csv", "y"), DWORD(ERROR_SUCCESS));
    EXPECT_EQ(ReadWholeFile(path, 1000, bytes), DWORD(ERROR_SUCCESS));
    EXPECT_EQ(bytes, std::string(100, 'x'));
}

}  // namespace
