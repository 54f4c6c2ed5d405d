// The texts typed into the pages' and dialogs' edits, in place on zero-terminated wide strings: names (the
// characters a name may not hold, blanks, the names the driver keeps for itself) and numbers (integers and
// decimals with a point or a comma).
#pragma once
#include "DriverUiContext.h"

bool IsValidName(const WCHAR* text);
WCHAR* StripForbiddenChars(WCHAR* text);
WCHAR* TrimBlanks(WCHAR* text);                 // U+0020 and U+3000 at both ends
bool HasBlank(const WCHAR* text);
// The untitled profile name (IDS_UNTITLED), at most 129 characters; returns its length.
int GetDefaultProfileName(const DriverUiContext* ctx, WCHAR* buffer);
bool IsReservedName(const WCHAR* text, const DriverUiContext* ctx);
constexpr int kProfileNameChars = 130;

bool IsSignedInteger(const WCHAR* text);        // optional "-" and digits; the empty text too
bool IsDigitsOnly(const WCHAR* text);           // the empty text too
bool IsDecimalNumber(const WCHAR* text);        // digits and at most one ".", not starting with "."
int CountDecimals(const WCHAR* text, WCHAR separator);
int CountDecimals(const WCHAR* text);           // separator "," with the decimal-comma flag, else "."
WCHAR* PointToComma(WCHAR* text);
WCHAR* CommaToPoint(WCHAR* text);
bool IsDecimalPointLanguage(const DriverUiContext* ctx);
