// qostartprobe: loads the libraries named on its command line and ends. scripts/bench times it to split what
// a print job's start costs into Wine's part (a program that loads gdi32 and Wine's winspool.drv, as every
// program that prints does) and ours (the print command's libraries and the spooler layer).
//
//   qostartprobe [LIBRARY...]      exit code 0, or 2 when a library cannot be loaded
#include <cstdio>

#include <windows.h>

extern "C" int wmain(int argc, WCHAR** argv)
{
    for (int i = 1; i < argc; i++)
        if (!LoadLibraryExW(argv[i], nullptr, LOAD_WITH_ALTERED_SEARCH_PATH)) {
            fprintf(stderr, "qostartprobe: library %d cannot be loaded (error %u)\n", i, GetLastError());
            return 2;
        }
    return 0;
}
