// The full names of the fonts in a TrueType file (.ttf) or collection (.ttc), read from their 'name' tables,
// as the font substitution table lists them.
#pragma once
#include <windows.h>

#include <cstdint>
#include <vector>

constexpr int kFaceNameChars = 256;

struct FaceNameSlot {
    WCHAR name[kFaceNameChars];   // empty for a font without a usable full name
};

struct TrueTypeFaceNames {
    std::vector<FaceNameSlot> fonts;   // one slot per font of the file
};

// Reads the full name (name id 4) of every font of the file into result: US English or Unicode-platform names
// as UTF-16, Macintosh names byte by byte. Returns the number of fonts; 0 for a file that is not .ttf or .ttc,
// cannot be opened, is not a TrueType outline file, has a structure that points past its end, or names a font
// in Simplified Chinese.
int ReadTrueTypeFaceName(const WCHAR* path, TrueTypeFaceNames* result);
