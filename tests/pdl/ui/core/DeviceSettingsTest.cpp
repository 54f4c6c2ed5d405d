// The device settings exchange against the device simulator's ACL peer behind the USB stand-in, and the checks
// the device settings page makes: port kind, administrator, idle printer, readiness probe, version from the
// INF files, and the composite-device lookup.
#include "qotest.h"

#include <winspool.h>

#include <memory>
#include <string>
#include <vector>

#include "DeviceSettings.h"
#include "GetPrinterDeviceName.h"
#include "DeviceSim.h"
#include "DriverUiContext.h"
#include "QoPortConfig.h"
#include "QoWide.h"
#include "SimDevice.h"
#include "TestPrinters.h"

using qotest::DeviceSim;

namespace {

const WCHAR kPrinter[] = L"QoAcl Test Printer";
const char16_t kIppClass[] = u"{F2F40381-F46D-4E51-BCE7-62DE6CF2D098}";
const std::string kEnter = std::string("\x1b%-12345X@PJL ENTER LANGUAGE=ACL\r\n");
const std::string kExit = std::string("\x1b%-12345X");

// Formats each byte as two lowercase hex digits with single spaces between them, so "\x00\xac"
// gives "00 ac" and an empty input gives an empty string; the tests compare frame headers in this
// form.
std::string Hex(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char b : bytes) {
        if (!out.empty()) out += ' ';
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// Copies the simulator's captured bytes into a std::string so that substr and equality checks can
// be used on them.
std::string Bytes(const std::vector<uint8_t>& data) { return std::string(data.begin(), data.end()); }

// Rewrites the shared test printer's registry key, so every handle opened afterwards sees this
// port; the tests that change the port call it again with USB108 at their end.
void SetPrinterPort(const std::u16string& port)
{
    // Any driver serves; the fax printer's keeps the printer out of the status monitor's list.
    ASSERT_TRUE(pcl6test::WritePrinterKey(kPrinter, port, u"Quorel CedarFX Fax"));
}

// Owns a spooler handle to the test printer. It sets the port before opening, so the handle is
// bound to that port.
class Printer {
public:
    explicit Printer(const std::u16string& port)
    {
        SetPrinterPort(port);
        // On failure handle_ stays null; the destructor closes only a non-null handle.
        OpenPrinterW(const_cast<LPWSTR>(kPrinter), &handle_, nullptr);
    }
    ~Printer()
    {
        if (handle_) ClosePrinter(handle_);
    }
    HANDLE get() const { return handle_; }

private:
    HANDLE handle_ = nullptr;
};

// A page window whose DWLP_USER holds a context of the printer, as the device settings page has.
class PageWindow {
public:
    explicit PageWindow(HANDLE printer)
    {
        // The context is owned here, while the window holds only a raw pointer to it in DWLP_USER.
        ctx_ = std::make_unique<DriverUiContext>();
        ctx_->hPrinter = printer;
        // An in-memory dialog template must be followed by menu, class and title words.
        // Zero-initialising all three gives no menu, the default dialog class and an empty title.
        struct {
            DLGTEMPLATE t;
            WORD menu, cls, title;
        } dialog{};
        dialog.t.style = WS_POPUP;
        // DefProc returns 0 for every message, so the dialog does only default handling and never
        // touches the context.
        hwnd_ = CreateDialogIndirectParamW(nullptr, &dialog.t, nullptr, DefProc, 0);
        SetWindowLongPtrW(hwnd_, DWLP_USER, reinterpret_cast<LONG_PTR>(ctx_.get()));
    }
    // The destructor body runs before the members are destroyed, so the window is gone before ctx_
    // frees the context it points to.
    ~PageWindow() { DestroyWindow(hwnd_); }
    HWND get() const { return hwnd_; }

private:
    static INT_PTR CALLBACK DefProc(HWND, UINT, WPARAM, LPARAM) { return 0; }
    std::unique_ptr<DriverUiContext> ctx_;
    HWND hwnd_ = nullptr;
};

class DeviceSettingsTest : public testing::Test {
protected:
    // Runs once after the whole suite and removes the test printer's registry key that
    // SetPrinterPort created.
    static void TearDownTestSuite()
    {
        RegDeleteTreeW(HKEY_LOCAL_MACHINE,
                       qo::W(u"System\\CurrentControlSet\\Control\\Print\\Printers\\" + qo::U16(kPrinter)));
    }
    // Port USB108 as a USB printer interface served by the simulator.
    std::unique_ptr<DeviceSim> Start(const std::vector<std::string>& switches = {})
    {
        // Each call starts a fresh simulator on its own loopback address with the given switches,
        // so one case's state never carries into the next.
        auto sim = std::make_unique<DeviceSim>(qotest::LoopbackAddress("127.0.0.108"), switches);
        EXPECT_TRUE(sim->Ready());
        // Drops the previous entry before the new one is constructed, so the two never exist at
        // the same time.
        entry_.reset();
        entry_.reset(new qotest::SimDeviceEntry(qotest::kUsbPrintClass, u"USB\\VID_F0C3&PID_CE0F\\QOACL108", 108,
                                                qo::Widen(sim->Address()) + u":9101", 500));
        return sim;
    }
    // Each fixture instance opens the printer on USB108, which is the port that the entry made in
    // Start serves.
    Printer printer_{u"USB108"};
    std::unique_ptr<qotest::SimDeviceEntry> entry_;
};

}  // namespace

TEST_F(DeviceSettingsTest, QueryWritesOneFramedRequestAndReadsTheFiveValues)
{
    auto sim = Start();
    // Starting at -1 shows that each of the five elements was written by the query.
    int values[5] = {-1, -1, -1, -1, -1};
    ASSERT_TRUE(QueryDeviceSettings(printer_.get(), values));
    // These are the default simulator's values. Other tests expect the same vector when nothing
    // overrides them.
    EXPECT_EQ(std::vector<int>(values, values + 5), (std::vector<int>{60, 0, 1, 4, 0}));

    std::string out = Bytes(sim->File("usb-out.bin"));
    // 342 = 34 bytes of kEnter + 16 header bytes + 283 body bytes + 9 bytes of kExit; the checks
    // below walk those offsets.
    ASSERT_EQ(out.size(), 342u);
    EXPECT_EQ(out.substr(0, 34), kEnter);
    EXPECT_EQ(Hex(out.substr(34, 16)), "00 ac ff 21 01 1b 00 00 00 00 00 00 00 00 00 00");
    EXPECT_EQ(out.substr(50, 283),
              "Sleeptime=<!--#ssi Idr OID_PLATFORM_SLEEP_TIME -->\r"
              "Silent=<!--#ssi Idr OID_PLATFORM_QUIET -->\r"
              "EnableShut=<!--#ssi IDr OID_PLATFORM_AUTO_SHUTDOWN_ENABLED -->\r"
              "Shuttime=<!--#ssi IDr OID_PLATFORM_AUTO_SHUTDOWN_TIME -->\r"
              "Shutcondition=<!--#ssi IDr OID_PLATFORM_AUTO_SHUTDOWN_CONDITION -->\r");
    EXPECT_EQ(out.substr(333), kExit);
}

TEST_F(DeviceSettingsTest, AnEmptyValueKeepsItsElementAndTheNextValueGoesToTheNextElement)
{
    // The state file blanks Sleeptime and sets Silent to 1. The other three keys keep their
    // defaults.
    auto sim = Start({"--acl-state", qotest::WritePhoneBookJson("acl-empty", R"({"Sleeptime": "", "Silent": 1})")});
    int values[5] = {7, 7, 7, 7, 7};
    ASSERT_TRUE(QueryDeviceSettings(printer_.get(), values));
    // Element 0 keeps its 7 and Silent's 1 lands in element 1 rather than shifting into element 0.
    EXPECT_EQ(std::vector<int>(values, values + 5), (std::vector<int>{7, 1, 1, 4, 0}));
}

TEST_F(DeviceSettingsTest, ValueCommandsCarryTheValueInTheHeader)
{
    auto sim = Start();
    int value = 15;
    ASSERT_TRUE(SetQueryDeviceSetting(printer_.get(), &value, TRUE, ACL_CMD_SET_SLEEP));
    std::string out = Bytes(sim->File("usb-out.bin"));
    // 59 = 34 + 16 + 9, so the frame is entry, header and exit only. The value 15 shows up as 0f
    // in the header.
    ASSERT_EQ(out.size(), 59u);  // no body
    EXPECT_EQ(Hex(out.substr(34, 16)), "00 ac ff 82 00 0f 00 00 00 00 00 00 00 00 00 00");
    EXPECT_EQ(out.substr(50), kExit);

    value = 0;
    // With FALSE the same call reads instead of writes, and it returns the 15 set above.
    ASSERT_TRUE(SetQueryDeviceSetting(printer_.get(), &value, FALSE, ACL_CMD_READ_SLEEP));
    EXPECT_EQ(value, 15);

    // A named value set, then read back by its SSI request alone.
    int shutTime = 8;
    ASSERT_TRUE(SetDeviceSetting(printer_.get(), &shutTime, TRUE, ACL_CMD_SET_NAMED, "OID_PLATFORM_AUTO_SHUTDOWN_TIME"));
    int read = -1;
    // Key 3 is the fourth query line in the first test's body, the auto-shutdown time, so this
    // reads back the value that the named set wrote.
    ASSERT_TRUE(SetDeviceSetting(printer_.get(), &read, FALSE, ACL_CMD_QUERY_SSI, DeviceSettingKeys[3].ssiRequest));
    EXPECT_EQ(read, 8);
    EXPECT_NE(sim->Text("acl.log").find("20 33 \"OID_PLATFORM_AUTO_SHUTDOWN_TIME=8\""), std::string::npos)
        << sim->Text("acl.log");
}

TEST_F(DeviceSettingsTest, DevicesThatMisbehaveEndTheExchangeWithinItsDeadline)
{
    struct Case {
        const char* what;
        std::vector<std::string> switches;
        bool valuesTaken;
        DWORD atLeastMs;
    };
    // The first two cases must run out a deadline of at least 4500 ms and leave the values
    // untouched. The last two fail at once, yet the five values are still filled.
    const Case cases[] = {
        {"a device that never answers", {"--acl-silent"}, false, 4500},
        {"writes that stall longer than the deadline", {"--stall-writes", "8000"}, false, 4500},
        {"a reply to another command", {"--acl-wrong-reply"}, true, 0},
        {"a reply body longer than the buffer", {"--acl-long-reply", "3000"}, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto sim = Start(c.switches);
        int values[5] = {-1, -1, -1, -1, -1};
        ULONGLONG start = GetTickCount64();
        EXPECT_FALSE(QueryDeviceSettings(printer_.get(), values));
        ULONGLONG elapsed = GetTickCount64() - start;
        EXPECT_GE(elapsed, c.atLeastMs);
        // Every case, including writes stalled for 8000 ms, must end within 7500 ms.
        EXPECT_LT(elapsed, 7500u);
        std::vector<int> expected = c.valuesTaken ? std::vector<int>{60, 0, 1, 4, 0} : std::vector<int>(5, -1);
        EXPECT_EQ(std::vector<int>(values, values + 5), expected);
    }
    // After an oversize reply the rest of it is gone: the next exchange reads its own reply.
    auto sim = Start({"--acl-long-reply", "1500"});
    int values[5] = {};
    EXPECT_FALSE(QueryDeviceSettings(printer_.get(), values));
    int value = 0;
    EXPECT_TRUE(SetQueryDeviceSetting(printer_.get(), &value, FALSE, ACL_CMD_READ_SLEEP));
    EXPECT_EQ(value, 1);  // the device's 60 seconds, read in minutes
}

TEST_F(DeviceSettingsTest, PortsThatAreNotUsbGetNoDeviceAccess)
{
    auto sim = Start();
    // Only "USB108" in that exact case is accepted: a parallel port, an IP port and the lowercase
    // "usb108" are all refused.
    for (const char16_t* port : {u"LPT1:", u"IP_127.0.0.108", u"usb108"}) {
        SCOPED_TRACE(qo::Narrow(port));
        // Constructing this rewrites the shared printer's port, which is why USB108 is restored
        // after the loop.
        Printer other(port);
        int values[5] = {};
        int value = 3;
        EXPECT_FALSE(QueryDeviceSettings(other.get(), values));
        EXPECT_FALSE(SetQueryDeviceSetting(other.get(), &value, TRUE, ACL_CMD_SET_QUIET));
        EXPECT_FALSE(SetDeviceSetting(other.get(), &value, TRUE, ACL_CMD_SET_NAMED, "OID_PLATFORM_QUIET"));
    }
    // None of the refused calls sends a single byte to the simulator.
    EXPECT_TRUE(sim->File("usb-out.bin").empty());
    SetPrinterPort(u"USB108");
}

TEST(DeviceSettingsLookup, CompositeFilterPassesOverOnlyLaterFunctionsWithAnAmpersandAt21)
{
    struct Case {
        const WCHAR* path;
        BOOL skipped;
    };
    const Case cases[] = {
        {L"\\\\?\\usb#vid_f0c3&pid_ce0f&mi_01#6&1a2b#{f2f40381-f46d-4e51-bce7-62de6cf2d098}", FALSE},
        {L"\\\\?\\usb#vid_f0c3&pid_ce0f&mi_00#6&1a2b#{f2f40381-f46d-4e51-bce7-62de6cf2d098}", FALSE},
        {L"\\\\?\\usb#vid_123456789&pid_0001#x#{f2f40381-f46d-4e51-bce7-62de6cf2d098}", TRUE},
        {L"\\\\?\\usb#vid_123456789&pid_0001&MI_00#x#{f2f40381-f46d-4e51-bce7-62de6cf2d098}", FALSE},
        {L"\\\\?\\usb#vid_123456789&", TRUE},
        {L"\\\\?\\usb#vid_123456789", FALSE},
        {L"", FALSE},
    };
    for (const Case& c : cases) EXPECT_EQ(IsSkippedCompositeInterface(c.path), c.skipped) << qo::Narrow(qo::U16(c.path));
}

TEST(DeviceSettingsLookup, SecondClassFindsThePortPassingOverSkippedInterfaces)
{
    // This entry's instance path puts '&' at index 21, so the lookup passes over it.
    qotest::SimDeviceEntry skipped(kIppClass, u"USB\\VID_123456789&PID_0001\\QOACL109", 109, u"");
    WCHAR path[PRINTER_DEVICE_PATH_CHARS];
    // When nothing matches, the call fails and still leaves an empty string in path.
    EXPECT_FALSE(GetPrinterDeviceName_IPP(L"USB109", path));
    EXPECT_EQ(path[0], 0);
    qotest::SimDeviceEntry plain(kIppClass, u"USB\\VID_F0C3&PID_CE0F\\QOACL109", 109, u"");
    // The lookup matches the port name in lowercase, unlike the device-access checks, which refuse
    // "usb108".
    ASSERT_TRUE(GetPrinterDeviceName_IPP(L"usb109", path));
    std::string found = qo::Narrow(qo::U16(path));
    EXPECT_NE(found.find("qoacl109"), std::string::npos) << found;
    // The found path is the plain device's lowercased interface path, not the skipped one's.
    EXPECT_EQ(found.find("123456789"), std::string::npos) << found;
}

TEST_F(DeviceSettingsTest, NetworkPortsByTheirMonitor)
{
    struct Case {
        const char16_t* monitor;
        BOOL network;
    };
    // Monitor names are matched exactly and with case: lowercase "tcpmon.dll" and a suffixed
    // "Quorel TCP MON 2" are not network monitors.
    const Case cases[] = {
        {u"TCPMON.DLL", TRUE},         {u"WSD Port Monitor", TRUE}, {u"Quorel TCP MON", TRUE},
        {u"tcpmon.dll", FALSE},        {u"Dynamic Print Monitor", FALSE}, {u"Quorel TCP MON 2", FALSE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(qo::Narrow(c.monitor));
        QoPortConfig port;
        port.name = u"QoAclPort";
        port.monitor = c.monitor;
        // Each case rewrites the same port with a new monitor before the printer is opened on it.
        ASSERT_EQ(QoWritePort(port), ERROR_SUCCESS);
        Printer printer(u"QoAclPort");
        PageWindow page(printer.get());
        EXPECT_EQ(IsNetworkPort(page.get()), c.network);
    }
    QoDeletePort(L"QoAclPort");
    // The port has been deleted, so the shared printer goes back to USB108, which must read as not
    // a network port.
    SetPrinterPort(u"USB108");
    PageWindow usb(printer_.get());
    EXPECT_FALSE(IsNetworkPort(usb.get()));
}

// The device takes settings in the states the status monitor calls ready (1), cancelling (2) and warming up
// (3); the simulator's ready device, as it starts by default and with "--state ready", is one of them.
TEST_F(DeviceSettingsTest, ReadinessProbeReadsTheDeviceState)
{
    struct Case {
        const char* what;
        std::vector<std::string> switches;
        int expected;
    };
    // In each status block the first byte carries the state and 118 zero hex digits fill the rest.
    const std::string rest(118, '0');
    // The probe returns 1 for a state that takes settings, 0 for a device that answers in any
    // other state, and -1 when the status cannot be read. "81" still gives 1, so bit 7 is ignored.
    const Case cases[] = {
        {"the simulator's default device", {}, 1},
        {"--state ready", {"--state", "ready"}, 1},
        {"--state toner-low", {"--state", "toner-low"}, 1},
        {"cancelling", {"--status-block", "02" + rest}, 1},
        {"warming up", {"--status-block", "03" + rest}, 1},
        {"ready with bit 7 set", {"--status-block", "81" + rest}, 1},
        {"asleep", {"--status-block", "00" + rest}, 0},
        {"--state printing", {"--state", "printing"}, 0},
        {"--state paper-out", {"--state", "paper-out"}, 0},
        {"standby", {"--status-block", "07" + rest}, 0},
        {"a failed request", {"--status-fail", "1"}, -1},
        {"--state offline", {"--state", "offline"}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto sim = Start(c.switches);
        PageWindow page(printer_.get());
        EXPECT_EQ(ProbeUsbReady(page.get()), c.expected);
    }
    // Rebinding the shared printer to a port with no device makes the probe fail with -1.
    SetPrinterPort(u"USB077");  // no device on this port
    PageWindow page(printer_.get());
    EXPECT_EQ(ProbeUsbReady(page.get()), -1);
    SetPrinterPort(u"USB108");
}

TEST_F(DeviceSettingsTest, PrinterNamesAndJobs)
{
    WCHAR port[MAX_PATH], driver[MAX_PATH];
    ASSERT_TRUE(GetPortAndDriverName(printer_.get(), port, driver));
    EXPECT_EQ(qo::U16(port), u"USB108");
    EXPECT_EQ(qo::U16(driver), u"Quorel CedarFX Fax");
    EXPECT_TRUE(IsPrinterIdle(printer_.get()));
    // A null printer handle fails both calls rather than crashing.
    EXPECT_FALSE(GetPortAndDriverName(nullptr, port, driver));
    EXPECT_FALSE(IsPrinterIdle(nullptr));
    // A port name longer than the buffers is refused, not cut.
    SetPrinterPort(u"USB" + std::u16string(300, u'1'));
    Printer longName(u"USB" + std::u16string(300, u'1'));
    EXPECT_FALSE(GetPortAndDriverName(longName.get(), port, driver));
    SetPrinterPort(u"USB108");
}

TEST(DeviceSettingsChecks, AdministratorOnlyWhenTheMembershipIsEnabled)
{
    // The test process itself must count as an administrator before the filtered token is tried.
    EXPECT_TRUE(IsUserAdmin());  // Wine's user is an administrator
    // A filtered token keeps Administrators as a deny-only group.
    HANDLE token = nullptr, restricted = nullptr;
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_ALL_ACCESS, &token));
    SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
    PSID administrators = nullptr;
    ASSERT_TRUE(AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0,
                                         &administrators));
    // Attributes of 0 in SidsToDisable turn Administrators into a deny-only group in the
    // restricted token.
    SID_AND_ATTRIBUTES disable{administrators, 0};
    if (!CreateRestrictedToken(token, 0, 1, &disable, 0, nullptr, 0, nullptr, &restricted)) {
        FreeSid(administrators);
        CloseHandle(token);
        // The SID and process token are freed before skipping, because the cleanup at the end is
        // never reached.
        GTEST_SKIP() << "no filtered tokens here: " << GetLastError();
    }
    HANDLE impersonation = nullptr;
    // SetThreadToken needs an impersonation token, so the primary restricted token is duplicated
    // first.
    ASSERT_TRUE(DuplicateToken(restricted, SecurityImpersonation, &impersonation));
    ASSERT_TRUE(SetThreadToken(nullptr, impersonation));
    BOOL asFiltered = IsUserAdmin();
    // Reverting before the checks means a failing expectation never leaves the thread
    // impersonating.
    RevertToSelf();
    EXPECT_FALSE(asFiltered);
    EXPECT_TRUE(IsUserAdmin());
    CloseHandle(impersonation);
    CloseHandle(restricted);
    CloseHandle(token);
    FreeSid(administrators);
}

TEST(DeviceSettingsChecks, DriverVersionFromTheFirstInfThatNamesTheDriver)
{
    WCHAR windows[MAX_PATH];
    GetWindowsDirectoryW(windows, MAX_PATH);
    std::u16string inf = qo::U16(windows) + u"\\inf";
    CreateDirectoryW(qo::W(inf), nullptr);
    struct File {
        const char16_t* name;
        const char* text;
    };
    // Each file names one driver in its section; only the first two carry a full date-and-version
    // DriverVer.
    const File files[] = {
        {u"oem9601.inf", "[Version]\r\nDriverVer=01/02/2020,1.0.0.1\r\n[Quorel]\r\nQoInf Other=x\r\n"},
        {u"oem9602.inf", "[Version]\r\nDriverVer=06/21/2024,6.0.5.12\r\n[Quorel]\r\nQoInf Driver=qorowan.inf\r\n"},
        {u"oem9603.inf", "[Version]\r\nDriverVer=06/21/2024\r\n[Quorel]\r\nQoInf NoComma=qorowan.inf\r\n"},
        {u"oem9604.inf", "[Version]\r\nDriverVer=1,2\r\n[Quorel]\r\nQoInf Empty=\r\n"},
    };
    for (const File& f : files) {
        // CREATE_ALWAYS replaces any file left by an earlier run.
        HANDLE h = CreateFileW(qo::W(inf + u"\\" + f.name), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        DWORD written = 0;
        WriteFile(h, f.text, DWORD(strlen(f.text)), &written, nullptr);
        CloseHandle(h);
    }
    struct Case {
        const WCHAR* driver;
        const char16_t* version;
    };
    const Case cases[] = {
        {L"QoInf Driver", u"6.0.5.12"}, {L"QoInf Other", u"1.0.0.1"}, {L"QoInf NoComma", u""},
        {L"QoInf Empty", u""},          {L"QoInf Missing", u""},
    };
    for (const Case& c : cases) {
        // Seeding "junk" shows that the function overwrites the output even when it finds nothing.
        WCHAR out[128] = L"junk";
        GetDriverVersionFromInf(out, c.driver);
        EXPECT_EQ(qo::U16(out), std::u16string(c.version)) << qo::Narrow(qo::U16(c.driver));
    }
    for (const File& f : files) DeleteFileW(qo::W(inf + u"\\" + f.name));
}

// The test prefix is installed by qoinstall, which keeps the driver's INF where Windows keeps it.
TEST(DeviceSettingsChecks, InstalledDriverHasItsVersion)
{
    WCHAR out[128] = L"junk";
    GetDriverVersionFromInf(out, L"Quorel CedarFX Series PCL6");
    EXPECT_EQ(qo::U16(out), u"6.0.0.1");
}

// The printer's device is found while another device of its class comes and goes: every exchange reaches it.
TEST_F(DeviceSettingsTest, AnotherDevicePluggedInAndOutDoesNotHideThePrinter)
{
    // A Sleeptime of 900 differs from the default 60, so reading it back proves that this
    // simulator's device answered and not the other one.
    auto sim = Start({"--acl-state", qotest::WritePhoneBookJson("acl-plugging", R"({"Sleeptime": 900})")});
    PageWindow page(printer_.get());
    qotest::PluggingDevice other(qotest::kUsbPrintClass);
    int failed = 0;
    const int kExchanges = 40;
    for (int i = 0; i < kExchanges; ++i) {
        // An exchange counts as failed if the probe is not ready, the query fails or the sleep
        // time read back is wrong.
        int values[5] = {};
        if (ProbeUsbReady(page.get()) != 1 || !QueryDeviceSettings(printer_.get(), values) || values[0] != 900)
            ++failed;
    }
    // This only means something if the other device really came and went many times during the 40
    // exchanges.
    EXPECT_GT(other.Plugs(), 10) << "the other device came and went while the page looked";
    EXPECT_EQ(failed, 0) << "of " << kExchanges << " probes and queries";
}
