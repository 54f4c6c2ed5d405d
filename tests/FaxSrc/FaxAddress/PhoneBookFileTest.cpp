#include "qotest.h"
#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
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
    // Blanks before a name go, blanks after it stay (as the entry dialog keeps them).
    EXPECT_EQ(Contents()[4], std::make_pair(std::u16string(u"Bob "), std::u16string(u"45-6")));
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

std::string Utf16Be(const std::string& ascii)
{
    std::string out;
    for (char c : ascii)
        out += std::string{'\0', c};
    return out;
}

std::string Utf32(const std::string& ascii)
{
    std::string out("\xFF\xFE\0\0", 4);
    for (char c : ascii)
        out += std::string{c, '\0', '\0', '\0'};
    return out;
}

using Stored = std::vector<std::pair<std::string, std::string>>;

// Files as they come from other programs and damaged copies of them, and what the phone book holds after
// importing each (the same in an English and a Chinese thread code page). Every record but the header is
// imported or refused; what the outside readers make of the same files is checked besides.
struct ImportCase {
    const char* file;
    std::string bytes;
    Stored stored;
};

const std::string k40Digits = "0311111111031111111103111111110311111111";
const std::string k32Digits = k40Digits.substr(0, 32);

const ImportCase kImportCases[] = {
    // A card without its end is refused; the next card is its own, never lending its number.
    {"no-end.vcf", "BEGIN:VCARD\r\nVERSION:2.1\r\nFN:Alice\r\n" + Card("Bob", "0322222222"), {{"Bob", "0322222222"}}},
    {"nested.vcf",
     "BEGIN:VCARD\r\nVERSION:2.1\r\nFN:Alice\r\n" + Card("Bob", "0322222222") +
         "TEL;WORK;FAX:0311111111\r\nEND:VCARD\r\n",
     {{"Bob", "0322222222"}}},
    // Folded lines are joined (the break and one blank or tab go) before fields are read.
    {"folded.vcf",
     "BEGIN:VCARD\r\nVERSION:2.1\r\nFN:Alice\r\n Smith\r\nTEL;WORK;FAX:0311\r\n 111111\r\nEND:VCARD\r\n"
     "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Bob\r\n\t Jones\r\nTEL;WORK;FAX:03\r\n 2222\r\n\t2222\r\nEND:VCARD\r\n",
     {{"AliceSmith", "0311111111"}, {"Bob Jones", "0322222222"}}},
    // A property counts only at the start of a line, by its whole name.
    {"line-start.vcf",
     "BEGIN:VCARD\r\nVERSION:2.1\r\nNOTE:old TEL;WORK;FAX:0399999999\r\nX-ORIG-FN:Zed\r\nFN:Alice\r\n"
     "TEL;WORK;FAX:0311111111\r\nEND:VCARD\r\n"
     "BEGIN:VCARD\r\nVERSION:2.1\r\nFN:Bob\r\nNOTE:TEL;WORK;FAX:0399999999\r\nEND:VCARD\r\n",
     {{"Alice", "0311111111"}}},
    // Quoted-printable soft line breaks: the lines after "=" belong to the note, however they read. A note
    // that ends without one leaves the next line a property again.
    {"quoted-printable.vcf",
     "BEGIN:VCARD\r\nVERSION:2.1\r\nNOTE;ENCODING=QUOTED-PRINTABLE:Former assistant:=0D=0A=\r\n"
     "FN:Mallory Assistant=0D=0A=\r\nTEL;WORK;FAX:0399999999=0D=0A=\r\n=\r\n TEL;WORK;FAX:0388888888\r\n"
     "FN:Alice\r\nTEL;WORK;FAX:0311111111\r\nEND:VCARD\r\n"
     "BEGIN:VCARD\r\nVERSION:2.1\r\nFN:Bob\r\nNOTE;QUOTED-PRINTABLE:old number=\r\nTEL;WORK;FAX:0399999999\r\n"
     "TEL;WORK;FAX:0322222222\r\nEND:VCARD\r\n",
     {{"Alice", "0311111111"}, {"Bob", "0322222222"}}},
    // Markers and property names in any case; a card in lower case between two others is read, not lost.
    {"case.vcf",
     Card("Alice", "0311111111") + "begin:vcard\r\nversion:2.1\r\nfn:Bob\r\ntel;work;fax:0322222222\r\nend:vcard\r\n" +
         "Begin:VCard\r\nFn:Carol\r\nTel;Work;Fax:0333333333\r\nEnd:VCard\r\n" + Card("Dan", "0344444444"),
     {{"Alice", "0311111111"}, {"Bob", "0322222222"}, {"Carol", "0333333333"}, {"Dan", "0344444444"}}},
    // Zero bytes in a BEGIN or END line, or inside a card: that card is refused, no other.
    {"zero-begin.vcf",
     Bytes("BEGIN:VC\0ARD\r\nFN:Alice\r\nTEL;WORK;FAX:0311111111\r\nEND:VCARD\r\n") + Card("Bob", "0322222222"),
     {{"Bob", "0322222222"}}},
    {"zero-end.vcf",
     Bytes("BEGIN:VCARD\r\nFN:Alice\r\nTEL;WORK;FAX:0311111111\r\nEND:VCA\0RD\r\n") + Card("Bob", "0322222222"),
     {{"Bob", "0322222222"}}},
    {"zero-begin-after-open.vcf",
     "BEGIN:VCARD\r\nFN:Alice\r\n" + Bytes("BEGIN:VC\0ARD\r\nFN:Bob\r\nTEL;WORK;FAX:0322222222\r\nEND:VCARD\r\n") +
         Card("Carol", "0333333333"),
     {{"Carol", "0333333333"}}},
    {"zero-inside.vcf",
     Card("Bob", "0322222222") + Bytes("BEGIN:VCARD\r\nFN:C\r\nTEL;WORK;FAX:3\0" "4\r\nEND:VCARD\r\n") +
         Card("Dan", "0344444444"),
     {{"Bob", "0322222222"}, {"Dan", "0344444444"}}},
    // Lines not ended by CR LF, a card without BEGIN, an END without its line end.
    {"lf-card.vcf",
     Card("Alice", "0311111111") + "BEGIN:VCARD\nVERSION:2.1\nFN:Bob\nTEL;WORK;FAX:0322222222\nEND:VCARD\n" +
         Card("Carol", "0333333333"),
     {{"Alice", "0311111111"}, {"Carol", "0333333333"}}},
    {"lf-in-name.vcf",
     "BEGIN:VCARD\r\nFN:Bob\nRoom 12\r\nTEL;WORK;FAX:0322222222\r\nEND:VCARD\r\n" + Card("Carol", "0333333333"),
     {{"Carol", "0333333333"}}},
    {"no-begin.vcf", "VERSION:2.1\r\nFN:Zed\r\nTEL;WORK;FAX:0399999999\r\nEND:VCARD\r\n" + Card("Bob", "0322222222"),
     {{"Bob", "0322222222"}}},
    {"marker-blanks.vcf",
     "BEGIN:VCARD \r\nVERSION:2.1\r\nFN:Alice\r\nTEL;WORK;FAX:0311111111\r\nEND:VCARD \r\n" + Card("Bob", "0322222222"),
     {{"Alice", "0311111111"}, {"Bob", "0322222222"}}},
    // A line ending in "=" joins the next only in a quoted-printable value.
    {"equals-end.vcf", "BEGIN:VCARD\r\nVERSION:2.1\r\nNOTE:x=\r\nFN:Alice\r\nTEL;WORK;FAX:0311111111\r\nEND:VCARD\r\n",
     {{"Alice", "0311111111"}}},
    {"blank-separators.vcf",
     "BEGIN:VCARD\r\nFN:Alice\r\nTEL;WORK;FAX:0311111111\r\nEND:VCARD\r\n \r\n\t\r\n" + Card("Bob", "0322222222"),
     {{"Alice", "0311111111"}, {"Bob", "0322222222"}}},
    {"unended.vcf", Card("Alice", "0311111111") + "BEGIN:VCARD\r\nFN:Bob\r\nTEL;WORK;FAX:0322222222\r\nEND:VCARD",
     {{"Alice", "0311111111"}}},
    // Lines of a card before the first BEGIN or after the last END are a record, refused; so are the lines of
    // a card whose BEGIN is missing after a card cut short and a whole one.
    {"lines-after.vcf", Card("Alice", "0311111111") + "VERSION:2.1\r\nFN:Zed\r\nTEL;WORK;FAX:0399999999\r\n",
     {{"Alice", "0311111111"}}},
    {"lines-before.vcf", "VERSION:2.1\r\nFN:Zed\r\nTEL;WORK;FAX:0399999999\r\n" + Card("Bob", "0322222222"),
     {{"Bob", "0322222222"}}},
    {"cut-whole-headless.vcf",
     "BEGIN:VCARD\r\nVERSION:2.1\r\nFN:Alice\r\n" + Card("Bob", "0322222222") +
         "VERSION:2.1\r\nFN:Carol\r\nTEL;WORK;FAX:0333333333\r\nEND:VCARD\r\n" + Card("Dan", "0344444444"),
     {{"Bob", "0322222222"}, {"Dan", "0344444444"}}},
    // A vCard 2.1 AGENT's card is part of the card around it: the outer card is read, the agent's refused.
    {"agent.vcf",
     "BEGIN:VCARD\r\nVERSION:2.1\r\nFN:Boss\r\nAGENT:\r\n" + Card("Agent", "0322222222") +
         "TEL;WORK;FAX:0311111111\r\nEND:VCARD\r\n" + Card("Carol", "0333333333"),
     {{"Boss", "0311111111"}, {"Carol", "0333333333"}}},
    // Names of letters the name filter does not keep leave no name (UTF-8, read as UTF-8 in any code page;
    // GBK, which the English code page reads as other letters the filter drops).
    {"letters.vcf", Card("\xD9\x85\xD8\xAD\xD9\x85\xD8\xAF", "0311111111") + Card("\xE7\x8E\x8B \xE6\x98\x8E", "0322222222") +
                        Card("Wang Ming", "0333333333"),
     {{"Wang Ming", "0333333333"}}},
    {"letters-gbk.csv", "\xCD\xF5 \xC3\xF7,0311111111\r\nWang Ming,0322222222\r\n", {{"Wang Ming", "0322222222"}}},
    // A number is taken as written or refused: never cut, never joined, one number only.
    {"numbers.vcf",
     Card("A", "0311111111 ext. 12") + Card("B", "1-800-FAX-ACME") + Card("C", k40Digits) +
         Card("D", "+1 (555) 010.0100") + Card("E", "0311111111 0322222222") + Card("F", "+44 (0)20 7946 0000"),
     {{"D", "+15550100100"}, {"F", "+442079460000"}}},
    {"numbers.csv",
     "Name,Fax Number\r\nA,0311111111 ext. 12\r\nB,555-1234 / 555-9876\r\nC,1-800-FAX-ACME\r\nD," + k40Digits +
         "\r\nE," + k32Digits + "3\r\nF," + k32Digits + "\r\nG,+1 (555) 010.0100\r\nH, 033\t2222 2222 \r\nI,--\r\n"
         "\"J\",\"*22#\"\r\n",
     {{"F", k32Digits}, {"G", "+15550100100"}, {"I", "--"}, {"J", "*22#"}}},
    {"two-numbers.csv",
     "Name,Fax Number\r\nA,0311111111 0322222222\r\nB,+49 30 1234567 +49 30 7654321\r\nC,030 1234567 / 2\r\n"
     "D,+44 (0)20 7946 0000\r\nE,0044 (0)20 7946 0001\r\nF,+49(0)30-555 0100\r\nG,030 123 4567\r\n"
     "H,0311111111-22\r\n",
     {{"D", "+442079460000"}, {"E", "00442079460001"}, {"F", "+4930-5550100"}, {"G", "0301234567"},
      {"H", "0311111111-22"}}},
    // Quoted fields hold line breaks (a name over several lines reads as one line), commas and quotes.
    {"multiline.csv",
     "Name,Fax Number\r\n\"Acme Corp\r\nAttn: Billing, 0399999999\",0311111111\r\nBob,0322222222\r\n"
     "\"Al\nice\",0333333333\r\n\"Bo\rb\",0344444444\r\n",
     {{"Acme Corp Attn Billing, 03999999", "0311111111"}, {"Bob", "0322222222"}, {"Al ice", "0333333333"},
      {"Bo b", "0344444444"}}},
    {"fields.csv", "Alice,0311111111\r\n\r\n\r\nNoComma\r\n\"Smith, John\",\"+1 (555) 12\"\r\n\"Say \"\"hi\"\"\",1\r\n",
     {{"Alice", "0311111111"}, {"Smith, John", "+155512"}, {"Say hi", "1"}}},
    // Only name and fax number: another filled column, in the header or in a record, and no number is taken
    // from the file or the record; empty columns after them are no others.
    {"columns.csv", "Name,Customer No,Fax\r\nAlice Archer,104520,0311111111\r\n", {}},
    {"columns-ext.csv", "Name,Fax,Ext\r\nBob Baker,0322222222,12\r\n", {}},
    {"columns-zip.csv", "Name,ZIP,Fax Number\r\nCarol,10115,0333333333\r\n", {}},
    {"columns-mobile.csv", "Name,Mobile\r\nDan,0171234567\r\n", {}},
    {"columns-noheader.csv", "Alice,0311111111\r\nBob,555 0100,0322222222\r\nCarol,0333333333,,\r\nDan,0344444444\r\n",
     {{"Alice", "0311111111"}, {"Carol", "0333333333"}, {"Dan", "0344444444"}}},
    {"columns-empty.csv", "Name,Fax Number,,\r\nEve,0355555555,,\r\nFay,0366666666\r\n",
     {{"Eve", "0355555555"}, {"Fay", "0366666666"}}},
    // Files separated by semicolons or tabs, whose last column holds a decimal comma; a semicolon row in a
    // comma file.
    {"semicolon.csv", "Kunde;Fax;Umsatz\r\nMeier GmbH;0711 123456;1234,50\r\nSchulz KG;0711 654321;99,00\r\n", {}},
    {"tab.csv", "Name\tFax\tAmount\r\nMeier\t0711 123456\t12,50\r\nSchulz\t0711 654321\t7,75\r\n", {}},
    {"semicolon-row.csv", "Name,Fax\r\nMeier;0711 123456;1234,50\r\nTab\there,0322222222\r\nAnn,0333333333\r\n",
     {{"Ann", "0333333333"}}},
    // UTF-8 without a byte order mark: a comma or line end after a character is never taken into it.
    {"utf8-columns.csv", "\xE5\xA7\x93\xE5\x90\x8D,\xE4\xBC\xA0\xE7\x9C\x9F,\xE4\xBB\xBD\xE6\x95\xB0\r\n"
                         "\xE7\x8E\x8B,0311111111,3\r\n", {}},
    {"utf8.csv", "\xE5\xA7\x93\xE5\x90\x8D,\xE4\xBC\xA0\xE7\x9C\x9F\r\n\xE7\x8E\x8B,0311111111\r\nWang Li,0322222222\r\n"
                 "\xD9\x85\xD8\xAD\xD9\x85\xD8\xAF,0333333333\r\n",
     {{"Wang Li", "0322222222"}}},
    // Another code page's letter before a separator (Latin-1 read in a double-byte code page).
    {"latin1.csv", "Ren\xE9,0311111111\r\nJos\xE9\r\n,0322222222\r\nAnn\xE9 Lee,0333333333\r\n",
     {{"Ren", "0311111111"}, {"Ann Lee", "0333333333"}}},
    // A quote runs to its closing quote, text after it to the comma: the lines inside are never records; such
    // a record, and one whose quote never closes (to the file's end), is refused.
    {"quote-then-text.csv",
     "Name,Fax Number\r\n\"Acme Corp\r\nBilling, 0399999999\r\nSales\" Dept,0311111111\r\nBob,0322222222\r\n",
     {{"Bob", "0322222222"}}},
    {"open-quote.csv", "A,0311111111\r\n\"Open,0777\r\nB,0322222222\r\n", {{"A", "0311111111"}}},
    {"stray-quote.csv", "\"a\"\"b,1\r\n\"c\r\nd,0344444444\r\n\"Smith\" Jr,0355555555\r\n", {{"d", "0344444444"}}},
    // The header is the first record only; a later row with the header word is a record.
    {"header-word.csv", "Name,Fax\r\nA,0311111111\r\nName,0322222222\r\n", {{"A", "0311111111"}, {"Name", "0322222222"}}},
    // The address book's own export, as before: numbers as the entry dialog takes them ("+" anywhere, no digit),
    // names with blanks after them; its header in any code page, also where that page lacks its characters.
    {"own.csv", "Name,Fax Number\r\nAlice,123\r\n\"Smith, John\",456\r\n\"Say \"\"hi\"\"\",*22#\r\n",
     {{"Alice", "123"}, {"Smith, John", "456"}, {"Say hi", "*22#"}}},
    {"own-numbers.csv", "Name,Fax Number\r\nA,123+456\r\nB,*\r\nC,#\r\nD,-\r\nE,+\r\nAlice ,0311111111\r\n",
     {{"A", "123+456"}, {"B", "*"}, {"C", "#"}, {"D", "-"}, {"E", "+"}, {"Alice ", "0311111111"}}},
    {"own-blank.vcf", Card("Alice ", "123+456") + Card("B", "*"), {{"Alice ", "123+456"}, {"B", "*"}}},
    {"own-lost-header.csv", "??,????\r\nAlice,0311111111\r\n", {{"Alice", "0311111111"}}},
    {"own-gbk-header.csv", "\xD0\xD5\xC3\xFB,\xB4\xAB\xD5\xE6\xBA\xC5\xC2\xEB\r\nAlice,0311111111\r\n",
     {{"Alice", "0311111111"}}},
    // A first line without a number is a record, refused; the header needs a fax column's name, with a
    // number in it or not.
    {"first-no-number.csv", "Alice,\r\nBob,0322222222\r\nCarol,0333333333\r\n",
     {{"Bob", "0322222222"}, {"Carol", "0333333333"}}},
    {"first-alone.csv", "Alice\r\nBob,0322222222\r\n", {{"Bob", "0322222222"}}},
    {"first-room.csv", "Room 101,\r\nBob,0322222222\r\n", {{"Bob", "0322222222"}}},
    {"header-fax-1.csv", "Kontakt,Fax 1\r\nAlice,0311111111\r\n", {{"Alice", "0311111111"}}},
    {"header-fax2.csv", "Kontakt,Fax2\r\nAlice,0311111111\r\n", {{"Alice", "0311111111"}}},
    // A placeholder for the number in the first record: that record alone is refused (or, a "-", taken as the
    // entry dialog takes it), the file is not of another shape.
    {"placeholder-dash.csv", "Alice,-\r\nBob,0322222222\r\n", {{"Alice", "-"}, {"Bob", "0322222222"}}},
    {"placeholder-na.csv", "Alice,n/a\r\nBob,0322222222\r\nCarol,?\r\n", {{"Bob", "0322222222"}}},
    {"placeholder-q.csv", "Alice, ? \r\nBob,0322222222\r\n", {{"Bob", "0322222222"}}},
    {"placeholder-tbd.csv", "Alice,TBD\r\nBob,0322222222\r\n", {{"Bob", "0322222222"}}},
    // A tab outside quotes is a tab-separated file, in any field of any record.
    {"tab-in-number.csv", "Name,Fax\r\nFloor 3, 12\t0311111111\r\nBob,0322222222\r\n\"Ann\",\"03\t33333333\"\r\n",
     {{"Bob", "0322222222"}, {"Ann", "0333333333"}}},
    // Semicolons separate the file, also when it has exactly the address book's two columns.
    {"semicolon-two.csv", "Name;Fax\r\nMeier;0711 123456\r\n", {}},
    // Text of other encodings: UTF-16 without a byte order mark, UTF-32 with one.
    {"utf16-nobom.csv", Utf16("Name,Fax\r\nA,0311111111\r\nB,0322222222\r\nC,0333333333\r\n").substr(2),
     {{"A", "0311111111"}, {"B", "0322222222"}, {"C", "0333333333"}}},
    {"utf16be-nobom.vcf", Utf16Be(Card("A", "0311111111") + Card("B", "0322222222")),
     {{"A", "0311111111"}, {"B", "0322222222"}}},
    // Half a UTF-16 character at the end is a damaged line of its own, refused.
    {"half-utf16.csv", Utf16("Name,Fax\r\nA,0311111111\r\nB,0322222222\r\n") + "C",
     {{"A", "0311111111"}, {"B", "0322222222"}}},
    {"utf32.csv", Utf32("Name,Fax\r\nA,0311111111\r\nB,0322222222\r\n"), {{"A", "0311111111"}, {"B", "0322222222"}}},
    // Header lines of other line ends and encodings are still no records.
    {"header-lf.csv", "Name,Fax\nA,0311111111\nB,0322222222\n", {}},
    {"header-cr.csv", "Name,Fax\rA,0311111111\rB,0322222222\r", {}},
    {"header-bom.csv", "\xEF\xBB\xBFName,Fax\r\nA,0311111111\r\n", {{"A", "0311111111"}}},
    {"header-utf16.csv", Utf16("Name,Fax\r\nA,0311111111\r\n"), {{"A", "0311111111"}}},
    {"header-zero.csv", Bytes("Na\0me,Fax\r\nA,0311111111\r\n"), {{"A", "0311111111"}}},
    // Lone line breaks refuse the records on both sides; a zero byte refuses its record; a last line
    // without its line end is refused.
    {"lone-breaks.csv", "Alice,0311111111\r\nBob,0322222222\nRoom 12,0333333333\r\nDave,0344444444\r\n",
     {{"Alice", "0311111111"}, {"Dave", "0344444444"}}},
    {"zero.csv", Bytes("R1,1\r\nR\0" "2,2\r\nR3,3\r\nlast,4"), {{"R1", "1"}, {"R3", "3"}}},
};

