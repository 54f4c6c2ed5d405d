// The document events of the fax UI: which spooler calls, escapes and programs happen, in order. A build
// of the library that links the recording stand-in faxuirec.dll answers the job and the escapes, and a
// stub program stands in for the address book and the fax monitor.
#include "FaxUiTestSupport.h"
#include "FaxUIRes.h"
#include "FaxDevmode.h"
#include "QoPrinterUi.h"
#include "QoSpoolerQuery.h"
#include "QoWide.h"
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" {
// Exports of the recording library that the test build of the fax UI links. They reset, configure
// and read a record kept in process-wide state, so each test or case resets it first to keep
// earlier calls out of the comparison.
void WINAPI RecReset();
void WINAPI RecSetJob(const BYTE* devmode, DWORD size, BOOL missing);
void WINAPI RecSetFileSizeOut(DWORD value);
void WINAPI RecSetLaunchFails(BOOL fails);
DWORD WINAPI RecEvents(WCHAR* buffer, DWORD capacity);
}

namespace {

using DocumentEventFn = INT(WINAPI*)(HANDLE, HDC, INT, ULONG, PVOID, ULONG, PVOID);
// An arbitrary device-context value passed with every event. The recorder's ExtEscape logs escapes
// without it, so it never appears in the expected text.
HDC const kJobDc = reinterpret_cast<HDC>(0x4711);

// Each test opens the fax printer, points the stub launcher at the built stub folder, loads the
// recording build of the UI and reads the printer's port, so that expected command lines can be
// assembled.
class FaxDocumentEvents : public ::testing::Test {
protected:
    void SetUp() override {
        printer = faxtest::OpenFaxPrinter();
        ASSERT_NE(printer, nullptr);
        const char* binary = getenv("QO_BINARY_DIR");
        ASSERT_NE(binary, nullptr);
        // The build folder is a Unix path. Prefixing Z: and turning slashes into backslashes gives
        // the Windows path that StartStub reads back from QO_STUB_DIR and joins with the program
        // name.
        std::u16string stub = u"Z:" + qo::Widen(std::string(binary) + "/tests/FaxSrc/FaxUI/stub");
        for (char16_t& c : stub)
            if (c == u'/')
                c = u'\\';
        SetEnvironmentVariableW(L"QO_STUB_DIR", qo::W(stub));
        module = LoadLibraryW(L"qocedarfaxui_rec.dll");
        ASSERT_NE(module, nullptr);
        // The document-event entry is fetched by ordinal 4 and called through DocumentEventFn.
        event = reinterpret_cast<DocumentEventFn>(GetProcAddress(module, MAKEINTRESOURCEA(4)));
        ASSERT_NE(event, nullptr);
        folder = faxtest::DriverFolder();
        // The address book's last argument: the address of a standard TCP/IP port, else "USB".
        // Other tests may store this printer's preferences meanwhile, so the record may grow between the calls.
        std::vector<BYTE> info;
        // AskSpooler gets the call as a lambda so it can repeat it with the size reported in
        // needed. The size check makes sure a whole PRINTER_INFO_2W is present before the cast.
        ASSERT_TRUE(qo::AskSpooler(&info, [&](BYTE* data, DWORD size, DWORD* needed) {
            return GetPrinterW(printer, 2, data, size, needed);
        }) && info.size() >= sizeof(PRINTER_INFO_2W)) << GetLastError();
        std::u16string portName = qo::U16(reinterpret_cast<PRINTER_INFO_2W*>(info.data())->pPortName);
        // rfind from position 0 matches only at the start, so a port named IP_host gives host, and
        // any other port gives USB.
        port = portName.rfind(u"IP_", 0) == 0 ? portName.substr(3) : u"USB";
        // Clears whatever earlier tests in this process left in the recorder.
        RecReset();
    }
    void TearDown() override {
        if (printer)
            ClosePrinter(printer);
    }
    std::u16string Events() {
        // RecEvents copies with lstrcpynW, which truncates and terminates within the given
        // capacity, so a record longer than 4095 characters would be cut here.
        std::u16string text(4096, u'\0');
        RecEvents(qo::W(text), (DWORD)text.size());
        return qo::U16(qo::W(text));
    }
    INT StartDocPost(const void* input, ULONG size, const char* exitCode) {
        // The stub's exit code travels through the environment. The recorder starts the stub with
        // an inherited environment, so the value must be set before the event fires.
        SetEnvironmentVariableA("QO_STUB_EXIT", exitCode);
        return event(printer, kJobDc, DOCUMENTEVENT_STARTDOCPOST, size, const_cast<void*>(input), 0, nullptr);
    }
    // The address book's command line for the given indexes and job id.
    std::u16string AddressBook(const char* arguments) {
        // Example: paper and resolution indexes 2 and job 7 give the arguments "-2 -2 -7", then a
        // dash and the port, then a newline.
        return u"launch " + folder + u"\\qocedarfaxaddr.exe -Quorel CedarFX Fax " + qo::Widen(arguments) + u" -" + port +
               u"\n";
    }

