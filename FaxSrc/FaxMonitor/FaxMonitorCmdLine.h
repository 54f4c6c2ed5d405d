// FaxMonitorCommandLine: qocedarfaxmon.exe -"<printer>" -<message id>. The first character of each
// argument (the hyphen) is dropped without being tested. The program passes its own GetCommandLineW().
#pragma once
#include <windows.h>
#include <string>

// The printer name (argument 1 without its first character); FALSE when the command line cannot be split,
// has no argument 1 or the name is empty. Traces the command line.
BOOL GetPrinterNameFromCmdLine(LPCWSTR commandLine, std::u16string& name);

// The message id (argument 2 without its first character, decimal up to the first non-digit); 0 when there
// is none. *splitFailed tells whether the command line could not be split.
int GetMessageIdFromCmdLine(LPCWSTR commandLine, BOOL* splitFailed);

// The decimal number at the start of text (0 without digits; capped instead of overflowing).
int ParseMessageId(const WCHAR* text);
