// Jobs seen across processes: a second printing process (qojobholder) holds a job open while this one lists,
// reads and controls it through the spooler functions, and a job whose process dies leaves the table.
#include "qotest.h"

#include <winspool.h>

#include <string>
#include <vector>

#include "QoWide.h"
#include "JobView.h"
#include "SpoolTestPaths.h"

namespace {

const WCHAR kPrinter[] = L"QoShared Jobs Printer";
const WCHAR kPrinterKey[] = L"System\\CurrentControlSet\\Control\\Print\\Printers\\QoShared Jobs Printer";

using spooltest::DosPath;
using spooltest::Env;

void SetText(HKEY key, const WCHAR* value, const std::u16string& data)
{
    RegSetValueExW(key, value, 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                   DWORD((data.size() + 1) * sizeof(WCHAR)));
}

// The job record another process published, read from the registry as any tool would.
bool RecordExists(DWORD job)
{
    HKEY key;
    std::u16string path = u"Software\\Quorel\\Spooler\\Jobs\\" + qo::Format(L"%u", job);
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, qo::W(path), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
}

// A printer of its own on a file port, and the holder process started on it.
class SharedJobsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        WCHAR temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        portFile_ = qo::U16(temp) + qo::Format(L"qoshared-%u.prn", GetCurrentProcessId());
        DeleteFileW(qo::W(portFile_));
        HKEY key;
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kPrinterKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                                  nullptr),
                  ERROR_SUCCESS);
        SetText(key, L"Name", qo::U16(kPrinter));
        SetText(key, L"Port", portFile_);
        SetText(key, L"Printer Driver", u"QoShared Raw Driver");
        SetText(key, L"Print Processor", u"winprint");
        SetText(key, L"Datatype", u"RAW");
        DWORD attributes = PRINTER_ATTRIBUTE_LOCAL;
        RegSetValueExW(key, L"Attributes", 0, REG_DWORD, reinterpret_cast<BYTE*>(&attributes), sizeof(attributes));
        RegCloseKey(key);
        ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kPrinter), &printer_, nullptr)) << GetLastError();
    }

    void TearDown() override
    {
        if (holder_.hProcess) {
            TerminateProcess(holder_.hProcess, 1);
            CloseHandle(holder_.hProcess);
            CloseHandle(holder_.hThread);
        }
        for (HANDLE e : {ready_, go_})
            if (e) CloseHandle(e);
        if (printer_) ClosePrinter(printer_);
        RegDeleteTreeW(HKEY_LOCAL_MACHINE, kPrinterKey);
        DeleteFileW(qo::W(portFile_));
    }

    // Starts the holder and waits until its job has spooled its first page (with arguments, until its first
    // step is done).
    void StartHolder(const std::u16string& document, int rounds = 1, const std::u16string& printer = qo::U16(kPrinter),
                     const std::u16string& arguments = u"")
    {
        std::u16string tag = qo::Format(L"QoSharedJobs-%u-", GetCurrentProcessId());
        ready_ = CreateEventW(nullptr, FALSE, FALSE, qo::W(tag + u"ready"));
        go_ = CreateEventW(nullptr, FALSE, FALSE, qo::W(tag + u"go"));
        ASSERT_TRUE(ready_ && go_);
        std::u16string exe = DosPath(Env("QO_BINARY_DIR")) + u"\\tests\\platform\\spooler\\qojobholder.exe";
        std::u16string command = u"\"" + exe + u"\" \"" + printer + u"\" \"" + document + u"\" " + tag + u"ready " +
                                 tag + u"go " + (arguments.empty() ? qo::Format(L"%d", rounds) : arguments);
        STARTUPINFOW si{sizeof(si)};
        ASSERT_TRUE(CreateProcessW(nullptr, qo::W(command), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                                   &holder_))
            << GetLastError();
        HANDLE waits[] = {ready_, holder_.hProcess};
        ASSERT_EQ(WaitForMultipleObjects(2, waits, FALSE, 60000), WAIT_OBJECT_0) << "holder did not start its job";
    }

    // Lets the holder write once more and waits until it did.
    void HolderRound()
    {
        SetEvent(go_);
        HANDLE waits[] = {ready_, holder_.hProcess};
        ASSERT_EQ(WaitForMultipleObjects(2, waits, FALSE, 60000), WAIT_OBJECT_0);
    }

    DWORD FinishHolder()
    {
        SetEvent(go_);
        EXPECT_EQ(WaitForSingleObject(holder_.hProcess, 60000), WAIT_OBJECT_0);
        DWORD code = 99;
        GetExitCodeProcess(holder_.hProcess, &code);
        return code;
    }

    std::vector<BYTE> Enum(DWORD level, DWORD* returned)
    {
        DWORD needed = 0;
        *returned = 0;
        EnumJobsW(printer_, 0, 100, level, nullptr, 0, &needed, returned);
        std::vector<BYTE> block(needed + 1);
        EXPECT_TRUE(EnumJobsW(printer_, 0, 100, level, block.data(), needed, &needed, returned)) << GetLastError();
        return block;
    }

    // The id of the one job the printer lists (the holder's), or 0.
    DWORD OnlyJobId()
    {
        DWORD returned = 0;
        std::vector<BYTE> block = Enum(1, &returned);
        EXPECT_EQ(returned, 1u);
        return returned == 1 ? reinterpret_cast<JOB_INFO_1W*>(block.data())->JobId : 0;
    }

    DWORD JobCountOfPrinter()
    {
        DWORD needed = 0;
        GetPrinterW(printer_, 2, nullptr, 0, &needed);
        std::vector<BYTE> info(needed);
        if (!GetPrinterW(printer_, 2, info.data(), needed, &needed)) return 999;
        return reinterpret_cast<PRINTER_INFO_2W*>(info.data())->cJobs;
    }

    std::u16string portFile_;
    HANDLE printer_ = nullptr;
    HANDLE ready_ = nullptr, go_ = nullptr;
    PROCESS_INFORMATION holder_{};
};

