// The device settings page in this process against the device simulator's ACL peer behind the USB stand-in:
// which controls the page shows for each kind of port, device state and user, what it sends (acl.log) and
// what it stores as printer data; the driver version from the INF files and the maker's web page.
#include "ContextTestSupport.h"
#include "Pcl6TestSupport.h"

#include <winspool.h>

#include <commctrl.h>
#include <prsht.h>

#include <memory>
#include <string>
#include <vector>

#include "DeviceSettingsPage.h"
#include "DeviceSim.h"
#include "DialogDriver.h"
#include "Pcl6UiRes.h"
#include "QoPortConfig.h"
#include "SimDevice.h"
#include "TestPrinters.h"

using qotest::DeviceSim;

namespace {

// Printer name used both for the printer's registry key under Print\Printers and for OpenPrinterW;
// TearDownTestSuite deletes that key once every test has run.
const WCHAR kPrinter[] = L"QoDevicePage Test Printer";
const char16_t kDriver[] = u"Quorel CedarFX Fax";   // keeps the printer out of the status monitor's list
// Port name that SetUp records with the Dynamic Print Monitor and that the simulated USB device
// entry in Start is tied to; TearDownTestSuite deletes this port record and the network one.
const char16_t kUsbPort[] = u"USB112";
// Each status block is 120 characters: a two-character prefix followed by 118 '0's. Start puts
// kReady in front of the switches unless a case supplies its own block first, and SetDeviceState
// rewrites the block while the page is open, which is how a test turns a device busy or ready
// after it opened.
const std::string kReady = "01" + std::string(118, '0');
const std::string kBusy = "05" + std::string(118, '0');

// Counts only '\n' characters, so a last line without a newline is not counted; the tests only
// compare counts before and after an apply to prove no request line was appended.
size_t CountLines(const std::string& text)
{
    size_t lines = 0;
    for (char c : text)
        lines += c == '\n';
    return lines;
}

class DeviceSettingsPageTest : public ::testing::Test, protected pcl6test::StandInSheet {
protected:
    // Runs once after the whole suite; results are ignored, so a key or port already gone does no
    // harm.
    static void TearDownTestSuite()
    {
        RegDeleteTreeW(HKEY_LOCAL_MACHINE,
                       qo::W(u"System\\CurrentControlSet\\Control\\Print\\Printers\\" + qo::U16(kPrinter)));
        QoDeletePort(qo::W(kUsbPort));
        QoDeletePort(L"QoPageNetPort");
    }
    void SetUp() override
    {
        InitCommonControls();
        // The changed and unchanged counters are zeroed here and again in Open, so a check sees
        // only notifications sent after the page opened.
        changed = unchanged = 0;
        UsePort(kUsbPort, u"Dynamic Print Monitor");
    }
    void TearDown() override
    {
        // The page is closed before the handle because ctx->hPrinter is this same handle; Close
        // checks ctx, so it can follow a test's own Close.
        Close();
        if (printer)
            ClosePrinter(printer);
    }
    // The printer on that port; a monitor names a port record, none leaves the port to Wine (FILE:).
    void UsePort(const std::u16string& port, const char16_t* monitor)
    {
        // Each call closes and reopens the printer so the handle always belongs to the port just
        // written.
        if (printer)
            ClosePrinter(printer);
        printer = nullptr;
        // With a monitor a port record is written first; with nullptr, as for FILE:, no record is
        // written and the printer key alone names the port.
        if (monitor) {
            QoPortConfig config;
            config.name = port;
            config.monitor = monitor;
            ASSERT_EQ(QoWritePort(config), ERROR_SUCCESS);
        }
        // The printer key must name the port and driver before OpenPrinterW, or the handle would
        // open the printer on the previous port.
        ASSERT_TRUE(pcl6test::WritePrinterKey(kPrinter, port, kDriver));
        ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kPrinter), &printer, nullptr));
        const std::u16string data =
            u"System\\CurrentControlSet\\Control\\Print\\Printers\\" + qo::U16(kPrinter) + u"\\PrinterDriverData";
        // Removes the values an earlier case or test stored, so Stored reads "(none)" until this
        // case sets or applies them.
        for (const WCHAR* name : {L"SleepTime", L"SilentPrint"})
            RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, qo::W(data), name);
    }
    std::unique_ptr<DeviceSim> Start(std::vector<std::string> switches = {})
    {
        // A case that passes its own "--status-block" as the first switch keeps it, as the busy
        // case does; otherwise the kReady pair is put in front.
        if (switches.empty() || switches[0] != "--status-block")
            switches.insert(switches.begin(), {"--status-block", kReady});
        auto sim = std::make_unique<DeviceSim>(qotest::LoopbackAddress("127.0.0.112"), switches);
        EXPECT_TRUE(sim->Ready());
        // Reset first: reset(new ...) would build the new entry while the old one still existed,
        // so both would be registered for the same device at once.
        entry.reset();
        // The USB device entry points at the simulator's address on port 9101, so the page reaches
        // the simulator as if through the USB port.
        entry.reset(new qotest::SimDeviceEntry(qotest::kUsbPrintClass, u"USB\\VID_F0C3&PID_CE0F\\QOPAGE112", 112,
                                               qo::Widen(sim->Address()) + u":9101", 500));
        return sim;
    }
    void SetDeviceState(const DeviceSim& sim, const std::string& block)
    {
        // The simulator reads status-block.hex from its record folder, so later status reads see
        // this block.
        ASSERT_TRUE(pcl6test::WriteBytes(qo::W(pcl6test::WindowsPath(sim.RecordDir() + "/status-block.hex")), block));
    }
    void Open()
    {
        // The driver name given here is what DriverNameAndVersionFromTheInfFiles expects the page
        // to show and what its INF file maps.
        ctx = pcl6test::NewContext(L"QoDevicePage Driver");
        ctx->hPrinter = printer;
        ctx->deviceSheet = 1;
        // The resource library stays loaded until Close frees it; String loads from it, so String
        // is only valid while ctx exists.
        ctx->resourceLibrary = LoadLibraryW(qo::W(pcl6test::StageFile("qorowanPCL6UIenus.dll")));
        ASSERT_NE(ctx->resourceLibrary, nullptr);
        page = pcl6test::OpenStandInPage(ctx->resourceLibrary, IDD_DEVICE_SETTINGS, DeviceSettingsPageProc,
                                         ctx.get(), StandInSheet::Proc, &sheet);
        ASSERT_NE(page, nullptr);
        changed = unchanged = 0;
    }
    // The page is destroyed before ReleasePageObjects and FreeLibrary, since its dialog came from
    // that library; ctx is reset so a second Close only touches the page.
    void Close()
    {
        pcl6test::CloseStandInPage(&page, &sheet);
        if (ctx) {
            ReleasePageObjects(ctx.get());
            FreeLibrary(ctx->resourceLibrary);
            ctx.reset();
        }
    }
    // Sends PSN_APPLY from the sheet as the property sheet would and returns the page's
    // DWLP_MSGRESULT: PSNRET_NOERROR lets the sheet close, PSNRET_INVALID_NOCHANGEPAGE keeps it
    // open.
    LRESULT Apply()
    {
        NMHDR header = {sheet, 0, static_cast<UINT>(PSN_APPLY)};
        SendMessageW(page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&header));
        return GetWindowLongPtrW(page, DWLP_MSGRESULT);
    }
    // Selects each item whose data equals data, so the last match wins; CBN_SELCHANGE is sent even
    // when nothing matched, leaving the selection unchanged.
    void Choose(int combo, LPARAM data)
    {
        HWND list = GetDlgItem(page, combo);
        const int count = static_cast<int>(SendMessageW(list, CB_GETCOUNT, 0, 0));
        for (int i = 0; i < count; ++i)
            if (SendMessageW(list, CB_GETITEMDATA, i, 0) == data)
                SendMessageW(list, CB_SETCURSEL, i, 0);
        SendMessageW(page, WM_COMMAND, MAKEWPARAM(combo, CBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
    }
    bool Visible(int id) { return (GetWindowLongW(GetDlgItem(page, id), GWL_STYLE) & WS_VISIBLE) != 0; }
    bool Usable(int id) { return Visible(id) && IsWindowEnabled(GetDlgItem(page, id)); }
    // The buffer holds 32 WCHARs (64 bytes); a longer value makes GetPrinterDataW fail and reads
    // as "(none)", and a non-REG_SZ value reads as "(not text)".
    std::u16string Stored(const WCHAR* name)
    {
        WCHAR text[32] = {};
        DWORD type = 0, needed = 0;
        if (GetPrinterDataW(printer, const_cast<LPWSTR>(name), &type, reinterpret_cast<BYTE*>(text), sizeof text,
                            &needed) != ERROR_SUCCESS)
            return u"(none)";
        return type == REG_SZ ? qo::U16(text) : u"(not text)";
    }
    std::u16string String(UINT id)
    {
        // Holds at most 511 characters plus the terminator; an id missing from the library gives
        // an empty string.
        WCHAR text[512] = {};
        LoadStringW(ctx->resourceLibrary, id, text, 512);
        return qo::U16(text);
    }

    HANDLE printer = nullptr;
    // Keeps the simulated USB device registered for as long as the fixture lives; Start replaces
    // it for each new simulator.
    std::unique_ptr<qotest::SimDeviceEntry> entry;
    std::unique_ptr<DriverUiContext> ctx;
    HWND sheet = nullptr, page = nullptr;
};

// A token without the Administrators group enabled, for this thread while the page opens.
class NotAdministrator {
public:
    // The Administrators SID is passed as a SID to disable, so the restricted token keeps it only
    // as deny-only; the duplicate is an impersonation token set on this thread only.
    NotAdministrator()
    {
        HANDLE token = nullptr, restricted = nullptr;
        OpenProcessToken(GetCurrentProcess(), TOKEN_ALL_ACCESS, &token);
        SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
        PSID administrators = nullptr;
        AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0,
                                 &administrators);
        SID_AND_ATTRIBUTES disable{administrators, 0};
        // Each step runs only if the one before succeeded; if any fails active_ stays false and
        // the test's ASSERT on Active stops the case.
        if (token && CreateRestrictedToken(token, 0, 1, &disable, 0, nullptr, 0, nullptr, &restricted) &&
            DuplicateToken(restricted, SecurityImpersonation, &impersonation_))
            active_ = SetThreadToken(nullptr, impersonation_) != FALSE;
        if (restricted)
            CloseHandle(restricted);
        if (token)
            CloseHandle(token);
        FreeSid(administrators);
    }
    ~NotAdministrator()
    {
        // Called whether or not the thread token was set, so the thread always leaves with its own
        // token.
        RevertToSelf();
        if (impersonation_)
            CloseHandle(impersonation_);
    }
    bool Active() const { return active_; }

private:
    HANDLE impersonation_ = nullptr;
    bool active_ = false;
};

