// The status monitor as a real process in the test prefix. It runs from a folder of its own together with
// the English language library and a stand-in pop-up (ProbePopup.cpp as qocedarsd.exe), which records the
// starts and the messages the monitor sends it. The printer "Quorel CedarFX Series PCL6" of the prefix is
// on USB001; its device is the simulator of each test, which answers the status request with the block the
// test gives it.
#include "qotest.h"
#include "QoWide.h"

#include <commctrl.h>
#include <shlobj.h>
#include <winspool.h>

#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "DeviceSim.h"
#include "StatusBlock.h"
#include "StatusFile.h"
#include "StatusRes.h"

using qo::U16;
using qo::W;

namespace {

const WCHAR kMonitorClass[] = L"StatusMonitor";
const WCHAR kPopupClass[] = L"ShowDlg";
const char16_t kPrinter[] = u"Quorel CedarFX Series PCL6";
const UINT kMonitorHide = 1025;
const UINT kMonitorShow = 1026;
const UINT kMonitorExit = 1034;
const std::u16string kFolder = u"C:\\qostatusmon\\";

std::u16string WindowsPath(const std::string& unixPath)
{
    std::u16string path = u"Z:" + qo::Widen(unixPath);
    for (char16_t& c : path) {
        if (c == u'/')
            c = u'\\';
    }
    return path;
}

std::string Env(const char* name)
{
    const char* v = getenv(name);
    return v ? v : "";
}

std::u16string ComputerName()
{
    WCHAR name[64] = {};
    DWORD size = 64;
    GetComputerNameW(name, &size);
    return U16(name);
}

std::u16string StatusFilePath()
{
    WCHAR appData[MAX_PATH] = {};
    SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, 0, appData);
    return U16(appData) + u"\\Quorel\\qocedar\\qocedarsm.dat";
}

bool FileExists(const std::u16string& path) { return GetFileAttributesW(W(path)) != INVALID_FILE_ATTRIBUTES; }

template <class F> bool WaitFor(F condition, int timeoutMs)
{
    for (int waited = 0; waited < timeoutMs; waited += 20) {
        if (condition())
            return true;
        Sleep(20);
    }
    return condition();
}

// The monitor's folder: the program, the DLLs it links, its language library and the stand-in pop-up.
class MonitorFolder {
public:
    MonitorFolder()
    {
        CreateDirectoryW(W(kFolder), nullptr);
        std::string stage = Env("QO_STAGE_DIR");
        std::string here = Env("QO_BINARY_DIR") + "/tests/statusmonitor/StatusMonitor";
        m_ok = Copy(WindowsPath(stage + "/qocedarsm.exe"), u"qocedarsm.exe") &&
               Copy(WindowsPath(stage + "/qocedarsmenus.dll"), u"qocedarsmenus.dll") &&
               Copy(WindowsPath(stage + "/qospool.dll"), u"qospool.dll") &&
               Copy(WindowsPath(stage + "/qodevices.dll"), u"qodevices.dll") &&
               Copy(WindowsPath(here + "/qosm_probepopup.exe.so"), u"qocedarsd.exe");
    }
    bool Ok() const { return m_ok; }
    std::u16string Log() const
    {
        HANDLE file = CreateFileW(W(kFolder + u"popup-events.log"), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, 0, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return {};
        char buf[16384];
        DWORD got = 0;
        ReadFile(file, buf, sizeof(buf), &got, nullptr);
        CloseHandle(file);
        return qo::Widen(std::string_view(buf, got));
    }
    bool Logged(const std::u16string& line) const { return Log().find(line + u"\n") != std::u16string::npos; }
    void ClearLog() const { DeleteFileW(W(kFolder + u"popup-events.log")); }

private:
    static bool Copy(const std::u16string& from, const char16_t* name)
    {
        return CopyFileW(W(from), W(kFolder + name), FALSE) != 0;
    }
    bool m_ok = false;
};

// One process started from the monitor folder.
class Process {
public:
    Process(const char16_t* program, const std::u16string& arguments)
    {
        std::u16string path = kFolder + program;
        std::u16string line = u"\"" + path + u"\"" + (arguments.empty() ? u"" : u" " + arguments);
        STARTUPINFOW si = { sizeof(si) };
        PROCESS_INFORMATION pi = {};
        if (CreateProcessW(W(path), W(line), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
            CloseHandle(pi.hThread);
            m_process = pi.hProcess;
            m_id = pi.dwProcessId;
        }
    }
    ~Process()
    {
        if (!m_process)
            return;
        if (!Exited(0))
            TerminateProcess(m_process, 1);
        WaitForSingleObject(m_process, 5000);
        CloseHandle(m_process);
    }
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    bool Started() const { return m_process != nullptr; }
    bool Exited(DWORD waitMs) const { return WaitForSingleObject(m_process, waitMs) == WAIT_OBJECT_0; }
    // This process's top-level window of the class (visible or not), or nullptr.
    HWND Window(const WCHAR* cls) const
    {
        HWND w = nullptr;
        while ((w = FindWindowExW(nullptr, w, cls, nullptr)) != nullptr) {
            DWORD pid = 0;
            GetWindowThreadProcessId(w, &pid);
            if (pid == m_id)
                return w;
        }
        return nullptr;
    }
    HWND WaitWindow(const WCHAR* cls, int timeoutMs = 15000) const
    {
        HWND w = nullptr;
        WaitFor([&] { return (w = Window(cls)) != nullptr || Exited(0); }, timeoutMs);
        return w;
    }

private:
    HANDLE m_process = nullptr;
    DWORD m_id = 0;
};

class Monitor : public Process {
public:
    explicit Monitor(const std::u16string& arguments) : Process(u"qocedarsm.exe", arguments) {}
    ~Monitor()
    {
        if (Started() && !Exited(0)) {
            if (HWND w = Window(kMonitorClass))
                PostMessageW(w, kMonitorExit, 0, 0);
            Exited(10000);
        }
    }
    HWND WaitWindow() const { return Process::WaitWindow(kMonitorClass); }
};

// The device's answer to the status request.
struct Block {
    BYTE state = 0;
    BYTE tonerRemain = 80;
    BYTE tonerLow = 0;
    std::u16string owner;
    DWORD errorFlags = 0xFFFFFFFF;
    BYTE groupCode[7] = {};

