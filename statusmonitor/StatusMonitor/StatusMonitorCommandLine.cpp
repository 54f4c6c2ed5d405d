/*
 * Classifies the whole command line. Null or empty means end, an exact switch match means hidden,
 * and anything else means normal.
 */
#include "StatusMonitorCommandLine.h"

const WCHAR kHiddenStartSwitch[] = L"-KV8261";

MonitorStart ParseStatusMonitorCommandLine(const WCHAR* line)
{
    if (!line || !line[0])
        return MonitorStart::End;
    // The match is exact; extra text or spaces make the line normal.
    if (lstrcmpW(line, kHiddenStartSwitch) == 0)
        return MonitorStart::Hidden;
    return MonitorStart::Normal;
}
