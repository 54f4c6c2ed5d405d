// Paths the spooler tests take from their environment.
#pragma once
#include <windows.h>

#include <string>

#include "QoWide.h"

namespace spooltest {

inline std::u16string Env(const char* name)
{
    WCHAR value[MAX_PATH] = {};
    GetEnvironmentVariableW(qo::W(qo::Widen(name)), value, MAX_PATH);
    return qo::U16(value);
}

// A Unix path from the test environment as Wine sees it.
inline std::u16string DosPath(std::u16string path)
{
    for (auto& c : path)
        if (c == u'/') c = u'\\';
    return u"Z:" + path;
}

}  // namespace spooltest