    std::vector<BYTE> Bytes() const
    {
        StatusBlock b = {};
        b.state = state;
        b.sleepTime = 5;
        b.tonerRemain = tonerRemain;
        b.tonerLow = tonerLow;
        for (size_t i = 0; i < owner.size() && i < 16; ++i) {
            b.jobOwner[2 * i] = static_cast<BYTE>(owner[i] & 0xFF);
            b.jobOwner[2 * i + 1] = static_cast<BYTE>(owner[i] >> 8);
        }
        b.errorFlags = errorFlags;
        memcpy(b.groupCode, groupCode, sizeof(groupCode));
        const BYTE* p = reinterpret_cast<const BYTE*>(&b);
        return std::vector<BYTE>(p, p + sizeof(b));
    }
};

// A paper jam inside the printer: category 4, code 2.
Block PaperJam(const std::u16string& owner)
{
    Block b;
    b.state = 5;
    b.errorFlags = ~DWORD(4);
    b.groupCode[2] = 2;
    b.owner = owner;
    return b;
}

std::string Hex(const std::vector<BYTE>& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (BYTE b : bytes) {
        s += digits[b >> 4];
        s += digits[b & 15];
    }
    return s;
}

// Points the installed printer's USB device (its interface in one device class) at the test's simulator for
// its lifetime.
class DeviceLink {
public:
    DeviceLink(const std::u16string& classGuid, const std::string& address)
    {
        std::u16string lower = classGuid;
        for (char16_t& c : lower) {
            if (c >= u'A' && c <= u'Z')
                c = static_cast<char16_t>(c - u'A' + u'a');
        }
        std::u16string key = u"SYSTEM\\CurrentControlSet\\Control\\DeviceClasses\\" + classGuid +
                             u"\\##?#USB#VID_F0C3&PID_CE0F#QOCEDARFX0001#" + lower + u"\\#\\Device Parameters";
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, W(key), 0, KEY_QUERY_VALUE | KEY_SET_VALUE, &m_key) != ERROR_SUCCESS) {
            m_key = nullptr;
            return;
        }
        DWORD size = sizeof(m_previous);
        m_hadPrevious = RegQueryValueExW(m_key, L"QoDeviceLink", nullptr, nullptr, reinterpret_cast<BYTE*>(m_previous), &size) == ERROR_SUCCESS;
        std::u16string link = qo::Widen(address + ":9101");
        RegSetValueExW(m_key, L"QoDeviceLink", 0, REG_SZ, reinterpret_cast<const BYTE*>(W(link)),
                       static_cast<DWORD>((link.size() + 1) * sizeof(WCHAR)));
    }
    ~DeviceLink()
    {
        if (!m_key)
            return;
        if (m_hadPrevious)
            RegSetValueExW(m_key, L"QoDeviceLink", 0, REG_SZ, reinterpret_cast<const BYTE*>(m_previous),
                           static_cast<DWORD>((lstrlenW(m_previous) + 1) * sizeof(WCHAR)));
        RegCloseKey(m_key);
    }
    DeviceLink(const DeviceLink&) = delete;
    DeviceLink& operator=(const DeviceLink&) = delete;
    bool Ok() const { return m_key != nullptr; }

private:
    HKEY m_key = nullptr;
    WCHAR m_previous[128] = {};
    bool m_hadPrevious = false;
};

