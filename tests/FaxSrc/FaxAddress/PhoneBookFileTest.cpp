#include "qotest.h"
#include <algorithm>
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

std::string Card(const std::string& name, const std::string& fax)
{
    return "BEGIN:VCARD\r\nVERSION:2.1\r\nFN:" + name + "\r\nTEL;WORK;FAX:" + fax + "\r\nEND:VCARD\r\n\r\n";
}

// A literal's bytes, zero bytes included.
template <size_t N>
std::string Bytes(const char (&text)[N])
{
    return std::string(text, N - 1);
}

std::string Utf16(const std::string& ascii)
{
    std::string out = "\xFF\xFE";
    for (char c : ascii)
        out += std::string{c, '\0'};
    return out;
}

using Stored = std::vector<std::pair<std::string, std::string>>;

// Files as they come from other programs and damaged copies of them. records: what a reader of the format
// finds in the file (the CSV header line included); parses: whether Python's csv (strict quoting) or vobject
// reads the file at all. Every record but the header is imported or refused, and what is stored is what the
// file says, byte for byte.
struct ImportCase {
    const char* file;
    std::string bytes;
    bool parses;
    int records;
    bool header;
    Stored stored;
};

const std::string k40Digits = "0311111111031111111103111111110311111111";
const std::string k32Digits = k40Digits.substr(0, 32);

