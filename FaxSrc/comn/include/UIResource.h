// The fax components' language resource library and help file (qocedarfax<suffix>.dll / .chm in the
// driver folder), the suffix taken from the driver's "Suffix" value or the user's language.
#pragma once
#include <windows.h>

// Fills *cell with the loaded resource library, or leaves it NULL (callers then use their own resources).
// The fax monitor's build (faxcomn_mon) makes one attempt only; the fax UI's falls back to "enus".
void LoadUIResourceDll(HMODULE* cell, HANDLE printer);
// TRUE with the help file's path (not checked for existence); out holds at least MAX_PATH characters.
BOOL GetHelpFilePath(WCHAR* out, HANDLE printer);

// Suffix of a language id from the built-in table; NULL when the table has none.
const WCHAR* LookupResSuffix(LANGID language);
