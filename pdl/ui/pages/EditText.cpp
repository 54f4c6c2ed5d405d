/*
 * Checks and rewrites typed texts in place. The name helpers test against kForbiddenNameChars and
 * against strings loaded through LoadPageString. The number helpers test only plain digit forms
 * and leave ranges and separator choice to their callers. Each loop runs to the first zero, so
 * every text must be terminated.
 */
#include "EditText.h"

#include "PageStrings.h"
#include "Pcl6Support.h"
#include "Pcl6UiRes.h"

namespace {

const WCHAR kForbiddenNameChars[] = L"<>(),;?:|\\/'.\"*";

bool IsForbidden(WCHAR c)
{
    for (const WCHAR* f = kForbiddenNameChars; *f; ++f)
        if (*f == c)
            return true;
    return false;
}

bool IsBlank(WCHAR c) { return c == 0x0020 || c == 0x3000; }

bool IsDigit(WCHAR c) { return c >= L'0' && c <= L'9'; }

WCHAR* Replace(WCHAR* text, WCHAR from, WCHAR to)
{
    for (WCHAR* p = text; *p; ++p)
        if (*p == from)
            *p = to;
    return text;
}

}  // namespace

bool IsValidName(const WCHAR* text)
{
    // A null text counts as valid.
    for (const WCHAR* p = text; p && *p; ++p)
        if (IsForbidden(*p))
            return false;
    return true;
}

WCHAR* StripForbiddenChars(WCHAR* text)
{
    // Kept characters are copied down over removed ones in the same buffer, so their order is kept
    // and the text can only shrink.
    WCHAR* out = text;
    for (const WCHAR* p = text; *p; ++p)
        if (!IsForbidden(*p))
            *out++ = *p;
    *out = 0;
    return text;
}

WCHAR* TrimBlanks(WCHAR* text)
{
    int start = 0, end = lstrlenW(text);
    while (start < end && IsBlank(text[start]))
        ++start;
    while (end > start && IsBlank(text[end - 1]))
        --end;
    // Traced: "  ab " gives start 2 and end 4, the two letters move to the front, and a zero goes
    // at index 2.
    if (start > 0)
        memmove(text, text + start, (end - start) * sizeof(WCHAR));
    text[end - start] = 0;
    return text;
}

bool HasBlank(const WCHAR* text)
{
    for (const WCHAR* p = text; *p; ++p)
        if (IsBlank(*p))
            return true;
    return false;
}

int GetDefaultProfileName(const DriverUiContext* ctx, WCHAR* buffer)
{
    WCHAR text[kPageStringChars];
    LoadPageString(ctx, IDS_UNTITLED, text, kPageStringChars);
    // lstrcpynW keeps at most kProfileNameChars - 1 characters, so a longer loaded string is cut.
    lstrcpynW(buffer, text, kProfileNameChars);
    return lstrlenW(buffer);
}

bool IsReservedName(const WCHAR* text, const DriverUiContext* ctx)
{
    WCHAR reserved[32];
    LoadPageString(ctx, IDS_NEW_ENTRY, reserved, 32);
    // The comparison is exact, by lstrcmpW, and the loaded reserved string is cut at 31
    // characters.
    return lstrcmpW(text, reserved) == 0;
}

bool IsSignedInteger(const WCHAR* text)
{
    // A lone "-" is refused, but the empty text passes through IsDigitsOnly.
    if (text[0] == L'-') {
        if (text[1] == 0)
            return false;
        ++text;
    }
    return IsDigitsOnly(text);
}

bool IsDigitsOnly(const WCHAR* text)
{
    for (const WCHAR* p = text; *p; ++p)
        if (!IsDigit(*p))
            return false;
    return true;
}

bool IsDecimalNumber(const WCHAR* text)
{
    if (text[0] == L'.')
        return false;
    int points = 0;
    for (const WCHAR* p = text; *p; ++p) {
        if (*p == L'.')
            ++points;
        else if (!IsDigit(*p))
            return false;
    }
    return points <= 1;
}

int CountDecimals(const WCHAR* text, WCHAR separator)
{
    // Counts every character after the first separator, whatever it is: "1.234" gives 3, "1.2.3"
    // gives 3, and a separator in front gives 0.
    for (const WCHAR* p = text; *p; ++p)
        if (*p == separator)
            return p == text ? 0 : lstrlenW(p + 1);
    return 0;
}

int CountDecimals(const WCHAR* text) { return CountDecimals(text, IsDecimalComma() ? L',' : L'.'); }

WCHAR* PointToComma(WCHAR* text) { return Replace(text, L'.', L','); }

WCHAR* CommaToPoint(WCHAR* text) { return Replace(text, L',', L'.'); }

bool IsDecimalPointLanguage(const DriverUiContext* ctx)
{
    WCHAR letter[kPageStringChars];
    LoadPageString(ctx, IDS_LETTER, letter, kPageStringChars);
    // A comma anywhere in the loaded string marks the language as one with a decimal comma.
    for (const WCHAR* p = letter; *p; ++p)
        if (*p == L',')
            return false;
    return true;
}
