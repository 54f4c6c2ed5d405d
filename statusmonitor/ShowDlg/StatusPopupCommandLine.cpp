/*
 * Turns the raw command line into the printer name by trimming blanks and tabs, dropping one pair
 * of enclosing quotes, and cutting the rest to 259 characters.
 */
#include "StatusPopupCommandLine.h"

std::u16string PrinterNameFromCommandLine(LPCWSTR commandLine)
{
    std::u16string line = reinterpret_cast<const char16_t*>(commandLine ? commandLine : L"");
    size_t first = line.find_first_not_of(u" \t");
    if (first == std::u16string::npos)
        return {};
    size_t last = line.find_last_not_of(u" \t");
    line = line.substr(first, last - first + 1);
    // Quotes are removed only after trimming, so blanks inside them are kept.
    if (line.size() >= 2 && line.front() == u'"' && line.back() == u'"')
        line = line.substr(1, line.size() - 2);
    if (line.size() > 259)
        line.resize(259);
    return line;
}