    HANDLE printer = nullptr;
    HMODULE module = nullptr;
    DocumentEventFn event = nullptr;
    std::u16string folder;
    std::u16string port;
};

// The job's DEVMODE decides the paper and resolution indexes of the address book's command line.
FaxDevmode JobDevmode() {
    FaxDevmode dm = {};
    lstrcpyW(dm.dm.dmDeviceName, L"Quorel CedarFX Fax");
    dm.dm.dmSpecVersion = 0x401;
    dm.dm.dmDriverVersion = 0x500;
    // 220 public bytes plus 4844 private bytes make the full 5064-byte record that the model tests
    // also expect.
    dm.dm.dmSize = 220;
    dm.dm.dmDriverExtra = 4844;
    dm.dm.dmFields = kFaxDmFields;
    dm.dm.dmOrientation = DMORIENT_PORTRAIT;
    dm.dm.dmPaperSize = DMPAPER_LEGAL;  // index 2
    dm.dm.dmCopies = 1;
    dm.dm.dmPrintQuality = 200;
    dm.dm.dmYResolution = 400;  // index 2
    dm.dm.dmColor = 1;
    return dm;
}

// Exit codes 0 and 2 record the same calls, so the address book's exit code does not change what
// follows. Without a DEVMODE both indexes fall to 0. When the launch fails, escape 102 is sent
// with no buffers and job 7 is cancelled, then deleted. All four cases still return 1.
TEST_F(FaxDocumentEvents, StartOfDocumentRunsTheAddressBookThenPassesTheJobId) {
    FaxDevmode dm = JobDevmode();
    DWORD jobId = 7;
    struct Case {
        const char* what;
        const char* exitCode;
        bool withDevmode;
        bool launchFails;
        std::u16string expected;
    } cases[] = {
        {"sent (exit 0)", "0", true, false,
         u"GetJob 7 level 2\n" + AddressBook("-2 -2 -7") + u"escape 103 in=7\n"},
        {"cancelled in the address book (exit 2)", "2", true, false,
         u"GetJob 7 level 2\n" + AddressBook("-2 -2 -7") + u"escape 103 in=7\n"},
        {"job without DEVMODE", "0", false, false,
         u"GetJob 7 level 2\n" + AddressBook("-0 -0 -7") + u"escape 103 in=7\n"},
        {"address book cannot start", "0", true, true,
         u"GetJob 7 level 2\nescape 102 in=0 out=0\nSetJob 7 cancel\nSetJob 7 delete\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecReset();
        // A null DEVMODE pointer leaves the recorder's job without one, whatever size is passed.
        RecSetJob(c.withDevmode ? reinterpret_cast<const BYTE*>(&dm) : nullptr, sizeof(dm), FALSE);
        RecSetLaunchFails(c.launchFails);
        EXPECT_EQ(StartDocPost(&jobId, sizeof(jobId), c.exitCode), 1);
        EXPECT_EQ(Events(), c.expected);
    }
}

TEST_F(FaxDocumentEvents, JobThatCannotBeReadStartsWithFirstIndexes) {
    // The failed GetJob is not fatal: the address book still starts, with indexes 0 and the job id
    // 12 taken from the input.
    RecSetJob(nullptr, 0, TRUE);
    DWORD jobId = 12;
    EXPECT_EQ(StartDocPost(&jobId, sizeof(jobId), "0"), 1);
    EXPECT_EQ(Events(), u"GetJob missing\n" + AddressBook("-0 -0 -12") + u"escape 103 in=12\n");
}

// Without a whole job id there is no job to hand to the address book: the driver is told to cancel.
TEST_F(FaxDocumentEvents, ShortJobIdInputCancels) {
    WORD shortId = 7;
    // A 2-byte input, and below it a null input claiming 4 bytes, both skip GetJob entirely and
    // record only escape 102, yet return 1.
    EXPECT_EQ(StartDocPost(&shortId, sizeof(shortId), "0"), 1);
    EXPECT_EQ(Events(), u"escape 102 in=0 out=0\n");
    RecReset();
    EXPECT_EQ(StartDocPost(nullptr, 4, "0"), 1);
    EXPECT_EQ(Events(), u"escape 102 in=0 out=0\n");
}

TEST_F(FaxDocumentEvents, EndOfDocumentStartsTheFaxMonitorOnlyWhenTheSizeFlagIsSet) {
    SetEnvironmentVariableA("QO_STUB_EXIT", "0");
    // With the recorder's file-size output left at 0, escape 101 is the only call. After
    // RecSetFileSizeOut(1), the same event also starts the fax monitor with the printer name
    // quoted.
    EXPECT_EQ(event(printer, kJobDc, DOCUMENTEVENT_ENDDOCPOST, 0, nullptr, 0, nullptr), 1);
    EXPECT_EQ(Events(), u"escape 101 in=0 out=4\n");
    RecReset();
    RecSetFileSizeOut(1);
    EXPECT_EQ(event(printer, kJobDc, DOCUMENTEVENT_ENDDOCPOST, 0, nullptr, 0, nullptr), 1);
    EXPECT_EQ(Events(), u"escape 101 in=0 out=4\nlaunch " + folder +
                            u"\\qocedarfaxmon.exe -\"Quorel CedarFX Fax\" -49\n");
}

TEST_F(FaxDocumentEvents, OtherEventsAnswerWithoutSideEffects) {
    struct Case {
        INT event;
        INT result;
    } cases[] = {{DOCUMENTEVENT_CREATEDCPRE, 1}, {DOCUMENTEVENT_STARTDOC, 1}, {DOCUMENTEVENT_DELETEDC, 1},
                 {DOCUMENTEVENT_ESCAPE, 0},      {DOCUMENTEVENT_QUERYFILTER, 0}, {0x10000 | DOCUMENTEVENT_ENDPAGE, 1},
                 {99, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(event(printer, kJobDc, c.event, 0, nullptr, 0, nullptr), c.result) << c.event;
    EXPECT_EQ(Events(), u"");
}

// Context help of the pages: F1 on a control (WM_HELP) and the sheet's Help button (PSN_HELP) open the help
// file at the topic the configuration's help map gives the control, else at its first topic.
TEST_F(FaxDocumentEvents, ContextHelpOpensTheTopicOfTheControl) {
    using SheetsFn = LONG(WINAPI*)(PPROPSHEETUI_INFO, LPARAM);
    // The document sheets come from ordinal 5 and the device sheets from ordinal 3 of the same
    // module.
    auto documentSheets = reinterpret_cast<SheetsFn>(GetProcAddress(module, MAKEINTRESOURCEA(5)));
    auto deviceSheets = reinterpret_cast<SheetsFn>(GetProcAddress(module, MAKEINTRESOURCEA(3)));
    // 5064 bytes hold exactly one full fax record, matching the output size given in the header.
    std::vector<BYTE> out(5064);
    DOCUMENTPROPERTYHEADER doc = {sizeof(doc), 0, printer, const_cast<WCHAR*>(faxtest::kFaxPrinter), nullptr,
                                  reinterpret_cast<DEVMODEW*>(out.data()), 5064, DM_IN_BUFFER | DM_OUT_BUFFER | DM_PROMPT};
    SheetHost host;
    PROPSHEETUI_INFO info = {sizeof(info), PROPSHEETUI_INFO_VERSION, PSUIINFO_UNICODE, PROPSHEETUI_REASON_INIT,
                             &host, &SheetHost::ComPropSheet, reinterpret_cast<LPARAM>(&doc)};
    ASSERT_EQ(documentSheets(&info, 0), TRUE);
    HWND sheet = host.Show(faxtest::kFaxPrinter);
    HWND dialog = faxtest::PageDialog(sheet);
    ASSERT_NE(dialog, nullptr);
    // F1 on the resolution combo records topic 1003 and F1 on the logo records 1000. The sheet's
    // Help button then records 1000 as well, giving three lines in that order.
    for (int control : {IDC_RES_COMBO, IDC_LOGO}) {
        HELPINFO help = {sizeof(help), HELPINFO_WINDOW, control, GetDlgItem(dialog, control)};
        SendMessageW(dialog, WM_HELP, 0, reinterpret_cast<LPARAM>(&help));
    }
    SendMessageW(sheet, WM_COMMAND, IDHELP, 0);
    EXPECT_EQ(Events(), u"help qocedarfaxenus.chm 15 1003\nhelp qocedarfaxenus.chm 15 1000\n"
                        u"help qocedarfaxenus.chm 15 1000\n");
    // The window is destroyed first, and then the DESTROY reason lets the library release what
    // INIT created.
    DestroyWindow(sheet);
    info.Reason = PROPSHEETUI_REASON_DESTROY;
    documentSheets(&info, 0);

    // Drops the document sheet's help lines so that only the device sheet's single help call is
    // compared.
    RecReset();
    DEVICEPROPERTYHEADER dev = {sizeof(dev), 0, printer, const_cast<WCHAR*>(faxtest::kFaxPrinter)};
    SheetHost about;
    PROPSHEETUI_INFO devInfo = {sizeof(devInfo), PROPSHEETUI_INFO_VERSION, PSUIINFO_UNICODE, PROPSHEETUI_REASON_INIT,
                                &about, &SheetHost::ComPropSheet, reinterpret_cast<LPARAM>(&dev)};
    ASSERT_EQ(deviceSheets(&devInfo, 0), TRUE);
    sheet = about.Show(faxtest::kFaxPrinter);
    SendMessageW(sheet, WM_COMMAND, IDHELP, 0);
    EXPECT_EQ(Events(), u"help qocedarfaxenus.chm 15 1010\n");
    DestroyWindow(sheet);
    devInfo.Reason = PROPSHEETUI_REASON_DESTROY;
    deviceSheets(&devInfo, 0);
}

}  // namespace
