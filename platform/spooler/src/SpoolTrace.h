// The spooler layer's own debugger lines ("qospool: ..."), seen with a debugger or WINEDEBUG=+debugstr.
#pragma once
#include <windows.h>
#include <cstdarg>
#include <cstdio>

namespace qo::spool {
inline void Trace(const char* format, ...) __attribute__((format(printf, 1, 2)));
inline void Trace(const char* format, ...)
{
    char line[600] = "qospool: ";
    va_list args;
    va_start(args, format);
    vsnprintf(line + 9, sizeof(line) - 11, format, args);
    va_end(args);
    lstrcatA(line, "\n");
    OutputDebugStringA(line);
}
}  // namespace qo::spool
