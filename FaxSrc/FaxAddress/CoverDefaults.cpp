/*
 * Converts between the UTF-16 cover settings kept in memory and the packed ANSI record of
 * phonebook.dat, and reads and writes that file. Loading checks the magic and the record's size,
 * then keeps only known style and language values. Saving writes the magic followed by one record,
 * which is all zero unless saveAsDefault is set, so the next load then yields empty settings. The
 * language helpers map a name to its cover number and a number to its date order.
 */
#include "CoverDefaults.h"
#include <cstring>
#include "FaxJobFiles.h"
#include "PhoneBookFile.h"
#include "QoWide.h"

CoverSettings g_coverSettings;

namespace {

std::u16string FieldText(const char* field, size_t size)
{
    // The field is read only up to its size, so a field with no terminator cannot run into the
    // next one.
    size_t len = 0;
    while (len < size && field[len]) ++len;  // a field without a terminator ends at its size
    return qo::Widen(std::string_view(field, len), CP_THREAD_ACP);
}

void StoreField(char* field, size_t size, const std::u16string& text)
{
    // Zeroing first means the field is always terminated and any bytes after the text stay zero.
    memset(field, 0, size);
    std::string ansi = qo::Narrow(text, CP_THREAD_ACP);
    // Leave room for the terminator and never end on the lead byte of a double-byte character.
    size_t len = 0;
    while (len < ansi.size()) {
        size_t step = IsDBCSLeadByteEx(CP_THREAD_ACP, static_cast<BYTE>(ansi[len])) ? 2 : 1;
        // The field keeps room for one terminator: with size 258 at most 257 bytes are stored, and
        // a lead byte at offset 256 ends the text at 256 bytes. The second test stops at a lead
        // byte that has no trail byte at the end of the string.
        if (len + step > size - 1 || len + step > ansi.size()) break;
        len += step;
    }
    memcpy(field, ansi.data(), len);
}

}  // namespace

CoverDefaultsRecord CoverRecordOf(const CoverSettings& s)
{
    CoverDefaultsRecord r;
    memset(&r, 0, sizeof(r));
    r.saveAsDefault = s.saveAsDefault ? 1 : 0;
    r.style = s.style;
    r.language = s.language;
    StoreField(r.recipient, sizeof(r.recipient), s.recipient);
    StoreField(r.sender, sizeof(r.sender), s.sender);
    StoreField(r.subject, sizeof(r.subject), s.subject);
    StoreField(r.remarks, sizeof(r.remarks), s.remarks);
    return r;
}

void LoadCoverDefaults(const std::u16string& folder, CoverSettings& settings)
{
    // Reset first, so that a missing folder, an unopened file or a failed check all leave zero
    // settings.
    settings = CoverSettings();
    if (folder.empty()) return;
    HANDLE h = CreateFileW(qo::W(folder + COVER_DEFAULTS_FILE), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return;
    char magic[COVER_DEFAULTS_MAGIC_SIZE] = {};
    CoverDefaultsRecord r;
    DWORD got = 0;
    // Evaluation stops at the first failure: the record is read only after the full magic has been
    // read and matched, and a short file fails the byte count check.
    bool ok = ReadFile(h, magic, sizeof(magic), &got, nullptr) && got == sizeof(magic) &&
              memcmp(magic, COVER_DEFAULTS_MAGIC, sizeof(magic)) == 0 &&
              ReadFile(h, &r, sizeof(r), &got, nullptr) && got == sizeof(r);
    CloseHandle(h);
    if (!ok) return;
    settings.saveAsDefault = r.saveAsDefault != 0;
    // A style outside 14 to 16 and a language outside 0 to 13 become 0 ("not chosen").
    settings.style = (r.style == 14 || r.style == 15 || r.style == 16) ? r.style : 0;
    settings.language = (r.language >= 0 && r.language <= 13) ? r.language : 0;
    settings.recipient = FieldText(r.recipient, sizeof(r.recipient));
    settings.sender = FieldText(r.sender, sizeof(r.sender));
    settings.subject = FieldText(r.subject, sizeof(r.subject));
    settings.remarks = FieldText(r.remarks, sizeof(r.remarks));
}

bool SaveCoverDefaults(const std::u16string& folder, const CoverSettings& settings)
{
    if (folder.empty()) return true;  // no work folder: nothing to keep, and nowhere else to write
    CoverDefaultsRecord r;
    memset(&r, 0, sizeof(r));
    if (settings.saveAsDefault) r = CoverRecordOf(settings);
    std::string bytes(COVER_DEFAULTS_MAGIC, COVER_DEFAULTS_MAGIC_SIZE);
    bytes.append(reinterpret_cast<const char*>(&r), sizeof(r));
    // Written and flushed under a temporary name that then replaces the file.
    DWORD error = ReplaceWholeFile(folder + COVER_DEFAULTS_FILE, bytes);
    // The error from ReplaceWholeFile is set as the last error, so a caller that gets false can
    // read it.
    if (error != ERROR_SUCCESS) SetLastError(error);
    return error == ERROR_SUCCESS;
}

int LanguageNumberFromName(const std::u16string& name)
{
    static const char16_t* const kNames[] = {u"Simplified_Chinese", u"Traditional_Chinese", u"German", u"Turkish",
                                             u"English", u"Russian", u"French", u"Italian", u"Spanish", u"Japanese",
                                             u"Polish", u"Hebrew", u"Arabic"};
    for (int i = 0; i < 13; ++i)
        if (name == kNames[i]) return i + 1;
    return 1;
}

std::u16string CoverDateText(const SYSTEMTIME& d, int language)
{
    // The date order depends on the language: 1, 2, 10 and 11 use year/month/day; 3, 4 and 6 use
    // day.month.year; 5 uses month/day/year; 7, 8, 9, 12 and 13 use day/month/year. Language 0 and
    // any number above 13 give an empty text.
    switch (language) {
    case 1: case 2: case 10: case 11:
        return qo::Format(L"%04d/%02d/%02d", d.wYear, d.wMonth, d.wDay);
    case 3: case 4: case 6:
        return qo::Format(L"%02d.%02d.%04d", d.wDay, d.wMonth, d.wYear);
    case 5:
        return qo::Format(L"%02d/%02d/%04d", d.wMonth, d.wDay, d.wYear);
    case 7: case 8: case 9: case 12: case 13:
        return qo::Format(L"%02d/%02d/%04d", d.wDay, d.wMonth, d.wYear);
    }
    return {};
}
