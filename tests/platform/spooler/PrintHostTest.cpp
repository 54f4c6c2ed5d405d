// The print host and the spooler's jobs, with a stand-in graphics driver and user-interface library installed
// as a printer of the test prefix: the order of document events and driver calls, the page reaching the
// driver, escapes on the DC, ResetDC between pages, a job the driver cancels, and delivery to a file port,
// over a real socket and to a USB device (the device simulator behind a printer interface of the test).
#include "qotest.h"

#include <winspool.h>

#include <string>
#include <vector>

#include "DeviceSim.h"
#include "QoPortConfig.h"
#include "QoThread.h"
#include "QoWide.h"
#include "SimDevice.h"
#include "SpoolTestPaths.h"
#include "TcpListener.h"

namespace {

const WCHAR kPrinter[] = L"QoHost Test Printer";
const WCHAR kDriver[] = L"QoHost Stand-in Driver";
const WCHAR kPrintersKey[] = L"System\\CurrentControlSet\\Control\\Print\\Printers\\";

using spooltest::DosPath;
using spooltest::Env;

std::u16string DriverFolder()
{
    WCHAR folder[MAX_PATH] = {};
    DWORD needed = 0;
    GetPrinterDriverDirectoryW(nullptr, nullptr, 1, reinterpret_cast<BYTE*>(folder), sizeof(folder), &needed);
    return qo::U16(folder) + u"\\3";
}

std::string ReadFileBytes(const std::u16string& path)
{
    HANDLE file = CreateFileW(qo::W(path), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return "<missing>";
    std::string data(GetFileSize(file, nullptr), '\0');
    DWORD read = 0;
    ReadFile(file, data.data(), (DWORD)data.size(), &read, nullptr);
    CloseHandle(file);
    return data;
}

void SetPrinterPort(const std::u16string& port)
{
    HKEY key;
    std::u16string name = qo::U16(kPrintersKey) + qo::U16(kPrinter);
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, qo::W(name), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    auto text = [&](const WCHAR* value, const std::u16string& data) {
        RegSetValueExW(key, value, 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                       DWORD((data.size() + 1) * sizeof(WCHAR)));
    };
    text(L"Name", qo::U16(kPrinter));
    text(L"Port", port);
    text(L"Printer Driver", qo::U16(kDriver));
    text(L"Print Processor", u"winprint");
    text(L"Datatype", u"RAW");
    DWORD attributes = PRINTER_ATTRIBUTE_LOCAL, priority = 1;
    RegSetValueExW(key, L"Attributes", 0, REG_DWORD, reinterpret_cast<BYTE*>(&attributes), sizeof(attributes));
    RegSetValueExW(key, L"Priority", 0, REG_DWORD, reinterpret_cast<BYTE*>(&priority), sizeof(priority));
    RegCloseKey(key);
}

typedef const char*(WINAPI* LogFn)();
typedef void(WINAPI* ClearFn)();

class PrintHostTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The stand-in libraries go into the driver folder, where the host loads a printer's libraries from.
        std::u16string built = DosPath(Env("QO_BINARY_DIR")) + u"\\tests\\platform\\spooler\\standin\\";
        std::u16string folder = DriverFolder();
        for (const char16_t* name : {u"standingraphics.dll", u"standinui.dll"})
            ASSERT_TRUE(CopyFileW(qo::W(built + name), qo::W(folder + u"\\" + name), FALSE)) << GetLastError();
        std::u16string graphics = folder + u"\\standingraphics.dll", ui = folder + u"\\standinui.dll";
        DRIVER_INFO_3W info{};
        info.cVersion = 3;
        info.pName = const_cast<LPWSTR>(kDriver);
        info.pEnvironment = const_cast<LPWSTR>(L"Windows x64");
        info.pDriverPath = qo::W(graphics);
        info.pDataFile = qo::W(graphics);
        info.pConfigFile = qo::W(ui);
        ASSERT_TRUE(AddPrinterDriverExW(nullptr, 3, reinterpret_cast<BYTE*>(&info), APD_COPY_NEW_FILES) ||
                    GetLastError() == ERROR_PRINTER_DRIVER_ALREADY_INSTALLED)
            << GetLastError();
        // Held for the whole suite, so the call log outlives each DC.
        standIn_ = LoadLibraryExW(qo::W(graphics), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
        ASSERT_NE(standIn_, nullptr) << GetLastError();
    }

    void SetUp() override
    {
        ASSERT_NE(standIn_, nullptr);
        reinterpret_cast<ClearFn>(GetProcAddress(standIn_, "StandInClearLog"))();
        WCHAR temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        portFile_ = qo::U16(temp) + u"qohost-port.prn";
        DeleteFileW(qo::W(portFile_));
        SetPrinterPort(portFile_);
    }

    std::string CallLog() { return reinterpret_cast<LogFn>(GetProcAddress(standIn_, "StandInLog"))(); }

    static HMODULE standIn_;
    std::u16string portFile_;
};

HMODULE PrintHostTest::standIn_ = nullptr;

void Ink(HDC dc, int x, int y, int w, int h) { PatBlt(dc, x, y, w, h, BLACKNESS); }

TEST_F(PrintHostTest, RunsDocumentEventsAndDriverInTheEnginesOrder)
{
    HDC dc = CreateDCW(L"WINSPOOL", kPrinter, nullptr, nullptr);
    ASSERT_NE(dc, nullptr) << GetLastError();
    // The DC answers with the driver's device capabilities.
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 48);
    EXPECT_EQ(GetDeviceCaps(dc, VERTRES), 64);
    EXPECT_EQ(GetDeviceCaps(dc, PHYSICALWIDTH), 50);
    EXPECT_EQ(GetDeviceCaps(dc, PHYSICALOFFSETY), 1);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 20);
    EXPECT_EQ(GetDeviceCaps(dc, TECHNOLOGY), DT_RASPRINTER);

    DOCINFOW doc{sizeof(doc), L"two pages"};
    int job = StartDocW(dc, &doc);
    ASSERT_GT(job, 0);
    ASSERT_GT(StartPage(dc), 0);
    Ink(dc, 5, 5, 10, 10);
    ASSERT_GT(EndPage(dc), 0);

    DEVMODEW landscape{};
    landscape.dmSize = sizeof(landscape);
    landscape.dmFields = DM_ORIENTATION;
    landscape.dmOrientation = DMORIENT_LANDSCAPE;
    ASSERT_EQ(ResetDCW(dc, &landscape), dc);
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 64);
    ASSERT_GT(StartPage(dc), 0);
    Ink(dc, 60, 0, 20, 3);  // partly off the page: 4 x 3 pixels land on it
    ASSERT_GT(EndPage(dc), 0);
    ASSERT_GT(EndDoc(dc), 0);
    ASSERT_TRUE(DeleteDC(dc));

    std::string id = std::to_string(job);
    EXPECT_EQ(ReadFileBytes(portFile_), "DOC " + id + "\nPAGE 1 48x64 ink=100\nPAGE 2 64x48 ink=12\nEND\n");
    // The portrait page was drawn on the driver's own bitmap; the landscape one, whose bitmap the driver keeps
    // to itself, on the host's page, copied to the driver at EndPage.
    EXPECT_EQ(CallLog(),
              "Event 1\nEnableDriver\nEnablePDEV portrait extra=16\nCompletePDEV\nEnableSurface\nEvent 2\n"
              "Event 5\nStartDoc job=" + id + "\nEvent 13\nGetJobW " + id + " devmode extra=16\n"
              "Escape 103 in=32 \"" + id + "\"\nExtEscape 103 -> 1\n"
              "Event 6\nStartPage\nEvent 7\nSendPage 1\n"
              "Event 3\nEnablePDEV landscape extra=0\nCompletePDEV\nResetPDEV job=" + id + "\n"
              "DisableSurface\nDisablePDEV\nEnableSurface\nEvent 4\n"
              "Event 6\nStartPage\nEvent 7\nCopyBits 64x48\nSendPage 2\n"
              "Event 8\nEndDoc flags=0\nEvent 12\nEscape 101 in=0\nExtEscape 101 -> 1 out=7\n"
              "Event 10\nDisableSurface\nDisablePDEV\nDisableDriver\n");
    // A delivered job leaves the spooler.
    DWORD needed = 0;
    HANDLE printer = nullptr;
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kPrinter), &printer, nullptr));
    EXPECT_FALSE(GetJobW(printer, job, 1, nullptr, 0, &needed));
    ClosePrinter(printer);
}

