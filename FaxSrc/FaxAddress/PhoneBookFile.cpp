#include "PhoneBookFile.h"
#include "FaxAddressGlobals.h"
#include "FaxAddressRes.h"
#include "InputFilter.h"
#include "QoWide.h"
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

std::u16string Between(const std::u16string& card, const std::u16string& tag)
{
    size_t start = card.find(tag);
    if (start == std::u16string::npos)
        return {};
    start += tag.size();
    size_t end = card.find(u"\r\n", start);
    if (end == std::u16string::npos)
        return {};
    return card.substr(start, end - start);
}

// Splits one line (without its CR LF) at its commas. A field that begins with a quote runs to the quote that
// closes it ("" inside stands for one quote), and text after it up to the next comma is kept as it is.
std::vector<std::u16string> SplitCsvLine(std::u16string_view line)
{
    std::vector<std::u16string> fields;
    size_t i = 0;
    for (;;) {
        std::u16string field;
        if (i < line.size() && line[i] == u'"') {
            std::u16string quoted;
            size_t j = i + 1;
            bool closed = false;
            while (j < line.size()) {
                if (line[j] == u'"') {
                    if (j + 1 < line.size() && line[j + 1] == u'"') {
                        quoted += u'"';
                        j += 2;
                        continue;
                    }
                    closed = true;
                    ++j;
                    break;
                }
                quoted += line[j++];
            }
            // Not closed on this line: the quote is an ordinary character of the field.
            if (closed) {
                field = std::move(quoted);
                i = j;
            }
        }
        size_t comma = line.find(u',', i);
        size_t end = comma == std::u16string_view::npos ? line.size() : comma;
        field.append(line.substr(i, end - i));
        fields.push_back(std::move(field));
        if (comma == std::u16string_view::npos)
            return fields;
        i = comma + 1;
    }
}

// The pieces of a text between its lone CR and LF characters.
std::vector<std::u16string_view> SplitAtLineBreaks(std::u16string_view text)
{
    std::vector<std::u16string_view> pieces;
    for (;;) {
        size_t cut = text.find_first_of(u"\r\n");
        pieces.push_back(text.substr(0, cut));
        if (cut == std::u16string_view::npos)
            return pieces;
        text.remove_prefix(cut + 1);
    }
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
    return qo::Widen(bytes, CP_THREAD_ACP);
}

std::vector<ImportedRecord> ReadVCardRecords(const std::u16string& text)
{
    static const std::u16string kBegin = u"BEGIN:VCARD\r\n";
    static const std::u16string kEnd = u"END:VCARD\r\n";
    std::vector<ImportedRecord> records;
    size_t p = 0;
    for (;;) {
        size_t b = text.find(kBegin, p);
        if (b == std::u16string::npos)
            break;
        size_t e = text.find(kEnd, b);
        if (e == std::u16string::npos) {
            records.push_back({});  // a card without its end is not read: counted as refused
            break;
        }
        std::u16string card = text.substr(b, e - b);
        p = e;
        std::u16string name = Between(card, u"FN:"), fax = Between(card, u"TEL;WORK;FAX:");
        // A zero byte in the card, or a line break inside its name or number, leaves nothing to trust.
        if (card.find(u'\0') != std::u16string::npos || name.find_first_of(u"\r\n") != std::u16string::npos ||
            fax.find_first_of(u"\r\n") != std::u16string::npos) {
            records.push_back({});
            continue;
        }
        records.push_back({TrimBlanks(name), TrimBlanks(fax)});
    }
    return records;
}

std::vector<ImportedRecord> ReadCsvRecords(const std::u16string& text, const std::u16string& headerName)
{
    std::vector<ImportedRecord> records;
    std::u16string_view rest(text);
    while (!rest.empty()) {
        size_t end = rest.find(u"\r\n");
        // A last line without CR LF is not read.
        bool ended = end != std::u16string_view::npos;
        std::u16string_view line = rest.substr(0, end);
        rest.remove_prefix(ended ? end + 2 : rest.size());
        if (line.empty())
            continue;
        // A lone CR or LF never joins two lines into one record, and a zero byte is never cut away: every
        // piece of such a line that holds anything is counted as a refused record, and the next line is read.
        if (!ended || line.find_first_of(std::u16string_view(u"\r\n\0", 3)) != std::u16string_view::npos) {
            for (std::u16string_view piece : SplitAtLineBreaks(line))
                if (piece.find_first_not_of(u'\0') != std::u16string_view::npos)
                    records.push_back({});
            continue;
        }
        std::vector<std::u16string> fields = SplitCsvLine(line);
        if (fields[0] == headerName)
            continue;
        records.push_back({fields[0], fields.size() > 1 ? fields[1] : std::u16string()});
    }
    return records;
}

ImportOutcome ImportRecords(CPhoneBook& book, const std::vector<ImportedRecord>& records)
{
    ImportOutcome outcome;
    const std::u16string noGroup = LoadResString(IDS_NO_GROUP);
    for (size_t i = 0; i < records.size(); ++i) {
        std::u16string name = FilterText(FILTER_NAME, records[i].name);
        std::u16string fax = FilterText(FILTER_NUMBER, records[i].fax);
        if (name.empty() || fax.empty()) {
            ++outcome.refused;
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
