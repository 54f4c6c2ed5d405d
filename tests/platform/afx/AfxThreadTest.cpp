// The user-interface thread: thread messages through the message map, the loop's end and self-deletion.
#include "qotest.h"
#include "QoAfx.h"

namespace {

// Both test messages lie above WM_APP; WM_APP + 9, which the test also posts, has no entry in the
// map below.
#define WM_TEST_ADD (WM_APP + 1)
#define WM_TEST_REPORT (WM_APP + 2)

// These are shared between the test and the thread. OnReport sets g_reported and the destructor
// sets g_deleted. g_sum and g_handlerThread are written on the thread and read by the test only
// after it has waited on g_reported.
HANDLE g_reported = nullptr;
HANDLE g_deleted = nullptr;
LPARAM g_sum = 0;
DWORD g_handlerThread = 0;

class CAddThread : public CWinThread {
public:
    BOOL InitInstance() override { return TRUE; }
    // The base result gets 40 added so the test can tell this override ran. After a WM_QUIT with
    // wParam 2 the test expects exit code 42.
    int ExitInstance() override { return 40 + CWinThread::ExitInstance(); }
    // The destructor signals g_deleted, which is how the test sees the auto-deleting object go
    // away once the loop has ended.
    ~CAddThread() override { SetEvent(g_deleted); }

protected:
    // This runs on the thread for each WM_TEST_ADD. The lParams 1 to 10 add up to 55. The thread
    // id is recorded to show the handler ran on the thread itself.
    LRESULT OnAdd(WPARAM, LPARAM value)
    {
        sum_ += value;
        g_handlerThread = GetCurrentThreadId();
        return 0;
    }
    // The sum is copied out before the event is set, so the test reads g_sum only after the last
    // add has been counted.
    void OnReport()
    {
        g_sum = sum_;
        SetEvent(g_reported);
    }
    DECLARE_MESSAGE_MAP()

private:
    LPARAM sum_ = 0;
};

BEGIN_MESSAGE_MAP(CAddThread, CWinThread)
    ON_THREAD_MESSAGE(WM_TEST_ADD, &CAddThread::OnAdd)
    ON_THREAD_MESSAGE(WM_TEST_REPORT, &CAddThread::OnReport)
END_MESSAGE_MAP()

class CNoLoopThread : public CWinThread {
public:
    BOOL InitInstance() override { return FALSE; }
    int ExitInstance() override { return 7; }
};

}  // namespace

TEST(AfxThread, ThreadMessagesRunTheMapInOrderOnTheThread)
{
    g_reported = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    g_deleted = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // The thread is created suspended so its id and handle can be taken before it can run, end and
    // delete itself. The handle is duplicated so the test still has a handle to wait on after the
    // object is gone.
    CAddThread* thread = AfxBeginThread<CAddThread>(THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    ASSERT_NE(thread, nullptr);
    DWORD id = thread->m_nThreadID;
    HANDLE handle = nullptr;
    DuplicateHandle(GetCurrentProcess(), thread->m_hThread, GetCurrentProcess(), &handle, 0, FALSE,
                    DUPLICATE_SAME_ACCESS);
    thread->ResumeThread();
    // Messages posted before the loop runs wait in the queue.
    while (!PostThreadMessageW(id, WM_TEST_ADD, 0, 1))
        Sleep(5);
    // Once one post has gone through, the queue exists, so the other nine posts need no retry.
    for (int i = 2; i <= 10; i++)
        PostThreadMessageW(id, WM_TEST_ADD, 0, i);
    PostThreadMessageW(id, WM_APP + 9, 0, 0);  // not in the map: ignored
    PostThreadMessageW(id, WM_TEST_REPORT, 0, 0);
    ASSERT_EQ(WaitForSingleObject(g_reported, 10000), WAIT_OBJECT_0);
    EXPECT_EQ(g_sum, 55);
    EXPECT_EQ(g_handlerThread, id);
    // WM_QUIT ends the loop; the exit code is ExitInstance's; the object deletes itself.
    PostThreadMessageW(id, WM_QUIT, 2, 0);
    // Waiting on the duplicated handle shows the loop really ended. Exit code 42 is the 40 from
    // ExitInstance plus the quit code 2.
    ASSERT_EQ(WaitForSingleObject(handle, 10000), WAIT_OBJECT_0);
    DWORD code = 0;
    GetExitCodeThread(handle, &code);
    EXPECT_EQ(code, 42u);
    EXPECT_EQ(WaitForSingleObject(g_deleted, 0), WAIT_OBJECT_0);
    CloseHandle(handle);
}

TEST(AfxThread, InitInstanceFalseEndsTheThreadAtOnce)
{
    CNoLoopThread* thread = AfxBeginThread<CNoLoopThread>(THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    ASSERT_NE(thread, nullptr);
    // This is set before ResumeThread, so the object outlives its thread and m_hThread can still
    // be waited on and read. The delete at the end is then the test's job.
    thread->m_bAutoDelete = FALSE;  // the test keeps the object
    thread->ResumeThread();
    WaitForSingleObject(thread->m_hThread, 10000);
    DWORD code = 0;
    GetExitCodeThread(thread->m_hThread, &code);
    EXPECT_EQ(code, 7u);
    delete thread;
}