TEST_F(PrintHostTest, JobTheDriverCancelsAndDeletesNeverReachesThePort)
{
    HDC dc = CreateDCW(L"WINSPOOL", kPrinter, nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    DOCINFOW doc{sizeof(doc), L"cancel-at-first-page"};
    int job = StartDocW(dc, &doc);
    ASSERT_GT(job, 0);
    ASSERT_GT(StartPage(dc), 0);
    Ink(dc, 0, 0, 4, 4);
    EXPECT_GT(EndPage(dc), 0);  // the driver took the page, then cancelled and deleted the job

    HANDLE printer = nullptr;
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kPrinter), &printer, nullptr));
    DWORD needed = 0, returned = 0;
    BYTE block[4096];
    ASSERT_TRUE(GetJobW(printer, job, 1, block, sizeof(block), &needed));
    auto* info = reinterpret_cast<JOB_INFO_1W*>(block);
    EXPECT_EQ(info->Status & (JOB_STATUS_DELETING | JOB_STATUS_DELETED), DWORD(JOB_STATUS_DELETING | JOB_STATUS_DELETED));
    EXPECT_EQ(qo::U16(info->pDocument), u"cancel-at-first-page");

    // The engine now reports the job aborted: the next page is refused, and the document ends in failure.
    EXPECT_EQ(StartPage(dc), SP_ERROR);
    EXPECT_EQ(EndDoc(dc), SP_ERROR);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PRINT_CANCELLED));
    EXPECT_FALSE(GetJobW(printer, job, 1, block, sizeof(block), &needed));
    ASSERT_TRUE(EnumJobsW(printer, 0, 10, 1, block, sizeof(block), &needed, &returned));
    EXPECT_EQ(returned, 0u);
    ClosePrinter(printer);
    DeleteDC(dc);

    EXPECT_EQ(ReadFileBytes(portFile_), "<missing>");
    std::string log = CallLog();
    EXPECT_NE(log.find("StartPage refused\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Event 12\nEscape 101"), std::string::npos) << log;  // ENDDOCPOST still asks the driver
}

