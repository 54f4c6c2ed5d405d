#include "PhoneBookFile.h"
#include "FaxAddressGlobals.h"
#include "FaxAddressRes.h"
#include "InputFilter.h"
#include "QoWide.h"
#include <algorithm>
#include <cstring>

namespace {

std::string Field(const char* field)
{
    return std::string(field, strnlen(field, kPhoneTextBytes));
}

// Quoted only when the field holds a comma, a quote, CR or LF; quotes inside are doubled.
std::string CsvField(const std::string& text)
{
    if (text.find_first_of(",\"\r\n") == std::string::npos)
        return text;
    std::string out = "\"";
    for (char c : text) {
        if (c == '"')
            out += '"';
        out += c;
    }
    return out + "\"";
}

// How a line of an imported file ends: CR LF (the files' own line end), a lone CR or LF, or the end of the text.
enum class LineEnd { CrLf, Lone, None };

// The line end at text[i] (a CR or LF) and the position after it.
LineEnd LineEndAt(std::u16string_view text, size_t i, size_t* next)
{
    if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
        *next = i + 2;
        return LineEnd::CrLf;
    }
    *next = i + 1;
    return LineEnd::Lone;
}

// Whether text starts with prefix (written in lower case), letters A to Z compared in either case.
bool StartsWithAnyCase(std::u16string_view text, std::u16string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char16_t c = text[i] >= u'A' && text[i] <= u'Z' ? static_cast<char16_t>(text[i] - u'A' + u'a') : text[i];
        if (c != prefix[i])
            return false;
    }
    return true;
}

bool EqualsAnyCase(std::u16string_view text, std::u16string_view word)
{
    return text.size() == word.size() && StartsWithAnyCase(text, word);
}

// Whether the bytes hold a character beyond ASCII and are UTF-8 throughout.
bool IsWellFormedUtf8(const std::string& bytes)
{
    bool high = false;
    for (char c : bytes)
        high = high || static_cast<unsigned char>(c) >= 0x80;
    return high && bytes.size() < 0x7FFFFFFF &&
           MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(), static_cast<int>(bytes.size()), nullptr,
                               0) > 0;
}

bool HoldsZero(std::u16string_view text)
{
    return text.find(u'\0') != std::u16string_view::npos;
}

std::u16string WithoutZeros(std::u16string_view text)
{
    std::u16string out;
    for (char16_t c : text)
        if (c != 0)
            out += c;
    return out;
}

// One vCard line after unfolding (a line break followed by a blank or tab continues the line; the break and
// that one character go) and after joining quoted-printable soft line breaks (a line of a quoted-printable
// property that ends in "=" goes on in the next line, whatever that line starts with). clean: every piece of
// it ended by CR LF and none holds a zero.
struct CardLine {
    std::u16string text;
    bool clean;
};

// Whether the line is a quoted-printable value cut by a soft line break. vCard 2.1 also writes the encoding
// without its parameter name (";QUOTED-PRINTABLE"), so the word is looked for anywhere in the line.
bool EndsInSoftBreak(const std::u16string& line)
{
    return !line.empty() && line.back() == u'=' &&
           AsciiLower(line).find(u"quoted-printable") != std::u16string::npos;
}

std::vector<CardLine> UnfoldedLines(std::u16string_view text)
{
    std::vector<CardLine> lines;
    size_t i = 0;
    bool softBreak = false;
    while (i < text.size()) {
        size_t cut = text.find_first_of(u"\r\n", i), next = text.size();
        LineEnd end = cut == std::u16string_view::npos ? LineEnd::None : LineEndAt(text, cut, &next);
        std::u16string_view piece = text.substr(i, (cut == std::u16string_view::npos ? text.size() : cut) - i);
        bool clean = end == LineEnd::CrLf && !HoldsZero(piece);
        if (softBreak && !TrimBlanks(std::u16string(piece)).empty()) {
            lines.back().text.pop_back();  // the "=" of the soft break
            lines.back().text.append(piece);
            lines.back().clean = lines.back().clean && clean;
        } else if (!lines.empty() && !piece.empty() && (piece[0] == u' ' || piece[0] == u'\t')) {
            lines.back().text.append(piece.substr(1));
            lines.back().clean = lines.back().clean && clean;
        } else {
            lines.push_back({std::u16string(piece), clean});
        }
        softBreak = !lines.empty() && EndsInSoftBreak(lines.back().text);
        i = next;
    }
    return lines;
}

