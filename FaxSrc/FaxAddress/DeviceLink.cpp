/*
 * Links to the fax device over USB or TCP with three threads. A worker waits for read or write
 * requests, opens the link and sends the request. A USB reader reads with overlapped I/O each time
 * it is armed and queues the chunks. A framer joins queued chunks to leftover bytes, cuts complete
 * replies and sends each one to the notify window. Over TCP, received data arrives instead through
 * WM_DEVICE_SOCKET, which the window hands to OnSocketMessage. The request fields, queue, held
 * bytes and generation counter share one critical section. Each request bumps the generation, so
 * framing results from an earlier exchange are dropped. Stop sets the quit events, closes the link
 * to unblock I/O and waits for the threads.
 */
#include <winsock2.h>
#include "DeviceLink.h"
#include <ws2tcpip.h>
#include <winspool.h>
#include "AddrTrace.h"
#include "GetPrinterDeviceName.h"
#include "MsgHead.h"
#include "QoSpoolerQuery.h"
#include "QoWide.h"
#include <cstring>

namespace {

// Holds the critical section for a scope, so every early return leaves it.
struct LockGuard {
    explicit LockGuard(CRITICAL_SECTION* cs) : cs_(cs) { EnterCriticalSection(cs_); }
    ~LockGuard() { LeaveCriticalSection(cs_); }
    CRITICAL_SECTION* cs_;
};

void Trace(const WCHAR* format, int value, int marker = TRACE_FACT)
{
    TraceLine(qo::Format(format, value), marker);
}

}  // namespace

CDeviceLink::CDeviceLink()
{
    InitializeCriticalSection(&lock_);
    // Sized for the fixed 0xFFFF-byte read in UsbReadThread and reused by that one thread.
    usbBuffer_.resize(0xFFFF);
}

CDeviceLink::~CDeviceLink()
{
    Stop();
    // The critical section is deleted only when no thread is left running, since a thread still
    // busy after Stop's wait may still take the lock.
    if (!ThreadsRunning()) DeleteCriticalSection(&lock_);
}

bool CDeviceLink::Start(HWND notify, const Target& target)
{
    notify_ = notify;
    target_ = target;
    // A quit event stays set once Stop sets it: a wait inside a send or a read that sees it must not take it
    // away from the thread's own loop, which would then wait for ever.
    HANDLE* events[] = {&readEvent_, &writeEvent_, &quit100_, &armEvent_, &quit101_, &dataEvent_, &quit102_};
    // The request, arm and data events are auto-reset, so a single wait consumes each signal.
    // Creation stops at the first failure, and Stop later closes the handles already made.
    for (HANDLE* e : events) {
        const bool quit = e == &quit100_ || e == &quit101_ || e == &quit102_;
        *e = CreateEventW(nullptr, quit, FALSE, nullptr);
        if (!*e) return false;
    }
    // True only when all three threads started; threads that did start keep running until Stop.
    threads_[2] = CreateThread(nullptr, 0, FrameMain, this, 0, nullptr);
    threads_[0] = CreateThread(nullptr, 0, WorkerMain, this, 0, nullptr);
    threads_[1] = CreateThread(nullptr, 0, UsbReadMain, this, 0, nullptr);
    return threads_[0] && threads_[1] && threads_[2];
}

bool CDeviceLink::ThreadsRunning() const
{
    for (HANDLE t : threads_)
        if (t && WaitForSingleObject(t, 0) == WAIT_TIMEOUT) return true;
    return false;
}

