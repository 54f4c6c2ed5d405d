// UTF-16 text on std::u16string and wide printf-style formatting (msvcrt's, which knows %f and takes %s as
// a wide string). Never use std::wstring or glibc's wcs* functions in this code base: wchar_t is 2 bytes
// under wineg++ while libstdc++ and glibc assume 4.
#pragma once
#include <windows.h>
#include <string>
#include <string_view>

namespace qo {

inline const WCHAR* W(const std::u16string& s) { return reinterpret_cast<const WCHAR*>(s.c_str()); }
inline WCHAR* W(std::u16string& s) { return reinterpret_cast<WCHAR*>(s.data()); }
inline std::u16string U16(const WCHAR* s) { return s ? std::u16string(reinterpret_cast<const char16_t*>(s)) : std::u16string(); }
inline std::u16string U16(const WCHAR* s, size_t n) { return std::u16string(reinterpret_cast<const char16_t*>(s), n); }

// Conversions between UTF-16 and 8-bit text in a code page (CP_UTF8, CP_ACP, CP_THREAD_ACP, 936, ...).
std::string Narrow(const std::u16string& s, UINT codePage = CP_UTF8);
std::u16string Widen(std::string_view s, UINT codePage = CP_UTF8);

// Formats like msvcrt's _vsnwprintf into buf (capacity in characters). Returns the length written, or -1 when
// the text did not fit; buf is always terminated (cut at capacity - 1).
int __attribute__((ms_abi)) FormatW(WCHAR* buf, size_t capacity, const WCHAR* format, ...);
int VFormatW(WCHAR* buf, size_t capacity, const WCHAR* format, __ms_va_list args);
// Raw msvcrt behaviour: returns -1 without a terminator when the text does not fit in count characters.
int RawVsnwprintf(WCHAR* buf, size_t count, const WCHAR* format, __ms_va_list args);

// Formats into a string of any length.
std::u16string __attribute__((ms_abi)) Format(const WCHAR* format, ...);
std::u16string VFormat(const WCHAR* format, __ms_va_list args);

}  // namespace qo
