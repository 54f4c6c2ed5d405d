// The user's TrueType-to-printer-font choices: the hidden file "qoalderfont.dat" under the roaming
// application-data folder's "\Quorel\qoalder\": a u32 count, then count entries of 1026 bytes.
#pragma once
#include <windows.h>
#include <cstdint>

#pragma pack(push, 1)
struct FontSubstitutionEntry {
    WCHAR faceName[256];     // TrueType face, zero-filled after the terminator
    uint16_t substitute;     // 0 none, 1..93 position in the resident font list
    BYTE reserved[512];
};
#pragma pack(pop)
static_assert(sizeof(FontSubstitutionEntry) == 1026);

// The array is allocated from the process heap; FreeFontSubstitutionList releases it.
struct FontSubstitutionList {
    FontSubstitutionEntry* entries = nullptr;
    uint32_t count = 0;
};

BOOL GetFontSubstitutionFilePath(WCHAR* path);  // path holds MAX_PATH characters
// Replaces the file with the list (a null list writes the count 0); 1 on success, 0 when nothing was written.
int WriteFontSubstitutionFile(const FontSubstitutionList* list);
// 0 when the file does not exist or cannot be read; else 1 with the list holding the entries the file has.
int ReadFontSubstitutionFile(FontSubstitutionList* list);
void FreeFontSubstitutionList(FontSubstitutionList* list);