// The value of the first line that starts with the property (its whole name and parameters up to ':', in any
// case), or nothing.
std::u16string PropertyValue(const std::vector<const CardLine*>& card, std::u16string_view property)
{
    for (const CardLine* line : card)
        if (StartsWithAnyCase(line->text, property))
            return line->text.substr(property.size());
    return {};
}

// A card (its BEGIN line to its END line) as a record; an empty one when a line of it was not ended by CR LF
// or holds a zero, so that the card is counted as refused.
ImportedRecord CardRecord(const std::vector<const CardLine*>& card)
{
    for (const CardLine* line : card)
        if (!line->clean)
            return {};
    return {TrimBlanks(PropertyValue(card, u"fn:")), TrimBlanks(PropertyValue(card, u"tel;work;fax:"))};
}

// One CSV record: its fields, whether it can be read (it ends with CR LF, holds no zero and every quoted field
// closes before a comma or a line end) and whether a semicolon, or a tab outside the number, stands outside
// its quotes (a file separated by them).
struct CsvRow {
    std::vector<std::u16string> fields;
    bool clean;
    bool otherSeparator;
};

// Reads the record at *pos as Python's csv module does (RFC 4180 quoting: a quoted field may hold commas,
// doubled quotes and line breaks). A quoted field runs to its closing quote, and text after that quote up to
// the next comma or line end still belongs to the field; a quote that never closes runs to the end of the
// file. Either way no line inside the quotes is ever a record of its own, and the record is not clean.
// *end: how the record's last line ended. False on a blank line, which is no record.
bool NextCsvRow(std::u16string_view text, size_t* pos, LineEnd* end, CsvRow* row)
{
    const size_t start = *pos;
    size_t i = start;
    bool broken = false;
    row->fields.clear();
    row->otherSeparator = false;
    for (;;) {
        std::u16string field;
        bool quoted = i < text.size() && text[i] == u'"';
        if (quoted) {
            size_t j = i + 1;
            for (;;) {
                if (j >= text.size()) {
                    broken = true;  // never closed: the rest of the file is this field
                    break;
                }
                if (text[j] == u'"') {
                    if (j + 1 < text.size() && text[j + 1] == u'"') {
                        field += u'"';
                        j += 2;
                        continue;
                    }
                    ++j;
                    // A closing quote stands before a comma, a line break or the end.
                    broken = broken || (j < text.size() && text[j] != u',' && text[j] != u'\r' && text[j] != u'\n');
                    break;
                }
                field += text[j++];
            }
            i = j;
        }
        size_t stop = std::min(text.find_first_of(u",\r\n", i), text.size());
        std::u16string_view rest = text.substr(i, stop - i);
        // A tab between the digits of the number is spacing; anywhere else, as any semicolon, it separates.
        row->otherSeparator = row->otherSeparator ||
                              rest.find_first_of(row->fields.size() == 1 ? u";" : u";\t") != std::u16string_view::npos;
        field.append(rest);
        row->fields.push_back(std::move(field));
        if (stop < text.size() && text[stop] == u',') {
            i = stop + 1;
            continue;
        }
        *end = stop == text.size() ? LineEnd::None : LineEndAt(text, stop, pos);
        if (stop == text.size())
            *pos = text.size();
        row->clean = !broken && *end == LineEnd::CrLf && !HoldsZero(text.substr(start, stop - start));
        return !(row->fields.size() == 1 && row->fields[0].empty() && !quoted);
    }
}