const ImportCase kImportCases[] = {
    // A card without its end is refused; the next card is its own, never lending its number.
    {"no-end.vcf", "BEGIN:VCARD\r\nVERSION:2.1\r\nFN:Alice\r\n" + Card("Bob", "0322222222"), false, 2, false,
     {{"Bob", "0322222222"}}},
    {"nested.vcf",
     "BEGIN:VCARD\r\nVERSION:2.1\r\nFN:Alice\r\n" + Card("Bob", "0322222222") +
         "TEL;WORK;FAX:0311111111\r\nEND:VCARD\r\n",
     true, 2, false, {{"Bob", "0322222222"}}},
    // Folded lines are joined (the break and one blank or tab go) before fields are read.
    {"folded.vcf",
     "BEGIN:VCARD\r\nVERSION:2.1\r\nFN:Alice\r\n Smith\r\nTEL;WORK;FAX:0311\r\n 111111\r\nEND:VCARD\r\n"
     "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Bob\r\n\t Jones\r\nTEL;WORK;FAX:03\r\n 2222\r\n\t2222\r\nEND:VCARD\r\n",
     true, 2, false, {{"AliceSmith", "0311111111"}, {"Bob Jones", "0322222222"}}},
    // A property counts only at the start of a line, by its whole name.
    {"line-start.vcf",
     "BEGIN:VCARD\r\nVERSION:2.1\r\nNOTE:old TEL;WORK;FAX:0399999999\r\nX-ORIG-FN:Zed\r\nFN:Alice\r\n"
     "TEL;WORK;FAX:0311111111\r\nEND:VCARD\r\n"
     "BEGIN:VCARD\r\nVERSION:2.1\r\nFN:Bob\r\nNOTE:TEL;WORK;FAX:0399999999\r\nEND:VCARD\r\n",
     true, 2, false, {{"Alice", "0311111111"}}},
    // Zero bytes in a BEGIN or END line, or inside a card: that card is refused, no other.
    {"zero-begin.vcf",
     Bytes("BEGIN:VC\0ARD\r\nFN:Alice\r\nTEL;WORK;FAX:0311111111\r\nEND:VCARD\r\n") +
         Card("Bob", "0322222222"),
     false, 2, false, {{"Bob", "0322222222"}}},
    {"zero-end.vcf",
     Bytes("BEGIN:VCARD\r\nFN:Alice\r\nTEL;WORK;FAX:0311111111\r\nEND:VCA\0RD\r\n") +
         Card("Bob", "0322222222"),
     false, 2, false, {{"Bob", "0322222222"}}},
    {"zero-begin-after-open.vcf",
     "BEGIN:VCARD\r\nFN:Alice\r\n" + Bytes("BEGIN:VC\0ARD\r\nFN:Bob\r\nTEL;WORK;FAX:0322222222\r\nEND:VCARD\r\n") +
         Card("Carol", "0333333333"),
     false, 3, false, {{"Carol", "0333333333"}}},
    {"zero-inside.vcf",
     Card("Bob", "0322222222") + Bytes("BEGIN:VCARD\r\nFN:C\r\nTEL;WORK;FAX:3\0" "4\r\nEND:VCARD\r\n") +
         Card("Dan", "0344444444"),
     true, 3, false, {{"Bob", "0322222222"}, {"Dan", "0344444444"}}},
    // Lines not ended by CR LF, a card without BEGIN, an END without its line end.
    {"lf-card.vcf",
     Card("Alice", "0311111111") + "BEGIN:VCARD\nVERSION:2.1\nFN:Bob\nTEL;WORK;FAX:0322222222\nEND:VCARD\n" +
         Card("Carol", "0333333333"),
     true, 3, false, {{"Alice", "0311111111"}, {"Carol", "0333333333"}}},
    {"lf-in-name.vcf",
     "BEGIN:VCARD\r\nFN:Bob\nRoom 12\r\nTEL;WORK;FAX:0322222222\r\nEND:VCARD\r\n" + Card("Carol", "0333333333"),
     false, 2, false, {{"Carol", "0333333333"}}},
    {"no-begin.vcf", "VERSION:2.1\r\nFN:Zed\r\nTEL;WORK;FAX:0399999999\r\nEND:VCARD\r\n" + Card("Bob", "0322222222"),
     false, 2, false, {{"Bob", "0322222222"}}},
    {"blank-separators.vcf",
     "BEGIN:VCARD\r\nFN:Alice\r\nTEL;WORK;FAX:0311111111\r\nEND:VCARD\r\n \r\n\t\r\n" + Card("Bob", "0322222222"),
     true, 2, false, {{"Alice", "0311111111"}, {"Bob", "0322222222"}}},
    {"unended.vcf", Card("Alice", "0311111111") + "BEGIN:VCARD\r\nFN:Bob\r\nTEL;WORK;FAX:0322222222\r\nEND:VCARD",
     true, 2, false, {{"Alice", "0311111111"}}},
    // A number is taken as written or refused: never cut, never joined.
    {"numbers.vcf",
     Card("A", "0311111111 ext. 12") + Card("B", "1-800-FAX-ACME") + Card("C", k40Digits) +
         Card("D", "+1 (555) 010.0100"),
     true, 4, false, {{"D", "+15550100100"}}},
    {"numbers.csv",
     "Name,Fax Number\r\nA,0311111111 ext. 12\r\nB,555-1234 / 555-9876\r\nC,1-800-FAX-ACME\r\nD," + k40Digits +
         "\r\nE," + k32Digits + "3\r\nF," + k32Digits + "\r\nG,+1 (555) 010.0100\r\nH, 033\t2222 2222 \r\nI,--\r\n"
         "\"J\",\"*22#\"\r\n",
     true, 11, true, {{"F", k32Digits}, {"G", "+15550100100"}, {"H", "03322222222"}, {"J", "*22#"}}},
    // Quoted fields hold line breaks (a name over several lines reads as one line), commas and quotes.
    {"multiline.csv",
     "Name,Fax Number\r\n\"Acme Corp\r\nAttn: Billing, 0399999999\",0311111111\r\nBob,0322222222\r\n"
     "\"Al\nice\",0333333333\r\n\"Bo\rb\",0344444444\r\n",
     true, 5, true,
     {{"Acme Corp Attn Billing, 03999999", "0311111111"}, {"Bob", "0322222222"}, {"Al ice", "0333333333"},
      {"Bo b", "0344444444"}}},
    {"fields.csv",
     "Alice,123,456\r\n\r\n\r\nNoComma\r\n\"Smith, John\",\"+1 (555) 12\"\r\n\"Say \"\"hi\"\"\",1\r\nTab\there,2\r\n",
     true, 5, false, {{"Alice", "123"}, {"Smith, John", "+155512"}, {"Say hi", "1"}, {"Tabhere", "2"}}},
    // A quote that never closes, or closes before other text, refuses its record only.
    {"open-quote.csv", "A,0311111111\r\n\"Open,0777\r\nB,0322222222\r\n", false, 3, false,
     {{"A", "0311111111"}, {"B", "0322222222"}}},
    {"stray-quote.csv", "\"a\"\"b,1\r\n\"c\r\nd,0344444444\r\n\"Smith\" Jr,0355555555\r\n", false, 4, false,
     {{"d", "0344444444"}}},
    // The header is the first record only; a later row with the header word is a record.
    {"header-word.csv", "Name,Fax\r\nA,0311111111\r\nName,0322222222\r\n", true, 3, true,
     {{"A", "0311111111"}, {"Name", "0322222222"}}},
    // Header lines of other line ends and encodings are still no records.
    {"header-lf.csv", "Name,Fax\nA,0311111111\nB,0322222222\n", true, 3, true, {}},
    {"header-cr.csv", "Name,Fax\rA,0311111111\rB,0322222222\r", true, 3, true, {}},
    {"header-bom.csv", "\xEF\xBB\xBFName,Fax\r\nA,0311111111\r\n", true, 2, true, {{"A", "0311111111"}}},
    {"header-utf16.csv", Utf16("Name,Fax\r\nA,0311111111\r\n"), true, 2, true, {{"A", "0311111111"}}},
    {"header-zero.csv", Bytes("Na\0me,Fax\r\nA,0311111111\r\n"), true, 2, true, {{"A", "0311111111"}}},
    // Lone line breaks refuse the records on both sides; a zero byte refuses its record; a last line
    // without its line end is refused.
    {"lone-breaks.csv", "Alice,0311111111\r\nBob,0322222222\nRoom 12,0333333333\r\nDave,0344444444\r\n", true, 4,
     false, {{"Alice", "0311111111"}, {"Dave", "0344444444"}}},
    {"zero.csv", Bytes("R1,1\r\nR\0" "2,2\r\nR3,3\r\nlast,4"), true, 4, false, {{"R1", "1"}, {"R3", "3"}}},
};

