// The device stand-in: file calls on a device interface path reach the simulator; everything else still
// reaches kernel32.
#include "qotest.h"
#include <vector>
#include "DeviceSim.h"
#include "QoWide.h"
#include "SimDevice.h"

using qotest::DeviceSim;
using qotest::SimDeviceEntry;

namespace {

const std::vector<uint8_t> kReadRequest = {
    '@', 'F', 'A', 'X', '1', 'P', 'F', 'M', 15, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0,
    0,   0,   0,   0,   0,   0,   0,   0,   0,  0, 0, 0, 0, 0, 0, 0};

HANDLE OpenDevice(const SimDeviceEntry& entry, bool overlapped)
{
    return CreateFileW(qo::W(entry.Path()), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       nullptr, OPEN_EXISTING, overlapped ? FILE_FLAG_OVERLAPPED : FILE_ATTRIBUTE_NORMAL, nullptr);
}

// One overlapped transfer the way the address book does it: event, wait, count from the OVERLAPPED.
DWORD Overlapped(HANDLE h, bool write, void* buf, DWORD len, DWORD waitMs, DWORD* error)
{
    OVERLAPPED ov{};
    ov.hEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    BOOL ok = write ? WriteFile(h, buf, len, nullptr, &ov) : ReadFile(h, buf, len, nullptr, &ov);
    *error = ok ? 0 : GetLastError();
    if (!ok && *error == ERROR_IO_PENDING) {
        if (WaitForSingleObject(ov.hEvent, waitMs) == WAIT_TIMEOUT) {
            CancelIo(h);
            WaitForSingleObject(ov.hEvent, INFINITE);
        }
        DWORD n = 0;
        *error = GetOverlappedResult(h, &ov, &n, TRUE) ? 0 : GetLastError();
    }
    CloseHandle(ov.hEvent);
    return static_cast<DWORD>(ov.InternalHigh);
}

}  // namespace

TEST(Devices, RequestWrittenToTheInterfaceIsAnsweredThroughReads)
{
    DeviceSim sim("127.0.0.21");
    ASSERT_TRUE(sim.Ready());
    SimDeviceEntry entry(qotest::kUsbPrintClass, u"USB\\VID_F0C3&PID_CE0F\\QOTEST21", 1, qo::Widen(sim.Address() + ":9101"));
    HANDLE h = OpenDevice(entry, true);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD error = 0;
    std::vector<uint8_t> mark(kReadRequest.begin(), kReadRequest.begin() + 4);
    std::vector<uint8_t> header(kReadRequest.begin() + 4, kReadRequest.end());
    EXPECT_EQ(Overlapped(h, true, mark.data(), 4, 20000, &error), 4u);
    EXPECT_EQ(error, 0u);
    EXPECT_EQ(Overlapped(h, true, header.data(), 32, 20000, &error), 32u);

    // The sample book answers with two messages: 32 + 2 + 3 * 65 and 32 + 2 + 133 bytes.
    std::vector<uint8_t> reply;
    std::vector<uint8_t> buf(0xFFFF);
    for (int i = 0; i < 20 && reply.size() < 396; ++i) {
        DWORD n = Overlapped(h, false, buf.data(), 0xFFFF, 20000, &error);
        EXPECT_EQ(error, 0u);
        reply.insert(reply.end(), buf.begin(), buf.begin() + n);
    }
    ASSERT_EQ(reply.size(), 396u);
    EXPECT_EQ(std::string(reply.begin(), reply.begin() + 4), "1PFM");
    EXPECT_EQ(reply[4], 15);
    EXPECT_EQ(reply[8], 1);
    EXPECT_EQ(reply[229 + 8], 2);
    EXPECT_TRUE(CloseHandle(h));
    EXPECT_EQ(sim.File("usb-out.bin"), kReadRequest);
}

