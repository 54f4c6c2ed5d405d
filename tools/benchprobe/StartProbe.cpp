// qostartprobe: loads the libraries named on its command line and ends. scripts/bench times it to split what
// a print job's start costs into Wine's part (a program that loads gdi32 and Wine's winspool.drv, as a program
// that prints through Wine's spooler does; the first memory DC, for which Wine starts its desktop process)
// and ours (the print command's libraries and the spooler layer).
//
//   qostartprobe [--memory-dc] [LIBRARY...]      exit code 0, or 2 when a library or the DC cannot be had
//
// --memory-dc makes a memory DC (as the print host does for a page) once the libraries are loaded.
#include <cstdio>

#include <windows.h>

extern "C" int wmain(int argc, WCHAR** argv)
{
    bool memoryDc = argc > 1 && !lstrcmpW(argv[1], L"--memory-dc");
    for (int i = memoryDc ? 2 : 1; i < argc; i++)
        if (!LoadLibraryExW(argv[i], nullptr, LOAD_WITH_ALTERED_SEARCH_PATH)) {
            fprintf(stderr, "qostartprobe: library %d cannot be loaded (error %u)\n", i, GetLastError());
            return 2;
        }
    if (memoryDc) {
        HDC dc = CreateCompatibleDC(nullptr);
        if (!dc) {
            fprintf(stderr, "qostartprobe: no memory DC (error %u)\n", GetLastError());
            return 2;
        }
        DeleteDC(dc);
    }
    return 0;
}