// What an outside reader makes of a file (phonebook_check.py fields): the number of records it found (the
// CSV header row among them), whether it stopped at a fault, and per record the name and fax field after the
// address book's filters, or no number where it knows no fax field.
struct OutsideReading {
    int count = 0;
    bool error = false;
    bool header = false;  // the first CSV row names the columns
    std::vector<std::pair<std::string, std::optional<std::string>>> records;
};

std::map<std::string, std::map<std::string, OutsideReading>> ParseOutsideReadings(const std::string& out)
{
    std::map<std::string, std::map<std::string, OutsideReading>> files;
    OutsideReading* current = nullptr;
    for (size_t at = 0, end; at < out.size(); at = end + 1) {
        end = out.find('\n', at);
        if (end == std::string::npos)
            end = out.size();
        std::string line = out.substr(at, end - at);
        if (line.empty())
            continue;
        if (line[0] == '\t' && current) {
            size_t tab = line.find('\t', 1);
            if (tab == std::string::npos)
                current->records.emplace_back("", std::nullopt);
            else
                current->records.emplace_back(line.substr(1, tab - 1), line.substr(tab + 1));
            continue;
        }
        char file[128] = "", reader[16] = "", flag1[16] = "", flag2[16] = "";
        int count = 0;
        if (sscanf(line.c_str(), "%127s %15s %d %15s %15s", file, reader, &count, flag1, flag2) >= 3) {
            current = &files[file][reader];
            current->count = count;
            current->error = std::string(flag1) == "error";
            current->header = std::string(flag1) == "header" || std::string(flag2) == "header";
        }
    }
    return files;
}

