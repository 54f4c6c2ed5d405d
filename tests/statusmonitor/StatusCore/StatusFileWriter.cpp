// Helper process of the status file tests: writes the keys <prefix>0 .. <prefix>N-1 of one section (and the
// same number of values of a shared key), as the monitor's threads and the pop-up do at the same time.
//     statusfile_writer FILE SECTION PREFIX N
#include <windows.h>
#include <shellapi.h>
#include <string>
#include "QoWide.h"
#include "StatusFile.h"

int main()
{
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv || argc < 5)
        return 2;
    StatusFile file(qo::U16(argv[1]));
    int count = std::stoi(qo::Narrow(qo::U16(argv[4])));
    for (int i = 0; i < count; i++) {
        std::u16string key = qo::U16(argv[3]) + qo::Format(L"%d", i);
        if (!file.WriteInt(argv[2], qo::W(key), i))
            return 1;
        if (!file.WriteInt(L"Shared", argv[3], i))
            return 1;
    }
    return 0;
}