TEST_F(DeviceSettingsPageTest, ControlsAndRequestsByPortDeviceAndUser)
{
    // deviceControls, shutdownShown and queried are the expected page state; sleepData and
    // shutdownData are the combo item data expected when the device controls show.
    struct Case {
        const char* what;
        const char16_t* port;
        const char16_t* monitor;
        std::vector<std::string> switches;
        bool queuedJob, notAdministrator;
        bool deviceControls, shutdownShown, queried;
        int sleepData, shutdownData;
    };
    // Example: in the second case the device's Sleeptime of 900 seconds shows as sleep data 15,
    // that is 900 / 60 minutes.
    const Case cases[] = {
        {"USB, ready and idle", kUsbPort, u"Dynamic Print Monitor", {}, false, false, true, true, true, 1, 4},
        {"USB, ready, shutdown off in the device", kUsbPort, u"Dynamic Print Monitor",
         {"--acl-state", qotest::WritePhoneBookJson("page-noshut", R"({"EnableShut": 0, "Sleeptime": 900})")},
         false, false, true, false, true, 15, 4},
        {"USB, busy status", kUsbPort, u"Dynamic Print Monitor", {"--status-block", kBusy}, false, false, true, true,
         false, 1, 4},
        // Not asked, the device counts as one with shutdown off: its controls are hidden.
        {"USB, a job in the queue", kUsbPort, u"Dynamic Print Monitor", {}, true, false, true, false, false, 1, 4},
        {"USB, no answer", kUsbPort, u"Dynamic Print Monitor", {"--status-fail", "100"}, false, false, true, true,
         false, 1, 4},
        {"USB, not an administrator", kUsbPort, u"Dynamic Print Monitor", {}, false, true, false, false, false, 0, 0},
        {"TCP/IP", u"QoPageNetPort", u"TCPMON.DLL", {}, false, false, false, false, false, 0, 0},
        {"WSD", u"QoPageNetPort", u"WSD Port Monitor", {}, false, false, false, false, false, 0, 0},
        {"the maker's TCP monitor", u"QoPageNetPort", u"Quorel TCP MON", {}, false, false, false, false, false, 0, 0},
        {"FILE:", u"FILE:", nullptr, {}, false, false, false, false, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UsePort(c.port, c.monitor);
        auto sim = Start(c.switches);
        DOC_INFO_1W doc = {const_cast<LPWSTR>(L"queued"), nullptr, const_cast<LPWSTR>(L"RAW")};
        // A RAW job is started so the queue holds a job while the page opens; AbortPrinter after
        // Open removes it so the next case starts with an empty queue.
        DWORD job = c.queuedJob ? StartDocPrinterW(printer, 1, reinterpret_cast<BYTE*>(&doc)) : 0;
        if (c.queuedJob) {
            ASSERT_NE(job, 0u);
        }
        {
            // The inner scope destroys NotAdministrator right after Open, so the checks and Close
            // run with the process's own token again.
            std::unique_ptr<NotAdministrator> user;
            if (c.notAdministrator) {
                user = std::make_unique<NotAdministrator>();
                ASSERT_TRUE(user->Active());
            }
            Open();
        }
        if (job)
            AbortPrinter(printer);
        // The label is only checked for visibility; the combo and check box must also be enabled.
        for (int id : {IDC_DEVICE_SLEEP_COMBO, IDC_DEVICE_SILENT_CHECK, IDC_DEVICE_SLEEP_LABEL})
            EXPECT_EQ(id == IDC_DEVICE_SLEEP_LABEL ? Visible(id) : Usable(id), c.deviceControls) << id;
        for (int id : {IDC_DEVICE_SHUTDOWN_GROUP, IDC_DEVICE_SHUTDOWN_TIME_LABEL,
                       IDC_DEVICE_SHUTDOWN_CONDITION_LABEL, IDC_DEVICE_SHUTDOWN_TIME_COMBO,
                       IDC_DEVICE_SHUTDOWN_CONDITION_COMBO})
            EXPECT_EQ(id >= IDC_DEVICE_SHUTDOWN_TIME_COMBO ? Usable(id) : Visible(id), c.shutdownShown) << id;
        for (int id : {IDC_DEVICE_DRIVER_NAME, IDC_DEVICE_VERSION, IDC_DEVICE_WEB_BUTTON, IDC_DEVICE_FONT_BUTTON})
            EXPECT_TRUE(Usable(id)) << id;
        const std::string log = sim->Text("acl.log");
        // The case's queried flag is compared with whether acl.log holds a "21 " request.
        EXPECT_EQ(log.find("21 ") != std::string::npos, c.queried) << log;
        if (c.deviceControls) {
            EXPECT_EQ(GetComboData(page, IDC_DEVICE_SLEEP_COMBO), c.sleepData);
            EXPECT_EQ(GetComboData(page, IDC_DEVICE_SHUTDOWN_TIME_COMBO), c.shutdownData);
            EXPECT_EQ(GetComboData(page, IDC_DEVICE_SHUTDOWN_CONDITION_COMBO), 0);
            EXPECT_EQ(IsDlgButtonChecked(page, IDC_DEVICE_SILENT_CHECK), BST_UNCHECKED);
        }
        // Apply on a page without device access sends nothing.
        if (!c.deviceControls) {
            EXPECT_EQ(Apply(), PSNRET_NOERROR);
            const std::string after = sim->Text("acl.log");
            EXPECT_EQ(after.find("82 "), std::string::npos) << after;
            EXPECT_EQ(Stored(L"SleepTime"), u"(none)");
        }
        Close();
    }
}

// A printer that is a connection to a print server's printer (its name "\\server\printer"), even on a USB port
// and for an administrator: no device access.
TEST_F(DeviceSettingsPageTest, ConnectionGetsNoDeviceAccess)
{
    // The key name puts the server and the printer name after two commas; GetPrinterW level 1 then
    // shows whether the spooler reports the printer as a connection.
    const std::u16string connection = u"Printers\\Connections\\,,QOPRINTSERVER," + qo::U16(kPrinter);
    HKEY key;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, qo::W(connection), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(key);
    auto sim = Start();
    DWORD needed = 0;
    // The first call only asks for the size; a size of zero leaves name empty, which also leads to
    // the skip.
    GetPrinterW(printer, 1, nullptr, 0, &needed);
    std::vector<BYTE> info(needed ? needed : 1);
    const bool named = needed && GetPrinterW(printer, 1, info.data(), needed, &needed);
    const std::u16string name = named ? qo::U16(reinterpret_cast<PRINTER_INFO_1W*>(info.data())->pName) : u"";
    // Without a backslash in the name the spooler does not treat it as a connection, so the test
    // skips rather than test an ordinary printer.
    if (name.find(u'\\') == std::u16string::npos) {
        RegDeleteKeyW(HKEY_CURRENT_USER, qo::W(connection));
        GTEST_SKIP() << "the spooler answers no printer connections here";
    }
    Open();
    // Removed right after Open so the connection does not reach other tests.
    RegDeleteKeyW(HKEY_CURRENT_USER, qo::W(connection));
    for (int id : {IDC_DEVICE_SLEEP_COMBO, IDC_DEVICE_SILENT_CHECK, IDC_DEVICE_SHUTDOWN_TIME_COMBO,
                   IDC_DEVICE_SHUTDOWN_CONDITION_COMBO})
        EXPECT_FALSE(Usable(id)) << id;
    EXPECT_TRUE(Usable(IDC_DEVICE_FONT_BUTTON));
    EXPECT_EQ(Apply(), PSNRET_NOERROR);
    // An empty log means the page neither queried nor sent anything.
    EXPECT_EQ(sim->Text("acl.log"), "");
}

TEST_F(DeviceSettingsPageTest, ApplySendsAndStoresOnlyWhatTheDeviceTook)
{
    DialogDriver driver;
    auto sim = Start();
    Open();
    driver.ignore = sheet;
    // The user chooses 15 minutes and silent printing: the device's sleep time is read first.
    Choose(IDC_DEVICE_SLEEP_COMBO, 15);
    // The "83 0" request is already in the log when the choice is made, before any Apply.
    EXPECT_NE(sim->Text("acl.log").find("83 0"), std::string::npos);
    EXPECT_EQ(changed, 1);
    SendDlgItemMessageW(page, IDC_DEVICE_SILENT_CHECK, BM_CLICK, 0, 0);
    // The silent check updates the context at once, not at Apply.
    EXPECT_EQ(ctx->SilentPrintChoice, 1);
    EXPECT_EQ(Apply(), PSNRET_NOERROR);
    std::string log = sim->Text("acl.log");
    EXPECT_NE(log.find("82 15 \"\""), std::string::npos) << log;
    EXPECT_NE(log.find("86 1 \"\""), std::string::npos) << log;
    EXPECT_EQ(Stored(L"SleepTime"), u"15");
    EXPECT_EQ(Stored(L"SilentPrint"), u"1");

    // An apply with nothing changed sends nothing.
    const size_t lines = CountLines(sim->Text("acl.log"));
    EXPECT_EQ(Apply(), PSNRET_NOERROR);
    EXPECT_EQ(CountLines(sim->Text("acl.log")), lines);

    // A choice the busy device cannot take: the message, the sheet stays open, nothing sent or stored.
    Choose(IDC_DEVICE_SLEEP_COMBO, 30);
    const size_t chosen = CountLines(sim->Text("acl.log"));
    SetDeviceState(*sim, kBusy);
    EXPECT_EQ(Apply(), PSNRET_INVALID_NOCHANGEPAGE);
    ASSERT_FALSE(driver.tips.empty());
    EXPECT_EQ(driver.tips.back().text, String(IDS_PRINTER_BUSY));
    EXPECT_EQ(driver.tips.back().title, String(IDS_PROFILES_CAPTION));
    EXPECT_EQ(CountLines(sim->Text("acl.log")), chosen);
    // The rejected apply leaves the value stored by the first apply.
    EXPECT_EQ(Stored(L"SleepTime"), u"15");
    // Once the device is ready again the same apply goes through.
    SetDeviceState(*sim, kReady);
    EXPECT_EQ(Apply(), PSNRET_NOERROR);
    EXPECT_EQ(Stored(L"SleepTime"), u"30");
}

// What this computer stored last time and what the device holds now may differ (the device was changed from
// another computer or its panel): the apply compares the choice with both. A page that could not read the
// device at open shows the defaults, which never replace the device's values unless the user chose them.
TEST_F(DeviceSettingsPageTest, ApplySendsAChoiceThatDiffersFromWhatThePageShowedOrWhatWasStored)
{
    struct Case {
        const char* what;
        const char* device;                     // the device's settings (its sleep time in seconds)
        bool unreadAtOpen;                       // the readiness probe at open gets no answer
        const WCHAR *storedSleep, *storedSilent;
        int chooseSleep;                         // 0: the sleep list is left alone
        bool clickSilent;
        const char *sleepSent, *silentSent;      // the requests in acl.log, nullptr: none of that command
    };
    // Sleep times are in seconds: 60 shows as 1, 300 as 5, 900 as 15. In the first case stored 15
    // equals the choice but the device's 1 differs, so "82 15 " is sent; in the third the shown 5
    // differs from the stored 15, so "82 5 " is sent without any choice.
    const Case cases[] = {
        {"sleep time set back in the device since", R"({"Sleeptime": 60, "Silent": 0})", false, L"15", L"0", 15,
         false, "82 15 ", "86 0 "},
        {"silent printing turned off in the device since", R"({"Sleeptime": 60, "Silent": 0})", false, L"1", L"1", 0,
         true, "82 1 ", "86 1 "},
        {"what the device has differs from what was stored", R"({"Sleeptime": 300, "Silent": 1})", false, L"15",
         L"0", 0, false, "82 5 ", "86 1 "},
        {"the choice equals what was shown and stored", R"({"Sleeptime": 900, "Silent": 1})", false, L"15", L"1", 0,
         false, nullptr, nullptr},
        {"the device did not answer at open: the defaults shown stay off it", R"({"Sleeptime": 900, "Silent": 1})",
         true, L"15", L"1", 0, false, nullptr, nullptr},
        {"the device did not answer at open: only the chosen sleep time", R"({"Sleeptime": 900, "Silent": 1})", true,
         L"15", L"1", 5, false, "82 5 ", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UsePort(kUsbPort, u"Dynamic Print Monitor");
        // Stored as REG_SZ with the terminator counted in the byte length, before the page opens.
        for (auto [name, value] : {std::pair{L"SleepTime", c.storedSleep}, std::pair{L"SilentPrint", c.storedSilent}})
            SetPrinterDataW(printer, const_cast<LPWSTR>(name), REG_SZ, reinterpret_cast<BYTE*>(const_cast<WCHAR*>(value)),
                            (lstrlenW(value) + 1) * sizeof(WCHAR));
        std::vector<std::string> switches = {"--status-block", kReady, "--acl-state",
                                             qotest::WritePhoneBookJson("page-shown", c.device)};
        // Per the field comment, the probe at open gets no answer, so the page shows its defaults.
        if (c.unreadAtOpen)
            switches.insert(switches.end(), {"--status-fail", "1"});
        auto sim = Start(switches);
        Open();
        if (c.chooseSleep)
            Choose(IDC_DEVICE_SLEEP_COMBO, c.chooseSleep);
        if (c.clickSilent)
            SendDlgItemMessageW(page, IDC_DEVICE_SILENT_CHECK, BM_CLICK, 0, 0);
        EXPECT_EQ(Apply(), PSNRET_NOERROR);
        const std::string log = sim->Text("acl.log");
        // First checks that each request appears exactly when expected; the trailing space in the
        // expected text keeps "82 1 " from matching "82 15 ".
        EXPECT_EQ(log.find("82 ") != std::string::npos, c.sleepSent != nullptr) << log;
        EXPECT_EQ(log.find("86 ") != std::string::npos, c.silentSent != nullptr) << log;
        for (const char* sent : {c.sleepSent, c.silentSent}) {
            if (sent) {
                EXPECT_NE(log.find(sent), std::string::npos) << log;
            }
        }
        Close();
    }
}

TEST_F(DeviceSettingsPageTest, NothingChosenNeverBlocksTheSheet)
{
    DialogDriver driver;
    auto sim = Start({"--status-block", kReady});
    Open();
    driver.ignore = sheet;
    // Nothing stored yet: the apply would send the shown values, but the device has become busy.
    SetDeviceState(*sim, kBusy);
    // The busy device would refuse the shown values, yet with nothing chosen the apply returns
    // PSNRET_NOERROR, shows no tip, sends no "82 " request and stores nothing.
    EXPECT_EQ(Apply(), PSNRET_NOERROR);
    EXPECT_TRUE(driver.tips.empty());
    EXPECT_EQ(Stored(L"SleepTime"), u"(none)");
    EXPECT_EQ(Stored(L"SilentPrint"), u"(none)");
    EXPECT_EQ(sim->Text("acl.log").find("82 "), std::string::npos);
}

TEST_F(DeviceSettingsPageTest, ShutdownChoicesAreSentOnlyWhenTheyDifferFromTheDevice)
{
    // A device that did not answer in time would show the busy message: answered and failed, never waited on.
    DialogDriver driver;
    auto sim = Start();
    Open();
    driver.ignore = sheet;
    // Sleep and silent as stored: only the shutdown choices matter here.
    for (auto [name, value] : {std::pair{L"SleepTime", L"1"}, std::pair{L"SilentPrint", L"0"}})
        SetPrinterDataW(printer, const_cast<LPWSTR>(name), REG_SZ, reinterpret_cast<BYTE*>(const_cast<WCHAR*>(value)),
                        (lstrlenW(value) + 1) * sizeof(WCHAR));
    // Choosing the value the device already has reads the shutdown time from the device, counts as
    // unchanged, and sends no "20 " request at Apply.
    Choose(IDC_DEVICE_SHUTDOWN_TIME_COMBO, 4);   // what the device has
    std::string log = sim->Text("acl.log");
    EXPECT_NE(log.find("\"<!--#ssi IDr OID_PLATFORM_AUTO_SHUTDOWN_TIME -->\""), std::string::npos) << log;
    EXPECT_EQ(unchanged, 1);
    EXPECT_EQ(Apply(), PSNRET_NOERROR);
    EXPECT_EQ(sim->Text("acl.log").find("20 "), std::string::npos);

    Choose(IDC_DEVICE_SHUTDOWN_TIME_COMBO, 8);
    Choose(IDC_DEVICE_SHUTDOWN_CONDITION_COMBO, 1);
    EXPECT_EQ(Apply(), PSNRET_NOERROR);
    log = sim->Text("acl.log");
    EXPECT_NE(log.find("\"OID_PLATFORM_AUTO_SHUTDOWN_TIME=8\""), std::string::npos) << log;
    EXPECT_NE(log.find("\"OID_PLATFORM_AUTO_SHUTDOWN_CONDITION=1\""), std::string::npos) << log;
    // acl-state.json shows the simulator took the new shutdown time of 8.
    EXPECT_NE(sim->Text("acl-state.json").find("\"Shuttime\": 8"), std::string::npos);
    // Sent once: the next apply has nothing to send.
    const size_t lines = CountLines(log);
    EXPECT_EQ(Apply(), PSNRET_NOERROR);
    EXPECT_EQ(CountLines(sim->Text("acl.log")), lines);
    // The message after << is built only when the check fails, that is when tips is non-empty, so
    // front() always has an element.
    EXPECT_TRUE(driver.tips.empty()) << qo::Narrow(driver.tips.front().text);
}

TEST_F(DeviceSettingsPageTest, DriverNameAndVersionFromTheInfFiles)
{
    WCHAR windows[MAX_PATH];
    GetWindowsDirectoryW(windows, MAX_PATH);
    const std::u16string inf = qo::U16(windows) + u"\\inf";
    CreateDirectoryW(qo::W(inf), nullptr);
    const std::u16string file = inf + u"\\oem9701.inf";
    // The page reads the driver's name from the INF's section entry and the version after the
    // comma in DriverVer; FILE: keeps the device out of the test.
    ASSERT_TRUE(pcl6test::WriteBytes(
        qo::W(file), "[Version]\r\nDriverVer=03/04/2026,6.1.0.7\r\n[Quorel]\r\nQoDevicePage Driver=qorowan.inf\r\n"));
    UsePort(u"FILE:", nullptr);
    Open();
    WCHAR text[128] = {};
    GetDlgItemTextW(page, IDC_DEVICE_DRIVER_NAME, text, 128);
    EXPECT_EQ(qo::U16(text), u"QoDevicePage Driver");
    GetDlgItemTextW(page, IDC_DEVICE_VERSION, text, 128);
    EXPECT_EQ(qo::U16(text), u"6.1.0.7");
    // The INF is removed at the end; an EXPECT failure does not return, so it is removed then too.
    DeleteFileW(qo::W(file));
}

TEST_F(DeviceSettingsPageTest, MakerAddressIsAWebAddressOrTheBuiltInOne)
{
    const std::u16string key = u"Software\\QoDevicePage Driver";
    struct Case {
        const char16_t* stored;   // null: no value
        bool kept;
    };
    const Case cases[] = {
        {nullptr, false},
        {u"https://printers.example/cedar", true},
        {u"HTTP://printers.example/", true},
        {u"C:\\windows\\system32\\calc.exe", false},
        {u"file:///C:/windows/win.ini", false},
        {u"https://x.example/\" --flag", false},
    };
    WCHAR builtIn[kMakerAddressChars];
    GetMakerAddress(L"QoDevicePage Missing", builtIn);
    EXPECT_EQ(std::u16string(qo::U16(builtIn)).rfind(u"https://", 0), 0u);
    // Each case clears the key first; only the two http and https values are kept, the scheme
    // matched without regard to case, while a program path, a file URL and a value with a quote
    // and a space all give the built-in address.
    for (const Case& c : cases) {
        RegDeleteTreeW(HKEY_LOCAL_MACHINE, qo::W(key));
        if (c.stored) {
            HKEY k;
            ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, qo::W(key), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr), 0);
            // The byte length counts the terminator: (characters + 1) * 2.
            RegSetValueExW(k, L"SupportAddress", 0, REG_SZ, reinterpret_cast<const BYTE*>(c.stored),
                           DWORD((std::u16string(c.stored).size() + 1) * 2));
            RegCloseKey(k);
        }
        WCHAR address[kMakerAddressChars];
        GetMakerAddress(L"QoDevicePage Driver", address);
        EXPECT_EQ(qo::U16(address), c.kept ? std::u16string(c.stored) : qo::U16(builtIn))
            << (c.stored ? qo::Narrow(c.stored) : "none");
    }
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, qo::W(key));
}

