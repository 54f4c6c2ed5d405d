// The status monitor's command line: the whole text after the program path. The printer driver passes its
// driver name; "-KV8261" starts the monitor hidden without a query before the first timer tick; an empty
// line ends the program at once. Nothing else in the text is looked at.
#pragma once
#include <windows.h>

enum class MonitorStart {
    End,     // empty line: the program ends
    Hidden,  // "-KV8261": hidden, first query at the first tick
    Normal,  // anything else: a query at once
};

extern const WCHAR kHiddenStartSwitch[];

MonitorStart ParseStatusMonitorCommandLine(const WCHAR* line);
