// The driver's blocks of memory (surfaces, imaging buffers, the cover and the TIFF's send block).
#include "DrvMemory.h"

void* MemAllocRetry(size_t bytes)
{
    for (int i = 0; i < 30; ++i) {
        if (void* p = HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, bytes)) return p;
        if (i < 29) Sleep(100);
    }
    return nullptr;
}

void MemFree(void* block)
{
    if (block) HeapFree(GetProcessHeap(), 0, block);
}