TEST(Devices, OrdinaryFilesStillReachKernel32)
{
    WCHAR dir[MAX_PATH], path[MAX_PATH];
    GetTempPathW(MAX_PATH, dir);
    GetTempFileNameW(dir, L"qod", 0, path);
    HANDLE h = CreateFileW(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD n = 0;
    EXPECT_TRUE(WriteFile(h, "abc", 3, &n, nullptr));
    SetFilePointer(h, 0, nullptr, FILE_BEGIN);
    char back[4] = {};
    EXPECT_TRUE(ReadFile(h, back, 3, &n, nullptr));
    EXPECT_STREQ(back, "abc");
    EXPECT_TRUE(CloseHandle(h));
    EXPECT_TRUE(DeleteFileW(path));
    // A "\\?\" path that is no device interface is a file path.
    std::u16string longPath = u"\\\\?\\" + qo::U16(path);
    EXPECT_EQ(CreateFileW(qo::W(longPath), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST(Devices, CancelAndCloseEndPendingRequestsAtOnce)
{
    DeviceSim sim("127.0.0.22", {"--silent", "--stall-writes", "8000"});
    ASSERT_TRUE(sim.Ready());
    SimDeviceEntry entry(qotest::kUsbPrintClass, u"USB\\VID_F0C3&PID_CE0F\\QOTEST22", 1, qo::Widen(sim.Address() + ":9101"),
                         60000);
    HANDLE h = OpenDevice(entry, true);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);

    // A read of a silent device, given up after 300 ms: cancelled, nothing transferred.
    std::vector<uint8_t> buf(0xFFFF);
    DWORD error = 0;
    DWORD start = GetTickCount();
    EXPECT_EQ(Overlapped(h, false, buf.data(), 0xFFFF, 300, &error), 0u);
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_OPERATION_ABORTED));
    EXPECT_LT(GetTickCount() - start, 3000u);

    // A write the device does not take: still pending after 300 ms, cancelled the same way.
    start = GetTickCount();
    EXPECT_EQ(Overlapped(h, true, buf.data(), 36, 300, &error), 0u);
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_OPERATION_ABORTED));
    EXPECT_LT(GetTickCount() - start, 3000u);

    // Closing the handle while a read is pending completes the read as cancelled.
    OVERLAPPED ov{};
    ov.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    EXPECT_FALSE(ReadFile(h, buf.data(), 0xFFFF, nullptr, &ov));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_IO_PENDING));
    Sleep(100);
    EXPECT_TRUE(CloseHandle(h));
    EXPECT_EQ(WaitForSingleObject(ov.hEvent, 0), WAIT_OBJECT_0);
    EXPECT_EQ(ov.Internal, 0xC0000120u);  // STATUS_CANCELLED
    CloseHandle(ov.hEvent);
}

TEST(Devices, EmptyReadAbsentDeviceAndUnknownControlCode)
{
    DeviceSim sim("127.0.0.23");
    ASSERT_TRUE(sim.Ready());
    SimDeviceEntry entry(qotest::kUsbPrintClass, u"USB\\VID_F0C3&PID_CE0F\\QOTEST23", 1, qo::Widen(sim.Address() + ":9101"), 300);
    HANDLE h = OpenDevice(entry, false);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // Nothing to read: the read completes with no bytes after the device's read time-out.
    char buf[64];
    DWORD n = 99;
    DWORD start = GetTickCount();
    EXPECT_TRUE(ReadFile(h, buf, sizeof(buf), &n, nullptr));
    EXPECT_EQ(n, 0u);
    EXPECT_GE(GetTickCount() - start, 250u);
    EXPECT_FALSE(DeviceIoControl(h, 0x220000, nullptr, 0, buf, sizeof(buf), &n, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FUNCTION));
    EXPECT_TRUE(CloseHandle(h));

    // An interface whose simulator does not run cannot be opened.
    SimDeviceEntry absent(qotest::kUsbPrintClass, u"USB\\VID_F0C3&PID_CE0F\\QOTEST24", 2, qo::Widen(qotest::LoopbackAddress("127.0.0.24") + ":9101"));
    EXPECT_EQ(OpenDevice(absent, true), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}
