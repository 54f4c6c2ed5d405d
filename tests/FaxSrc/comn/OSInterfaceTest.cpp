/*
 * Exercises the OS helpers that the fax components share: building and launching the address-book
 * and monitor companion programs, reading a printer's port type, address and port data, choosing
 * Letter or metric paper from a country code, and reading printer and driver details. The
 * companion tests run programs from CompanionFolder that write their raw command line to the file
 * named by QO_STUB_OUT and exit with the code in QO_STUB_EXIT, so each test can compare the
 * recorded line and the traced exit message. The port and printer tests build throwaway spooler
 * entries with SpoolerFixture, and its destructor removes them.
 */
#include "OSInterface.h"
#include "OSInterfaceLaunch.h"
#include "QoThread.h"
#include "SpoolerFixture.h"
#include "TraceFixture.h"

#include <cstdlib>

using qo::U16;

namespace {

// Windows form of the folder that holds the stub companion programs.
std::u16string CompanionFolder()
{
    // QO_BINARY_DIR must be set in the environment, because its value is appended to directly.
    std::string path = std::string(getenv("QO_BINARY_DIR")) + "/tests/FaxSrc/comn/companion";
    for (char& c : path)
        if (c == '/') c = '\\';
    // Slashes become backslashes and Z: is put in front, so "/build/tests/..." becomes
    // "Z:\build\tests\...".
    return u"Z:" + qo::Widen(path);
}

std::u16string ReadRecordedCommandLine(const std::u16string& path, DWORD waitMs = 0)
{
    for (DWORD waited = 0;; waited += 50) {
        HANDLE file = CreateFileW(qo::W(path), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            std::u16string text(GetFileSize(file, nullptr) / 2, u'\0');
            DWORD read = 0;
            ReadFile(file, text.data(), (DWORD)text.size() * 2, &read, nullptr);
            CloseHandle(file);
            return text;
        }
        if (waited >= waitMs) return u"<none>";
        Sleep(50);
    }
}

// True when any record contains the text anywhere, so callers can match a fragment such as "]
// message\r\n".
bool HasRecord(const std::vector<std::string>& records, const std::string& text)
{
    for (const std::string& r : records)
        if (r.find(text) != std::string::npos) return true;
    return false;
}

}  // namespace

// Each test traces as FaxUI and has QO_STUB_OUT pointing at cmdline.txt in the fixture's fresh
// folder. TearDown clears both stub variables, so later tests start companions without them, and
// it deletes the recorded file before TraceFixture removes the folder.
class Companions : public TraceFixture {
protected:
    void SetUp() override
    {
        TraceFixture::SetUp();
        CreateMarkFile();
        CTraceLog::Create(L"FaxUI");
        // folder is only set by TraceFixture::SetUp, which therefore has to run first.
        recorded = folder + u"cmdline.txt";
        SetEnvironmentVariableW(L"QO_STUB_OUT", qo::W(recorded));
    }
    void TearDown() override
    {
        SetEnvironmentVariableW(L"QO_STUB_OUT", nullptr);
        SetEnvironmentVariableW(L"QO_STUB_EXIT", nullptr);
        DeleteFileW(qo::W(recorded));
        TraceFixture::TearDown();
    }
    std::u16string recorded;
};

