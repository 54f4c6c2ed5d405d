#pragma once
#include <windows.h>

struct ResSuffixRow {
    WORD primary;                 // primary language id (low 10 bits of a LANGID)
    const WCHAR* const* entries;  // by sublanguage id; "" = no suffix
    size_t count;
};
extern const ResSuffixRow ResSuffixTable[];
extern const size_t ResSuffixTableRows;
