// Posts a message to the running status monitor, as the printer driver or a script would:
//     qosm_post show | hide | exit
// Exit code 0 when the monitor's window was found and the message posted.
#include <windows.h>

#include <cstring>

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    UINT message = 0;
    if (!strcmp(argv[1], "show"))
        message = 1026;
    else if (!strcmp(argv[1], "hide"))
        message = 1025;
    else if (!strcmp(argv[1], "exit"))
        message = 1034;
    else
        return 2;
    HWND monitor = nullptr;
    for (int i = 0; i < 300 && !monitor; ++i) {
        monitor = FindWindowW(L"StatusMonitor", nullptr);
        if (!monitor)
            Sleep(50);
    }
    return monitor && PostMessageW(monitor, message, 0, 0) ? 0 : 1;
}
