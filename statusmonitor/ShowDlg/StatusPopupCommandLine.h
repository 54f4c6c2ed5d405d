// StatusPopupCommandLine: the pop-up is started with the printer name alone (its section of the status
// file). The program passes the command line after its own path.
#pragma once
#include <windows.h>
#include <string>

// The printer name of a command line: surrounding blanks and one pair of surrounding quotes removed; at
// most 259 characters. Empty when there is none.
std::u16string PrinterNameFromCommandLine(LPCWSTR commandLine);
