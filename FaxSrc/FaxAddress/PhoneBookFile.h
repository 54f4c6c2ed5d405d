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

// The file's bytes as text in the thread code page; a zero byte stays in the text (as U+0000).
std::u16string DecodeImportBytes(const std::string& bytes);
// Cards from "BEGIN:VCARD\r\n" to "END:VCARD\r\n"; name from "FN:", number from "TEL;WORK;FAX:", both trimmed.
// A card without its end, a card holding a zero byte and a card whose name or number holds a lone CR or LF
// give an empty record (so they are counted as refused).
std::vector<ImportedRecord> ReadVCardRecords(const std::u16string& text);
// Lines ended by CR LF; fields separated by commas, a field may be quoted ("..." with "" for a quote); a quote
// that is not closed on its line is an ordinary character. Name = field 1, number = field 2 (empty when the
// line has no comma); blank lines and a line whose name is headerName are skipped. A last line without CR LF
// and a line holding a zero byte give an empty record (so they are counted as refused); so does each piece
// of a line cut by a lone CR or LF.
std::vector<ImportedRecord> ReadCsvRecords(const std::u16string& text, const std::u16string& headerName);

struct ImportOutcome {
    int added = 0;
    int refused = 0;            // records not added: no name or number after the filters, or no room left
    bool limitReached = false;  // the phone book filled up before the last record
};
// Filters both texts, skips records with an empty one, adds the rest as ungrouped entries with the smallest
// free speed-dial numbers; stops when the phone book is full.
ImportOutcome ImportRecords(CPhoneBook& book, const std::vector<ImportedRecord>& records);

// Writes the whole file through a temporary file beside it that then replaces it, so a failed write never
// leaves a half-written file in place of a good one. Returns ERROR_SUCCESS or the Win32 error.
DWORD ReplaceWholeFile(const std::u16string& path, const std::string& bytes);
// Reads the whole file; ERROR_FILE_TOO_LARGE past maxBytes.
DWORD ReadWholeFile(const std::u16string& path, size_t maxBytes, std::string& bytes);