TEST_F(PhoneBookFileTest, ImportTakesOnlyTheFaxFieldAndCountsEveryRecord)
{
    std::u16string dir = TestTempDir(u"faxaddr-import-cases");
    for (const ImportCase& c : kImportCases)
        ASSERT_EQ(ReplaceWholeFile(dir + u"\\" + qo::Widen(c.file), c.bytes), DWORD(ERROR_SUCCESS));
    for (auto [lang, encoding] : {std::pair{0x0409, "cp1252"}, std::pair{0x0804, "gbk"}}) {
        std::string out;
        ASSERT_EQ(RunPhoneBookCheck("fields", dir, encoding, &out), 0) << out;
        auto outside = ParseOutsideReadings(out);
        WithThreadLocale(static_cast<LANGID>(lang), [&] {
            for (const ImportCase& c : kImportCases) {
                std::string where = std::string(c.file) + " in " + encoding;
                std::u16string text = DecodeImportBytes(c.bytes);
                bool header = false;
                std::vector<ImportedRecord> records = FormatFromPath(qo::Widen(c.file)) == PhoneBookFormat::Csv
                                                          ? ReadCsvRecords(text, u"Name", &header)
                                                          : ReadVCardRecords(text);
                CPhoneBook whole;
                ImportOutcome r = ImportRecords(whole, records);
                Stored stored;
                for (const Tag_PhoneInfo& e : whole.entries)
                    stored.emplace_back(e.szName, e.szFaxNumber);
                EXPECT_EQ(stored, c.stored) << where;
                EXPECT_EQ(r.added, static_cast<int>(stored.size())) << where;
                EXPECT_EQ(r.refused, static_cast<int>(records.size() - stored.size())) << where;

                // Each record the outside readers find is stored as their name and fax field, or refused;
                // where they read the whole file they find as many records.
                ASSERT_FALSE(outside[c.file].empty()) << where << "\n" << out;
                for (const auto& [reader, reading] : outside[c.file]) {
                    if (!reading.error) {
                        EXPECT_EQ(static_cast<int>(records.size()) + header, reading.count) << where << " " << reader;
                        EXPECT_EQ(header, reading.header) << where << " " << reader << ": the first row as header";
                    }
                    for (size_t i = 0; i < records.size() && i + header < reading.records.size(); ++i) {
                        CPhoneBook one;
                        if (ImportRecords(one, {records[i]}).added == 0)
                            continue;
                        const auto& [name, fax] = reading.records[i + header];
                        EXPECT_TRUE(fax.has_value()) << where << " " << reader << ": record " << i + header + 1
                                                     << " stored with " << one.entries[0].szFaxNumber
                                                     << ", where the reader finds no fax field";
                        EXPECT_EQ(std::make_pair(std::string(one.entries[0].szName), std::string(one.entries[0].szFaxNumber)),
                                  std::make_pair(name, fax.value_or("")))
                            << where << " " << reader << ": record " << i + header + 1;
                    }
                }
            }
        });
    }
}