TEST_F(Companions, AddressBookCommandLineExactAndExitCodeTraced)
{
    std::u16string dir = CompanionFolder();
    std::u16string line =
        BuildFaxAddressCommandLine(qo::W(dir), L"Quorel CedarFX Fax", 1, 3, L"17", L"192.168.0.7");
    // Each argument is joined with " -" and none is quoted, not even the printer name with its
    // spaces; the monitor's line below quotes it.
    EXPECT_EQ(line, dir + u"\\qocedarfaxaddr.exe -Quorel CedarFX Fax -1 -3 -17 -192.168.0.7");

    LCID before = GetThreadLocale();
    // The exit-code messages are narrowed with the thread's code page, so code page 936 is set
    // while the cases run and the old locale is restored afterwards.
    SetThreadLocale(MAKELCID(MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_SIMPLIFIED), SORT_DEFAULT));
    struct Case {
        const WCHAR* code;
        std::string traced;
    } cases[] = {{L"0", "FaxAddress return OK!"},
                 {L"2", "FaxAddress return Cancel!"},
                 {L"7", "FaxAddress return unknown code\xA3\xBA" "7"}};  // full-width colon in 936
    for (const Case& c : cases) {
        // Removing the previous case's file means that a stale command line cannot pass the check.
        DeleteFileW(qo::W(recorded));
        SetEnvironmentVariableW(L"QO_STUB_EXIT", c.code);
        // The recorded file is read with no waiting and the exit message is already traced, so
        // RunFaxAddress returns only after the program has ended.
        EXPECT_TRUE(RunFaxAddress(line));  // started: TRUE whatever the exit code
        EXPECT_EQ(ReadRecordedCommandLine(recorded), line);
        EXPECT_TRUE(HasRecord(Records(), "] " + c.traced + "\r\n")) << c.traced;
    }
    SetThreadLocale(before);
    EXPECT_TRUE(HasRecord(Records(), "] call faxaddress with cmd: " + qo::Narrow(line, 936) + "\r\n"));
}

TEST_F(Companions, MonitorStartsWithQuotedPrinterAndMessage49WithoutWaiting)
{
    std::u16string dir = CompanionFolder();
    std::u16string line = BuildFaxMonitorCommandLine(qo::W(dir), L"Quorel CedarFX Fax");
    // The monitor's line quotes the printer name and appends the fixed argument -49.
    EXPECT_EQ(line, dir + u"\\qocedarfaxmon.exe -\"Quorel CedarFX Fax\" -49");
    // StartFaxMonitor does not wait for the program, so the recorded file is polled for up to 10
    // seconds.
    EXPECT_TRUE(StartFaxMonitor(line));
    EXPECT_EQ(ReadRecordedCommandLine(recorded, 10000), line);
}

TEST_F(Companions, MissingProgramFailsAfterBothAttempts)
{
    // Nothing exists in that folder, so every launch fails; the warning record carries the full
    // source path of OSInterface.cpp and the failing command line.
    std::u16string line = BuildFaxAddressCommandLine(L"Z:\\nonexistent-qo", L"P", 0, 0, L"1", L"USB");
    EXPECT_FALSE(RunFaxAddress(line));
    std::vector<std::string> records = Records();
    EXPECT_TRUE(HasRecord(records, "<WARNING> :..\\..\\comn\\OSInterface.cpp, line:"));
    EXPECT_TRUE(HasRecord(records, ">>> CreateProcess: " + qo::Narrow(line) + " failed! err: "));
}

// For each kind of port this checks the printer's port type, whether GetPortAddress succeeds, and
// the argument the address book gets. That argument is the port's IP address or host name when it
// has one, an empty string for the WSD port and "USB" for every other case.
TEST(PortServices, TypeAddressAndAddressBookArgumentByPort)
{
    SpoolerFixture spool;
    std::u16string ip = spool.AddPort(u"IP", u"TCPMON.DLL", u"192.0.2.5");
    std::u16string host = spool.AddPort(u"HOST", u"TCPMON.DLL", u"", u"fax.example.test");
    std::u16string wsd = spool.AddPort(u"WSD", u"WSD Port Monitor");
    std::u16string usb = spool.AddPort(u"USB", u"Dynamic Print Monitor");
    std::u16string other = spool.AddPort(u"OTHER", u"Some Port Monitor");
    struct Case {
        std::u16string port;
        int type;
        bool hasAddress;
        std::u16string argument;
    } cases[] = {
        {ip, FAX_PORT_NETWORK, true, u"192.0.2.5"},
        {host, FAX_PORT_NETWORK, true, u"fax.example.test"},
        {wsd, FAX_PORT_NETWORK, false, u""},  // the standard TCP/IP query fails for WSD
        {usb, FAX_PORT_USB, false, u"USB"},
        {other, FAX_PORT_UNKNOWN, false, u"USB"},
        {u"FILE:", FAX_PORT_UNKNOWN, false, u"USB"},  // a port of Wine's own monitors
        {ip + u"," + usb, FAX_PORT_UNKNOWN, false, u"USB"},  // a pooled printer matches no port
        {u"QoTest-no-such-port", FAX_PORT_UNKNOWN, false, u"USB"},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Each case gets its own printer, P0, P1 and so on, made unique by SpoolerFixture.
        std::u16string printer = spool.AddPrinter(qo::Format(L"P%d", n++), c.port, u"Quorel CedarFX Fax");
        HANDLE h = spool.Open(printer);
        ASSERT_NE(h, nullptr) << qo::Narrow(printer);
        EXPECT_EQ(GetPrinterPortType(h), c.type) << qo::Narrow(c.port);
        WCHAR address[64] = {};
        EXPECT_EQ(GetPortAddress(h, address, 64) != FALSE, c.hasAddress) << qo::Narrow(c.port);
        // The buffer is pre-filled with 'x', so an untouched buffer fails every case, including
        // the empty answer expected for WSD.
        WCHAR argument[64] = {L'x'};
        FaxAddressPortArgument(h, argument, 64);
        EXPECT_EQ(U16(argument), c.argument) << qo::Narrow(c.port);
    }
}

