/*
 * Formats a printf-style wide message into a stack buffer and passes it to the debugger output,
 * using the standard va_list macros under MinGW and the __ms_va_list ones elsewhere.
 */
#include "PushScan.h"
#include <stdarg.h>

#if defined(__MINGW32__)
#define TRACE_VA_LIST va_list
#define TRACE_VA_START va_start
#define TRACE_VA_END va_end
#else
#define TRACE_VA_LIST __ms_va_list
#define TRACE_VA_START __ms_va_start
#define TRACE_VA_END __ms_va_end
#endif

void QO_TRACE_ABI Trace(const WCHAR* format, ...)
{
    WCHAR text[1025];  // wvsprintfW writes at most 1024 characters and the terminator
    TRACE_VA_LIST args;
    TRACE_VA_START(args, format);
    wvsprintfW(text, format, args);
    TRACE_VA_END(args);
    OutputDebugStringW(text);
}
