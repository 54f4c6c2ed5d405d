/*
 * Runs a callable on a Win32 thread by handing ThreadMain a heap copy, which it calls and then
 * deletes.
 */
#include "QoThread.h"

namespace qo {
namespace {
DWORD WINAPI ThreadMain(void* param)
{
    auto* body = static_cast<std::function<DWORD()>*>(param);
    DWORD rc = (*body)();
    delete body;
    return rc;
}
}  // namespace

HANDLE StartThread(std::function<DWORD()> body, DWORD* threadId)
{
    auto* heapBody = new std::function<DWORD()>(std::move(body));
    HANDLE h = CreateThread(nullptr, 0, ThreadMain, heapBody, 0, threadId);
    // No thread owns the copy on failure, so it is freed here.
    if (!h) delete heapBody;
    return h;
}
}  // namespace qo
