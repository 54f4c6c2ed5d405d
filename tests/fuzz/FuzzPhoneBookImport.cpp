// The phone-book import readers (vCard and CSV files the user chooses) and the import into the phone book.
#include "FuzzEngine.h"
#include <cstring>
#include "PhoneBookFile.h"

namespace {

// Every record the reader gives is either added or counted as refused, and what is added fits its fields.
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
    }
}

void RunVCard(const BYTE* data, size_t size)
{
    Import(ReadVCardRecords(DecodeImportBytes(std::string(reinterpret_cast<const char*>(data), size))));
}

// Every piece of a line (its text between CR LF, lone CRs and lone LFs) that holds anything but zero bytes is
// a record, exactly one: none is lost to a quote, a stray byte or a line break, and no two are joined.
void RunCsv(const BYTE* data, size_t size)
{
    std::u16string text = DecodeImportBytes(std::string(reinterpret_cast<const char*>(data), size));
    std::vector<ImportedRecord> records = ReadCsvRecords(text, u"\u59d3\u540d");  // never met in these bytes
    size_t pieces = 0;
    bool holds = false;
    for (char16_t c : text + u"\n") {
        if (c == u'\r' || c == u'\n') {
            pieces += holds;
            holds = false;
        } else if (c != 0) {
            holds = true;
        }
    }
    FUZZ_CHECK(records.size() == pieces);
    Import(records);
}

}  // namespace

#ifdef QOFUZZ_VCARD
QOFUZZ_MAIN("vcard", RunVCard, {"BEGIN:VCARD\r\n", "END:VCARD\r\n", "FN:", "TEL;WORK;FAX:", "VERSION:2.1\r\n", "\r\n"})
#else
QOFUZZ_MAIN("csv", RunCsv, {"\"", "\"\"", ",", "\r\n", "\r", "\n", "\xd0\xd5\xc3\xfb"})
#endif