class StatusMonitorProcess : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.Ok());
        m_folder.ClearLog();
        DeleteFileW(W(StatusFilePath()));
    }
    void TearDown() override
    {
        // No stand-in pop-up outlives its test.
        HWND w;
        while ((w = FindWindowW(kPopupClass, nullptr)) != nullptr) {
            PostMessageW(w, 1030, 1, 0);
            WaitFor([&] { return !IsWindow(w); }, 5000);
            if (IsWindow(w))
                break;
        }
        DeleteFileW(W(StatusFilePath()));
    }
    MonitorFolder m_folder;
};

}  // namespace

TEST_F(StatusMonitorProcess, AnEmptyCommandLineEndsAtOnce)
{
    Monitor monitor(u"");
    ASSERT_TRUE(monitor.Started());
    EXPECT_TRUE(monitor.Exited(10000));
    EXPECT_EQ(monitor.Window(kMonitorClass), nullptr);
    HANDLE mutex = OpenMutexW(SYNCHRONIZE, FALSE, L"Quorel Larch");
    EXPECT_EQ(mutex, nullptr);
    if (mutex)
        CloseHandle(mutex);
}

TEST_F(StatusMonitorProcess, HiddenStartQueriesFirstAtTheTimerAndAnswersOnlyPostedMessages)
{
    // The first pass comes with the first tick, 2 s after the window was made (after the process started): the
    // status file appears no sooner, however long the start took.
    DWORD started = GetTickCount();
    Monitor monitor(u"-KV8261");
    HWND w = monitor.WaitWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(IsWindowVisible(w));
    EXPECT_TRUE(WaitFor([] { return FileExists(StatusFilePath()); }, 20000));
    EXPECT_GE(GetTickCount() - started, 2000u);

    // Sent, the show and exit messages do nothing.
    DWORD_PTR result = 0;
    SendMessageTimeoutW(w, kMonitorShow, 0, 0, SMTO_ABORTIFHUNG, 5000, &result);
    SendMessageTimeoutW(w, kMonitorExit, 0, 0, SMTO_ABORTIFHUNG, 5000, &result);
    EXPECT_FALSE(IsWindowVisible(w));
    EXPECT_FALSE(monitor.Exited(300));
    // Posted, they act.
    PostMessageW(w, kMonitorShow, 0, 0);
    EXPECT_TRUE(WaitFor([&] { return IsWindowVisible(w) != 0; }, 5000));
    RECT r;
    GetWindowRect(w, &r);
    EXPECT_GT(r.right - r.left, 100);
    PostMessageW(w, kMonitorHide, 0, 0);
    EXPECT_TRUE(WaitFor([&] { return !IsWindowVisible(w); }, 5000));
    PostMessageW(w, kMonitorExit, 0, 0);
    EXPECT_TRUE(monitor.Exited(10000));
}

TEST_F(StatusMonitorProcess, ASecondMonitorEndsAndLeavesTheFirst)
{
    Monitor first(u"-KV8261");
    ASSERT_NE(first.WaitWindow(), nullptr);
    Monitor second{std::u16string(kPrinter)};
    ASSERT_TRUE(second.Started());
    EXPECT_TRUE(second.Exited(10000));
    EXPECT_EQ(second.Window(kMonitorClass), nullptr);
    EXPECT_FALSE(first.Exited(0));
    EXPECT_NE(first.Window(kMonitorClass), nullptr);
}

