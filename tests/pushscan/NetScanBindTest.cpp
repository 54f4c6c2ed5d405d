// netscanbind.exe run as the installer runs it, its debugger output read through the debugging interface:
// the scanner search against simulated still-image devices with the Still Image service reconfigured to a
// service program of our own (and a dependent service), the program start with the scanner's name, the
// shortcuts read back with lnkinfo, and the refused arguments.
#include "qotest.h"
#include "qocommand.h"
#include "DeviceSim.h"
#include "SimDevice.h"
#include "QoWide.h"
#include <shlobj.h>
#include <cstdio>
#include <vector>

namespace {

// The device interface class of the simulated scanners; it also forms part of the DeviceClasses
// registry key each Scanner writes.
const char16_t kStillImageClass[] = u"{6BDD1FC6-810F-11D0-BEC7-08002BE2092F}";
// A service made to depend on StiSvc, so the program's stop and start of StiSvc has to handle a
// dependent.
const WCHAR kDependent[] = L"QoStiDependent";

std::string Env(const char* name)
{
    // An unset variable gives an empty string rather than a null pointer.
    const char* v = getenv(name);
    return v ? v : "";
}

// Converts a Unix path to Windows spelling through the Z: drive, e.g. /tmp/a.ini becomes
// Z:\tmp\a.ini.
std::u16string WinPath(const std::string& unixPath)
{
    std::u16string path = u"Z:" + qo::Widen(unixPath);
    for (char16_t& c : path)
        if (c == u'/') c = u'\\';
    return path;
}

// Unix path of a file on drive C: of the prefix.
std::string PrefixPath(const std::u16string& windowsPath)
{
    std::string rest = qo::Narrow(windowsPath.substr(3));
    for (char& c : rest)
        if (c == '\\') c = '/';
    return Env("WINEPREFIX") + "/drive_c/" + rest;
}

std::string ReadText(const std::string& unixPath)
{
    // A missing file reads as empty, which the polling loops rely on.
    std::string text;
    if (FILE* f = fopen(unixPath.c_str(), "rb")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof(buf), f)) > 0) text.append(buf, n);
        fclose(f);
    }
    return text;
}

std::string RunTool(const std::string& command) { return qotest::UnixCommandOutput(command); }

struct RunResult {
    // 999 stays when the process never started or its exit was never seen.
    DWORD exitCode = 999;
    std::vector<std::string> traces;
    // Matches the whole string, so expected traces carry their own line endings.
    bool Has(const std::string& text) const
    {
        for (const std::string& t : traces)
            if (t == text) return true;
        return false;
    }
    int Count(const std::string& prefix) const
    {
        int n = 0;
        // compare returns 0 when the trace starts with prefix.
        for (const std::string& t : traces) n += t.compare(0, prefix.size(), prefix) == 0;
        return n;
    }
};

