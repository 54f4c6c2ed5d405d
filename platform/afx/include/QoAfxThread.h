// A user-interface thread: a Win32 thread with a message loop whose thread messages (posted with
// PostThreadMessageW to m_nThreadID) go through the object's message map (ON_THREAD_MESSAGE).
//
//     class CWorker : public CWinThread {
//     public:
//         BOOL InitInstance() override { return TRUE; }   // TRUE: run the message loop
//         LRESULT OnWork(WPARAM, LPARAM);
//         DECLARE_MESSAGE_MAP()
//     };
//     BEGIN_MESSAGE_MAP(CWorker, CWinThread)
//         ON_THREAD_MESSAGE(WM_APP + 1, &CWorker::OnWork)
//     END_MESSAGE_MAP()
//
//     CWorker* worker = AfxBeginThread<CWorker>();      // started, not suspended
//     PostThreadMessageW(worker->m_nThreadID, WM_APP + 1, 0, 0);
//
// The thread runs InitInstance, then (when it answered TRUE) Run until WM_QUIT, then ExitInstance. With
// m_bAutoDelete (the default) the object deletes itself when the thread ends; the thread handle is closed
// with it.
#pragma once
#include "QoAfxWnd.h"

#pragma GCC visibility push(hidden)

class CWinThread : public CCmdTarget {
public:
    CWinThread() = default;
    ~CWinThread() override;

    // Starts the thread (CREATE_SUSPENDED in flags leaves it suspended until ResumeThread).
    BOOL CreateThread(DWORD flags = 0, UINT stackSize = 0, LPSECURITY_ATTRIBUTES security = nullptr);
    BOOL SetThreadPriority(int priority) { return ::SetThreadPriority(m_hThread, priority); }
    DWORD ResumeThread() { return ::ResumeThread(m_hThread); }
    BOOL PostThreadMessage(UINT message, WPARAM wParam, LPARAM lParam)
    {
        return ::PostThreadMessageW(m_nThreadID, message, wParam, lParam);
    }

    // On the new thread: TRUE runs the message loop, FALSE ends the thread at once (after ExitInstance).
    virtual BOOL InitInstance();
    // The message loop: thread messages go to the message map, window messages to their windows.
    virtual int Run();
    // The thread's exit code: the WM_QUIT code of Run (0 without one).
    virtual int ExitInstance();
    // Sees every message of the loop before dispatch; TRUE swallows it.
    virtual BOOL PreTranslateMessage(MSG* msg);

    HANDLE m_hThread = nullptr;
    DWORD m_nThreadID = 0;
    BOOL m_bAutoDelete = TRUE;

protected:
    int m_quitCode = 0;
    DECLARE_MESSAGE_MAP()

private:
    static DWORD WINAPI ThreadMain(LPVOID self);
};

// Creates a T (derived from CWinThread) and starts it at the given priority; nullptr when it cannot start.
template <class T>
T* AfxBeginThread(int priority = THREAD_PRIORITY_NORMAL, UINT stackSize = 0, DWORD flags = 0,
                  LPSECURITY_ATTRIBUTES security = nullptr)
{
    T* thread = new T;
    if (!thread->CreateThread(flags | CREATE_SUSPENDED, stackSize, security)) {
        delete thread;
        return nullptr;
    }
    thread->SetThreadPriority(priority);
    if (!(flags & CREATE_SUSPENDED))
        thread->ResumeThread();
    return thread;
}

#pragma GCC visibility pop

// A thread message handled by a CWinThread: LRESULT f(WPARAM, LPARAM) or any signature of QoAfxMsg.h.
#define ON_THREAD_MESSAGE(msg, fn) QO_AFX_ENTRY(Message, msg, 0, 0, 0, fn)