// The test printer prints to a standard TCP/IP port of that name, to 127.0.0.1:number.
void PrintToTcpPort(const WCHAR* name, unsigned short number)
{
    QoPortConfig port;
    port.name = qo::U16(name);
    port.monitor = u"TCPMON.DLL";
    port.ipAddress = u"127.0.0.1";
    port.portNumber = number;
    port.protocol = 1;
    ASSERT_EQ(QoWritePort(port), ERROR_SUCCESS);
    SetPrinterPort(port.name);
}

// Starts a raw job of that document name on the printer handle: its id, 0 when it could not be started.
DWORD StartRawJob(HANDLE printer, const WCHAR* document)
{
    DOC_INFO_1W doc{const_cast<LPWSTR>(document), nullptr, const_cast<LPWSTR>(L"RAW")};
    return StartDocPrinterW(printer, 1, reinterpret_cast<BYTE*>(&doc));
}

TEST_F(PrintHostTest, RawJobTravelsOverARealSocketAndAFailedDeliveryStaysAsAnErrorJob)
{
    TcpListener device;
    ASSERT_TRUE(device.Start());
    PrintToTcpPort(L"QOTEST_TCP", device.Port());

    HANDLE printer = nullptr;
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kPrinter), &printer, nullptr));
    DWORD job = StartRawJob(printer, L"raw bytes");
    ASSERT_NE(job, 0u);
    std::string payload;
    for (int i = 0; i < 300000; i++) payload += char(i * 7);
    DWORD written = 0;
    ASSERT_TRUE(WritePrinter(printer, payload.data(), (DWORD)payload.size(), &written));
    EXPECT_EQ(written, payload.size());

    DWORD needed = 0, returned = 0;
    EXPECT_FALSE(GetJobW(printer, job, 2, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_FALSE(GetJobW(printer, job, 3, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_LEVEL));
    std::vector<BYTE> block(8192);
    ASSERT_TRUE(EnumJobsW(printer, 0, 10, 2, block.data(), (DWORD)block.size(), &needed, &returned));
    ASSERT_EQ(returned, 1u);
    auto* info = reinterpret_cast<JOB_INFO_2W*>(block.data());
    EXPECT_EQ(info->JobId, job);
    EXPECT_EQ(qo::U16(info->pDocument), u"raw bytes");
    EXPECT_EQ(qo::U16(info->pPrinterName), qo::U16(kPrinter));
    EXPECT_NE(qo::U16(info->pUserName), u"");
    EXPECT_EQ(info->Status, DWORD(JOB_STATUS_SPOOLING));
    EXPECT_EQ(info->Size, payload.size());

    ASSERT_TRUE(EndDocPrinter(printer)) << GetLastError();
    std::string received = device.Join();
    EXPECT_TRUE(received == payload) << received.size() << " bytes received";

    // Nobody listens on that port any more: the job stays, in error, until it is deleted.
    job = StartRawJob(printer, L"raw bytes");
    ASSERT_TRUE(WritePrinter(printer, payload.data(), 10, &written));
    EXPECT_FALSE(EndDocPrinter(printer));
    ASSERT_TRUE(GetJobW(printer, job, 2, block.data(), (DWORD)block.size(), &needed));
    EXPECT_TRUE(info->Status & JOB_STATUS_ERROR);
    EXPECT_TRUE(SetJobW(printer, job, 0, nullptr, JOB_CONTROL_DELETE));
    EXPECT_FALSE(GetJobW(printer, job, 2, block.data(), (DWORD)block.size(), &needed));
    EXPECT_FALSE(SetJobW(printer, job, 0, nullptr, JOB_CONTROL_DELETE));
    ClosePrinter(printer);
}

// A device that takes every byte and then resets the connection instead of closing it may not have the job:
// the job is not counted as delivered, it stays in error with the reason in words.
TEST_F(PrintHostTest, RawJobTheDeviceResetsAfterTakingWholeStaysAsAnErrorJob)
{
    TcpListener device;
    ASSERT_TRUE(device.Start(true));
    PrintToTcpPort(L"QOTEST_TCP_RESET", device.Port());
    HANDLE printer = nullptr;
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kPrinter), &printer, nullptr));
    DWORD job = StartRawJob(printer, L"reset at the end");
    ASSERT_NE(job, 0u);
    std::string payload(200000, 'j');
    DWORD written = 0, needed = 0;
    ASSERT_TRUE(WritePrinter(printer, payload.data(), (DWORD)payload.size(), &written));
    EXPECT_FALSE(EndDocPrinter(printer));
    EXPECT_EQ(device.Join().size(), payload.size());
    std::vector<BYTE> block(8192);
    ASSERT_TRUE(GetJobW(printer, job, 1, block.data(), (DWORD)block.size(), &needed));
    auto* info = reinterpret_cast<JOB_INFO_1W*>(block.data());
    EXPECT_TRUE(info->Status & JOB_STATUS_ERROR);
    ASSERT_NE(info->pStatus, nullptr);
    EXPECT_EQ(qo::U16(info->pStatus), u"the device at 127.0.0.1:" + qo::Widen(std::to_string(device.Port())) +
                                          u" closed the connection while the job was being sent");
    EXPECT_TRUE(SetJobW(printer, job, 0, nullptr, JOB_CONTROL_DELETE));
    ClosePrinter(printer);
    QoDeletePort(L"QOTEST_TCP_RESET");
}