// Runs the stage's netscanbind.exe with arguments as a debuggee and collects every debugger output string.
RunResult RunNetScanBind(const std::u16string& arguments)
{
    RunResult run;
    std::u16string exe = WinPath(Env("QO_STAGE_DIR") + "/netscanbind.exe");
    std::u16string line = u"\"" + exe + u"\" " + arguments;
    STARTUPINFOW si = {};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi = {};
    // DEBUG_ONLY_THIS_PROCESS makes the test the debugger of netscanbind alone, so its
    // OutputDebugString text arrives here while processes it starts run undebugged.
    if (!CreateProcessW(qo::W(exe), qo::W(line), nullptr, nullptr, FALSE, DEBUG_ONLY_THIS_PROCESS, nullptr, nullptr,
                        &si, &pi)) {
        ADD_FAILURE() << "CreateProcessW failed " << GetLastError();
        return run;
    }
    for (bool done = false; !done;) {
        DEBUG_EVENT event = {};
        // Two minutes without any event ends the loop and leaves exitCode at 999.
        if (!WaitForDebugEvent(&event, 120000)) break;
        DWORD status = DBG_CONTINUE;
        switch (event.dwDebugEventCode) {
        case OUTPUT_DEBUG_STRING_EVENT: {
            const OUTPUT_DEBUG_STRING_INFO& info = event.u.DebugString;
            // The size doubles for Unicode text, and two spare zero bytes that are never read into
            // terminate the string for either width.
            std::vector<char> bytes(info.nDebugStringLength * (info.fUnicode ? 2 : 1) + 2, 0);
            SIZE_T got = 0;
            ReadProcessMemory(pi.hProcess, info.lpDebugStringData, bytes.data(), bytes.size() - 2, &got);
            std::string text = info.fUnicode ? qo::Narrow(qo::U16(reinterpret_cast<const WCHAR*>(bytes.data())))
                                             : std::string(bytes.data());
            run.traces.push_back(text);
            break;
        }
        case CREATE_PROCESS_DEBUG_EVENT:
            // Image file handles in these events are the debugger's to close; left open, they
            // would keep the files in use.
            if (event.u.CreateProcessInfo.hFile) CloseHandle(event.u.CreateProcessInfo.hFile);
            break;
        case LOAD_DLL_DEBUG_EVENT:
            if (event.u.LoadDll.hFile) CloseHandle(event.u.LoadDll.hFile);
            break;
        case EXCEPTION_DEBUG_EVENT:
            // The initial breakpoint is continued; any other exception goes back to netscanbind
            // unhandled, so its own handlers, or its exit, follow.
            if (event.u.Exception.ExceptionRecord.ExceptionCode != EXCEPTION_BREAKPOINT)
                status = DBG_EXCEPTION_NOT_HANDLED;
            break;
        case EXIT_PROCESS_DEBUG_EVENT:
            run.exitCode = event.u.ExitProcess.dwExitCode;
            done = true;
            break;
        }
        // Every event, handled or not, must be continued or the debuggee stays suspended.
        ContinueDebugEvent(event.dwProcessId, event.dwThreadId, status);
    }
    WaitForSingleObject(pi.hProcess, 10000);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return run;
}