TEST_F(PhoneBookFileTest, ImportTakesWhatTheFileSaysAndCountsEveryRecord)
{
    std::u16string dir = TestTempDir(u"faxaddr-import-cases");
    std::string outside;
    for (const ImportCase& c : kImportCases) {
        std::u16string file = qo::Widen(c.file);
        ASSERT_EQ(ReplaceWholeFile(dir + u"\\" + file, c.bytes), DWORD(ERROR_SUCCESS));
        outside += std::string(c.file) + " " + (c.parses ? std::to_string(c.records) : "error") + "\n";

        CPhoneBook scratch;
        std::u16string text = DecodeImportBytes(c.bytes);
        bool header = false;
        ImportOutcome r = ImportRecords(scratch, FormatFromPath(file) == PhoneBookFormat::Csv
                                                     ? ReadCsvRecords(text, u"Name", &header)
                                                     : ReadVCardRecords(text));
        Stored stored;
        for (const Tag_PhoneInfo& e : scratch.entries)
            stored.emplace_back(e.szName, e.szFaxNumber);
        EXPECT_EQ(stored, c.stored) << c.file;
        EXPECT_EQ(header, c.header) << c.file;
        EXPECT_EQ(r.added, static_cast<int>(c.stored.size())) << c.file;
        EXPECT_EQ(r.refused, c.records - c.header - static_cast<int>(c.stored.size())) << c.file;
    }
    // The outside readers find the same records in the same files (sorted by name, as the check lists them).
    std::vector<std::string> lines;
    for (size_t at = 0, next; at < outside.size(); at = next + 1)
        lines.push_back(outside.substr(at, (next = outside.find('\n', at)) - at));
    std::sort(lines.begin(), lines.end());
    std::string expected;
    for (const std::string& line : lines)
        expected += line + "\n";
    std::string out;
    ASSERT_EQ(RunPhoneBookCheck("count", dir, "latin-1", &out), 0) << out;
    EXPECT_EQ(out, expected);
}

// Exports of 200 contacts as other address books write them (folded vCard lines, other numbers in notes,
// addresses over several lines in CSV): every contact arrives with its number as the file gives it.
TEST_F(PhoneBookFileTest, Imports200ContactExportsWhole)
{
    std::u16string dir = TestTempDir(u"faxaddr-import-exports");
    std::string out;
    ASSERT_EQ(RunImportExportsScript(dir, &out), 0) << out;
    ASSERT_EQ(RunPhoneBookCheck("count", dir, "latin-1", &out), 0) << out;
    EXPECT_EQ(out, "contacts.csv 201\ncontacts.vcf 200\n");  // the CSV header line included
    std::string expected, vcf, csv;
    ASSERT_EQ(ReadWholeFile(dir + u"\\expected.txt", 1 << 20, expected), DWORD(ERROR_SUCCESS));
    ASSERT_EQ(ReadWholeFile(dir + u"\\contacts.vcf", 1 << 20, vcf), DWORD(ERROR_SUCCESS));
    ASSERT_EQ(ReadWholeFile(dir + u"\\contacts.csv", 1 << 20, csv), DWORD(ERROR_SUCCESS));

    for (bool isCsv : {false, true}) {
        CPhoneBook scratch;
        bool header = false;
        std::u16string text = DecodeImportBytes(isCsv ? csv : vcf);
        ImportOutcome r = ImportRecords(scratch, isCsv ? ReadCsvRecords(text, u"Name", &header) : ReadVCardRecords(text));
        EXPECT_EQ(r.added, 200) << isCsv;
        EXPECT_EQ(r.refused, 0) << isCsv;
        EXPECT_EQ(header, isCsv);
        std::string stored;
        for (const Tag_PhoneInfo& e : scratch.entries)
            stored += std::string(e.szName) + "|" + e.szFaxNumber + "\n";
        // expected.txt: "vCard name|CSV name|number" per contact.
        std::string want;
        for (size_t at = 0, end; at < expected.size(); at = end + 1) {
            end = expected.find('\n', at);
            std::string line = expected.substr(at, end - at);
            size_t bar1 = line.find('|'), bar2 = line.rfind('|');
            want += (isCsv ? line.substr(bar1 + 1, bar2 - bar1 - 1) : line.substr(0, bar1)) + line.substr(bar2) + "\n";
        }
        EXPECT_EQ(stored, want) << isCsv;
    }
}

TEST_F(PhoneBookFileTest, OwnCsvHeaderIsSkippedAndCommasStayInNames)
{
    book.AddPhoneEntry(1, u"Smith, John", u"1", u"未分组");
    WithThreadLocale(0x0804, [&] {
        std::string bytes = BuildCsvExport(book.entries, LoadResString(IDS_CSV_HEADER));
        bool header = false;
        auto records = ReadCsvRecords(DecodeImportBytes(bytes), LoadResString(IDS_COL_NAME), &header);
        EXPECT_TRUE(header);
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].name, u"Smith, John");
    });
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
