// The phone-book import readers (vCard and CSV files the user chooses) and the import into the phone book.
#include "FuzzEngine.h"
#include <cstring>
#include "InputFilter.h"
#include "PhoneBookFile.h"

namespace {

// Every record the reader gives is either added or counted as refused, and what is added fits its fields:
// a name of more than blanks; a number of digits and # * + - only (as the entry dialog takes it).
void Import(const std::vector<ImportedRecord>& records)
{
    CPhoneBook book;
    ImportOutcome outcome = ImportRecords(book, records);
    FUZZ_CHECK(outcome.added >= 0 && outcome.refused >= 0);
    FUZZ_CHECK(static_cast<size_t>(outcome.added + outcome.refused) == records.size());
    FUZZ_CHECK(book.entries.size() == static_cast<size_t>(outcome.added));
    for (const Tag_PhoneInfo& e : book.entries) {
        FUZZ_CHECK(memchr(e.szName, 0, sizeof(e.szName)) != nullptr && e.szName[0] != 0);
        FUZZ_CHECK(memchr(e.szFaxNumber, 0, sizeof(e.szFaxNumber)) != nullptr && e.szFaxNumber[0] != 0);
        FUZZ_CHECK(strspn(e.szFaxNumber, "0123456789#*+-") == strlen(e.szFaxNumber));
        FUZZ_CHECK(strspn(e.szName, " ") < strlen(e.szName));
    }
}

// The cards of a well-formed file (CR LF line ends, no zero byte, no folded line nor blank at a line's end,
// no quoted-printable soft line break, nothing outside the cards, every BEGIN closed by its END before the
// next, markers in any case); -1 for any other file.
long WellFormedCards(const std::u16string& text)
{
    if (text.find(u'\0') != std::u16string::npos)
        return -1;
    long cards = 0;
    bool inCard = false;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find(u"\r\n", at);
        if (end == std::u16string::npos)
            return -1;
        std::u16string line = AsciiLower(text.substr(at, end - at));
        at = end + 2;
        if (line.find_first_of(u"\r\n") != std::u16string::npos ||
            (!line.empty() && (line[0] == u' ' || line[0] == u'\t' || line.back() == u' ' || line.back() == u'\t')) ||
            (!line.empty() && line.back() == u'=' && line.find(u"quoted-printable") != std::u16string::npos))
            return -1;
        if (line == u"begin:vcard") {
            if (inCard)
                return -1;
            inCard = true;
            ++cards;
        } else if (line == u"end:vcard") {
            if (!inCard)
                return -1;
            inCard = false;
        } else if (!inCard && !line.empty()) {
            return -1;
        }
    }
    return inCard ? -1 : cards;
}

[[maybe_unused]] void RunVCard(const BYTE* data, size_t size)
{
    std::u16string text = DecodeImportBytes(std::string(reinterpret_cast<const char*>(data), size));
    std::vector<ImportedRecord> records = ReadVCardRecords(text);
    long cards = WellFormedCards(text);
    FUZZ_CHECK(cards < 0 || records.size() == static_cast<size_t>(cards));
    Import(records);
}

// The records (rows that are not blank) of a well-formed CSV file: CR LF line ends, the last line ended too,
// no zero byte, every quoted field closed and followed by a comma or the line end; -1 for any other file.
long WellFormedRows(const std::u16string& text)
{
    long rows = 0;
    bool quoted = false, closed = false, fieldStart = true, rowEmpty = true;
    for (size_t i = 0; i < text.size(); ++i) {
        char16_t c = text[i];
        if (c == 0)
            return -1;
        if (quoted) {
            if (c == u'"' && i + 1 < text.size() && text[i + 1] == u'"')
                ++i;
            else if (c == u'"')
                quoted = false, closed = true;
            continue;
        }
        if (closed && c != u',' && c != u'\r')
            return -1;
        closed = false;
        if (c == u',') {
            fieldStart = true;
            rowEmpty = false;
        } else if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
            ++i;
            rows += !rowEmpty;
            rowEmpty = fieldStart = true;
        } else if (c == u'\r' || c == u'\n') {
            return -1;
        } else {
            quoted = c == u'"' && fieldStart;
            rowEmpty = fieldStart = false;
        }
    }
    return quoted || !rowEmpty ? -1 : rows;
}

// Where the file is well formed, every row but the header is a record; elsewhere (lone line breaks, open
// quotes, zero bytes) the reader's records are still all counted by the import.
[[maybe_unused]] void RunCsv(const BYTE* data, size_t size)
{
    std::u16string text = DecodeImportBytes(std::string(reinterpret_cast<const char*>(data), size));
    bool header = false;
    std::vector<ImportedRecord> records = ReadCsvRecords(text, u"\u59d3\u540d", &header);  // never met here
    long rows = WellFormedRows(text);
    FUZZ_CHECK(rows < 0 || records.size() + header == static_cast<size_t>(rows));
    Import(records);
}

}  // namespace

#ifdef QOFUZZ_VCARD
QOFUZZ_MAIN("vcard", RunVCard, {"BEGIN:VCARD\r\n", "END:VCARD\r\n", "FN:", "TEL;WORK;FAX:", "VERSION:2.1\r\n", "\r\n", "\r\n "})
#else
QOFUZZ_MAIN("csv", RunCsv, {"\"", "\"\"", ",", "\r\n", "\r", "\n", "\xd0\xd5\xc3\xfb", "\xef\xbb\xbf"})
#endif
