// The font substitution dialog: every TrueType font installed in the Windows Fonts folder with the printer
// font used in its place (or soft-font download), kept in the user's font substitution file.
#pragma once
#include "FontSubstitutionFile.h"

#include <windows.h>

#include <string>
#include <vector>

constexpr int kResidentFontCount = 94;
constexpr int kResidentFontChars = 152;
// Row 0 "Soft Fonts" (download the TrueType font), rows 1 to 93 the printer's own fonts. A substitute is a row.
extern const WCHAR ResidentFontNames[kResidentFontCount][kResidentFontChars];

// Rebuilds the list from the fonts of the Windows Fonts folder and the vertical ('@') TrueType families:
// every name once, sorted by UTF-16 code unit, substitute 0. Returns 1.
int ScanFontsFolder(FontSubstitutionList* list);
// The same from the given folder (ending with "\") and vertical family names.
int ScanFontFolder(FontSubstitutionList* list, const WCHAR* folder, const std::vector<std::u16string>& verticalNames);
// The TrueType families of the shared font family cache whose name starts with "@" (vertical fonts).
std::vector<std::u16string> VerticalTrueTypeFamilies();
// Every entry whose face name is a row of ResidentFontNames (exactly) gets that row as its substitute.
void MatchResidentFonts(FontSubstitutionList* list);
// A substitute outside 0..93 (from a damaged or foreign file) becomes 0.
void ClampSubstitutes(FontSubstitutionList* list);

// The modal dialog (IDD_FONT_SUBSTITUTION); lParam of WM_INITDIALOG is the DriverUiContext. Ends with 1 after OK.
INT_PTR CALLBACK FontSubstitutionDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