// Returns at once when Start never created the events. waitMs bounds the whole wait. Handles stay
// open while any thread still runs, because that thread keeps waiting on them.
void CDeviceLink::Stop(DWORD waitMs)
{
    if (!quit100_) return;
    SetEvent(quit100_);
    SetEvent(quit101_);
    SetEvent(quit102_);
    CloseLink();  // ends pending device I/O and a blocked send
    DWORD start = GetTickCount();
    for (;;) {
        HANDLE running[3];
        DWORD n = 0;
        for (HANDLE t : threads_)
            if (t && WaitForSingleObject(t, 0) == WAIT_TIMEOUT) running[n++] = t;
        DWORD elapsed = GetTickCount() - start;
        if (n == 0 || elapsed >= waitMs) break;
        // Thread 102 may be sending us a message: handle sent messages while waiting.
        MsgWaitForMultipleObjects(n, running, FALSE, waitMs - elapsed, QS_SENDMESSAGE);
        // PeekMessage delivers the pending sent messages, such as Cut's SendMessageW, without
        // removing anything from the posted queue.
        MSG msg;
        PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
    if (ThreadsRunning()) {
        TraceLine(u"Device link threads still busy; their handles stay open");
        return;
    }
    for (HANDLE& t : threads_)
        if (t) CloseHandle(t), t = nullptr;
    HANDLE* events[] = {&readEvent_, &writeEvent_, &quit100_, &armEvent_, &quit101_, &dataEvent_, &quit102_};
    for (HANDLE* e : events)
        if (*e) CloseHandle(*e), *e = nullptr;
}

void CDeviceLink::Request(int command, std::vector<BYTE> speedDials, std::vector<BYTE> groups)
{
    // Runs before the new request is stored: it clears queued and held bytes and bumps the
    // generation, so bytes still being framed from an earlier exchange are discarded.
    ResetReceive();
    {
        LockGuard guard(&lock_);
        requestCommand_ = command;
        requestSpeedDials_ = std::move(speedDials);
        requestGroups_ = std::move(groups);
    }
    // The write command signals writeEvent_ and any other command signals readEvent_; the worker
    // handles both the same way, going by requestCommand_.
    SetEvent(command == MSGCMD_WRITEPHONEBOOK ? writeEvent_ : readEvent_);
}

void CDeviceLink::ResetReceive()
{
    LockGuard guard(&lock_);
    queue_.clear();
    held_.clear();
    ++generation_;
}

void CDeviceLink::CloseLink()
{
    // exchange swaps in the invalid value, so only one caller closes a given handle even when Stop
    // and OpenLink overlap. CancelIoEx ends pending overlapped reads and writes, so their waits
    // return.
    HANDLE h = usb_.exchange(INVALID_HANDLE_VALUE);
    if (h != INVALID_HANDLE_VALUE) {
        CancelIoEx(h, nullptr);
        CloseHandle(h);
    }
    SOCKET s = sock_.exchange(INVALID_SOCKET);
    if (s != INVALID_SOCKET) {
        shutdown(s, SD_BOTH);
        closesocket(s);
    }
}

void CDeviceLink::ArmUsbRead()
{
    // Only USB links have a reader to wake; over TCP this does nothing.
    if (target_.usb && armEvent_) SetEvent(armEvent_);
}

// ---- opening -------------------------------------------------------------------------------------------

namespace {

// The port of the named printer, from the spooler's list of printers.
// While other printers are added or removed, a listing can fail, or leave out a printer that was there all
// along (Wine lists the printers' keys by index): such a listing is taken again, a few times.
bool PortOfPrinter(const std::u16string& printerName, WCHAR* port, int capacity)
{
    // A failed listing moves on to the next try, and the answer is false after five tries. A
    // printer with no port name gets an empty port, and the copy is cut to capacity.
    for (int listing = 0; listing < 5; ++listing) {
        DWORD count = 0;
        std::vector<BYTE> buffer;
        if (!qo::AskSpooler(&buffer, [&](BYTE* data, DWORD size, DWORD* needed) {
                return EnumPrintersW(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, nullptr, 2, data, size, needed,
                                     &count);
            }))
            continue;
        const auto* printers = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data());
        for (DWORD i = 0; i < count; ++i) {
            if (printers[i].pPrinterName && qo::U16(printers[i].pPrinterName) == printerName) {
                lstrcpynW(port, printers[i].pPortName ? printers[i].pPortName : L"", capacity);
                return true;
            }
        }
    }
    return false;
}

}  // namespace

bool CDeviceLink::OpenLink()
{
    return target_.usb ? OpenUsb() : ConnectDeviceSocket();
}

