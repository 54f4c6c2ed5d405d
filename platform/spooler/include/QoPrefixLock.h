// Holds a named mutex of the Wine prefix (every process of the prefix sees the same one) for a scope; the
// caller creates the mutex once, e.g. static HANDLE m = CreateMutexW(nullptr, FALSE, L"Name");. A holder
// that died leaves it abandoned, which still hands it over. Recursive within one thread.
#pragma once
#include <windows.h>

class QoPrefixLock {
public:
    explicit QoPrefixLock(HANDLE mutex, DWORD timeoutMs = 10000) : mutex_(mutex)
    {
        DWORD wait = mutex_ ? WaitForSingleObject(mutex_, timeoutMs) : WAIT_FAILED;
        owned_ = wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED;
    }
    ~QoPrefixLock()
    {
        if (owned_) ReleaseMutex(mutex_);
    }
    bool Owned() const { return owned_; }
    QoPrefixLock(const QoPrefixLock&) = delete;
    QoPrefixLock& operator=(const QoPrefixLock&) = delete;

private:
    HANDLE mutex_;
    bool owned_ = false;
};