// Other processes add and remove ports while a job asks for its port: the answer must not change with them.
TEST(PortServices, PortTypeHoldsWhilePortsComeAndGo)
{
    SpoolerFixture spool;
    std::u16string ip = spool.AddPort(u"STEADY", u"TCPMON.DLL", u"192.0.2.9");
    HANDLE h = spool.Open(spool.AddPrinter(u"STEADY", ip, u"Quorel CedarFX Fax"));
    ASSERT_NE(h, nullptr);
    // It is static so that the capture-less lambda can reach it, and volatile so that the loop
    // rereads it after the main thread sets it.
    static volatile LONG stop;
    stop = 0;
    HANDLE churn = qo::StartThread([] {
        QoPortConfig port;
        port.monitor = u"Dynamic Print Monitor";
        for (int i = 0; !stop; ++i) {
            // Names on both sides of the steady port's, so the list grows and shrinks around it.
            port.name = qo::Format(L"%s-%u", i % 2 ? L"A" : L"Z", GetCurrentProcessId());
            QoWritePort(port);
            Sleep(1);
            QoDeletePort(qo::W(port.name));
            Sleep(1);
        }
        return DWORD(0);
    });
    ASSERT_NE(churn, nullptr);
    int wrong = 0;
    for (int i = 0; i < 100; ++i) {
        WCHAR argument[64] = {};
        FaxAddressPortArgument(h, argument, 64);
        if (U16(argument) != u"192.0.2.9") ++wrong;
    }
    stop = 1;
    // The loop checks stop only at the top of each pass, so once it ends, its last port has
    // already been deleted.
    WaitForSingleObject(churn, 30000);
    CloseHandle(churn);
    EXPECT_EQ(wrong, 0);
}

TEST(PortServices, PortInfoFromTheTransceiver)
{
    SpoolerFixture spool;
    std::u16string port = spool.AddPort(u"IP", u"TCPMON.DLL", u"10.1.2.3");
    HANDLE h = spool.Open(spool.AddPrinter(u"PI", port, u"Quorel CedarFX Fax"));
    ASSERT_NE(h, nullptr);
    PORT_DATA_1 data;
    // Filled with 0xAB so that every checked field, including cbSize and the empty host address,
    // must have been written by GetPrinterPortInfo.
    memset(&data, 0xAB, sizeof(data));
    ASSERT_TRUE(GetPrinterPortInfo(h, &data));
    EXPECT_EQ(U16(data.sztPortName), port);
    EXPECT_EQ(U16(data.sztIPAddress), u"10.1.2.3");
    EXPECT_EQ(U16(data.sztHostAddress), u"");
    // 9100 is the port number that SpoolerFixture::AddPort gives every port.
    EXPECT_EQ(data.dwPortNumber, 9100u);
    EXPECT_EQ(data.cbSize, sizeof(PORT_DATA_1));
}