TEST_F(DeviceSettingsPageTest, WebButtonOpensTheAddressWithTheRegisteredProgram)
{
    // The https scheme opens the stub, which writes its command line to %TEMP%\qo-url-stub.txt.
    const std::u16string command = u"\"" + pcl6test::HelperProgram("pcl6_urlstub") + u"\" \"%1\"";
    const WCHAR* schemeKey = L"Software\\Classes\\https\\shell\\open\\command";
    WCHAR saved[1024] = {};
    DWORD savedSize = sizeof saved;
    // The existing https command is read first so it can be put back after the test.
    const bool hadCommand =
        RegGetValueW(HKEY_LOCAL_MACHINE, schemeKey, nullptr, RRF_RT_REG_SZ, nullptr, saved, &savedSize) == ERROR_SUCCESS;
    HKEY k;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, schemeKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr), 0);
    RegSetValueExW(k, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()), DWORD((command.size() + 1) * 2));
    const std::u16string record = pcl6test::TempPath(u"qo-url-stub.txt");
    DeleteFileW(qo::W(record));

    UsePort(u"FILE:", nullptr);
    Open();
    SendDlgItemMessageW(page, IDC_DEVICE_WEB_BUTTON, BM_CLICK, 0, 0);
    std::string line;
    // Polls up to 100 times at 100 ms, about ten seconds, stopping at the first non-empty read of
    // the stub's record.
    for (int i = 0; i < 100 && line.empty(); ++i) {
        Sleep(100);
        line = pcl6test::ReadBytes(qo::W(record));
    }
    WCHAR expected[kMakerAddressChars];
    // Compares against GetMakerAddress for the context's driver name, so the check holds whether a
    // registered address or the built-in one is used.
    GetMakerAddress(ctx->driverName, expected);
    EXPECT_NE(line.find(qo::Narrow(qo::U16(expected))), std::string::npos) << line;

    if (hadCommand)
        RegSetValueExW(k, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(saved), (lstrlenW(saved) + 1) * 2);
    RegCloseKey(k);
    DeleteFileW(qo::W(record));
}

}  // namespace
