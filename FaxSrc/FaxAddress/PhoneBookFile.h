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
// header: the header line (string 155, ending in CR LF) in UTF-16; converted to the thread's code page.
std::string BuildCsvExport(const std::vector<Tag_PhoneInfo>& entries, const std::u16string& header);

struct ImportedRecord {
    std::u16string name;
    std::u16string fax;
};

// The file's bytes as text: by its byte order mark (UTF-8, UTF-16), else in the thread code page; a zero byte
// stays in the text (as U+0000).
std::u16string DecodeImportBytes(const std::string& bytes);
// One record per card. Lines are unfolded first; a card runs from its "BEGIN:VCARD" line to the first
// "END:VCARD" line or the next "BEGIN:VCARD", whichever comes first. The name is the first line starting
// "FN:", the number the first line starting "TEL;WORK;FAX:", both trimmed. A card without its end, lines of a
// card without its BEGIN, and a card with a line not ended by CR LF or holding a zero byte give an empty
// record (so they are counted as refused).
std::vector<ImportedRecord> ReadVCardRecords(const std::u16string& text);
// One record per CSV record (RFC 4180 quoting: a quoted field may hold commas, "" and line breaks); name =
// field 1 (its line breaks read as blanks), number = field 2. Blank lines are no records; the first record
// is the header, and no record, when its name is headerName or its number field holds no digit. A record
// that does not start at the file's start or after CR LF, or does not end with CR LF, one holding a zero
// byte, one without a comma, and one whose quote never closes (it runs to the end of the line the quote was
// opened on; the records after it are read) give an empty record (so they are counted as refused).
std::vector<ImportedRecord> ReadCsvRecords(const std::u16string& text, const std::u16string& headerName,
                                           bool* headerSkipped = nullptr);

struct ImportOutcome {
    int added = 0;
    int refused = 0;            // records not added: no name, no usable number, or no room left
    bool limitReached = false;  // the phone book filled up before the last record
};
// Filters the name, takes the number only as it stands (see ImportedFaxNumber), skips records with no name
// or number, adds the rest as ungrouped entries with the smallest
// free speed-dial numbers; stops when the phone book is full.
ImportOutcome ImportRecords(CPhoneBook& book, const std::vector<ImportedRecord>& records);

// Writes the whole file through a temporary file beside it that then replaces it, so a failed write never
// leaves a half-written file in place of a good one. Returns ERROR_SUCCESS or the Win32 error.
DWORD ReplaceWholeFile(const std::u16string& path, const std::string& bytes);
// Reads the whole file; ERROR_FILE_TOO_LARGE past maxBytes.
DWORD ReadWholeFile(const std::u16string& path, size_t maxBytes, std::string& bytes);