// Whether the header's second column is the fax number: its name in this run's own header line, or a name
// with "fax" or "传真" in it (the address book's own headers in other languages, and the usual ones).
bool NamesFaxColumn(const std::u16string& column)
{
    std::u16string own = LoadResString(IDS_CSV_HEADER);
    size_t comma = own.find(u',');
    own = comma == std::u16string::npos ? std::u16string() : TrimBlanks(own.substr(comma + 1));
    std::u16string name = TrimBlanks(column);
    return (!own.empty() && name == own) || AsciiLower(name).find(u"fax") != std::u16string::npos ||
           name.find(u"传真") != std::u16string::npos;
}

// Fields after the second that hold anything: columns the address book does not have.
bool HoldsOtherColumns(const std::vector<std::u16string>& fields)
{
    for (size_t f = 2; f < fields.size(); ++f)
        if (!fields[f].empty())
            return true;
    return false;
}

// A name written over several lines is read as one line: each line break becomes a blank.
std::u16string OneLine(const std::u16string& text)
{
    std::u16string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r' || text[i] == u'\n') {
            if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            out += u' ';
        } else {
            out += text[i];
        }
    }
    return out;
}

bool HoldsDigit(const std::u16string& text)
{
    return text.find_first_of(u"0123456789") != std::u16string::npos;
}

}  // namespace

PhoneBookFormat FormatFromPath(const std::u16string& path)
{
    size_t dot = path.rfind(u'.');
    size_t slash = path.find_last_of(u"\\/");
    if (dot == std::u16string::npos || (slash != std::u16string::npos && dot < slash))
        return PhoneBookFormat::Unknown;
    std::u16string ext = AsciiLower(path.substr(dot + 1));
    if (ext == u"vcf")
        return PhoneBookFormat::VCard;
    if (ext == u"csv")
        return PhoneBookFormat::Csv;
    return PhoneBookFormat::Unknown;
}

std::string BuildVCardExport(const std::vector<Tag_PhoneInfo>& entries)
{
    std::string out;
    for (const Tag_PhoneInfo& e : entries) {
        out += "BEGIN:VCARD\r\nVERSION:2.1\r\n";
        out += "FN:" + Field(e.szName) + "\r\n";
        out += "TEL;WORK;FAX:" + Field(e.szFaxNumber) + "\r\n";
        out += "END:VCARD\r\n\r\n";
    }
    return out;
}

std::string BuildCsvExport(const std::vector<Tag_PhoneInfo>& entries, const std::u16string& header)
{
    std::string out = qo::Narrow(header, CP_THREAD_ACP);
    for (const Tag_PhoneInfo& e : entries)
        out += CsvField(Field(e.szName)) + "," + CsvField(Field(e.szFaxNumber)) + "\r\n";
    return out;
}

