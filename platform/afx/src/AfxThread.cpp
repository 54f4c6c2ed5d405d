// CWinThread: a Win32 thread with a message loop that routes thread messages through the message map.
#include "AfxState.h"

CWinThread::~CWinThread()
{
    // Only the handle is closed; the thread keeps running.
    if (m_hThread)
        CloseHandle(m_hThread);
}

BOOL CWinThread::CreateThread(DWORD flags, UINT stackSize, LPSECURITY_ATTRIBUTES security)
{
    // A thread object starts at most one thread.
    if (m_hThread)
        return FALSE;
    m_hThread = ::CreateThread(security, stackSize, &CWinThread::ThreadMain, this, flags, &m_nThreadID);
    return m_hThread != nullptr;
}

DWORD WINAPI CWinThread::ThreadMain(LPVOID param)
{
    auto* self = static_cast<CWinThread*>(param);
    // Give the thread its message queue before anyone is told it runs.
    MSG msg;
    // The queue exists from here on, so messages posted by thread id from this point are not lost.
    PeekMessageW(&msg, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
    // The base InitInstance returns FALSE, so a plain CWinThread exits at once with m_quitCode.
    int code = self->InitInstance() ? self->Run() : self->ExitInstance();
    // The object may be deleted here; the exit code was kept in a local variable first.
    if (self->m_bAutoDelete)
        delete self;
    return static_cast<DWORD>(code);
}

BOOL CWinThread::InitInstance() { return FALSE; }

int CWinThread::ExitInstance() { return m_quitCode; }

BOOL CWinThread::PreTranslateMessage(MSG*) { return FALSE; }

int CWinThread::Run()
{
    MSG msg;
    for (;;) {
        BOOL got = GetMessageW(&msg, nullptr, 0, 0);
        // A failing GetMessageW is retried rather than ending the loop.
        if (got == -1)
            continue;
        if (!got) {
            // WM_QUIT's code is kept for the base ExitInstance to return.
            m_quitCode = static_cast<int>(msg.wParam);
            break;
        }
        if (PreTranslateMessage(&msg))
            continue;
        // Thread messages, which have no window, go to the thread's own message map; when no entry
        // matches, they are dropped.
        if (!msg.hwnd) {
            const qo::afx::MsgEntry* e =
                qo::afx::FindEntry(GetMessageMap(), qo::afx::MsgKind::Message, msg.message, 0, 0);
            if (e)
                e->handler(this, msg.wParam, msg.lParam);
            continue;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return ExitInstance();
}

BEGIN_MESSAGE_MAP(CWinThread, CCmdTarget)
END_MESSAGE_MAP()
