// The cover page settings of one run and the defaults file "phonebook.dat" in the fax work folder:
// "000000-PHONEBOOK-0010" followed by the 2288-byte record below, 2309 bytes in all.
#pragma once
#include <windows.h>
#include <string>

#define COVER_DEFAULTS_MAGIC "000000-PHONEBOOK-0010"
#define COVER_DEFAULTS_MAGIC_SIZE 21
#define COVER_DEFAULTS_FILE u"phonebook.dat"

#pragma pack(push, 1)
struct CoverDefaultsRecord {
    INT32 saveAsDefault;  // 1: the settings of the last OK are the defaults
    INT32 style;          // 14, 15, 16; 0 = not chosen
    INT32 language;       // 1 to 13; 0 = not chosen
    char recipient[258];  // ANSI, zero-terminated
    char sender[258];
    char subject[258];
    char remarks[1502];
};
#pragma pack(pop)
static_assert(sizeof(CoverDefaultsRecord) == 2288, "the defaults record is 2288 bytes");

// The settings as the program keeps them: texts stay UTF-16 for this job's cover; only the saved record is
// ANSI. The date is kept beside them and never saved.
struct CoverSettings {
    bool saveAsDefault = false;
    int style = 0;
    int language = 0;
    std::u16string recipient, sender, subject, remarks;
    SYSTEMTIME date{};
};

extern CoverSettings g_coverSettings;

// Loads the defaults of folder\phonebook.dat into settings (zero settings when the file is missing, short or
// of another magic; a style or language outside its values becomes 0, texts are cut at their fields).
void LoadCoverDefaults(const std::u16string& folder, CoverSettings& settings);
// Writes folder\phonebook.dat through a temporary file; the record is zero unless saveAsDefault is set.
// An empty folder writes nothing. False when the file could not be written.
bool SaveCoverDefaults(const std::u16string& folder, const CoverSettings& settings);
CoverDefaultsRecord CoverRecordOf(const CoverSettings& settings);

// The cover language number of a language name ("English" 5, ...; any other name 1).
int LanguageNumberFromName(const std::u16string& name);
// The date text of the cover for a language number; empty for a number without a date format.
std::u16string CoverDateText(const SYSTEMTIME& date, int language);
