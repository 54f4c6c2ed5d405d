// The file calls on simulated device handles. A device handle is an unnamed event of our own (so the value
// is a real, unique kernel handle); each one has a connection to the simulator and a worker thread that
// runs its requests in order. Overlapped requests complete the Windows way: Internal/InternalHigh of the
// OVERLAPPED, then its event (or the handle itself when it has none) is set. Everything that is not ours
// goes to kernel32.
#include <winsock2.h>
#include <windows.h>
#include <winternl.h>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <unordered_map>
#include "DeviceRegistry.h"
#include "QoDeviceWire.h"
#include "QoThread.h"
#include "SimConnection.h"

#ifndef STATUS_CANCELLED
#define STATUS_CANCELLED ((DWORD)0xC0000120)
#endif

namespace qo::devices {
namespace {

// A failed request keeps its Win32 error in Internal as an NTSTATUS of the Win32 facility.
constexpr DWORD kWin32StatusBase = 0xC0070000;

// One file call in flight. The caller sets op, buffers and lengths, and Submit sets threadId and
// either ov or done. The worker writes count and error before Complete signals, and the caller
// reads them only after that signal.
struct Request {
    uint32_t op = 0;
    DWORD code = 0;
    const void* in = nullptr;
    DWORD inLen = 0;
    void* out = nullptr;
    DWORD outCap = 0;
    // done is a manual-reset event that Submit creates for each request on a handle opened without
    // FILE_FLAG_OVERLAPPED.
    OVERLAPPED* ov = nullptr;  // null: the caller waits on done
    HANDLE done = nullptr;
    // QoCancelIo cancels only requests whose threadId is the calling thread.
    DWORD threadId = 0;
    // Set by CancelMatching while the worker runs the request; the socket loops and the read loop
    // poll it.
    std::atomic<bool> cancelled{false};
    DWORD count = 0;
    DWORD error = 0;
};

// State behind one simulated handle, shared through shared_ptr by the table, the worker and
// callers. queue and current are guarded by lock. Once quitting is set under lock, Submit refuses
// new requests and the worker exits when the queue is empty.
struct Device {
    HANDLE handle = nullptr;
    bool overlapped = false;
    SimTarget target;
    SimConnection conn;
    std::mutex lock;
    std::condition_variable wake;
    std::deque<std::shared_ptr<Request>> queue;
    // The request the worker is running, kept so CancelMatching can flag it; null between
    // requests.
    std::shared_ptr<Request> current;
    bool quitting = false;
    HANDLE worker = nullptr;
};

std::mutex g_tableLock;
// Keyed by the event handle returned to the caller; QoCreateFileW adds entries and QoCloseHandle
// removes them.
std::unordered_map<HANDLE, std::shared_ptr<Device>> g_devices;

std::shared_ptr<Device> Find(HANDLE h)
{
    // Null and INVALID_HANDLE_VALUE are never keys, so calls on them go straight to kernel32.
    if (!h || h == INVALID_HANDLE_VALUE) return nullptr;
    std::lock_guard<std::mutex> guard(g_tableLock);
    auto it = g_devices.find(h);
    return it == g_devices.end() ? nullptr : it->second;
}

void Complete(Device& dev, Request& req)
{
    if (req.ov) {
        req.ov->InternalHigh = req.count;
        // The error becomes an NTSTATUS that QoGetOverlappedResult maps back. ERROR_ACCESS_DENIED
        // (5) becomes 0xC0070005 and returns as 5; ERROR_OPERATION_ABORTED becomes
        // STATUS_CANCELLED; 0 stays success.
        DWORD status = req.error == ERROR_OPERATION_ABORTED ? STATUS_CANCELLED
                       : req.error                         ? kWin32StatusBase | (req.error & 0xFFFF)
                                                           : 0;
        // The release fence keeps InternalHigh and the copied data ahead of the Internal store.
        // QoGetOverlappedResult pairs it with an acquire fence after it sees Internal leave
        // STATUS_PENDING.
        std::atomic_thread_fence(std::memory_order_release);
        req.ov->Internal = status;
        // With no event of its own, the OVERLAPPED completes through the device handle, which is
        // itself an event.
        SetEvent(req.ov->hEvent ? req.ov->hEvent : dev.handle);
    } else {
        SetEvent(req.done);
    }
}

void Run(Device& dev, Request& req)
{
    std::vector<uint8_t> out;
    uint32_t error = 0;
    auto finish = [&](SimConnection::Result r) {
        // A cancel seen by the socket loops becomes ERROR_OPERATION_ABORTED and a lost or
        // malformed connection ERROR_GEN_FAILURE; otherwise the simulator's own Win32 error is
        // kept.
        if (r == SimConnection::Result::Cancelled) req.error = ERROR_OPERATION_ABORTED;
        else if (r == SimConnection::Result::Broken) req.error = ERROR_GEN_FAILURE;
        else req.error = error;
    };
    if (req.op == devwire::kOpWrite) {
        auto r = dev.conn.Transact(devwire::kOpWrite, 0, req.in, req.inLen, 0, out, error, req.cancelled);
        finish(r);
        // Under the wire rules a successful write took every byte, so the count is the full
        // length.
        if (!req.error) req.count = req.inLen;
        return;
    }
    if (req.op == devwire::kOpIoctl) {
        auto r = dev.conn.Transact(devwire::kOpIoctl, req.code, req.in, req.inLen, req.outCap, out, error,
                                   req.cancelled);
        finish(r);
        // Transact never returns more than outCap bytes, so the copy stays inside the caller's
        // buffer.
        if (!req.error && !out.empty()) memcpy(req.out, out.data(), out.size());
        if (!req.error) req.count = static_cast<DWORD>(out.size());
        return;
    }
    // A read waits for data in short slices so that a cancel is seen at once; after the device's read
    // time-out it completes with no bytes, as a printer's bulk-in pipe does.
    DWORD start = GetTickCount();
    for (;;) {
        DWORD elapsed = GetTickCount() - start;
        // Each slice is the rest of the time-out, capped at 100 ms. With 2000 ms the early slices
        // are 100, and after 1950 ms elapsed the last is 50. Unsigned subtraction keeps elapsed
        // right across a GetTickCount wrap.
        DWORD slice = dev.target.readTimeoutMs > elapsed ? dev.target.readTimeoutMs - elapsed : 0;
        if (slice > 100) slice = 100;
        auto r = dev.conn.Transact(devwire::kOpRead, slice, nullptr, 0, req.outCap, out, error, req.cancelled);
        // A simulator error or a broken or cancelled exchange ends the read at once.
        if (r != SimConnection::Result::Ok || error) {
            finish(r);
            return;
        }
        if (!out.empty()) {
            memcpy(req.out, out.data(), out.size());
            req.count = static_cast<DWORD>(out.size());
            return;
        }
        // Transact checks the flag only while waiting on the socket, so a cancel raised during a
        // quick empty reply is caught here.
        if (req.cancelled.load()) {
            req.error = ERROR_OPERATION_ABORTED;
            return;
        }
        // On time-out the read succeeds with count 0. A ReadTimeout of 0 sends a single
        // zero-length wait and returns.
        if (GetTickCount() - start >= dev.target.readTimeoutMs) return;
    }
}

// Takes requests in FIFO order and marks each as current while it runs. It completes each request
// only after clearing current.
DWORD WorkerMain(std::shared_ptr<Device> dev)
{
    for (;;) {
        std::shared_ptr<Request> req;
        {
            std::unique_lock<std::mutex> guard(dev->lock);
            dev->wake.wait(guard, [&] { return dev->quitting || !dev->queue.empty(); });
            // The queue is empty here only when quitting. Because QoCloseHandle has already
            // cancelled every queued request, the thread then ends.
            if (dev->queue.empty()) return 0;
            req = dev->queue.front();
            dev->queue.pop_front();
            dev->current = req;
        }
        // A request already flagged as cancelled completes as aborted without contacting the
        // simulator.
        if (req->cancelled.load()) req->error = ERROR_OPERATION_ABORTED;
        else Run(*dev, *req);
        {
            std::lock_guard<std::mutex> guard(dev->lock);
            // current is cleared before Complete, so a cancel that arrives after the result is
            // final finds nothing to flag.
            dev->current.reset();
        }
        Complete(*dev, *req);
    }
}

// Queues a request. Overlapped handles return at once (ERROR_IO_PENDING); others wait for the result.
BOOL Submit(const std::shared_ptr<Device>& dev, std::shared_ptr<Request> req, DWORD* count, OVERLAPPED* ov)
{
    // Recorded for QoCancelIo, which matches only the calling thread's requests.
    req->threadId = GetCurrentThreadId();
    if (dev->overlapped) {
        // An overlapped handle needs an OVERLAPPED to carry the result.
        if (!ov) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        req->ov = ov;
        // Internal is set to pending and the event reset before queuing. QoGetOverlappedResult
        // therefore cannot see a stale result or a stale signal from an earlier request.
        ov->Internal = STATUS_PENDING;
        ov->InternalHigh = 0;
        if (ov->hEvent) ResetEvent(ov->hEvent);
        else ResetEvent(dev->handle);
        if (count) *count = 0;
    } else {
        req->done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    }
    {
        std::lock_guard<std::mutex> guard(dev->lock);
        // Once QoCloseHandle has set quitting, the queue may already be drained and the worker
        // gone, so nothing more is accepted.
        if (dev->quitting) {
            if (req->done) CloseHandle(req->done);
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        dev->queue.push_back(req);
    }
    dev->wake.notify_one();
    if (dev->overlapped) {
        SetLastError(ERROR_IO_PENDING);
        return FALSE;
    }
    // The synchronous caller blocks until Complete sets done; count and error are final then.
    WaitForSingleObject(req->done, INFINITE);
    CloseHandle(req->done);
    if (count) *count = req->count;
    if (req->error) {
        SetLastError(req->error);
        return FALSE;
    }
    return TRUE;
}

// Cancels the requests that match; the running one finishes as soon as its worker sees the flag.
int CancelMatching(Device& dev, bool anyThread, OVERLAPPED* only)
{
    std::deque<std::shared_ptr<Request>> dropped;
    int matched = 0;
    {
        std::lock_guard<std::mutex> guard(dev.lock);
        // Given an OVERLAPPED, only the request using it matches. Otherwise every request matches
        // when anyThread is set, or else only those submitted on the calling thread.
        auto matches = [&](const Request& r) {
            if (only) return r.ov == only;
            return anyThread || r.threadId == GetCurrentThreadId();
        };
        for (auto it = dev.queue.begin(); it != dev.queue.end();) {
            if (matches(**it)) {
                dropped.push_back(*it);
                it = dev.queue.erase(it);
            } else {
                ++it;
            }
        }
        // The running request cannot be pulled back, only flagged. Its worker then completes it as
        // aborted, or with a result it already had.
        if (dev.current && matches(*dev.current)) {
            dev.current->cancelled = true;
            ++matched;
        }
    }
    // Queued requests never reached the worker, so they complete here as aborted, after the lock
    // is released.
    for (auto& r : dropped) {
        r->error = ERROR_OPERATION_ABORTED;
        Complete(dev, *r);
        ++matched;
    }
    return matched;
}

}  // namespace
}  // namespace qo::devices

using namespace qo::devices;

extern "C" {

// Opens a simulated device when the path's registry entry names a simulator and passes anything
// else to CreateFileW. The returned handle is a new manual-reset event that keys the device table.
HANDLE WINAPI QoCreateFileW(LPCWSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES sa, DWORD creation,
                            DWORD flags, HANDLE templ)
{
    SimTarget target;
    if (!LookUpSimTarget(name, target)) return CreateFileW(name, access, share, sa, creation, flags, templ);
    auto dev = std::make_shared<Device>();
    dev->target = target;
    dev->overlapped = (flags & FILE_FLAG_OVERLAPPED) != 0;
    // An unreachable simulator is reported as a missing device.
    if (!dev->conn.Connect(target)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    dev->handle = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    dev->worker = qo::StartThread([dev] { return WorkerMain(dev); });
    if (!dev->handle || !dev->worker) {
        if (dev->handle) CloseHandle(dev->handle);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return INVALID_HANDLE_VALUE;
    }
    {
        std::lock_guard<std::mutex> guard(g_tableLock);
        // The device is registered only once the event and worker both exist, so Find never
        // returns a half-built device.
        g_devices[dev->handle] = dev;
    }
    SetLastError(ERROR_SUCCESS);
    return dev->handle;
}

BOOL WINAPI QoReadFile(HANDLE h, LPVOID buffer, DWORD toRead, LPDWORD read, LPOVERLAPPED ov)
{
    auto dev = Find(h);
    if (!dev) return ReadFile(h, buffer, toRead, read, ov);
    auto req = std::make_shared<Request>();
    req->op = qo::devwire::kOpRead;
    req->out = buffer;
    req->outCap = toRead;
    return Submit(dev, req, read, ov);
}

BOOL WINAPI QoWriteFile(HANDLE h, LPCVOID buffer, DWORD toWrite, LPDWORD written, LPOVERLAPPED ov)
{
    auto dev = Find(h);
    if (!dev) return WriteFile(h, buffer, toWrite, written, ov);
    auto req = std::make_shared<Request>();
    req->op = qo::devwire::kOpWrite;
    req->in = buffer;
    req->inLen = toWrite;
    return Submit(dev, req, written, ov);
}

BOOL WINAPI QoDeviceIoControl(HANDLE h, DWORD code, LPVOID in, DWORD inLen, LPVOID out, DWORD outCap,
                              LPDWORD returned, LPOVERLAPPED ov)
{
    auto dev = Find(h);
    if (!dev) return DeviceIoControl(h, code, in, inLen, out, outCap, returned, ov);
    auto req = std::make_shared<Request>();
    req->op = qo::devwire::kOpIoctl;
    req->code = code;
    req->in = in;
    // A null buffer sends a length of 0 whatever length the caller gave; with outCap 0, any reply
    // carrying bytes is rejected as broken.
    req->inLen = in ? inLen : 0;
    req->out = out;
    req->outCap = out ? outCap : 0;
    return Submit(dev, req, returned, ov);
}

BOOL WINAPI QoCancelIo(HANDLE h)
{
    auto dev = Find(h);
    if (!dev) return CancelIo(h);
    // Returns TRUE even when nothing matched.
    CancelMatching(*dev, false, nullptr);
    return TRUE;
}

BOOL WINAPI QoCancelIoEx(HANDLE h, LPOVERLAPPED ov)
{
    auto dev = Find(h);
    if (!dev) return CancelIoEx(h, ov);
    // With ov null, every request on the handle from any thread is cancelled; if none matched, the
    // result is ERROR_NOT_FOUND.
    if (CancelMatching(*dev, true, ov) == 0) {
        SetLastError(ERROR_NOT_FOUND);
        return FALSE;
    }
    return TRUE;
}

BOOL WINAPI QoGetOverlappedResult(HANDLE h, LPOVERLAPPED ov, LPDWORD count, BOOL wait)
{
    auto dev = Find(h);
    if (!dev) return GetOverlappedResult(h, ov, count, wait);
    // The wait event may be shared, since a handle without an OVERLAPPED event is signalled by any
    // completion on it. Internal is therefore checked again after each wake.
    while (ov->Internal == STATUS_PENDING) {
        if (!wait) {
            SetLastError(ERROR_IO_INCOMPLETE);
            return FALSE;
        }
        WaitForSingleObject(ov->hEvent ? ov->hEvent : h, INFINITE);
    }
    std::atomic_thread_fence(std::memory_order_acquire);
    if (count) *count = static_cast<DWORD>(ov->InternalHigh);
    DWORD status = static_cast<DWORD>(ov->Internal);
    if (status == 0) return TRUE;
    // The low 16 bits of a Win32-facility status are the Win32 error itself.
    SetLastError(status == STATUS_CANCELLED ? ERROR_OPERATION_ABORTED : (status & 0xFFFF));
    return FALSE;
}

BOOL WINAPI QoCloseHandle(HANDLE h)
{
    std::shared_ptr<Device> dev;
    {
        std::lock_guard<std::mutex> guard(g_tableLock);
        auto it = g_devices.find(h);
        if (it == g_devices.end()) return CloseHandle(h);
        dev = it->second;
        // Once the entry is removed, later lookups pass through to kernel32; callers already
        // holding the device are stopped by quitting.
        g_devices.erase(it);
    }
    // Closing the handle ends what is still pending on it, as on Windows.
    {
        std::lock_guard<std::mutex> guard(dev->lock);
        dev->quitting = true;
    }
    CancelMatching(*dev, true, nullptr);
    dev->wake.notify_one();
    // The worker may still be inside Transact, so it is joined before the connection closes. The
    // event goes last because Complete may still set it.
    WaitForSingleObject(dev->worker, INFINITE);
    CloseHandle(dev->worker);
    dev->conn.Close();
    CloseHandle(dev->handle);
    return TRUE;
}

}  // extern "C"
