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

// Whether text from position from on holds the word "quoted-printable" in any case.
bool HoldsQuotedPrintable(std::u16string_view text, size_t from)
{
    static constexpr std::u16string_view kWord = u"quoted-printable";
    for (size_t at = from; at + kWord.size() <= text.size(); ++at)
        if (StartsWithAnyCase(text.substr(at), kWord))
            return true;
    return false;
}

bool IsBlankOnly(std::u16string_view text)
{
    for (char16_t c : text)
        if (!IsBlank(c))
            return false;
    return true;
}

// Whether a line is a quoted-printable value cut by a soft line break: it ends in "=" and names the encoding.
// vCard 2.1 also writes the encoding without its parameter name (";QUOTED-PRINTABLE"), so the word is looked
// for anywhere in the line. The word is looked for once per piece joined to the line (and across the joint),
// never again in the whole line, so that a long value costs time in proportion to its length.
std::vector<CardLine> UnfoldedLines(std::u16string_view text)
{
    static constexpr size_t kWordTail = 15;  // length of "quoted-printable" less one
    std::vector<CardLine> lines;
    size_t i = 0;
    bool softBreak = false, quotedPrintable = false;
    while (i < text.size()) {
        size_t cut = text.find_first_of(u"\r\n", i), next = text.size();
        LineEnd end = cut == std::u16string_view::npos ? LineEnd::None : LineEndAt(text, cut, &next);
        std::u16string_view piece = text.substr(i, (cut == std::u16string_view::npos ? text.size() : cut) - i);
        bool clean = end == LineEnd::CrLf && !HoldsZero(piece);
        size_t joint = 0;
        if (softBreak && !IsBlankOnly(piece)) {
            lines.back().text.pop_back();  // the "=" of the soft break
            joint = lines.back().text.size();
            lines.back().text.append(piece);
            lines.back().clean = lines.back().clean && clean;
        } else if (!lines.empty() && !piece.empty() && (piece[0] == u' ' || piece[0] == u'\t')) {
            joint = lines.back().text.size();
            lines.back().text.append(piece.substr(1));
            lines.back().clean = lines.back().clean && clean;
        } else {
            lines.push_back({std::u16string(piece), clean});
            quotedPrintable = false;
        }
        const std::u16string& line = lines.back().text;
        quotedPrintable = quotedPrintable || HoldsQuotedPrintable(line, joint > kWordTail ? joint - kWordTail : 0);
        softBreak = quotedPrintable && !line.empty() && line.back() == u'=';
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
    // A name keeps blanks after it, as the entry dialog keeps them (and vCard readers do).
    return {TrimLeadingBlanks(PropertyValue(card, u"fn:")), TrimBlanks(PropertyValue(card, u"tel;work;fax:"))};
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
        // A semicolon or a tab outside quotes is the file being separated by it.
        row->otherSeparator = row->otherSeparator || rest.find_first_of(u";\t") != std::u16string_view::npos;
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

// The address book's own header line ("姓名,传真号码") as a file exported in another code page shows it here:
// narrowed into that page (characters it lacks became "?"), then read in this one.
bool IsOwnHeaderOfAnyCodePage(const std::vector<std::u16string>& columns)
{
    if (columns.size() != 2)
        return false;
    std::u16string line = columns[0] + u"," + columns[1];
    static const UINT kCodePages[] = {936, 950, 932, 949, 874, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258};
    for (UINT page : kCodePages)
        if (IsValidCodePage(page) && DecodeImportBytes(qo::Narrow(u"姓名,传真号码", page)) == line)
            return true;
    return false;
}

// The columns of a line whose fields hold semicolons or tabs: its fields split at them too.
std::vector<std::u16string> SplitColumns(const std::vector<std::u16string>& fields)
{
    std::vector<std::u16string> columns;
    for (const std::u16string& field : fields) {
        size_t at = 0;
        for (size_t cut; (cut = field.find_first_of(u";\t", at)) != std::u16string::npos; at = cut + 1)
            columns.push_back(field.substr(at, cut - at));
        columns.push_back(field.substr(at));
    }
    return columns;
}

// A value that stands for "no number" in the fax column: nothing but punctuation ("?", "--", "…"), or one of
// the usual words for it.
bool IsPlaceholder(const std::u16string& text)
{
    std::u16string word = AsciiLower(TrimBlanks(text));
    bool alnum = false;
    for (char16_t c : word)
        alnum = alnum || c >= 0x80 || (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z');
    if (!alnum)
        return true;
    for (const char16_t* usual : {u"n/a", u"n.a.", u"na", u"none", u"tbd", u"tba", u"unknown", u"null", u"nil"})
        if (word == usual)
            return true;
    return false;
}

// UTF-16 text from the byte at start on; a half character at the end is a damaged line, never a dropped one.
std::u16string Utf16Text(const std::string& bytes, size_t start, bool little)
{
    std::u16string text;
    text.reserve(bytes.size() / 2);
    for (size_t i = start; i + 1 < bytes.size(); i += 2) {
        unsigned char lo = bytes[i + (little ? 0 : 1)], hi = bytes[i + (little ? 1 : 0)];
        text += static_cast<char16_t>(lo | hi << 8);
    }
    if ((bytes.size() - start) % 2)
        text += u'\0';
    return text;
}

// UTF-32 text; a character beyond Unicode, or a part of one at the end, reads as a zero (a damaged line).
std::u16string Utf32Text(const std::string& bytes, size_t start, bool little)
{
    std::u16string text;
    text.reserve(bytes.size() / 4);
    for (size_t i = start; i + 3 < bytes.size(); i += 4) {
        uint32_t c = 0;
        for (int k = 0; k < 4; ++k)
            c |= uint32_t(static_cast<unsigned char>(bytes[i + (little ? k : 3 - k)])) << (8 * k);
        if (c >= 0x110000 || (c >= 0xD800 && c < 0xE000)) {
            text += u'\0';
        } else if (c >= 0x10000) {
            text += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            text += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            text += static_cast<char16_t>(c);
        }
    }
    if ((bytes.size() - start) % 4)
        text += u'\0';
    return text;
}

// UTF-16 without a byte order mark: an even number of bytes whose first character is ASCII, and where in at
// least half of the characters one byte of the pair is zero and the other not, nearly always the same one
// (the separators, line ends and digits of a phone-book file are ASCII; text of an 8-bit code page has no
// zero bytes but damaged ones).
bool LooksLikeUtf16(const std::string& bytes, bool* little)
{
    if (bytes.size() < 4 || bytes.size() % 2)
        return false;
    size_t zeroHigh[2] = {0, 0}, zeroBoth = 0, pairs = bytes.size() / 2;
    for (size_t i = 0; i < bytes.size(); i += 2) {
        bool z0 = bytes[i] == 0, z1 = bytes[i + 1] == 0;
        zeroBoth += z0 && z1;
        zeroHigh[0] += !z0 && z1;  // little-endian ASCII
        zeroHigh[1] += z0 && !z1;  // big-endian ASCII
    }
    for (int order = 0; order < 2; ++order) {
        bool firstAscii = order == 0 ? bytes[0] != 0 && bytes[1] == 0 && static_cast<unsigned char>(bytes[0]) < 0x80
                                     : bytes[0] == 0 && bytes[1] != 0 && static_cast<unsigned char>(bytes[1]) < 0x80;
        if (firstAscii && zeroHigh[order] * 2 >= pairs && zeroHigh[1 - order] * 8 < zeroHigh[order] &&
            zeroBoth * 8 < pairs) {
            *little = order == 0;
            return true;
        }
    }
    return false;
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
    // The file is in the thread's code page when the header line goes into it unchanged. When it does not
    // (the built-in Chinese header on a system of another language), the whole file is UTF-8 with a byte
    // order mark, so that no "?" stands in the file for a character of the header.
    std::string ansi = qo::Narrow(header, CP_THREAD_ACP);
    bool utf8 = qo::Widen(ansi, CP_THREAD_ACP) != header;
    auto text = [utf8](const char* field) {
        std::string bytes = Field(field);
        return utf8 ? qo::Narrow(qo::Widen(bytes, CP_THREAD_ACP), CP_UTF8) : bytes;
    };
    std::string out = utf8 ? "\xEF\xBB\xBF" + qo::Narrow(header, CP_UTF8) : ansi;
    for (const Tag_PhoneInfo& e : entries)
        out += CsvField(text(e.szName)) + "," + CsvField(text(e.szFaxNumber)) + "\r\n";
    return out;
}

std::u16string DecodeImportBytes(const std::string& bytes)
{
    // A byte order mark says what the text is; without one, text that is well-formed UTF-8 is UTF-8 (a code
    // page would take its bytes for other characters), anything else is in the thread's code page.
    auto starts = [&](const char* mark, size_t n) { return bytes.size() >= n && bytes.compare(0, n, mark, n) == 0; };
    if (starts("\xEF\xBB\xBF", 3))
        return qo::Widen(std::string_view(bytes).substr(3), CP_UTF8);
    if (starts("\xFF\xFE\0\0", 4) || starts("\0\0\xFE\xFF", 4))
        return Utf32Text(bytes, 4, bytes[0] == '\xFF');
    if (starts("\xFF\xFE", 2) || starts("\xFE\xFF", 2))
        return Utf16Text(bytes, 2, bytes[0] == '\xFF');
    bool little = false;
    if (LooksLikeUtf16(bytes, &little))
        return Utf16Text(bytes, 0, little);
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
    // Open cards, outermost first. A card embedded as the value of an AGENT property belongs to the card
    // around it: it is a record of its own (refused: it is another person's card, not a phone-book entry of
    // the file), counted after the card around it, which goes on after it. A BEGIN anywhere else in an open
    // card cuts that card short.
    struct OpenCard {
        std::vector<const CardLine*> lines;
        bool agent = false;
        std::vector<ImportedRecord> embedded;
    };
    std::vector<ImportedRecord> records;
    std::vector<CardLine> lines = UnfoldedLines(text);
    std::vector<OpenCard> open;
    bool stray = false, strayStartsCard = false;
    int cutShort = 0;  // cards cut short by a BEGIN inside them, whose own END may still come
    // A card taken off the stack that ends (or never ends: refused) gives its record, then those of the cards
    // embedded in it.
    auto close = [&](OpenCard& card, bool ended) {
        ImportedRecord record = ended && !card.agent ? CardRecord(card.lines) : ImportedRecord{};
        std::vector<ImportedRecord>& to = card.agent && !open.empty() ? open.back().embedded : records;
        to.push_back(std::move(record));
        to.insert(to.end(), card.embedded.begin(), card.embedded.end());
    };
    for (const CardLine& line : lines) {
        // Zero bytes never hide where a card begins or ends: such a card is found and refused. Blanks after
        // the marker (a blank line folded onto it) do not hide it either.
        std::u16string key = WithoutZeros(line.text);
        while (!key.empty() && (key.back() == u' ' || key.back() == u'\t'))
            key.pop_back();
        if (EqualsAnyCase(key, u"begin:vcard")) {
            if (stray)
                records.push_back({});  // lines of a card that has no BEGIN
            stray = strayStartsCard = false;
            const CardLine* last = open.empty() || open.back().lines.empty() ? nullptr : open.back().lines.back();
            bool agent = last && StartsWithAnyCase(last->text, u"agent") && !last->text.empty() &&
                         last->text.back() == u':';
            if (!open.empty() && !agent) {
                while (!open.empty()) {  // the cards open so far have no end of their own here
                    OpenCard card = std::move(open.back());
                    open.pop_back();
                    close(card, false);
                }
                ++cutShort;
            }
            open.push_back({{&line}, agent, {}});
        } else if (EqualsAnyCase(key, u"end:vcard")) {
            if (!open.empty()) {
                OpenCard card = std::move(open.back());
                open.pop_back();
                card.lines.push_back(&line);
                close(card, true);
            } else if (stray && strayStartsCard) {
                records.push_back({});  // a card without its BEGIN
            } else if (cutShort > 0) {
                --cutShort;  // the rest of a card already counted
            } else if (stray) {
                records.push_back({});  // lines of a card that has no BEGIN
            }
            stray = strayStartsCard = false;
        } else if (!open.empty()) {
            open.back().lines.push_back(&line);
        } else if (!TrimBlanks(key).empty()) {
            stray = true;
            // A card's own first lines: the lines are another card, not the rest of one cut short.
            strayStartsCard = strayStartsCard || StartsWithAnyCase(key, u"version:") || StartsWithAnyCase(key, u"fn:");
        }
    }
    while (!open.empty()) {
        OpenCard card = std::move(open.back());
        open.pop_back();
        close(card, false);
    }
    if (stray)
        records.push_back({});  // lines of a card after the last END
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
            // The first record is the header when it names the columns: our own header (in any code page),
            // our name column's word, a second column named as the fax number, or names of columns, which
            // hold no digit after the first one and no placeholder of a number in the second. A header that
            // names other columns than the name and the fax number says the file is of another shape, whose
            // numbers are not fax numbers of ours. A line with nothing in its second column is a record.
            // The header of a file separated otherwise is judged by its own columns.
            const std::vector<std::u16string> columns = row.otherSeparator ? SplitColumns(row.fields) : row.fields;
            bool digits = false;
            for (size_t f = 1; f < columns.size(); ++f)
                digits = digits || HoldsDigit(columns[f]);
            bool ownHeader = IsOwnHeaderOfAnyCodePage(columns);
            bool faxColumn = columns.size() > 1 && NamesFaxColumn(columns[1]);
            bool columnNames = columns.size() > 1 && !digits && !TrimBlanks(columns[1]).empty() &&
                               !IsPlaceholder(columns[1]);
            if (columns[0] == headerName || ownHeader || faxColumn || columnNames) {
                if (headerSkipped)
                    *headerSkipped = true;
                otherShape = otherShape || HoldsOtherColumns(columns) ||
                             (columns.size() > 1 && !columns[1].empty() && !faxColumn && !ownHeader);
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
