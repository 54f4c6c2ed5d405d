// The driver's blocks of memory: zeroed, from the process heap, retried while memory is short.
#pragma once
#include <windows.h>

#include <stddef.h>

// A zeroed block; tries 30 times, 100 ms apart, before it gives up with NULL.
void* MemAllocRetry(size_t bytes);
void MemFree(void* block);