// A port no job can be sent to (its number text, none at all, one this spooler does not know) is refused as the job starts: no job, and the
// document's StartDoc never reaches the user-interface library (which would ask a fax job's numbers there). A
// job printed to a file of its own still starts.
TEST_F(PrintHostTest, JobToAPortThatLeadsNowhereIsRefusedAtItsStart)
{
    QoPortConfig port;
    port.name = u"QOTEST_TCP_TEXT";
    port.monitor = u"TCPMON.DLL";
    port.ipAddress = u"127.0.0.1";
    ASSERT_EQ(QoWritePort(port), ERROR_SUCCESS);
    HKEY key;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, QO_PORTS_KEY L"\\QOTEST_TCP_TEXT", 0, KEY_SET_VALUE, &key),
              ERROR_SUCCESS);
    RegSetValueExW(key, L"PortNumber", 0, REG_SZ, reinterpret_cast<const BYTE*>(L"abc"), 4 * sizeof(WCHAR));
    RegCloseKey(key);
    for (const char16_t* name : {u"QOTEST_TCP_TEXT", u"", u"QOTEST_NO_SUCH_PORT"}) {
        SCOPED_TRACE(qo::Narrow(name));
        SetPrinterPort(name);
        HANDLE printer = nullptr;
        ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kPrinter), &printer, nullptr));
        EXPECT_EQ(StartRawJob(printer, L"nowhere"), 0u);
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PORT_ATTRIBUTES));
        DWORD needed = 0, returned = 0;
        std::vector<BYTE> block(4096);
        ASSERT_TRUE(EnumJobsW(printer, 0, 10, 1, block.data(), (DWORD)block.size(), &needed, &returned));
        EXPECT_EQ(returned, 0u);
        ClosePrinter(printer);

        reinterpret_cast<ClearFn>(GetProcAddress(standIn_, "StandInClearLog"))();
        HDC dc = CreateDCW(L"WINSPOOL", kPrinter, nullptr, nullptr);
        ASSERT_NE(dc, nullptr) << GetLastError();
        DOCINFOW doc{sizeof(doc), L"nowhere"};
        EXPECT_LE(StartDocW(dc, &doc), 0);
        EXPECT_EQ(CallLog().find("Event 13"), std::string::npos) << CallLog();  // no STARTDOCPOST
        doc.lpszOutput = qo::W(portFile_);
        int job = StartDocW(dc, &doc);
        EXPECT_GT(job, 0);
        if (job > 0) {
            EXPECT_GT(EndDoc(dc), 0);
        }
        DeleteDC(dc);
    }
    QoDeletePort(L"QOTEST_TCP_TEXT");
}