std::u16string DecodeImportBytes(const std::string& bytes)
{
    // A byte order mark says what the text is; without one, text that is well-formed UTF-8 is UTF-8 (a code
    // page would take its bytes for other characters), anything else is in the thread's code page.
    auto starts = [&](const char* mark, size_t n) { return bytes.size() >= n && bytes.compare(0, n, mark, n) == 0; };
    if (starts("\xEF\xBB\xBF", 3))
        return qo::Widen(std::string_view(bytes).substr(3), CP_UTF8);
    if (starts("\xFF\xFE", 2) || starts("\xFE\xFF", 2)) {
        bool little = bytes[0] == '\xFF';
        std::u16string text;
        for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
            unsigned char lo = bytes[i + (little ? 0 : 1)], hi = bytes[i + (little ? 1 : 0)];
            text += static_cast<char16_t>(lo | hi << 8);
        }
        if (bytes.size() % 2)
            text += u'\0';  // a half character at the end is a damaged line, never a dropped one
        return text;
    }
    if (IsWellFormedUtf8(bytes))
        return qo::Widen(bytes, CP_UTF8);
    CPINFO code = {};
    if (!GetCPInfo(CP_THREAD_ACP, &code) || code.MaxCharSize == 1)
        return qo::Widen(bytes, CP_THREAD_ACP);
    // In a double-byte code page, separators, quotes, line ends and digits (the bytes below 0x40) are never
    // part of a character, but a damaged or foreign file can put one after a lead byte, where the decoder
    // would take it into a character: they are taken as they are, and only the runs between them are decoded.
    std::u16string text;
    text.reserve(bytes.size());
    size_t i = 0;
    while (i < bytes.size()) {
        size_t run = i;
        bool wide = false;
        while (run < bytes.size() && static_cast<unsigned char>(bytes[run]) >= 0x40) {
            wide = wide || static_cast<unsigned char>(bytes[run]) >= 0x80;
            ++run;
        }
        if (wide)
            text += qo::Widen(std::string_view(bytes).substr(i, run - i), CP_THREAD_ACP);
        else
            text.append(bytes.begin() + i, bytes.begin() + run);
        if (run < bytes.size())
            text += static_cast<char16_t>(bytes[run++]);
        i = run;
    }
    return text;
}

std::vector<ImportedRecord> ReadVCardRecords(const std::u16string& text)
{
    std::vector<ImportedRecord> records;
    std::vector<CardLine> lines = UnfoldedLines(text);
    std::vector<const CardLine*> card;
    bool open = false, stray = false;
    int cutShort = 0;  // cards cut short by a BEGIN inside them, whose own END is still to come
    for (const CardLine& line : lines) {
        // Zero bytes never hide where a card begins or ends: such a card is found and refused. Blanks after
        // the marker (a blank line folded onto it) do not hide it either.
        std::u16string key = WithoutZeros(line.text);
        while (!key.empty() && (key.back() == u' ' || key.back() == u'\t'))
            key.pop_back();
        if (EqualsAnyCase(key, u"begin:vcard")) {
            if (open) {
                records.push_back({});  // the card before has no end
                ++cutShort;
            }
            open = true;
            stray = false;
            card.assign(1, &line);
        } else if (EqualsAnyCase(key, u"end:vcard")) {
            if (open) {
                card.push_back(&line);
                records.push_back(CardRecord(card));
            } else if (cutShort > 0) {
                --cutShort;  // the rest of a card already counted
            } else if (stray) {
                records.push_back({});  // lines of a card that has no BEGIN
            }
            open = stray = false;
        } else if (open) {
            card.push_back(&line);
        } else if (!TrimBlanks(key).empty()) {
            stray = true;
        }
    }
    if (open)
        records.push_back({});
    return records;
}

std::vector<ImportedRecord> ReadCsvRecords(const std::u16string& text, const std::u16string& headerName,
                                           bool* headerSkipped)
{
    if (headerSkipped)
        *headerSkipped = false;
    std::vector<ImportedRecord> records;
    std::u16string_view rest(text);
    size_t pos = 0;
    LineEnd before = LineEnd::CrLf, end = LineEnd::None;
    bool first = true, otherShape = false;
    CsvRow row;
    while (pos < rest.size()) {
        bool afterCrLf = before == LineEnd::CrLf;
        bool isRecord = NextCsvRow(rest, &pos, &end, &row);
        before = end;
        if (!isRecord)
            continue;
        if (first) {
            first = false;
            // A file separated by semicolons or tabs shows it in its first line.
            otherShape = row.otherSeparator;
            // The first record is the header when it names the columns: our own header word, or no number
            // after the name. A header that names other columns than the name and the fax number says the
            // file is of another shape, whose numbers are not fax numbers of ours.
            bool digits = false;
            for (size_t f = row.fields.size() > 1 ? 1 : 0; f < row.fields.size(); ++f)
                digits = digits || HoldsDigit(row.fields[f]);
            if (row.fields[0] == headerName || !digits) {
                if (headerSkipped)
                    *headerSkipped = true;
                otherShape = otherShape || HoldsOtherColumns(row.fields) ||
                             (row.fields.size() > 1 && !row.fields[1].empty() && !NamesFaxColumn(row.fields[1]));
                continue;
            }
        }
        // Only (name, fax number) records are read: another column, or another separator, and the number
        // could be anything.
        if (otherShape || row.otherSeparator || HoldsOtherColumns(row.fields)) {
            records.push_back({{}, {}, true});
            continue;
        }
        if (!row.clean || !afterCrLf || row.fields.size() < 2) {
            records.push_back({});
            continue;
        }
        records.push_back({OneLine(row.fields[0]), row.fields[1]});
    }
    return records;
}