// Exports of 200 contacts as other address books write them (folded vCard lines, other numbers in notes): every
// contact arrives with its number as the file gives it. The same contacts with their addresses in a third CSV
// column are a file of another shape, refused whole; in the address book's own two columns they arrive whole.
TEST_F(PhoneBookFileTest, Imports200ContactExports)
{
    std::u16string dir = TestTempDir(u"faxaddr-import-exports");
    std::string out;
    ASSERT_EQ(RunImportExportsScript(dir, &out), 0) << out;
    ASSERT_EQ(RunPhoneBookCheck("count", dir, "latin-1", &out), 0) << out;
    EXPECT_EQ(out, "contacts.csv 201\ncontacts.vcf 200\nown.csv 201\n");  // the CSV header lines included
    std::string expected;
    ASSERT_EQ(ReadWholeFile(dir + u"\\expected.txt", 1 << 20, expected), DWORD(ERROR_SUCCESS));

    for (const char16_t* file : {u"contacts.vcf", u"own.csv", u"contacts.csv"}) {
        std::string bytes;
        ASSERT_EQ(ReadWholeFile(dir + u"\\" + file, 1 << 20, bytes), DWORD(ERROR_SUCCESS));
        bool isCsv = FormatFromPath(file) == PhoneBookFormat::Csv, other = file == std::u16string(u"contacts.csv");
        CPhoneBook scratch;
        bool header = false;
        std::u16string text = DecodeImportBytes(bytes);
        ImportOutcome r = ImportRecords(scratch, isCsv ? ReadCsvRecords(text, u"Name", &header) : ReadVCardRecords(text));
        EXPECT_EQ(r.added, other ? 0 : 200) << qo::Narrow(file);
        EXPECT_EQ(r.refused, other ? 200 : 0) << qo::Narrow(file);
        EXPECT_EQ(r.otherShape, other ? 200 : 0) << qo::Narrow(file);
        EXPECT_EQ(header, isCsv);
        if (other)
            continue;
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
        EXPECT_EQ(stored, want) << qo::Narrow(file);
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
