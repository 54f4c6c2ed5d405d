// Keeps the desktop of a test prefix alive while the tests run: Wine ends its desktop process once no
// program is attached to it and starts it again for the next window, which a program under the sanitizer
// runtimes cannot do (Wine's own programs do not start under the preload). The wineserver fixture starts this
// in the sanitizer build, without the preload; the fixture's stop ends it with the wineserver.
#include <windows.h>

int main()
{
    GetDesktopWindow();
    Sleep(INFINITE);
    return 0;
}
