// The font families of the screen, enumerated once and shared by the dialogs that offer a face list (text
// watermarks, font substitution). The cache belongs to the process; every use holds its lock, so that one
// sheet freeing it never pulls it from under another.
#pragma once
#include "Pcl6UiRes.h"

#include <windows.h>

#include <string>
#include <vector>

constexpr int32_t kTrueTypeFamilyMark = 64018;
constexpr int32_t kDeviceFamilyMark = 64062;
constexpr int kFontFamilyNameChars = 32;    // per name, terminator included

struct FontFamilyCache {
    int16_t count = 0;
    int16_t capacity = 0;
    WCHAR* names = nullptr;       // capacity x kFontFamilyNameChars, names one after the other
    int32_t* marks = nullptr;     // per family: kTrueTypeFamilyMark or kDeviceFamilyMark
    BYTE* charsets = nullptr;     // per family: lfCharSet of its first enumeration
    int nameCursor = 0;           // next free character of names
};

// Holds the cache's lock (recursive: the functions below take it too). A pointer from BuildFontFamilyCache
// stays valid while the caller holds one.
class FontFamilyCacheLock {
public:
    FontFamilyCacheLock();
    ~FontFamilyCacheLock();
    FontFamilyCacheLock(const FontFamilyCacheLock&) = delete;
    FontFamilyCacheLock& operator=(const FontFamilyCacheLock&) = delete;
};

// The cache, built from dc (the screen's window DC) when absent; null when it cannot be allocated.
const FontFamilyCache* BuildFontFamilyCache(HDC dc);
// Frees the cache when it exists; the next use builds it again.
void FreeFontFamilyCache();

// The cache's TrueType family names, each cut to 255 characters, sorted by UTF-16 code unit (a prefix
// first). Builds the cache when absent, with a screen DC of its own.
std::vector<std::u16string> TrueTypeFamilyNames();

// Fills combo box comboId of the dialog with the TrueType families and selects face (kFontFamilyNameChars
// characters). For a new record on a Chinese system the Chinese default face replaces face when installed.
// An empty face selects row 0 and stays empty; a face that is not installed selects nothing.
void FillFaceCombo(HWND dialog, WCHAR* face, bool newRecord, int comboId = IDC_TEXTWM_FACE);