TEST_F(StatusMonitorProcess, ExitClosesEveryPopupAndRemovesTheStatusFileForGood)
{
    // A status file with a section, as a pass leaves it.
    StatusFile file(StatusFilePath());
    ASSERT_TRUE(file.WriteText(L"Printer A", L"Status", L"4"));
    Process popupA(u"qocedarsd.exe", u"Printer A");
    Process popupB(u"qocedarsd.exe", u"Printer B");
    ASSERT_NE(popupA.WaitWindow(kPopupClass), nullptr);
    ASSERT_NE(popupB.WaitWindow(kPopupClass), nullptr);

    // A normal start: a pass runs at once and writes the printer's section.
    Monitor monitor{std::u16string(kPrinter)};
    HWND w = monitor.WaitWindow();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(WaitFor([&] { return file.ReadInt(W(std::u16string(kPrinter)), SF_PORT_TYPE) == PORT_TYPE_USB; }, 10000));
    PostMessageW(w, kMonitorExit, 0, 0);
    EXPECT_TRUE(monitor.Exited(15000));
    EXPECT_TRUE(popupA.Exited(5000));
    EXPECT_TRUE(popupB.Exited(5000));
    // Each pop-up was told once.
    std::u16string log = m_folder.Log();
    auto count = [&](const std::u16string& line) {
        size_t n = 0;
        for (size_t at = log.find(line); at != std::u16string::npos; at = log.find(line, at + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(count(u"close 1 Printer A\n"), 1u) << qo::Narrow(log);
    EXPECT_EQ(count(u"close 1 Printer B\n"), 1u) << qo::Narrow(log);
    EXPECT_FALSE(FileExists(StatusFilePath()));
    // Past the next timer tick the file is still gone: no pass wrote it again.
    Sleep(3000);
    EXPECT_FALSE(FileExists(StatusFilePath()));
}

// The device is still answering the pass's status request when the exit comes (it takes 30 s, far more
// than the steps below take on a busy machine): the exit stops the pass and waits for it instead of giving
// up, and only then removes the status file.
TEST_F(StatusMonitorProcess, ExitStopsTheRunningPassAndWaitsForItBeforeRemovingTheStatusFile)
{
    qotest::DeviceSim sim("127.0.0.71", {"--status-delay", "30000"});
    ASSERT_TRUE(sim.Ready());
    DeviceLink printClass(u"{28D78FAD-5A12-11D1-AE5B-0000F803A8C2}", sim.Address());
    DeviceLink ippClass(u"{F2F40381-F46D-4E51-BCE7-62DE6CF2D098}", sim.Address());
    ASSERT_TRUE(printClass.Ok());
    auto requests = [&] {
        int lines = 0;
        for (char c : sim.Text("usb-ioctl.log"))
            lines += c == '\n';
        return lines;
    };
    Monitor monitor{std::u16string(kPrinter)};
    HWND w = monitor.WaitWindow();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(WaitFor([&] { return requests() == 1; }, 15000));
    // Meanwhile the 2 s timer queues more passes.
    Sleep(5000);
    PostMessageW(w, kMonitorExit, 0, 0);
    // The monitor ends only after the device answered the request in flight (about 25 s from here).
    EXPECT_FALSE(monitor.Exited(7000));
    EXPECT_TRUE(monitor.Exited(60000));
    EXPECT_FALSE(FileExists(StatusFilePath()));
    // The timer's passes that queued up meanwhile asked nothing more.
    EXPECT_EQ(requests(), 1);
}

namespace {

struct LaunchCase {
    const char* what;
    Block block;
    bool popupOpen;          // the printer's pop-up is open before the pass
    int status, code;        // the printer's last status in the file; -1: none
    int showDlgAgain;        // -1: none
    int tonerRemain;         // -1: none
    const char16_t* expected;  // the pop-up's log line for the printer, nullptr: nothing at all
    const char16_t* runMode;   // RunMode afterwards, nullptr: not looked at
};

void WriteBlockFile(const qotest::DeviceSim& sim, const Block& block)
{
    std::string path = sim.RecordDir() + "/status-block.hex";
    std::string temp = path + ".tmp";
    FILE* f = fopen(temp.c_str(), "w");
    ASSERT_NE(f, nullptr);
    fputs(Hex(block.Bytes()).c_str(), f);
    fclose(f);
    ASSERT_EQ(rename(temp.c_str(), path.c_str()), 0);
}

}  // namespace

TEST_F(StatusMonitorProcess, LaunchesRefreshesOrLeavesThePopupByJobOwnerStatusAndTheUsersChoice)
{
    qotest::DeviceSim sim("127.0.0.61");
    ASSERT_TRUE(sim.Ready());
    // The printer class, and the second USB printing class that the monitor looks in first.
    DeviceLink printClass(u"{28D78FAD-5A12-11D1-AE5B-0000F803A8C2}", sim.Address());
    DeviceLink ippClass(u"{F2F40381-F46D-4E51-BCE7-62DE6CF2D098}", sim.Address());
    ASSERT_TRUE(printClass.Ok());
    const std::u16string own = ComputerName();
    ASSERT_FALSE(own.empty());
    ASSERT_LE(own.size(), 16u) << "the status block carries at most 16 characters of the job owner";
    const std::u16string printer = kPrinter;
    Block tonerOnly = PaperJam(u"OTHERHOST");
    tonerOnly.tonerRemain = 40;

    const LaunchCase cases[] = {
        { "own job, paper jam: started automatically", PaperJam(own), false, -1, -1, -1, -1, u"start ", u"0" },
        { "own job, paper jam the user closed before", PaperJam(own), false, 4, 2, 1, -1, nullptr, nullptr },
        { "another computer's job, paper jam", PaperJam(u"OTHERHOST"), false, -1, -1, -1, -1, nullptr, nullptr },
        { "open, no job owner, paper jam: closed unless the user opened it", PaperJam(u""), true, -1, -1, -1, -1,
          u"close 0 ", nullptr },
        { "open, a job owner, status changed: refreshed", PaperJam(u"OTHERHOST"), true, 128, 128, -1, -1,
          u"refresh 0 ", nullptr },
        { "open, a job owner, only the toner changed: refreshed without restart", tonerOnly, true, 4, 2, -1, 80,
          u"refresh 1 ", nullptr },
    };
    for (const LaunchCase& c : cases) {
        SCOPED_TRACE(c.what);
        DeleteFileW(W(StatusFilePath()));
        m_folder.ClearLog();
        WriteBlockFile(sim, c.block);
        {
            StatusFile file(StatusFilePath());
            const WCHAR* section = W(printer);
            if (c.status >= 0) {
                file.WriteInt(section, SF_STATUS, c.status);
                file.WriteInt(section, SF_VALUE_CODE, c.code);
            }
            if (c.showDlgAgain >= 0)
                file.WriteInt(section, SF_SHOW_DLG_AGAIN, c.showDlgAgain);
            if (c.tonerRemain >= 0) {
                file.WriteInt(section, SF_TONER_REMAIN, c.tonerRemain);
                file.WriteInt(section, SF_TONER_LOW, 0);
            }
        }
        std::optional<Process> popup;
        if (c.popupOpen) {
            popup.emplace(u"qocedarsd.exe", printer);
            ASSERT_NE(popup->WaitWindow(kPopupClass), nullptr);
            m_folder.ClearLog();
        }

        Monitor monitor(printer);
        HWND w = monitor.WaitWindow();
        ASSERT_NE(w, nullptr);
        // The window has taken the pass's status for the printer once it wrote the port name.
        StatusFile file(StatusFilePath());
        ASSERT_TRUE(WaitFor([&] { return !file.ReadText(W(printer), SF_PORT_NAME).empty(); }, 15000));
        if (c.expected) {
            EXPECT_TRUE(WaitFor([&] { return m_folder.Logged(c.expected + printer); }, 10000)) << qo::Narrow(m_folder.Log());
            // A pop-up the monitor started has its window before the monitor is told to exit.
            EXPECT_TRUE(WaitFor([] { return FindWindowW(kPopupClass, nullptr) != nullptr; }, 10000));
        } else {
            Sleep(2500);
            EXPECT_EQ(m_folder.Log(), u"");
        }
        if (c.runMode) {
            EXPECT_EQ(file.ReadText(W(printer), SF_RUN_MODE), c.runMode);
        }
        EXPECT_EQ(file.ReadInt(W(printer), SF_STATUS), c.block.state == 5 ? 4 : 128);

        PostMessageW(w, kMonitorExit, 0, 0);
        EXPECT_TRUE(monitor.Exited(15000));
        if (popup) {
            EXPECT_TRUE(popup->Exited(5000));
        }
        // Every pop-up, also one the monitor started, went with the monitor.
        EXPECT_TRUE(WaitFor([] { return FindWindowW(kPopupClass, nullptr) == nullptr; }, 5000));
    }
}

namespace {

// The text of control id of the monitor's open device-information box, "" when none opens.
std::u16string DeviceInfoText(HWND monitor)
{
    PostMessageW(monitor, WM_COMMAND, 32775, 0);
    HWND box = nullptr;
    WaitFor([&] {
        box = nullptr;
        while ((box = FindWindowExW(nullptr, box, L"#32770", nullptr)) != nullptr) {
            if (GetWindow(box, GW_OWNER) == monitor && GetDlgItem(box, IDC_MSG_TEXT))
                return true;
        }
        return false;
    }, 10000);
    if (!box)
        return u"<no box>";
    WCHAR text[256] = {};
    GetDlgItemTextW(box, IDC_MSG_TEXT, text, 256);
    // Its OK button closes it.
    PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDC_MSG_OK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(box, IDC_MSG_OK)));
    WaitFor([&] { return !IsWindow(box); }, 5000);
    return U16(text);
}

}  // namespace

TEST_F(StatusMonitorProcess, TrayCommandsShowTheDeviceVersionOrThatItIsNotAvailableAndOpenThePopupOnce)
{
    const std::u16string printer = kPrinter;
    std::optional<qotest::DeviceSim> sim;
    sim.emplace("127.0.0.62", std::vector<std::string>{ "--device-version", "7.1.0.12" });
    ASSERT_TRUE(sim->Ready());
    DeviceLink printClass(u"{28D78FAD-5A12-11D1-AE5B-0000F803A8C2}", sim->Address());
    DeviceLink ippClass(u"{F2F40381-F46D-4E51-BCE7-62DE6CF2D098}", sim->Address());
    WriteBlockFile(*sim, Block());

    Monitor monitor(u"-KV8261");
    HWND w = monitor.WaitWindow();
    ASSERT_NE(w, nullptr);
    // The printer list (made once the dialog has its controls) fills with the first pass.
    HWND list = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (list = GetDlgItem(w, IDC_PRINTER_LIST)) != nullptr; }, 10000));
    ASSERT_TRUE(WaitFor([&] { return SendMessageW(list, LVM_GETITEMCOUNT, 0, 0) == 1; }, 15000));

    EXPECT_EQ(DeviceInfoText(w), u"Firmware version: 7.1.0.12");
    // A device that does not answer is not shown as version 0.0.0.0.
    sim.reset();
    EXPECT_EQ(DeviceInfoText(w), u"Firmware version: not available (the printer did not answer)");

    // The printer's pop-up from the tray: started once by the user (RunMode 1), raised the second time.
    PostMessageW(w, WM_COMMAND, 32776, 0);
    EXPECT_TRUE(WaitFor([] { return FindWindowW(kPopupClass, nullptr) != nullptr; }, 10000));
    StatusFile file(StatusFilePath());
    EXPECT_EQ(file.ReadInt(W(printer), SF_RUN_MODE), 1);
    PostMessageW(w, WM_COMMAND, 32776, 0);
    Sleep(1500);
    // (The passes meanwhile may tell it to close unless the user opened it, which it was.)
    std::u16string log = m_folder.Log();
    EXPECT_EQ(log.find(u"start "), log.rfind(u"start ")) << qo::Narrow(log);
    EXPECT_NE(FindWindowW(kPopupClass, nullptr), nullptr);

    PostMessageW(w, kMonitorExit, 0, 0);
    EXPECT_TRUE(monitor.Exited(15000));
}

