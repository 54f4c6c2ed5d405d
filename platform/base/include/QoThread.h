// Threads that call Win32 must be Win32 threads (a std::thread crashes in its first Win32 call under Wine).
#pragma once
#include <windows.h>
#include <functional>

namespace qo {
// Starts body on a new Win32 thread; returns its handle (the caller closes it) or NULL.
HANDLE StartThread(std::function<DWORD()> body, DWORD* threadId = nullptr);
}