bool CDeviceLink::OpenUsb()
{
    // An explicit device path wins. Otherwise the port of the named printer must begin with USB
    // and is turned into a device path.
    std::u16string path = target_.devicePath;
    if (path.empty()) {
        WCHAR port[64] = {};
        if (!PortOfPrinter(target_.printerName, port, ARRAYSIZE(port))) return false;
        if (port[0] != L'U' || port[1] != L'S' || port[2] != L'B') return false;
        WCHAR devicePath[PRINTER_DEVICE_PATH_CHARS];
        if (!GetPrinterDeviceName(port, devicePath)) return false;
        path = qo::U16(devicePath);
    }
    // Any earlier link is closed first, so each request works on a freshly opened link.
    CloseLink();
    // Opened for overlapped I/O, so SendMsg and UsbReadThread can wait with a time-out and cancel.
    HANDLE h = CreateFileW(qo::W(path), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_OVERLAPPED | FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    usb_ = h;
    return true;
}

bool CDeviceLink::ConnectDeviceSocket()
{
    // Converted to the thread's ANSI code page for getaddrinfo; only the first resolved address is
    // tried.
    std::string host = qo::Narrow(target_.host, CP_THREAD_ACP);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* result = nullptr;
    if (host.empty() || getaddrinfo(host.c_str(), DEVICE_TCP_PORT, &hints, &result) != 0 || !result) return false;
    CloseLink();
    SOCKET s = socket(result->ai_family, result->ai_socktype, result->ai_protocol);
    // WSAAsyncSelect makes the socket non-blocking and posts WM_DEVICE_SOCKET to notify_ on read
    // and close. That is why SendMsg has to handle WSAEWOULDBLOCK.
    bool ok = s != INVALID_SOCKET && connect(s, result->ai_addr, static_cast<int>(result->ai_addrlen)) == 0 &&
              WSAAsyncSelect(s, notify_, WM_DEVICE_SOCKET, FD_READ | FD_CLOSE) == 0;
    freeaddrinfo(result);
    if (!ok) {
        if (s != INVALID_SOCKET) closesocket(s);
        return false;
    }
    // Asks for 64 KiB socket buffers; a failure is ignored and the defaults stay.
    int size = 0x10000;
    setsockopt(s, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&size), sizeof(size));
    setsockopt(s, SOL_SOCKET, SO_SNDBUF, reinterpret_cast<const char*>(&size), sizeof(size));
    sock_ = s;
    return true;
}

// ---- sending (thread 100) ------------------------------------------------------------------------------

bool CDeviceLink::SendMsg(const BYTE* data, size_t size)
{
    // True only when every byte went out. Over USB, a single overlapped write is bounded by
    // ioWaitMs and quit100_. ov.Internal holds the completion status (0 is success) and
    // InternalHigh holds the bytes written.
    size_t sent = 0;
    HANDLE h = usb_.load();
    if (target_.usb) {
        if (h == INVALID_HANDLE_VALUE) return false;
        OVERLAPPED ov{};
        ov.hEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
        if (WriteFile(h, data, static_cast<DWORD>(size), nullptr, &ov) || GetLastError() == ERROR_IO_PENDING) {
            HANDLE waits[] = {ov.hEvent, quit100_};
            if (WaitForMultipleObjects(2, waits, FALSE, ioWaitMs) != WAIT_OBJECT_0) {
                // Time-out or quitting: the write must be over before the OVERLAPPED goes away.
                CancelIoEx(h, &ov);
                WaitForSingleObject(ov.hEvent, INFINITE);
            }
            DWORD status = static_cast<DWORD>(ov.Internal);
            if (status == 0) sent = ov.InternalHigh;
        }
        CloseHandle(ov.hEvent);
    } else {
        // Keeps sending until everything is out, ioWaitMs has passed, quit is set or a hard error
        // occurs. For example, 10000 bytes of which send takes 8192 and then would block: it waits
        // up to 100 ms for writability and then sends the other 1808.
        SOCKET s = sock_.load();
        DWORD start = GetTickCount();
        while (s != INVALID_SOCKET && sent < size && GetTickCount() - start < ioWaitMs &&
               WaitForSingleObject(quit100_, 0) == WAIT_TIMEOUT) {
            int n = send(s, reinterpret_cast<const char*>(data + sent), static_cast<int>(size - sent), 0);
            if (n > 0) {
                sent += n;
                continue;
            }
            if (n == SOCKET_ERROR && WSAGetLastError() != WSAEWOULDBLOCK) break;  // the peer is gone
            fd_set set;
            FD_ZERO(&set);
            FD_SET(s, &set);
            timeval tv{0, 100000};
            select(0, nullptr, &set, nullptr, &tv);
        }
    }
    Trace(L"SendMsg %d Bytes", static_cast<int>(sent));
    return sent == size;
}