TEST_F(SharedJobsTest, AnotherProcesssJobIsListedWithItsOwnerAndDeliveredWhenItEnds)
{
    ASSERT_NO_FATAL_FAILURE(StartHolder(u"held document"));
    // A job of this process beside it: both are listed, by id.
    DOC_INFO_1W doc{const_cast<LPWSTR>(L"own document"), nullptr, const_cast<LPWSTR>(L"RAW")};
    DWORD own = StartDocPrinterW(printer_, 1, reinterpret_cast<BYTE*>(&doc));
    ASSERT_NE(own, 0u);

    DWORD returned = 0;
    std::vector<BYTE> block = Enum(1, &returned);
    ASSERT_EQ(returned, 2u);
    auto* jobs = reinterpret_cast<JOB_INFO_1W*>(block.data());
    const JOB_INFO_1W& held = jobs[0];
    EXPECT_LT(held.JobId, own);
    EXPECT_EQ(jobs[1].JobId, own);
    EXPECT_EQ(qo::U16(held.pDocument), u"held document");
    EXPECT_EQ(qo::U16(held.pPrinterName), qo::U16(kPrinter));
    EXPECT_EQ(held.Status, DWORD(JOB_STATUS_SPOOLING));
    EXPECT_EQ(held.TotalPages, 1u);
    EXPECT_EQ(held.Position, 1u);
    EXPECT_EQ(jobs[1].Position, 2u);
    // The owner is the same user and machine as this process's job.
    EXPECT_EQ(qo::U16(held.pUserName), qo::U16(jobs[1].pUserName));
    EXPECT_EQ(qo::U16(held.pMachineName), qo::U16(jobs[1].pMachineName));
    EXPECT_NE(qo::U16(held.pUserName), u"");
    DWORD heldId = held.JobId;
    EXPECT_EQ(JobCountOfPrinter(), 2u);

    // Level 2 of the same job through GetJobW: the spooled size of the first page and the submission time.
    DWORD needed = 0;
    std::vector<BYTE> info(4096);
    ASSERT_TRUE(GetJobW(printer_, heldId, 2, info.data(), (DWORD)info.size(), &needed)) << GetLastError();
    auto* job2 = reinterpret_cast<JOB_INFO_2W*>(info.data());
    EXPECT_EQ(job2->Size, 11u);
    EXPECT_EQ(qo::U16(job2->pDriverName), u"QoShared Raw Driver");
    SYSTEMTIME now;
    GetSystemTime(&now);
    EXPECT_EQ(job2->Submitted.wYear, now.wYear);
    EXPECT_LT(job2->Time, 120000u);

    ASSERT_TRUE(AbortPrinter(printer_));
    EXPECT_EQ(FinishHolder(), 0u);
    block = Enum(1, &returned);
    EXPECT_EQ(returned, 0u);
    EXPECT_FALSE(RecordExists(heldId));
    EXPECT_EQ(JobCountOfPrinter(), 0u);

    HANDLE file = CreateFileW(qo::W(portFile_), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    char data[64] = {};
    DWORD read = 0;
    ReadFile(file, data, sizeof(data) - 1, &read, nullptr);
    CloseHandle(file);
    EXPECT_STREQ(data, "first page\nmore\n");
}

TEST_F(SharedJobsTest, CancelFromAnotherProcessReachesThePrintingProcess)
{
    ASSERT_NO_FATAL_FAILURE(StartHolder(u"to be cancelled"));
    DWORD id = OnlyJobId();
    ASSERT_NE(id, 0u);

    EXPECT_FALSE(SetJobW(printer_, id, 0, nullptr, 12345));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    ASSERT_TRUE(SetJobW(printer_, id, 0, nullptr, JOB_CONTROL_PAUSE)) << GetLastError();
    ASSERT_TRUE(SetJobW(printer_, id, 0, nullptr, JOB_CONTROL_CANCEL)) << GetLastError();
    EXPECT_EQ(FinishHolder(), 3u);  // its next write was refused as cancelled
    DWORD returned = 0;
    Enum(1, &returned);
    EXPECT_EQ(returned, 0u);
    EXPECT_FALSE(RecordExists(id));
    EXPECT_EQ(GetFileAttributesW(qo::W(portFile_)), INVALID_FILE_ATTRIBUTES);  // nothing delivered
    EXPECT_FALSE(SetJobW(printer_, id, 0, nullptr, JOB_CONTROL_CANCEL));
}

// Requests left one after another, each between two calls of the printing process, are each taken at its next
// call, and what that call changes in the record (one value) is what the next reader sees.
TEST_F(SharedJobsTest, RequestsLeftBetweenCallsAreEachTakenAtTheNextCall)
{
    ASSERT_NO_FATAL_FAILURE(StartHolder(u"paused and resumed", 3));
    DWORD id = OnlyJobId();
    ASSERT_NE(id, 0u);
    auto status = [&] {
        std::vector<BYTE> info(4096);
        DWORD needed = 0;
        EXPECT_TRUE(GetJobW(printer_, id, 1, info.data(), (DWORD)info.size(), &needed)) << GetLastError();
        return reinterpret_cast<JOB_INFO_1W*>(info.data())->Status;
    };
    ASSERT_TRUE(SetJobW(printer_, id, 0, nullptr, JOB_CONTROL_PAUSE)) << GetLastError();
    EXPECT_EQ(status(), DWORD(JOB_STATUS_SPOOLING));  // left, not yet taken
    ASSERT_NO_FATAL_FAILURE(HolderRound());
    EXPECT_EQ(status(), DWORD(JOB_STATUS_SPOOLING | JOB_STATUS_PAUSED));
    ASSERT_TRUE(SetJobW(printer_, id, 0, nullptr, JOB_CONTROL_RESUME)) << GetLastError();
    ASSERT_NO_FATAL_FAILURE(HolderRound());
    EXPECT_EQ(status(), DWORD(JOB_STATUS_SPOOLING));
    ASSERT_TRUE(SetJobW(printer_, id, 0, nullptr, JOB_CONTROL_CANCEL)) << GetLastError();
    EXPECT_EQ(FinishHolder(), 3u);  // its next write was refused as cancelled
    EXPECT_FALSE(RecordExists(id));
}

// SetJobW levels 1 and 2 record a new document name, priority and status text: at once for a job of this
// process, at the other process's next call for one of its jobs.
TEST_F(SharedJobsTest, DocumentNamePriorityAndStatusTextChangeInEitherProcess)
{
    ASSERT_NO_FATAL_FAILURE(StartHolder(u"first name", 2));
    DWORD held = OnlyJobId();
    ASSERT_NE(held, 0u);
    DOC_INFO_1W doc{const_cast<LPWSTR>(L"own document"), nullptr, const_cast<LPWSTR>(L"RAW")};
    DWORD own = StartDocPrinterW(printer_, 1, reinterpret_cast<BYTE*>(&doc));
    ASSERT_NE(own, 0u);

    for (DWORD job : {held, own}) {
        JOB_INFO_1W one{};
        one.pDocument = const_cast<LPWSTR>(L"renamed");
        one.Priority = 42;
        ASSERT_TRUE(SetJobW(printer_, job, 1, reinterpret_cast<BYTE*>(&one), 0)) << GetLastError();
        JOB_INFO_2W two{};  // no document: the new name stays
        two.pStatus = const_cast<LPWSTR>(L"waiting for paper");
        ASSERT_TRUE(SetJobW(printer_, job, 2, reinterpret_cast<BYTE*>(&two), 0)) << GetLastError();
        one.Priority = MAX_PRIORITY + 1;
        EXPECT_FALSE(SetJobW(printer_, job, 1, reinterpret_cast<BYTE*>(&one), 0));
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
        EXPECT_FALSE(SetJobW(printer_, job, 1, nullptr, 0));
        EXPECT_FALSE(SetJobW(printer_, job, 3, reinterpret_cast<BYTE*>(&one), 0));
        EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_SUPPORTED));
    }
    ASSERT_NO_FATAL_FAILURE(HolderRound());  // the holder's write takes the change

    for (DWORD job : {held, own}) {
        std::vector<BYTE> info(4096);
        DWORD needed = 0;
        ASSERT_TRUE(GetJobW(printer_, job, 1, info.data(), (DWORD)info.size(), &needed)) << job;
        auto* one = reinterpret_cast<JOB_INFO_1W*>(info.data());
        EXPECT_EQ(qo::U16(one->pDocument), u"renamed") << job;
        EXPECT_EQ(one->Priority, 42u) << job;
        EXPECT_EQ(qo::U16(one->pStatus), u"waiting for paper") << job;
        EXPECT_EQ(one->Status, DWORD(JOB_STATUS_SPOOLING)) << job;
    }
    ASSERT_TRUE(AbortPrinter(printer_));
    EXPECT_EQ(FinishHolder(), 0u);
}

