// vCard (".vcf") and comma-separated (".csv") copies of the phone book: names and fax numbers only, 8-bit
// text in the thread's ANSI code page with CR LF line ends.
#pragma once
#include <windows.h>
#include <string>
#include <vector>
#include "PhoneBook.h"

enum class PhoneBookFormat { Unknown, VCard, Csv };

// Imported files larger than this are refused (a full phone book as vCard is about 20 KB).
constexpr size_t kMaxImportFileBytes = 4u << 20;

// By the extension, not case-sensitive.
PhoneBookFormat FormatFromPath(const std::u16string& path);

std::string BuildVCardExport(const std::vector<Tag_PhoneInfo>& entries);
// header: the header line (string 155, ending in CR LF) in UTF-16; the file is in the thread's code page, or
// UTF-8 with a byte order mark when the header has characters the code page lacks.
std::string BuildCsvExport(const std::vector<Tag_PhoneInfo>& entries, const std::u16string& header);

struct ImportedRecord {
    std::u16string name;
    std::u16string fax;
    bool otherShape = false;  // refused: the record or its file holds other columns than (name, fax number)
};

// The file's bytes as text: by its byte order mark (UTF-8, UTF-16, UTF-32), else as UTF-16 when every other
// byte is zero as in ASCII text, else as UTF-8 when they are well-formed UTF-8, else in the thread code page,
// where the bytes below 0x40 (separators, quotes, line ends, digits) always stand for themselves; a zero byte
// stays in the text (as U+0000).
std::u16string DecodeImportBytes(const std::string& bytes);
// One record per card. Lines are unfolded first, and quoted-printable soft line breaks joined; a card runs
// from its "BEGIN:VCARD" line to the first "END:VCARD" line or the next "BEGIN:VCARD", whichever comes first
// (markers and property names in any case); a card given as the value of an AGENT property is part of the
// card around it, and a record of its own that is refused. The name is the first line starting "FN:" (blanks
// before it dropped), the number the first line starting "TEL;WORK;FAX:" (trimmed). A card without its end,
// lines of a card without its BEGIN (before, between or after cards), and a card with a line not ended by
// CR LF or holding a zero byte give an empty record (so they are counted as refused).
std::vector<ImportedRecord> ReadVCardRecords(const std::u16string& text);
// One record per CSV record, read as Python's csv module reads it (RFC 4180 quoting: a quoted field may hold
// commas, "" and line breaks; text after a closing quote up to the next comma belongs to the field); name =
// field 1 (its line breaks read as blanks), number = field 2. Blank lines are no records. The first record is
// the header, and no record, when it names the columns: its name is headerName, it is the address book's own
// header in any code page, its second column names the fax number, or it holds no digit after its name and
// a column name (not empty, not a placeholder such as "-" or "n/a") in its second column.
// Records of another shape give an empty record marked otherShape: one with a non-empty field after the
// second, or with a semicolon or a tab outside quotes; and every record of a file whose first line has one,
// or whose header names other columns than the name and the fax number. A record that does not start at the
// file's start or after CR LF, or does not end with CR LF, one holding a zero byte, one without a comma, and
// one with a quote that closes before other text or never closes (it runs to the end of the file) give an
// empty record (so they are counted as refused).
std::vector<ImportedRecord> ReadCsvRecords(const std::u16string& text, const std::u16string& headerName,
                                           bool* headerSkipped = nullptr);

struct ImportOutcome {
    int added = 0;
    int refused = 0;            // records not added: no name, no usable number, or no room left
    int otherShape = 0;         // of those, the records of another shape than (name, fax number)
    bool limitReached = false;  // the phone book filled up before the last record
};
// Filters the name, takes the number only as it stands (see ImportedFaxNumber), skips records with no name
// (nothing but blanks left by the filter) or number, adds the rest as ungrouped entries with the smallest
// free speed-dial numbers; stops when the phone book is full.
ImportOutcome ImportRecords(CPhoneBook& book, const std::vector<ImportedRecord>& records);

// Writes the whole file through a temporary file beside it that then replaces it, so a failed write never
// leaves a half-written file in place of a good one. Returns ERROR_SUCCESS or the Win32 error.
DWORD ReplaceWholeFile(const std::u16string& path, const std::string& bytes);
// Reads the whole file; ERROR_FILE_TOO_LARGE past maxBytes.
DWORD ReadWholeFile(const std::u16string& path, size_t maxBytes, std::string& bytes);
