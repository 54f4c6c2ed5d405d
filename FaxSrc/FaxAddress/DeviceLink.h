// The address book's link to the device for the phone-book exchange: the USB printer interface (overlapped
// file I/O) or a TCP connection to port 9100. Three threads: 100 opens the link and sends requests, 101
// reads the USB interface, 102 joins received bytes into whole messages and hands each to the dialog's
// thread (WM_DEVICE_REPLY, sent). Failures to open or to send are posted to the dialog's thread, which alone
// ends transfers. (No Windows Sockets header here: windows.h may already have brought the old one.)
#pragma once
#include <windows.h>
#include <atomic>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#define WM_DEVICE_REPLY (WM_USER + 201)       // wParam: first byte of one whole message, lParam: payload length
#define WM_DEVICE_SOCKET (WM_USER + 202)      // Windows Sockets notification of the TCP link
#define WM_DEVICE_LINKFAILED (WM_USER + 203)  // wParam: the command; lParam: one of DEVLINK_*
#define DEVLINK_OPEN_FAILED 0
#define DEVLINK_BROKEN 1
#define DEVLINK_BAD_REPLY 2  // received bytes that cannot be a reply (bad magic, payload above the cap)
#define DEVICE_REPLY_MAX_PAYLOAD 0x10000      // the largest phone-book payload is 13,002 bytes
#define DEVICE_TCP_PORT "9100"

// Framing of the bytes a device sends: messages (a msgHead and its payload) follow each other with no gap.
// CutDeviceMessages hands every whole message at the start of the bytes to deliver, in order, and tells how
// the bytes after the last whole one end. Bytes that cannot begin a reply are told at once, also when fewer
// than 32 of them have arrived, so that a bad reply ends the exchange instead of its time-out.
enum class DeviceCutEnd {
    AllUsed,      // every byte belonged to a whole message
    NeedHeader,   // the rest is the start of a header (fewer than 32 bytes): keep it for the next bytes
    NeedPayload,  // the rest is a whole header whose payload has not all arrived: keep it, read more
    NotAReply,    // the rest cannot begin a reply (not the magic, payload above the cap): drop it
};
struct DeviceCut {
    size_t used = 0;  // bytes of the whole messages delivered
    DeviceCutEnd end = DeviceCutEnd::AllUsed;
};
// deliver(message, payload length): message points at the header inside bytes, valid during the call.
using DeviceMessageSink = std::function<void(const BYTE* message, DWORD payloadLength)>;
DeviceCut CutDeviceMessages(const BYTE* bytes, size_t size, const DeviceMessageSink& deliver);

class CDeviceLink {
public:
    struct Target {
        bool usb = false;
        std::u16string host;         // TCP: the device's host name or address
        std::u16string printerName;  // USB: the printer whose USB port leads to the device
        std::u16string devicePath;   // USB: the interface path when already known (skips the port lookup)
    };
    enum class SocketEvent { None, Data, Closed };

    CDeviceLink();
    ~CDeviceLink();

    // Creates the events and starts the three threads; notify receives the messages above.
    bool Start(HWND notify, const Target& target);
    // Tells the threads to end, cancels pending device I/O and waits a bounded time for them, handling
    // messages sent meanwhile. Handles of a thread that did not end are left alone.
    void Stop(DWORD waitMs = 2000);
    bool ThreadsRunning() const;

    // UI thread. Empties the receive queue, drops the held partial message and asks thread 100 to open the
    // link and send the request (command 15 read, 16 write with the two payloads).
    void Request(int command, std::vector<BYTE> speedDials = {}, std::vector<BYTE> groups = {});
    void ResetReceive();
    void CloseLink();
    SocketEvent OnSocketMessage(WPARAM wParam, LPARAM lParam);
    void ArmUsbRead();

    DWORD ioWaitMs = 20000;  // one USB transfer, or all of one TCP send

private:
    static DWORD WINAPI WorkerMain(void* self);
    static DWORD WINAPI UsbReadMain(void* self);
    static DWORD WINAPI FrameMain(void* self);
    DWORD WorkerThread();
    DWORD UsbReadThread();
    DWORD FrameThread();
    bool OpenLink();
    bool OpenUsb();
    bool ConnectDeviceSocket();
    bool SendMsg(const BYTE* data, size_t size);
    bool SendRequest(int command, const std::vector<BYTE>& speedDials, const std::vector<BYTE>& groups);
    void QueueChunk(const BYTE* data, size_t size);
    void Cut(std::vector<BYTE>& work, unsigned generation);

    HWND notify_ = nullptr;
    Target target_;
    HANDLE readEvent_ = nullptr, writeEvent_ = nullptr, quit100_ = nullptr;
    HANDLE armEvent_ = nullptr, quit101_ = nullptr;
    HANDLE dataEvent_ = nullptr, quit102_ = nullptr;
    HANDLE threads_[3] = {};
    std::atomic<HANDLE> usb_{INVALID_HANDLE_VALUE};
    std::atomic<UINT_PTR> sock_{~static_cast<UINT_PTR>(0)};  // a SOCKET; none = INVALID_SOCKET
    CRITICAL_SECTION lock_;  // guards everything below
    std::deque<std::vector<BYTE>> queue_;
    std::vector<BYTE> held_;
    unsigned generation_ = 0;  // counts ResetReceive calls: bytes of an earlier transfer are not kept
    int requestCommand_ = 0;
    std::vector<BYTE> requestSpeedDials_, requestGroups_;
    std::vector<BYTE> usbBuffer_;
};
