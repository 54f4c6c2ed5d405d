// The few safe string functions the package uses (Wine 8's strsafe.h is empty). Same names, arguments and
// results as the Windows ones: S_OK, or STRSAFE_E_INSUFFICIENT_BUFFER with the text cut and terminated.
#pragma once
#include <windows.h>

#ifndef STRSAFE_E_INSUFFICIENT_BUFFER
#define STRSAFE_E_INSUFFICIENT_BUFFER ((HRESULT)0x8007007AL)
#define STRSAFE_E_INVALID_PARAMETER ((HRESULT)0x80070057L)
#define STRSAFE_E_END_OF_FILE ((HRESULT)0x80070026L)
#define STRSAFE_MAX_CCH 2147483647
#endif

HRESULT StringCchCopyW(WCHAR* dest, size_t cchDest, const WCHAR* src);
HRESULT StringCchCopyNW(WCHAR* dest, size_t cchDest, const WCHAR* src, size_t cchToCopy);
HRESULT StringCchCatW(WCHAR* dest, size_t cchDest, const WCHAR* src);
HRESULT StringCchLengthW(const WCHAR* src, size_t cchMax, size_t* length);
HRESULT __attribute__((ms_abi)) StringCchPrintfW(WCHAR* dest, size_t cchDest, const WCHAR* format, ...);
HRESULT StringCchVPrintfW(WCHAR* dest, size_t cchDest, const WCHAR* format, __ms_va_list args);