ImportOutcome ImportRecords(CPhoneBook& book, const std::vector<ImportedRecord>& records)
{
    ImportOutcome outcome;
    const std::u16string noGroup = LoadResString(IDS_NO_GROUP);
    for (size_t i = 0; i < records.size(); ++i) {
        std::u16string name = FilterText(FILTER_NAME, records[i].name);
        std::u16string fax;
        // A name of letters the filter does not keep (Arabic, Chinese) leaves at most blanks: no name.
        if (TrimBlanks(name).empty() || !ImportedFaxNumber(records[i].fax, kPhoneTextBytes, &fax)) {
            ++outcome.refused;
            outcome.otherShape += records[i].otherShape;
            continue;
        }
        int number = book.FirstFreeSpeedDialNumber();
        if (number < 0) {
            outcome.limitReached = true;
            outcome.refused += static_cast<int>(records.size() - i);
            break;
        }
        book.AddPhoneEntry(number, name, fax, noGroup);
        ++outcome.added;
    }
    return outcome;
}

DWORD ReplaceWholeFile(const std::u16string& path, const std::string& bytes)
{
    std::u16string temp = path + u".part";
    HANDLE h = CreateFileW(qo::W(temp), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return GetLastError();
    DWORD error = ERROR_SUCCESS;
    size_t done = 0;
    while (done < bytes.size()) {
        DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 20));
        DWORD written = 0;
        if (!WriteFile(h, bytes.data() + done, chunk, &written, nullptr) || written != chunk) {
            error = GetLastError() ? GetLastError() : ERROR_WRITE_FAULT;
            break;
        }
        done += written;
    }
    if (error == ERROR_SUCCESS && !FlushFileBuffers(h))
        error = GetLastError();
    if (!CloseHandle(h) && error == ERROR_SUCCESS)
        error = GetLastError();
    if (error == ERROR_SUCCESS &&
        !MoveFileExW(qo::W(temp), qo::W(path), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        error = GetLastError();
    if (error != ERROR_SUCCESS)
        DeleteFileW(qo::W(temp));
    return error;
}

DWORD ReadWholeFile(const std::u16string& path, size_t maxBytes, std::string& bytes)
{
    bytes.clear();
    HANDLE h = CreateFileW(qo::W(path), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return GetLastError();
    LARGE_INTEGER size = {};
    DWORD error = ERROR_SUCCESS;
    if (!GetFileSizeEx(h, &size))
        error = GetLastError();
    else if (static_cast<unsigned long long>(size.QuadPart) > maxBytes)
        error = ERROR_FILE_TOO_LARGE;
    if (error == ERROR_SUCCESS) {
        bytes.resize(static_cast<size_t>(size.QuadPart));
        DWORD read = 0;
        if (!bytes.empty() && (!ReadFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) ||
                               read != bytes.size()))
            error = GetLastError() ? GetLastError() : ERROR_READ_FAULT;
    }
    CloseHandle(h);
    if (error != ERROR_SUCCESS)
        bytes.clear();
    return error;
}
