/*
 * Builds a debugger trace line as "[FaxAddr]" plus the text plus a CRLF ending chosen by the
 * marker, and sends it to the debugger output; the WCHAR overload converts its text and calls the
 * u16string overload.
 */
#include "AddrTrace.h"
#include "QoWide.h"

std::u16string FormatTraceLine(const std::u16string& text, int marker)
{
    std::u16string line = u"[FaxAddr]" + text;
    if (marker == TRACE_ENTER)
        line += u" -->\r\n";
    else if (marker == TRACE_LEAVE)
        line += u" <--\r\n";
    else
        line += u" \r\n";
    return line;
}

void TraceLine(const std::u16string& text, int marker)
{
    OutputDebugStringW(qo::W(FormatTraceLine(text, marker)));
}

void TraceLine(const WCHAR* text, int marker)
{
    TraceLine(qo::U16(text), marker);
}
