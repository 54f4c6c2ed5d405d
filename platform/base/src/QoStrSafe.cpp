/*
 * Implements the counted wide-string copy, append, length and printf functions on three templates.
 * CopyN copies up to a character limit and always terminates; Length scans for a terminator within
 * the capacity; CatN finds the end with Length, then copies into what remains. Printing goes
 * through msvcrt's raw formatter.
 */
#include "QoStrSafe.h"
#include "QoWide.h"

namespace {
template <typename C>
HRESULT CopyN(C* dest, size_t cchDest, const C* src, size_t max)
{
    if (!dest || cchDest == 0 || cchDest > STRSAFE_MAX_CCH) return STRSAFE_E_INVALID_PARAMETER;
    if (!src) {
        dest[0] = 0;
        return S_OK;
    }
    size_t i = 0;
    while (i < max && src[i]) {
        // The last slot is kept for the terminator: with cchDest 4 and "hello", "hel" is copied,
        // dest[3] becomes 0 and the result is insufficient buffer.
        if (i + 1 >= cchDest) {
            dest[i] = 0;
            return STRSAFE_E_INSUFFICIENT_BUFFER;
        }
        dest[i] = src[i];
        ++i;
    }
    dest[i] = 0;
    return S_OK;
}

template <typename C>
HRESULT Length(const C* src, size_t cchMax, size_t* length)
{
    if (!src || cchMax > STRSAFE_MAX_CCH) {
        if (length) *length = 0;
        return STRSAFE_E_INVALID_PARAMETER;
    }
    size_t n = 0;
    while (n < cchMax && src[n]) ++n;
    // No terminator within cchMax characters is an error, e.g. cchMax 3 on "abc".
    if (n == cchMax) {
        if (length) *length = 0;
        return STRSAFE_E_INVALID_PARAMETER;
    }
    if (length) *length = n;
    return S_OK;
}

template <typename C>
HRESULT CatN(C* dest, size_t cchDest, const C* src, size_t max)
{
    size_t len = 0;
    // A dest with no terminator inside cchDest fails here before any write; otherwise at least one
    // slot remains past len.
    HRESULT hr = Length(dest, cchDest, &len);
    if (FAILED(hr)) return hr;
    return CopyN(dest + len, cchDest - len, src, max);
}
}  // namespace

HRESULT StringCchCopyW(WCHAR* d, size_t n, const WCHAR* s) { return CopyN(d, n, s, (size_t)-1); }
HRESULT StringCchCopyNW(WCHAR* d, size_t n, const WCHAR* s, size_t m) { return CopyN(d, n, s, m); }
HRESULT StringCchCatW(WCHAR* d, size_t n, const WCHAR* s) { return CatN(d, n, s, (size_t)-1); }
HRESULT StringCchLengthW(const WCHAR* s, size_t m, size_t* len) { return Length(s, m, len); }

HRESULT StringCchVPrintfW(WCHAR* dest, size_t cchDest, const WCHAR* format, __ms_va_list args)
{
    if (!dest || cchDest == 0 || cchDest > STRSAFE_MAX_CCH) return STRSAFE_E_INVALID_PARAMETER;
    // Formatting into cchDest - 1 keeps one slot for the terminator, which the raw formatter
    // leaves out when the text fills its count.
    int n = qo::RawVsnwprintf(dest, cchDest - 1, format, args);
    if (n < 0 || (size_t)n > cchDest - 1) {
        dest[cchDest - 1] = 0;
        return STRSAFE_E_INSUFFICIENT_BUFFER;
    }
    dest[n] = 0;
    return S_OK;
}

HRESULT __attribute__((ms_abi)) StringCchPrintfW(WCHAR* dest, size_t cchDest, const WCHAR* format, ...)
{
    __ms_va_list args;
    __ms_va_start(args, format);
    HRESULT hr = StringCchVPrintfW(dest, cchDest, format, args);
    __ms_va_end(args);
    return hr;
}
