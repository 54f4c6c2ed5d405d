/*
 * Converts UTF-16 to and from code-page text with the usual size-then-fill call pair, and wraps
 * msvcrt's _vsnwprintf, looked up once, in a bounded variant that terminates a cut result and an
 * unbounded one that grows its buffer until the text fits.
 */
#include "QoWide.h"

#include <vector>

namespace qo {

std::string Narrow(const std::u16string& s, UINT codePage)
{
    if (s.empty()) return {};
    // With no output buffer the call returns the byte count needed; 0 on failure yields an empty
    // string.
    int n = WideCharToMultiByte(codePage, 0, W(s), (int)s.size(), nullptr, 0, nullptr, nullptr);
    std::string out(n > 0 ? n : 0, '\0');
    if (n > 0) WideCharToMultiByte(codePage, 0, W(s), (int)s.size(), out.data(), n, nullptr, nullptr);
    return out;
}

std::u16string Widen(std::string_view s, UINT codePage)
{
    if (s.empty()) return {};
    int n = MultiByteToWideChar(codePage, 0, s.data(), (int)s.size(), nullptr, 0);
    std::u16string out(n > 0 ? n : 0, u'\0');
    if (n > 0) MultiByteToWideChar(codePage, 0, s.data(), (int)s.size(), W(out), n);
    return out;
}

namespace {
typedef int(__attribute__((ms_abi)) * VsnwprintfFn)(WCHAR*, size_t, const WCHAR*, __ms_va_list);

VsnwprintfFn Vsnwprintf()
{
    // The lookup runs once, on first use; a null result stays, so every later format call returns
    // -1.
    static VsnwprintfFn fn = [] {
        HMODULE msvcrt = LoadLibraryW(L"msvcrt.dll");
        return msvcrt ? reinterpret_cast<VsnwprintfFn>(GetProcAddress(msvcrt, "_vsnwprintf")) : nullptr;
    }();
    return fn;
}
}  // namespace

int RawVsnwprintf(WCHAR* buf, size_t count, const WCHAR* format, __ms_va_list args)
{
    VsnwprintfFn fn = Vsnwprintf();
    if (!fn) return -1;
    return fn(buf, count, format, args);
}

int VFormatW(WCHAR* buf, size_t capacity, const WCHAR* format, __ms_va_list args)
{
    if (!buf || capacity == 0) return -1;
    int n = RawVsnwprintf(buf, capacity, format, args);
    // When the text fills or overflows the count no terminator is written; e.g. capacity 4 and
    // "hello" leaves "hel" after this.
    if (n < 0 || (size_t)n >= capacity) {
        buf[capacity - 1] = 0;
        return -1;
    }
    return n;
}

int __attribute__((ms_abi)) FormatW(WCHAR* buf, size_t capacity, const WCHAR* format, ...)
{
    __ms_va_list args;
    __ms_va_start(args, format);
    int n = VFormatW(buf, capacity, format, args);
    __ms_va_end(args);
    return n;
}

std::u16string VFormat(const WCHAR* format, __ms_va_list args)
{
    std::vector<WCHAR> buf(256);
    for (;;) {
        // An ms_abi argument list is a plain pointer into the caller's frame: a copy is an assignment.
        // (gcc 12's __builtin_ms_va_copy copies a System V list of 24 bytes from where it points.)
        __ms_va_list copy = args;
        int n = RawVsnwprintf(buf.data(), buf.size(), format, copy);
        if (n >= 0 && (size_t)n < buf.size()) return U16(buf.data(), n);
        // Doubling from 256 stops past 16M characters, returning the whole cut buffer.
        if (buf.size() > (1u << 24)) return U16(buf.data(), buf.size());
        buf.resize(buf.size() * 2);
    }
}

std::u16string __attribute__((ms_abi)) Format(const WCHAR* format, ...)
{
    __ms_va_list args;
    __ms_va_start(args, format);
    std::u16string s = VFormat(format, args);
    __ms_va_end(args);
    return s;
}

}  // namespace qo