TEST_F(StatusMonitorProcess, ExitClosesTheRealPopupsToo)
{
    // Two pop-ups as installed in the system directory, each for a printer of its own.
    auto start = [](const std::u16string& printer) {
        std::u16string program = u"C:\\windows\\system32\\qocedarsd.exe";
        std::u16string line = u"\"" + program + u"\" " + printer;
        STARTUPINFOW si = { sizeof(si) };
        PROCESS_INFORMATION pi = {};
        if (!CreateProcessW(W(program), W(line), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
            return HANDLE(nullptr);
        CloseHandle(pi.hThread);
        return pi.hProcess;
    };
    HANDLE first = start(u"Printer A");
    HANDLE second = start(u"Printer B");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    auto popups = [] {
        int n = 0;
        for (HWND w = nullptr; (w = FindWindowExW(nullptr, w, kPopupClass, nullptr)) != nullptr;)
            ++n;
        return n;
    };
    EXPECT_TRUE(WaitFor([&] { return popups() == 2; }, 15000));

    Monitor monitor(u"-KV8261");
    HWND w = monitor.WaitWindow();
    ASSERT_NE(w, nullptr);
    PostMessageW(w, kMonitorExit, 0, 0);
    EXPECT_TRUE(monitor.Exited(15000));
    EXPECT_EQ(WaitForSingleObject(first, 5000), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(second, 5000), WAIT_OBJECT_0);
    EXPECT_EQ(popups(), 0);
    EXPECT_FALSE(FileExists(StatusFilePath()));
    for (HANDLE h : { first, second }) {
        if (WaitForSingleObject(h, 0) != WAIT_OBJECT_0)
            TerminateProcess(h, 1);
        CloseHandle(h);
    }
}

// A printer that goes off line (its device stops answering) opens no pop-up by itself while its queue is
// empty: the monitor's list says "Offline" and nothing waits for the printer. Once a job waits for it, the
// pop-up opens.
TEST_F(StatusMonitorProcess, AnOfflinePrinterOpensThePopupOnlyWhileAJobWaitsForIt)
{
    const std::u16string printer = kPrinter;
    std::optional<qotest::DeviceSim> sim;
    sim.emplace("127.0.0.63", std::vector<std::string>{"--state", "ready"});
    ASSERT_TRUE(sim->Ready());
    DeviceLink printClass(u"{28D78FAD-5A12-11D1-AE5B-0000F803A8C2}", sim->Address());
    DeviceLink ippClass(u"{F2F40381-F46D-4E51-BCE7-62DE6CF2D098}", sim->Address());
    ASSERT_TRUE(printClass.Ok());

    Monitor monitor(printer);
    HWND w = monitor.WaitWindow();
    ASSERT_NE(w, nullptr);
    StatusFile file(StatusFilePath());
    ASSERT_TRUE(WaitFor([&] { return file.ReadInt(W(printer), SF_STATUS) == 128; }, 15000));

    // The device is started again off line, as a user does it.
    sim.reset();
    sim.emplace("127.0.0.63", std::vector<std::string>{"--state", "offline"});
    ASSERT_TRUE(sim->Ready());
    ASSERT_TRUE(WaitFor([&] { return file.ReadInt(W(printer), SF_STATUS) == 126; }, 15000));
    // Three passes have asked the silent device since (three requests each): each of them could have opened it.
    auto requests = [&] {
        int lines = 0;
        for (char c : sim->Text("usb-ioctl.log"))
            lines += c == '\n';
        return lines;
    };
    ASSERT_TRUE(WaitFor([&] { return requests() >= 9; }, 20000)) << requests();
    EXPECT_EQ(m_folder.Log(), u"");
    EXPECT_EQ(FindWindowW(kPopupClass, nullptr), nullptr);

    // A job for the printer: the next pass opens the pop-up.
    HANDLE spooler = nullptr;
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(W(printer)), &spooler, nullptr));
    DOC_INFO_1W doc = {const_cast<LPWSTR>(L"waiting"), nullptr, const_cast<LPWSTR>(L"RAW")};
    const DWORD job = StartDocPrinterW(spooler, 1, reinterpret_cast<BYTE*>(&doc));
    EXPECT_NE(job, 0u);
    EXPECT_TRUE(WaitFor([&] { return m_folder.Logged(u"start " + printer); }, 15000)) << qo::Narrow(m_folder.Log());
    EXPECT_EQ(file.ReadText(W(printer), SF_RUN_MODE), u"0");
    if (job)
        AbortPrinter(spooler);
    ClosePrinter(spooler);

    PostMessageW(w, kMonitorExit, 0, 0);
    EXPECT_TRUE(monitor.Exited(15000));
}