bool CDeviceLink::SendRequest(int command, const std::vector<BYTE>& speedDials, const std::vector<BYTE>& groups)
{
    // A read sends the mark and then a speed-dial read header with length 0. A write sends the
    // mark, a speed-dial header, the speed-dial bytes, then a group header and the group bytes
    // with no second mark. The first failed send stops the chain.
    BYTE head[MSGHEAD_SIZE];
    msgHead h;
    auto sendHead = [&](DWORD cmd, DWORD sub, size_t length) {
        BuildMsgHead(&h, cmd, sub, static_cast<DWORD>(length));
        PutMsgHead(head, &h);
        return SendMsg(head, sizeof(head));
    };
    auto sendMark = [&] { return SendMsg(reinterpret_cast<const BYTE*>(FaxMark), FAXMARK_SIZE); };
    if (command == MSGCMD_READPHONEBOOK) {
        TraceLine(u"发送读取电话簿命令", TRACE_ENTER);
        bool ok = sendMark() && sendHead(MSGCMD_READPHONEBOOK, MSGSUB_SPEEDDIAL, 0);
        TraceLine(u"发送读取电话簿命令", TRACE_LEAVE);
        return ok;
    }
    TraceLine(u"发送写入速拨号命令", TRACE_ENTER);
    bool ok = sendMark() && sendHead(MSGCMD_WRITEPHONEBOOK, MSGSUB_SPEEDDIAL, speedDials.size()) &&
              SendMsg(speedDials.data(), speedDials.size());
    TraceLine(u"发送写入速拨号命令", TRACE_LEAVE);
    if (!ok) return false;
    TraceLine(u"发送写入组命令", TRACE_ENTER);
    ok = sendHead(MSGCMD_WRITEPHONEBOOK, MSGSUB_GROUP, groups.size()) && SendMsg(groups.data(), groups.size());
    TraceLine(u"发送写入组命令", TRACE_LEAVE);
    return ok;
}

// Thread entry points; the object arrives as the thread parameter.
DWORD WINAPI CDeviceLink::WorkerMain(void* self) { return static_cast<CDeviceLink*>(self)->WorkerThread(); }
DWORD WINAPI CDeviceLink::UsbReadMain(void* self) { return static_cast<CDeviceLink*>(self)->UsbReadThread(); }
DWORD WINAPI CDeviceLink::FrameMain(void* self) { return static_cast<CDeviceLink*>(self)->FrameThread(); }

DWORD CDeviceLink::WorkerThread()
{
    for (;;) {
        HANDLE waits[] = {readEvent_, writeEvent_, quit100_};
        DWORD r = WaitForMultipleObjects(3, waits, FALSE, INFINITE);
        // When several events are set, the wait returns the lowest index, so quit100_ is checked
        // again in case a request and quit arrived together.
        if (r == WAIT_OBJECT_0 + 2 || WaitForSingleObject(quit100_, 0) == WAIT_OBJECT_0) {
            TraceLine(u"线程已退出：100");
            return 100;
        }
        if (r != WAIT_OBJECT_0 && r != WAIT_OBJECT_0 + 1) continue;
        int command;
        std::vector<BYTE> speedDials, groups;
        {
            // The request is copied under the lock, so a Request made meanwhile cannot change it
            // mid-send.
            LockGuard guard(&lock_);
            command = requestCommand_;
            speedDials = requestSpeedDials_;
            groups = requestGroups_;
        }
        // A failure posts WM_DEVICE_LINKFAILED with the command and its reason, then the worker
        // waits for the next request.
        if (!OpenLink()) {
            PostMessageW(notify_, WM_DEVICE_LINKFAILED, command, DEVLINK_OPEN_FAILED);
            continue;
        }
        if (!SendRequest(command, speedDials, groups)) {
            PostMessageW(notify_, WM_DEVICE_LINKFAILED, command, DEVLINK_BROKEN);
            continue;
        }
        // Over USB the reply has to be read, so the reader is armed. Over TCP the reply arrives
        // through the socket message.
        if (target_.usb) SetEvent(armEvent_);
    }
}

// ---- receiving -----------------------------------------------------------------------------------------

