// Keeps the desktop of a test prefix alive while the tests run. Wine ends its desktop process once no
// program is attached to it and starts it again for the next window, from that program: the desktop process
// then holds the program's standard error, and CTest waits for it before it ends the test. Programs under
// the sanitizer runtimes cannot start it at all (Wine's own programs do not start under the preload). The
// wineserver fixture starts this, without the preload; the fixture's stop ends it with the wineserver.
// Usage: qodesktopkeeper [READY-FILE]: the file is made once the desktop is there.
#include <windows.h>

int main(int argc, char** argv)
{
    GetDesktopWindow();
    if (argc > 1) {
        HANDLE ready = CreateFileA(argv[1], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (ready != INVALID_HANDLE_VALUE)
            CloseHandle(ready);
    }
    Sleep(INFINITE);
    return 0;
}