void WriteUtf16File(const std::u16string& windowsPath, const std::u16string& text)
{
    // CREATE_ALWAYS replaces any existing file; a failed open is recorded as a fatal failure and
    // returns from this helper only.
    HANDLE file = CreateFileW(qo::W(windowsPath), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << qo::Narrow(windowsPath);
    // A byte order mark leads the UTF-16 text; WriteFile is given 2 bytes per character.
    std::u16string data = u"\xFEFF" + text;
    DWORD written = 0;
    WriteFile(file, data.data(), static_cast<DWORD>(data.size() * 2), &written, nullptr);
    CloseHandle(file);
}

std::u16string WindowsDir()
{
    WCHAR dir[MAX_PATH];
    GetWindowsDirectoryW(dir, MAX_PATH);
    return qo::U16(dir);
}

void MakeFolders(const std::u16string& path)
{
    for (size_t i = 3; i <= path.size(); ++i)
        if (i == path.size() || path[i] == u'\\') CreateDirectoryW(qo::W(path.substr(0, i)), nullptr);
}

DWORD ServiceState(const WCHAR* name)
{
    SC_HANDLE scm = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
    SC_HANDLE service = OpenServiceW(scm, name, SERVICE_QUERY_STATUS);
    // A service that cannot be opened reports 0, since status starts zeroed.
    SERVICE_STATUS status = {};
    if (service) QueryServiceStatus(service, &status);
    if (service) CloseServiceHandle(service);
    CloseServiceHandle(scm);
    return status.dwCurrentState;
}

// The model "QoScan1": its INI file, scan application and uninstaller; the Still Image service and a dependent
// run our helper service, which logs its starts and stops.
class NetScanBindTest : public ::testing::Test {
protected:
    // Runs once for the suite. It gives StiSvc the helper as its program, adds the dependent
    // service, and lays out QoScan1's INI file, scan applications and uninstaller under the
    // Windows folder.
    static void SetUpTestSuite()
    {
        helper_ = WinPath(Env("QO_BINARY_DIR") + "/tests/pushscan/bin/pushscanhelper.exe");
        serviceLog_ = Env("QO_BINARY_DIR") + "/tests/pushscan/services.log";
        SC_HANDLE scm = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
        SC_HANDLE sti = OpenServiceW(scm, L"StiSvc", SERVICE_ALL_ACCESS);
        ASSERT_TRUE(sti) << GetLastError();
        // Both services run the same helper, which is told its name and the shared log it appends
        // starts and stops to.
        std::u16string stiCommand = u"\"" + helper_ + u"\" --service StiSvc \"" + WinPath(serviceLog_) + u"\"";
        // Only the type, start mode and command change; SERVICE_NO_CHANGE and the null arguments
        // keep the rest.
        ASSERT_TRUE(ChangeServiceConfigW(sti, SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, SERVICE_NO_CHANGE,
                                         qo::W(stiCommand), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr))
            << GetLastError();
        std::u16string depCommand = u"\"" + helper_ + u"\" --service QoStiDependent \"" + WinPath(serviceLog_) + u"\"";
        // The dependency list is double-null terminated and holds one entry, StiSvc.
        SC_HANDLE dep = CreateServiceW(scm, kDependent, kDependent, SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS,
                                       SERVICE_DEMAND_START, SERVICE_ERROR_IGNORE, qo::W(depCommand), nullptr, nullptr,
                                       L"StiSvc\0", nullptr, nullptr);
        // CreateServiceW fails when an earlier run left the service behind; the service is then
        // opened as it is.
        if (!dep) dep = OpenServiceW(scm, kDependent, SERVICE_ALL_ACCESS);
        ASSERT_TRUE(dep) << GetLastError();
        CloseServiceHandle(dep);
        CloseServiceHandle(sti);
        CloseServiceHandle(scm);

        std::u16string windows = WindowsDir();
        // vid 4660 is 0x1234, and the product ids 4097, 22136 and 22137 are 0x1001, 0x5678 and
        // 0x5679. The Supported Devices names include one with a quote and one with / and :, for
        // the refusal and cleaning test.
        WriteUtf16File(windows + u"\\QoScan1.ini",
                       u"[TWAIN]\r\nFile Prefix=QoTwain\r\n"
                       u"[PushScan]\r\npush1=EntryA\r\npush2=EntryB\r\n"
                       u"[LLD]\r\nvid=4660\r\npid1(EntryA)=4097\r\npid1(EntryB)=22136\r\npid2(EntryB)=22137\r\n"
                       u"[Supported Devices]\r\n0x1001=Quorel Other 1\r\n0x5678=Quorel MF 5678\r\n"
                       u"0x5679=Quorel \"Quoted\"\r\n0x567a=Quorel a/b:c\r\n");
        // Uses the same drive as the Windows folder; the shortcut test expects the program paths
        // here.
        std::u16string appFolder = windows.substr(0, 2) + u"\\Program files\\quorel\\QoTwain\\PushScan";
        MakeFolders(appFolder);
        WriteUtf16File(appFolder + u"\\QoScan1App.exe", u"app");
        WriteUtf16File(appFolder + u"\\QoTwainApp.exe", u"app");
        std::u16string uninstallFolder = windows + u"\\system32\\quorel\\QoTwain\\UnSetupData";
        MakeFolders(uninstallFolder);
        WriteUtf16File(uninstallFolder + u"\\Uninstall.exe", u"uninstall");
    }

    static void TearDownTestSuite()
    {
        SC_HANDLE scm = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
        // The dependent is stopped first; only it is deleted, while StiSvc keeps the helper as its
        // program.
        for (const WCHAR* name : {kDependent, L"StiSvc"}) {
            SC_HANDLE s = OpenServiceW(scm, name, SERVICE_ALL_ACCESS);
            SERVICE_STATUS status;
            if (s) ControlService(s, SERVICE_CONTROL_STOP, &status);
            // The pointer comparison holds because name takes the same kDependent pointer from the
            // list.
            if (s && name == kDependent) DeleteService(s);
            if (s) CloseServiceHandle(s);
        }
        CloseServiceHandle(scm);
    }

    void SetUp() override
    {
        // The log is removed before and after the starts, so it holds only what the test itself
        // causes.
        remove(serviceLog_.c_str());
        SC_HANDLE scm = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
        for (const WCHAR* name : {L"StiSvc", kDependent}) {
            SC_HANDLE s = OpenServiceW(scm, name, SERVICE_START);
            StartServiceW(s, 0, nullptr);
            CloseServiceHandle(s);
            // Waits up to 100 * 50 ms = 5 s for each service to report running.
            for (int i = 0; i < 100 && ServiceState(name) != SERVICE_RUNNING; ++i) Sleep(50);
        }
        CloseServiceHandle(scm);
        remove(serviceLog_.c_str());
    }

    // A still-image device "\\.\Usbscan<port>" of vendor:product (hex) behind a simulator at address.
    struct Scanner {
        // For ids 1234:5678 and port 3, the entry path is USB\VID_1234&PID_5678\QOSCAN3; ids must
        // be four hex digits, one separator, then the product.
        Scanner(const std::string& wanted, const std::string& ids, int port)
            : address(qotest::LoopbackAddress(wanted)),
              sim(address, {"--port", "9190", "--usb-ids", ids}),
              entry(kStillImageClass, u"USB\\VID_" + qo::Widen(ids.substr(0, 4)) + u"&PID_" + qo::Widen(ids.substr(5)) +
                                          u"\\QOSCAN" + qo::Widen(std::to_string(port)),
                    -1, qo::Widen(address) + u":9101")
        {
            // The key is built from the entry's path after its first four characters, under the
            // still-image class.
            std::u16string key = u"SYSTEM\\CurrentControlSet\\Control\\DeviceClasses\\" +
                                 std::u16string(kStillImageClass) + u"\\##?#" + entry.Path().substr(4) +
                                 u"\\#\\Device Parameters";
            std::u16string name = u"\\\\.\\Usbscan" + qo::Widen(std::to_string(port));
            // Points the interface at the name \\.\Usbscan<port>; the size is in bytes and
            // includes the terminator.
            RegSetKeyValueW(HKEY_LOCAL_MACHINE, qo::W(key), L"CreateFileName", REG_SZ, qo::W(name),
                            static_cast<DWORD>((name.size() + 1) * 2));
        }
        // Declared first because members are built in declaration order, and both sim and entry
        // use address.
        std::string address;
        qotest::DeviceSim sim;
        qotest::SimDeviceEntry entry;
    };

    static std::u16string helper_;
    static std::string serviceLog_;
};

std::u16string NetScanBindTest::helper_;
std::string NetScanBindTest::serviceLog_;

TEST_F(NetScanBindTest, NoScannerMakesThirtyPassesAndRestartsTheServiceAndItsDependent)
{
    RunResult run = RunNetScanBind(u"QoScan1 \"C:\\push\\PushManager.exe\" extra");
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_TRUE(run.Has("port(0) - OpenScanDev() failed, the times =1\r\n"));
    EXPECT_TRUE(run.Has("port(126) - OpenScanDev() failed, the times =30\r\n"));
    // With no scanner, each of the 30 passes traces all 127 ports, 0 to 126, giving 3810 lines
    // that start with port(.
    EXPECT_EQ(run.Count("port("), 30 * 127);
    EXPECT_FALSE(run.Has("found the device name, goto create!"));
    EXPECT_TRUE(run.Has("Service has been stoped!"));
    EXPECT_TRUE(run.Has("Service started successfully.\n"));
    // The dependent was stopped before the service and started after it.
    EXPECT_EQ(ReadText(serviceLog_), "stop QoStiDependent\nstop StiSvc\nstart StiSvc\nstart QoStiDependent\n");
    // Both services end up running again after the restart.
    EXPECT_EQ(ServiceState(L"StiSvc"), static_cast<DWORD>(SERVICE_RUNNING));
    EXPECT_EQ(ServiceState(kDependent), static_cast<DWORD>(SERVICE_RUNNING));
}

TEST_F(NetScanBindTest, ScannerOfAnotherVendorEndsTheSearchAfterOnePass)
{
    // Vendor 04f9 differs from the INI's vid 4660 (0x1234), so the device opens but is refused,
    // and the search stops after one pass.
    Scanner scanner("127.0.0.91", "04f9:5678", 5);
    ASSERT_TRUE(scanner.sim.Ready());
    RunResult run = RunNetScanBind(u"QoScan1 \"C:\\push\\PushManager.exe\" extra");
    EXPECT_TRUE(run.Has("Open the device OK!"));
    EXPECT_TRUE(run.Has("current device vid(1234, 4f9) not support\r\n"));
    EXPECT_TRUE(run.Has("port(126) - OpenScanDev() failed, the times =1\r\n"));
    // port(0) fails once only, so no second pass ran.
    EXPECT_EQ(run.Count("port(0) - OpenScanDev() failed"), 1);
    EXPECT_FALSE(run.Has("found the device!"));
    EXPECT_TRUE(run.Has("Service started successfully.\n"));
}

TEST_F(NetScanBindTest, FoundScannerStartsTheProgramWithItsName)
{
    Scanner scanner("127.0.0.91", "1234:5678", 3);
    ASSERT_TRUE(scanner.sim.Ready());
    // The test reads the helper's command line from this file, named by QO_PUSHSCAN_RECORD, which
    // netscanbind inherits from the test's environment.
    std::string record = Env("QO_BINARY_DIR") + "/tests/pushscan/manager-args.txt";
    remove(record.c_str());
    SetEnvironmentVariableW(L"QO_PUSHSCAN_RECORD", qo::W(WinPath(record)));
    RunResult run = RunNetScanBind(u"QoScan1 \"" + helper_ + u"\" third");
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_TRUE(run.Has("found the device, the pid=5678"));
    // EntryA's product list lacks 0x5678, yet it takes part: the name is keyed by the product id.
    EXPECT_TRUE(run.Has("found the device name, the name=EntryA, devName=Quorel MF 5678"));
    EXPECT_TRUE(run.Has("-uninstall  -CreateShortcut  -Scanner  \"Quorel MF 5678\""));
    // The service is restarted before the program starts.
    EXPECT_TRUE(run.Has("Service started successfully.\n"));
    // The program starts on its own, so the file is polled for up to 5 s.
    for (int i = 0; i < 100 && ReadText(record).empty(); ++i) Sleep(50);
    std::string line = ReadText(record);
    // Only the end of the line is fixed by the test; what comes before it is not checked.
    const std::string tail = " -uninstall  -CreateShortcut  -Scanner  \"Quorel MF 5678\"";
    ASSERT_GE(line.size(), tail.size()) << line;
    EXPECT_EQ(line.substr(line.size() - tail.size()), tail) << line;
}

TEST_F(NetScanBindTest, FoundScannerGetsFourShortcutsAndKeepsAnExistingUninstallShortcut)
{
    Scanner scanner("127.0.0.91", "1234:5678", 0);
    ASSERT_TRUE(scanner.sim.Ready());
    // Common Programs gives the shared Start menu folder; the size is in bytes, as RegGetValueW
    // expects.
    WCHAR programs[MAX_PATH] = {};
    DWORD size = sizeof(programs);
    ASSERT_EQ(RegGetValueW(HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
                           L"Common Programs", RRF_RT_REG_SZ, nullptr, programs, &size),
              ERROR_SUCCESS);
    std::u16string menu = qo::U16(programs) + u"\\Quorel\\Quorel MF 5678\\";
    MakeFolders(menu.substr(0, menu.size() - 1));
    std::u16string uninstallLink = menu + u"Uninstall Quorel MF 5678.lnk";
    // A plain file already sits at the uninstall shortcut's path; the run must leave its bytes
    // unchanged.
    WriteUtf16File(uninstallLink, u"kept");
    std::string keptBefore = ReadText(PrefixPath(uninstallLink));
    // Removed so that this run has to create the menu's scan application shortcut.
    DeleteFileW(qo::W(menu + u"Quorel Scan Application Quorel MF 5678.lnk"));

    RunResult run = RunNetScanBind(u"QoScan1 \"C:\\push\\PushManager.exe\"");
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_TRUE(run.Has("CreateShortCut===>Leave\n"));
    EXPECT_TRUE(run.Has("start menu is exist!"));
    EXPECT_EQ(ReadText(PrefixPath(uninstallLink)), keptBefore);

    WCHAR desktop[MAX_PATH] = {};
    ASSERT_TRUE(SHGetSpecialFolderPathW(nullptr, desktop, CSIDL_COMMON_DESKTOPDIRECTORY, FALSE));
    std::u16string appFolder = WindowsDir().substr(0, 2) + u"\\Program files\\quorel\\QoTwain\\PushScan\\";
    struct Expected {
        std::u16string link, target, arguments, workingFolder;
    } expected[] = {
        {qo::U16(desktop) + u"\\Quorel Scan Application Quorel MF 5678.lnk", appFolder + u"QoScan1App.exe",
         u"\"Quorel MF 5678\"", appFolder},
        {menu + u"Quorel Scan Application Quorel MF 5678.lnk", appFolder + u"QoScan1App.exe", u"\"Quorel MF 5678\"",
         u""},
        {menu + u"Quorel Push Scan Manager Quorel MF 5678.lnk", u"C:\\push\\PushManager.exe", u"", u""},
    };
    // Each shortcut is read with lnkinfo; an empty argument or working folder expects no such line
    // at all.
    for (const Expected& e : expected) {
        std::string info = RunTool("lnkinfo '" + PrefixPath(e.link) + "'");
        SCOPED_TRACE(info);
        EXPECT_NE(info.find("Local path\t\t\t: " + qo::Narrow(e.target)), std::string::npos);
        if (!e.arguments.empty())
            EXPECT_NE(info.find("Command line arguments\t\t: " + qo::Narrow(e.arguments)), std::string::npos);
        else
            EXPECT_EQ(info.find("Command line arguments"), std::string::npos);
        if (!e.workingFolder.empty())
            EXPECT_NE(info.find("Working directory\t\t: " + qo::Narrow(e.workingFolder)), std::string::npos);
        else
            EXPECT_EQ(info.find("Working directory"), std::string::npos);
    }
    // Without the kept file the uninstall shortcut is made as well.
    DeleteFileW(qo::W(uninstallLink));
    // With the file gone, a second run makes the uninstall shortcut, pointing at Uninstall.exe
    // under system32.
    RunNetScanBind(u"QoScan1 \"C:\\push\\PushManager.exe\"");
    std::string info = RunTool("lnkinfo '" + PrefixPath(uninstallLink) + "'");
    std::u16string uninstaller = WindowsDir() + u"\\system32\\quorel\\QoTwain\\UnSetupData\\Uninstall.exe";
    EXPECT_NE(info.find("Local path\t\t\t: " + qo::Narrow(uninstaller)), std::string::npos) << info;
}

// Arguments that do not fit or that would steer file paths are refused before any device is probed; the exit
// code stays 0.
TEST_F(NetScanBindTest, RefusedArguments)
{
    struct Case {
        std::u16string arguments;
        std::string trace;
    } cases[] = {
        {std::u16string(50, u'M') + u" C:\\p.exe", "argument 1 is too long (50 characters, at most 49)"},
        {u"QoScan1 C:\\" + std::u16string(260, u'p'), "argument 2 is too long (263 characters, at most 259)"},
        {u"QoScan1 C:\\p.exe " + std::u16string(260, u't'), "argument 3 is too long (260 characters, at most 259)"},
        {u"..\\..\\evil C:\\p.exe", "the model must be a plain name (no \\ / : or ..): ..\\..\\evil"},
        {u"C:QoScan1 C:\\p.exe x", "the model must be a plain name (no \\ / : or ..): C:QoScan1"},
    };
    for (const Case& c : cases) {
        RunResult run = RunNetScanBind(c.arguments);
        SCOPED_TRACE(qo::Narrow(c.arguments));
        EXPECT_EQ(run.exitCode, 0u);
        EXPECT_TRUE(run.Has(c.trace));
        // The absence of a StopAService! trace shows the services were never touched.
        EXPECT_FALSE(run.Has("StopAService!"));
    }
}

TEST_F(NetScanBindTest, DisplayNameWithAQuoteIsRefusedAndOtherMarksAreCleaned)
{
    {
        // Product 0x5679's name holds a quote and is refused; the block ends this Scanner before
        // another takes the same address and port.
        Scanner scanner("127.0.0.92", "1234:5679", 1);
        ASSERT_TRUE(scanner.sim.Ready());
        RunResult run = RunNetScanBind(u"QoScan1 \"C:\\push\\PushManager.exe\" extra");
        EXPECT_TRUE(run.Has("the device name is refused: it holds a quote or no usable character"));
        EXPECT_FALSE(run.Has("found the device name, goto create!"));
    }
    Scanner scanner("127.0.0.92", "1234:567a", 1);
    ASSERT_TRUE(scanner.sim.Ready());
    RunResult run = RunNetScanBind(u"QoScan1 \"C:\\push\\PushManager.exe\" extra");
    // The name Quorel a/b:c has its / and : turned into _.
    EXPECT_TRUE(run.Has("-uninstall  -CreateShortcut  -Scanner  \"Quorel a_b_c\""));
}

TEST_F(NetScanBindTest, WithoutArgumentsOnlyTheUserIsTraced)
{
    RunResult run = RunNetScanBind(u"");
    EXPECT_EQ(run.exitCode, 0u);
    // With no arguments the trace shows one argument, the program name, and only the user check
    // runs.
    EXPECT_TRUE(run.Has("the args is 1"));
    EXPECT_TRUE(run.Has("other user!"));
    EXPECT_FALSE(run.Has("StopAService!"));
}

}  // namespace