// In these cases the codes 1, 2, 50, 52, 59, 500, 505 and 599 mean Letter (FALSE); every other
// code, 0 included, means metric.
TEST(CountryRule, LetterForNorthAndCentralAmerica)
{
    struct Case {
        int country;
        BOOL metric;
    } cases[] = {{1, FALSE},  {2, FALSE},  {50, FALSE},  {52, FALSE}, {59, FALSE}, {500, FALSE}, {505, FALSE},
                 {599, FALSE}, {0, TRUE},  {3, TRUE},    {49, TRUE},  {60, TRUE},  {86, TRUE},   {499, TRUE},
                 {600, TRUE},  {7, TRUE},  {44, TRUE}};
    for (const Case& c : cases) EXPECT_EQ(IsMetricCountryCode(c.country), c.metric) << c.country;
    EXPECT_FALSE(IsMetricCountry(0));  // no size: Letter without asking the locale
    WCHAR country[8];
    ASSERT_GT(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY, country, 8), 0);
    // With a null buffer GetLocaleInfoW returns the size the country code needs, and
    // IsMetricCountry's answer for that size must match the code read above.
    int size = GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY, nullptr, 0);
    EXPECT_EQ(IsMetricCountry(size), IsMetricCountryCode(std::atoi(qo::Narrow(U16(country)).c_str())));
}

// Uses drivers with a Suffix value, with a key but no value, and with no key at all.
// GetResFileSuffix is TRUE only when the driver key opens, and it leaves the buffer as it was
// whenever the value or the key is missing.
TEST(PrinterServices, InfoDriverNameAndSuffix)
{
    SpoolerFixture spool;
    std::u16string port = spool.AddPort(u"USB", u"Dynamic Print Monitor");
    std::u16string withSuffix = qo::Format(L"QoTest-%u-Suffix", GetCurrentProcessId());
    std::u16string without = qo::Format(L"QoTest-%u-NoSuffix", GetCurrentProcessId());
    std::u16string noKey = qo::Format(L"QoTest-%u-NoKey", GetCurrentProcessId());
    spool.AddDriverKey(withSuffix, u"zhcn");
    spool.AddDriverKey(without, nullptr);
    struct Case {
        std::u16string driver;
        BOOL opened;
        std::u16string suffix;
    } cases[] = {{withSuffix, TRUE, u"zhcn"}, {without, TRUE, u"keep"}, {noKey, FALSE, u"keep"}};
    int n = 0;
    for (const Case& c : cases) {
        std::u16string printer = spool.AddPrinter(qo::Format(L"S%d", n++), port, c.driver);
        HANDLE h = spool.Open(printer);
        ASSERT_NE(h, nullptr);
        PRINTER_INFO_1W* info1 = GetPrinterInfo1(h);
        ASSERT_NE(info1, nullptr);
        EXPECT_EQ(U16(info1->pName), printer);
        // The info blocks are released with free, matching how the test expects GetPrinterInfo1
        // and GetPrinterInfo2 to allocate them.
        free(info1);
        PRINTER_INFO_2W* info2 = GetPrinterInfo2(h);
        ASSERT_NE(info2, nullptr);
        EXPECT_EQ(U16(info2->pPortName), port);
        free(info2);
        WCHAR driver[MAX_PATH];
        EXPECT_TRUE(GetDriverNameByPrinterName(qo::W(printer), driver, MAX_PATH));
        EXPECT_EQ(U16(driver), c.driver);

        WCHAR suffix[8] = L"keep";
        EXPECT_EQ(GetResFileSuffix(h, suffix, 8), c.opened) << qo::Narrow(c.driver);
        EXPECT_EQ(U16(suffix), c.suffix);
    }
    // A null handle yields null rather than an info block.
    EXPECT_EQ(GetPrinterInfo1(nullptr), nullptr);
    EXPECT_EQ(GetPrinterInfo2(nullptr), nullptr);
    WCHAR driver[MAX_PATH];
    EXPECT_FALSE(GetDriverNameByPrinterName(L"QoTest no such printer", driver, MAX_PATH));
}
