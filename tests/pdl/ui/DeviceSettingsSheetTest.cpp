// The device settings page in the real printer properties shown by sheethost.exe, with the installed library,
// against the device simulator started as a user starts it ("--state ready") behind the printer's USB port:
// a sleep time chosen on the page reaches the device at OK, the next sheet shows what the device keeps, and
// sheethost's exit code tells OK from Cancel.
#include "Pcl6TestSupport.h"
#include "Pcl6UiRes.h"
#include "TestPrinters.h"

#include <commctrl.h>
#include <prsht.h>

#include <memory>
#include <string>

#include "DeviceSim.h"
#include "QoPortConfig.h"
#include "SimDevice.h"

using namespace pcl6test;

namespace {

constexpr char16_t kPrinter[] = u"QoTest Device Sheet";
constexpr char16_t kDriver[] = u"Quorel Cedar QA Device PCL6";   // of the series: the sheet has the page
constexpr char16_t kPort[] = u"USB114";

std::u16string Quoted(const std::u16string& text) { return u"\"" + text + u"\""; }

// The texts of the windows of a process other than the sheet (the message a page shows over it).
struct WindowSearch {
    DWORD process;
    HWND sheet;
    std::string texts;
};

BOOL CALLBACK CollectChildText(HWND child, LPARAM search)
{
    WCHAR text[256] = {};
    GetWindowTextW(child, text, 256);
    if (text[0])
        reinterpret_cast<WindowSearch*>(search)->texts += qo::Narrow(qo::U16(text)) + " | ";
    return TRUE;
}

BOOL CALLBACK CollectWindowTexts(HWND window, LPARAM search)
{
    auto* s = reinterpret_cast<WindowSearch*>(search);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == s->process && window != s->sheet && IsWindowVisible(window))
        EnumChildWindows(window, CollectChildText, search);
    return TRUE;
}

std::string OtherWindowTexts(DWORD process, HWND sheet)
{
    WindowSearch search{process, sheet, ""};
    EnumWindows(CollectWindowTexts, reinterpret_cast<LPARAM>(&search));
    return search.texts;
}

class DeviceSettingsSheet : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        TearDownTestSuite();  // nothing stored by an earlier run
        QoPortConfig port;
        port.name = kPort;
        port.monitor = u"Dynamic Print Monitor";
        ASSERT_EQ(QoWritePort(port), ERROR_SUCCESS);
        ASSERT_TRUE(WritePrinterKey(qo::W(kPrinter), kPort, kDriver));
        ASSERT_TRUE(WriteDriverSuffix(kDriver, u"enus"));
    }
    static void TearDownTestSuite()
    {
        DeletePrinterAndDriverKeys(kPrinter, kDriver);
        QoDeletePort(qo::W(kPort));
    }
    void TearDown() override { End(); }
    void End()
    {
        if (process) {
            if (WaitForSingleObject(process, 0) == WAIT_TIMEOUT)
                TerminateProcess(process, 3);
            CloseHandle(process);
        }
        process = nullptr;
        sheet = page = nullptr;
    }
    // The simulator on the printer's USB port, started with these switches.
    void StartDevice(const std::vector<std::string>& switches)
    {
        sim = std::make_unique<qotest::DeviceSim>(qotest::LoopbackAddress("127.0.0.114"), switches);
        ASSERT_TRUE(sim->Ready());
        entry.reset();
        entry.reset(new qotest::SimDeviceEntry(qotest::kUsbPrintClass, u"USB\\VID_F0C3&PID_CE0F\\QOSHEET114", 114,
                                               qo::Widen(sim->Address()) + u":9101", 500));
    }
    // sheethost's printer properties with the library of the driver folder, on the device settings page.
    bool Start()
    {
        sheet = StartSheetHost(u"--device --dll " + Quoted(DriverFolder() + u"\\qorowanPCL6UI.dll") + u" " +
                                   Quoted(kPrinter),
                               std::u16string(kPrinter) + u" Properties", &process, &processId);
        if (!sheet)
            return false;
        HWND tabs = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETTABCONTROL, 0, 0));
        const int count = static_cast<int>(SendMessageW(tabs, TCM_GETITEMCOUNT, 0, 0));
        for (int i = 0; i < count && !page; ++i) {
            SendMessageW(sheet, PSM_SETCURSEL, i, 0);
            HWND current = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
            if (GetDlgItem(current, IDC_DEVICE_SLEEP_COMBO))
                page = current;
        }
        return page != nullptr;
    }
    LRESULT SleepChoice()
    {
        HWND combo = GetDlgItem(page, IDC_DEVICE_SLEEP_COMBO);
        const LRESULT index = SendMessageW(combo, CB_GETCURSEL, 0, 0);
        return index < 0 ? index : SendMessageW(combo, CB_GETITEMDATA, index, 0);
    }
    // Chooses the row of that many minutes as a user does: the selection, then its notification to the page.
    // False when the page has not handled it after 15 s; then what the other windows of the process say (the
    // message the page shows over the sheet) goes into *shown.
    bool ChooseSleep(LPARAM minutes, std::string* shown)
    {
        HWND combo = GetDlgItem(page, IDC_DEVICE_SLEEP_COMBO);
        const int rows = static_cast<int>(SendMessageW(combo, CB_GETCOUNT, 0, 0));
        for (int i = 0; i < rows; ++i)
            if (SendMessageW(combo, CB_GETITEMDATA, i, 0) == minutes)
                SendMessageW(combo, CB_SETCURSEL, i, 0);
        DWORD_PTR result = 0;
        if (SendMessageTimeoutW(page, WM_COMMAND, MAKEWPARAM(IDC_DEVICE_SLEEP_COMBO, CBN_SELCHANGE),
                                reinterpret_cast<LPARAM>(combo), SMTO_NORMAL, 15000, &result))
            return true;
        *shown = OtherWindowTexts(processId, sheet);
        return false;
    }
    // Presses a button of the sheet: true when the sheet closed within 30 s, with sheethost's exit code in
    // exitCode; otherwise what the other windows of the process say (the message over the sheet) goes into
    // *shown.
    bool Press(int button, std::string* shown)
    {
        PostMessageW(sheet, PSM_PRESSBUTTON, button, 0);
        const bool closed = WaitForSingleObject(process, 30000) == WAIT_OBJECT_0;
        if (!closed)
            *shown = OtherWindowTexts(processId, sheet);
        if (!closed || !GetExitCodeProcess(process, &exitCode))
            exitCode = STILL_ACTIVE;
        End();
        return closed;
    }
    void Store(const WCHAR* name, const WCHAR* value)
    {
        HANDLE printer = nullptr;
        ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(qo::W(kPrinter)), &printer, nullptr));
        EXPECT_EQ(SetPrinterDataW(printer, const_cast<LPWSTR>(name), REG_SZ,
                                  reinterpret_cast<BYTE*>(const_cast<WCHAR*>(value)), (lstrlenW(value) + 1) * sizeof(WCHAR)),
                  ERROR_SUCCESS);
        ClosePrinter(printer);
    }
    std::u16string Stored(const WCHAR* name)
    {
        HANDLE printer = nullptr;
        if (!OpenPrinterW(const_cast<LPWSTR>(qo::W(kPrinter)), &printer, nullptr))
            return u"(no printer)";
        WCHAR text[32] = {};
        DWORD type = 0, needed = 0;
        const DWORD rc = GetPrinterDataW(printer, const_cast<LPWSTR>(name), &type, reinterpret_cast<BYTE*>(text),
                                         sizeof text, &needed);
        ClosePrinter(printer);
        return rc == ERROR_SUCCESS ? qo::U16(text) : u"(none)";
    }

    std::unique_ptr<qotest::DeviceSim> sim;
    std::unique_ptr<qotest::SimDeviceEntry> entry;
    HANDLE process = nullptr;
    DWORD processId = 0;
    DWORD exitCode = STILL_ACTIVE;
    HWND sheet = nullptr, page = nullptr;
};