// A job the holder draws through the print host (the stand-in graphics driver of the build), changed one step
// at a time: after each step this process reads every field of the job's record, with GetJobW, as the printing
// process itself reads it.
TEST_F(SharedJobsTest, EveryChangeOfADrawnJobReachesAnotherProcessWhole)
{
    const WCHAR printer[] = L"QoShared Jobs Drawing Printer";
    const std::u16string printerKey = u"System\\CurrentControlSet\\Control\\Print\\Printers\\" + qo::U16(printer);
    const std::u16string driverKey =
        u"System\\CurrentControlSet\\Control\\Print\\Environments\\Windows x64\\Drivers\\Version-3\\"
        u"QoShared Drawing Driver";
    const std::u16string standIn = DosPath(Env("QO_BINARY_DIR")) + u"\\tests\\platform\\spooler\\standin\\";
    struct Key {
        HKEY key = nullptr;
        ~Key() { if (key) RegCloseKey(key); }
    } driver, drawing;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, qo::W(driverKey), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &driver.key,
                              nullptr),
              ERROR_SUCCESS);
    SetText(driver.key, L"Driver", standIn + u"standingraphics.dll");
    SetText(driver.key, L"Data File", standIn + u"standingraphics.dll");
    SetText(driver.key, L"Configuration File", standIn + u"standinui.dll");
    DWORD version = 3;
    RegSetValueExW(driver.key, L"Version", 0, REG_DWORD, reinterpret_cast<BYTE*>(&version), sizeof(version));
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, qo::W(printerKey), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &drawing.key, nullptr),
              ERROR_SUCCESS);
    SetText(drawing.key, L"Name", qo::U16(printer));
    SetText(drawing.key, L"Port", portFile_);
    SetText(drawing.key, L"Printer Driver", u"QoShared Drawing Driver");
    SetText(drawing.key, L"Print Processor", u"winprint");
    SetText(drawing.key, L"Datatype", u"RAW");
    DWORD attributes = PRINTER_ATTRIBUTE_LOCAL;
    RegSetValueExW(drawing.key, L"Attributes", 0, REG_DWORD, reinterpret_cast<BYTE*>(&attributes), sizeof(attributes));
    struct Cleanup {
        std::u16string printerKey, driverKey;
        ~Cleanup()
        {
            RegDeleteTreeW(HKEY_LOCAL_MACHINE, qo::W(printerKey));
            RegDeleteTreeW(HKEY_LOCAL_MACHINE, qo::W(driverKey));
        }
    } cleanup{printerKey, driverKey};
    HANDLE reader = nullptr;
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(printer), &reader, nullptr)) << GetLastError();

    WCHAR temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::u16string viewFile = qo::U16(temp) + qo::Format(L"qoshared-view-%u.txt", GetCurrentProcessId());
    // The steps as the holder takes them, each with a line its record shows afterwards. The spooled size is
    // published with the next visible change: the bytes the driver spools at the document's start, after the
    // record was written, reach the other process with the first page.
    const struct {
        const char* step;
        const char16_t* shows;
        bool sizeLags;
    } steps[] = {
        {"document started", u"TotalPages=0\n", true},
        {"page started", u"TotalPages=1\n", false},
        {"page printed", u"PagesPrinted=1\n", false},
        {"renamed", u"Document=\"renamed\"\n", false},
        {"new priority", u"Priority=42\n", false},
        {"status text", u"StatusText=\"waiting for paper\"\n", false},
        {"paused", u"Status=9\n", false},  // spooling (8) and paused (1)
        {"resumed", u"Status=8\n", false},
        {"second page started", u"TotalPages=2\n", false},
        {"second page printed", u"PagesPrinted=2\n", false},
    };
    // The view without its size line, and the size.
    auto withoutSize = [](std::u16string view, unsigned long* size) {
        size_t at = view.find(u"\nSize=") + 1, end = view.find(u'\n', at);
        *size = std::stoul(qo::Narrow(view.substr(at + 5, end - at - 5)));
        return view.erase(at, end + 1 - at);
    };
    ASSERT_NO_FATAL_FAILURE(StartHolder(u"drawn", 1, qo::U16(printer), u"steps \"" + viewFile + u"\""));
    std::u16string before;
    for (size_t i = 0; i < sizeof(steps) / sizeof(steps[0]); i++) {
        SCOPED_TRACE(steps[i].step);
        if (i > 0) {
            ASSERT_NO_FATAL_FAILURE(HolderRound());
        }
        std::u16string own;
        HANDLE file = CreateFileW(qo::W(viewFile), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        char16_t buffer[4096];
        DWORD read = 0;
        ReadFile(file, buffer, sizeof(buffer), &read, nullptr);
        CloseHandle(file);
        own.assign(buffer, read / sizeof(char16_t));

        DWORD returned = 0, needed = 0;
        std::vector<BYTE> listed(EnumJobsW(reader, 0, 10, 1, nullptr, 0, &needed, &returned) ? 1 : needed + 1);
        ASSERT_TRUE(EnumJobsW(reader, 0, 10, 1, listed.data(), DWORD(listed.size()), &needed, &returned));
        ASSERT_EQ(returned, 1u);
        DWORD id = reinterpret_cast<JOB_INFO_1W*>(listed.data())->JobId;
        std::vector<BYTE> info(8192);
        ASSERT_TRUE(GetJobW(reader, id, 2, info.data(), DWORD(info.size()), &needed)) << GetLastError();
        std::u16string seen = spooltest::JobView(*reinterpret_cast<JOB_INFO_2W*>(info.data()));
        unsigned long seenSize = 0, ownSize = 0;
        EXPECT_EQ(qo::Narrow(withoutSize(seen, &seenSize)), qo::Narrow(withoutSize(own, &ownSize)));
        if (steps[i].sizeLags) {
            EXPECT_LE(seenSize, ownSize);
        } else {
            EXPECT_EQ(seenSize, ownSize);
        }
        EXPECT_NE(own.find(steps[i].shows), std::u16string::npos) << qo::Narrow(own);
        EXPECT_NE(own, before) << "the step changed nothing";
        before = own;
    }
    EXPECT_EQ(FinishHolder(), 0u);
    ClosePrinter(reader);
    DeleteFileW(qo::W(viewFile));
}

TEST_F(SharedJobsTest, JobOfAProcessThatDiedLeavesTheTable)
{
    ASSERT_NO_FATAL_FAILURE(StartHolder(u"orphan"));
    DWORD returned = 0;
    std::vector<BYTE> block = Enum(2, &returned);
    ASSERT_EQ(returned, 1u);
    DWORD id = reinterpret_cast<JOB_INFO_2W*>(block.data())->JobId;
    ASSERT_TRUE(RecordExists(id));

    TerminateProcess(holder_.hProcess, 9);
    WaitForSingleObject(holder_.hProcess, 30000);
    EXPECT_EQ(JobCountOfPrinter(), 0u);
    block = Enum(2, &returned);
    EXPECT_EQ(returned, 0u);
    EXPECT_FALSE(RecordExists(id));
    DWORD needed = 0;
    EXPECT_FALSE(GetJobW(printer_, id, 1, nullptr, 0, &needed));
}

}  // namespace