// A printer on a USB port: the job goes to the device behind the port's printer interface, whole.
TEST_F(PrintHostTest, RawJobReachesTheUsbDeviceOfItsPort)
{
    qotest::DeviceSim sim("127.0.0.72");
    ASSERT_TRUE(sim.Ready());
    qotest::SimDeviceEntry device(qotest::kUsbPrintClass, u"USB\\VID_F0C3&PID_CE0F\\QOHOST72", 72,
                                  qo::Widen(sim.Address() + ":9101"));
    QoPortConfig port;
    port.name = u"USB072";
    port.monitor = u"Dynamic Print Monitor";
    ASSERT_EQ(QoWritePort(port), ERROR_SUCCESS);
    SetPrinterPort(u"USB072");

    HANDLE printer = nullptr;
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kPrinter), &printer, nullptr));
    ASSERT_NE(StartRawJob(printer, L"to USB"), 0u);
    // More than one write of the delivery (64 KiB each).
    std::string payload;
    for (int i = 0; i < 150000; i++) payload += char(i * 13 + 5);
    DWORD written = 0;
    ASSERT_TRUE(WritePrinter(printer, payload.data(), (DWORD)payload.size(), &written));
    EXPECT_TRUE(EndDocPrinter(printer)) << GetLastError();
    ClosePrinter(printer);
    std::vector<uint8_t> received = sim.File("usb-out.bin");
    EXPECT_TRUE(std::string(received.begin(), received.end()) == payload) << received.size() << " bytes received";
}

TEST_F(PrintHostTest, OldEscapesRunTheDocumentAndReachTheDriver)
{
    HDC dc = CreateDCW(L"WINSPOOL", kPrinter, nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    int asked = NEWFRAME;
    EXPECT_EQ(Escape(dc, QUERYESCSUPPORT, sizeof(asked), reinterpret_cast<LPCSTR>(&asked), nullptr), 1);
    asked = 101;  // the driver's own answer
    EXPECT_EQ(Escape(dc, QUERYESCSUPPORT, sizeof(asked), reinterpret_cast<LPCSTR>(&asked), nullptr), 0);
    POINT size{}, offset{};
    EXPECT_EQ(Escape(dc, GETPHYSPAGESIZE, 0, nullptr, &size), 1);
    EXPECT_EQ(Escape(dc, GETPRINTINGOFFSET, 0, nullptr, &offset), 1);
    EXPECT_EQ(size.x, 50);
    EXPECT_EQ(size.y, 66);
    EXPECT_EQ(offset.x, 1);
    EXPECT_EQ(offset.y, 1);

    const char name[] = "old escapes";
    int job = Escape(dc, STARTDOC, sizeof(name) - 1, name, nullptr);  // the document and its first page
    ASSERT_GT(job, 0);
    Ink(dc, 5, 5, 10, 10);
    ASSERT_GT(Escape(dc, NEWFRAME, 0, nullptr, nullptr), 0);
    Ink(dc, 0, 0, 2, 2);
    ASSERT_GT(Escape(dc, NEWFRAME, 0, nullptr, nullptr), 0);
    EXPECT_EQ(Escape(dc, 103, 1, "x", nullptr), 1);  // a private escape, as ExtEscape sends it
    ASSERT_GT(Escape(dc, ENDDOC, 0, nullptr, nullptr), 0);  // the page NEWFRAME opened last stays empty: left out
    ASSERT_TRUE(DeleteDC(dc));

    EXPECT_EQ(ReadFileBytes(portFile_),
              "DOC " + std::to_string(job) + "\nPAGE 1 48x64 ink=100\nPAGE 2 48x64 ink=4\nEND\n");
    std::string log = CallLog();
    EXPECT_NE(log.find("Escape 8 in=4\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Escape 103 in=1 \"x\"\n"), std::string::npos) << log;
}

TEST_F(PrintHostTest, DisplayDcsStayWines)
{
    HDC dc = CreateDCW(L"DISPLAY", nullptr, nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(GetDeviceCaps(dc, TECHNOLOGY), DT_RASDISPLAY);
    int query = PASSTHROUGH;
    EXPECT_EQ(ExtEscape(dc, QUERYESCSUPPORT, sizeof(query), reinterpret_cast<LPCSTR>(&query), 0, nullptr), 0);
    EXPECT_TRUE(DeleteDC(dc));
}

}  // namespace
