// The address book's debugger trace line: "[FaxAddr]" + text + an ending that marks entering (20),
// leaving (21) or a single fact (any other value).
#pragma once
#include <windows.h>
#include <string>

enum TraceMarker { TRACE_ENTER = 20, TRACE_LEAVE = 21, TRACE_FACT = -1 };

// The line exactly as it goes to the debugger output.
std::u16string FormatTraceLine(const std::u16string& text, int marker);
void TraceLine(const std::u16string& text, int marker = TRACE_FACT);
void TraceLine(const WCHAR* text, int marker = TRACE_FACT);