DWORD CDeviceLink::UsbReadThread()
{
    // Each arming makes one read of up to 0xFFFF bytes. A time-out or quit cancels the read. Data
    // is queued and then the thread waits for the next arming, which comes from Cut when a reply
    // is incomplete. A read of zero bytes while the link is open re-arms the thread itself after a
    // second.
    for (;;) {
        HANDLE waits[] = {armEvent_, quit101_};
        DWORD r = WaitForMultipleObjects(2, waits, FALSE, INFINITE);
        if (r == WAIT_OBJECT_0 + 1) {
            TraceLine(u"线程已退出：101");
            return 101;
        }
        if (r != WAIT_OBJECT_0) continue;
        HANDLE h = usb_.load();
        if (h == INVALID_HANDLE_VALUE) continue;  // the link was closed: nothing to read
        TraceLine(u"USB ReadFile", TRACE_ENTER);
        DWORD count = 0;
        bool quitting = false;
        OVERLAPPED ov{};
        ov.hEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
        if (ReadFile(h, usbBuffer_.data(), 0xFFFF, nullptr, &ov) || GetLastError() == ERROR_IO_PENDING) {
            HANDLE ioWaits[] = {ov.hEvent, quit101_};
            DWORD w = WaitForMultipleObjects(2, ioWaits, FALSE, ioWaitMs);
            if (w != WAIT_OBJECT_0) {
                quitting = w == WAIT_OBJECT_0 + 1;
                CancelIoEx(h, &ov);
                // The cancelled read must complete before its OVERLAPPED and event go away.
                WaitForSingleObject(ov.hEvent, INFINITE);
            }
            if (ov.Internal == 0) count = static_cast<DWORD>(ov.InternalHigh);
        }
        CloseHandle(ov.hEvent);
        Trace(L"USB Read = %d", static_cast<int>(count));
        if (count > 0) QueueChunk(usbBuffer_.data(), count);
        TraceLine(u"USB ReadFile", TRACE_LEAVE);
        if (quitting) {
            TraceLine(u"线程已退出：101");
            return 101;
        }
        if (count == 0 && usb_.load() != INVALID_HANDLE_VALUE) {
            // Nothing yet: poll once a second while the link is open.
            if (WaitForSingleObject(quit101_, 1000) == WAIT_OBJECT_0) {
                TraceLine(u"线程已退出：101");
                return 101;
            }
            SetEvent(armEvent_);
        }
    }
}

CDeviceLink::SocketEvent CDeviceLink::OnSocketMessage(WPARAM wParam, LPARAM lParam)
{
    // Runs on the notify window's thread with WSAAsyncSelect's wParam and lParam. Messages for a
    // socket other than the current one are ignored.
    SOCKET s = static_cast<SOCKET>(wParam);
    if (s != sock_.load()) return SocketEvent::None;  // a socket closed since
    std::vector<char> buffer(50000);
    SocketEvent result = SocketEvent::None;
    // On FD_CLOSE take what is still buffered before reporting the close.
    bool closing = WSAGETSELECTEVENT(lParam) == FD_CLOSE;
    // FD_READ makes one recv of up to 50000 bytes. FD_CLOSE keeps reading until recv returns 0 or
    // fails, such as with WSAEWOULDBLOCK once the socket is empty.
    do {
        int n = recv(s, buffer.data(), static_cast<int>(buffer.size()), 0);
        if (n == SOCKET_ERROR) break;
        if (n == 0) {
            closing = true;
            break;
        }
        Trace(L"Socket Read = %d", n);
        QueueChunk(reinterpret_cast<BYTE*>(buffer.data()), n);
        result = SocketEvent::Data;
    } while (closing);
    return closing ? SocketEvent::Closed : result;
}

void CDeviceLink::QueueChunk(const BYTE* data, size_t size)
{
    {
        // dataEvent_ is auto-reset, so several chunks may share a single wake; FrameThread drains
        // the whole queue each time.
        LockGuard guard(&lock_);
        queue_.emplace_back(data, data + size);
    }
    SetEvent(dataEvent_);
}