TEST_F(DeviceSettingsSheet, SleepTimeChosenOnThePageReachesTheReadyDevice)
{
    StartDevice({"--state", "ready"});
    ASSERT_TRUE(Start());
    EXPECT_EQ(SleepChoice(), 1) << "the device's 60 seconds";
    std::string shown;
    ASSERT_TRUE(ChooseSleep(5, &shown)) << "the page answered with a message: " << shown;
    ASSERT_TRUE(Press(PSBTN_OK, &shown)) << "the sheet stayed open: " << shown;
    EXPECT_EQ(exitCode, 0u) << "sheethost's exit code after OK";
    const std::string log = sim->Text("acl.log");
    EXPECT_NE(log.find("82 5 \"\""), std::string::npos) << log;
    EXPECT_NE(sim->Text("acl-state.json").find("\"Sleeptime\": 300"), std::string::npos) << sim->Text("acl-state.json");
    EXPECT_EQ(Stored(L"SleepTime"), u"5");

    // The next sheet shows the device's new sleep time; Cancel sends nothing.
    ASSERT_TRUE(Start());
    EXPECT_EQ(SleepChoice(), 5);
    const size_t asked = sim->Text("acl.log").size();
    EXPECT_TRUE(Press(PSBTN_CANCEL, &shown)) << shown;
    EXPECT_EQ(exitCode, 1u) << "sheethost's exit code after Cancel";
    EXPECT_EQ(sim->Text("acl.log").find("82 ", asked), std::string::npos);
}

// This computer stored 15 minutes the last time, and the device has been set back to 1 minute since (here:
// the simulator started again, with its default). The page shows the device's minute; choosing 15 minutes
// again sends them, although they equal what this computer stored.
TEST_F(DeviceSettingsSheet, AChoiceDifferentFromWhatThePageShowedReachesTheDeviceEvenWhenStored)
{
    Store(L"SleepTime", L"15");
    Store(L"SilentPrint", L"0");
    StartDevice({"--state", "ready"});
    ASSERT_TRUE(Start());
    EXPECT_EQ(SleepChoice(), 1) << "the device's 60 seconds";
    std::string shown;
    ASSERT_TRUE(ChooseSleep(15, &shown)) << "the page answered with a message: " << shown;
    ASSERT_TRUE(Press(PSBTN_OK, &shown)) << "the sheet stayed open: " << shown;
    EXPECT_EQ(exitCode, 0u);
    EXPECT_NE(sim->Text("acl.log").find("82 15 \"\""), std::string::npos) << sim->Text("acl.log");
    EXPECT_NE(sim->Text("acl-state.json").find("\"Sleeptime\": 900"), std::string::npos) << sim->Text("acl-state.json");
    EXPECT_EQ(Stored(L"SleepTime"), u"15");
}

}  // namespace