namespace {

// True when the bytes at hand cannot begin a reply: their first bytes (as many as there are, up to four)
// differ from the magic, or the header is whole and promises more than any reply holds.
bool CannotBeginReply(const BYTE* at, size_t available)
{
    // The magic's bytes in little-endian order. Only as many bytes as are present are compared, so
    // a reply split after its first two bytes is not rejected early.
    static const BYTE kMagic[4] = {MSGHEAD_MAGIC & 0xFF, (MSGHEAD_MAGIC >> 8) & 0xFF, (MSGHEAD_MAGIC >> 16) & 0xFF,
                                   MSGHEAD_MAGIC >> 24};
    if (memcmp(at, kMagic, available < 4 ? available : 4) != 0) return true;
    return available >= MSGHEAD_SIZE && MsgTotalSize(at) > MSGHEAD_SIZE + DEVICE_REPLY_MAX_PAYLOAD;
}

}  // namespace

DeviceCut CutDeviceMessages(const BYTE* bytes, size_t size, const DeviceMessageSink& deliver)
{
    DeviceCut cut;
    // Each complete reply is delivered in order with its payload length, which is the total less
    // the header. The loop stops on bytes that cannot start a reply, on a partial header or on a
    // partial payload, with cut.used counting only the bytes delivered. When everything is used,
    // end keeps DeviceCut's initial value.
    while (cut.used < size) {
        const BYTE* at = bytes + cut.used;
        size_t available = size - cut.used;
        if (CannotBeginReply(at, available)) {
            cut.end = DeviceCutEnd::NotAReply;
            return cut;
        }
        if (available < MSGHEAD_SIZE) {
            cut.end = DeviceCutEnd::NeedHeader;
            return cut;
        }
        size_t total = static_cast<size_t>(MsgTotalSize(at));
        if (available < total) {
            cut.end = DeviceCutEnd::NeedPayload;
            return cut;
        }
        deliver(at, static_cast<DWORD>(total - MSGHEAD_SIZE));
        cut.used += total;
    }
    return cut;
}

void CDeviceLink::Cut(std::vector<BYTE>& work, unsigned generation)
{
    // SendMessageW blocks until the window has handled the reply, so the message pointer into work
    // is valid only while it is being handled.
    DeviceCut cut = CutDeviceMessages(work.data(), work.size(), [this](const BYTE* message, DWORD payloadLength) {
        SendMessageW(notify_, WM_DEVICE_REPLY, reinterpret_cast<WPARAM>(message), static_cast<LPARAM>(payloadLength));
    });
    size_t keep = cut.used;
    // After a bad header, failure is posted only for a request that is still current with a
    // nonzero command, and no bytes are kept.
    if (cut.end == DeviceCutEnd::NotAReply) {
        // Nothing after a bad header can be framed again: the exchange ends now, not at its time-out.
        Trace(L"Bad message header: %d bytes dropped", static_cast<int>(work.size() - cut.used));
        int command = 0;
        {
            LockGuard guard(&lock_);
            if (generation == generation_) command = requestCommand_;
        }
        if (command) PostMessageW(notify_, WM_DEVICE_LINKFAILED, command, DEVLINK_BAD_REPLY);
        keep = work.size();
    } else if (cut.end == DeviceCutEnd::NeedPayload) {
        // An incomplete payload needs more bytes, so the USB reader is armed. A partial header is
        // kept without arming.
        ArmUsbRead();
    }
    LockGuard guard(&lock_);
    // Leftover bytes are held only while no newer request has come, so stale partial replies are
    // never joined to a new exchange.
    if (generation == generation_) held_.assign(work.begin() + keep, work.end());
}

DWORD CDeviceLink::FrameThread()
{
    for (;;) {
        HANDLE waits[] = {dataEvent_, quit102_};
        DWORD r = WaitForMultipleObjects(2, waits, FALSE, INFINITE);
        if (r == WAIT_OBJECT_0 + 1) {
            TraceLine(u"线程已退出：102");
            return 102;
        }
        // Takes one chunk at a time, prefixed with the bytes held from earlier, and records the
        // generation with it. Cutting happens outside the lock, and quit is checked between
        // chunks.
        for (;;) {
            std::vector<BYTE> work;
            unsigned generation;
            {
                LockGuard guard(&lock_);
                if (queue_.empty()) break;
                generation = generation_;
                work = std::move(held_);
                // Clearing after the move leaves held_ certainly empty.
                held_.clear();
                work.insert(work.end(), queue_.front().begin(), queue_.front().end());
                queue_.pop_front();
            }
            Cut(work, generation);
            if (WaitForSingleObject(quit102_, 0) == WAIT_OBJECT_0) {
                TraceLine(u"线程已退出：102");
                return 102;
            }
        }
    }
}
