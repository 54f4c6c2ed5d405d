/*
 * Checks the fax trace log byte for byte: each new instance first writes a five-line banner, then
 * every record is CR LF NUL, "[module: program] message", CR LF, NUL. The tests cover the warning
 * and error formats, the 511-character cut, code-page conversion, when tracing stays off, the
 * instance's lifetime, a failed allocation and many threads writing at once. TraceFixture supplies
 * the folder, the switch key and the splitting into records; CreateMarkFile comes before the first
 * trace so that tracing is on.
 */
#include "TraceFixture.h"
#include "QoThread.h"

#include <atomic>
#include <set>

using qo::Narrow;
using qo::U16;

namespace {

std::string Line(const char* module, const std::string& message)
{
    // module is the name passed to Create, or "Not Initialize!" when a trace comes first; program
    // is ProgramName().
    return "[" + std::string(module) + ": " + Narrow(ProgramName()) + "] " + message + "\r\n";
}

const char* const kBanner[] = {
    "*********** ZE-VOV V2.4.1.5 *************",
    "*-- FaxDrv: v2.0.2.1, FaxUI: v2.0.2.1 --*",
    "*-- FaxAddr:v2.0.2.1, FaxMon:v2.0.1.1 --*",
    "*-- RasterPack: v2.0.1.0              --*",
    "*****************************************",
};

std::string BannerBytes(const char* module)
{
    std::string bytes;
    // Each banner line is its own record, so Records() holds five entries before the first
    // message.
    for (const char* line : kBanner) bytes += std::string("\r\n\0", 3) + Line(module, line) + '\0';
    return bytes;
}

}  // namespace

using TraceLog = TraceFixture;

TEST_F(TraceLog, WritesBannerAndRecordsByteExact)
{
    CreateMarkFile();
    CTraceLog::Create(L"FaxUI");
    CTraceLog* log = CTraceLog::GetInstance();
    ASSERT_TRUE(log->IsEnabled());
    log->Trace(L"abc");
    log->Trace(L"job %d of %s", 7, L"Fax 1");

    std::string expected = BannerBytes("FaxUI");
    expected += std::string("\r\n\0", 3) + Line("FaxUI", "abc") + '\0';
    expected += std::string("\r\n\0", 3) + Line("FaxUI", "job 7 of Fax 1") + '\0';
    EXPECT_EQ(FileBytes(), expected);
    for (const char* line : kBanner) EXPECT_EQ(strlen(line), 41u);
}

TEST_F(TraceLog, WarningKeepsWholeSourcePathErrorOnlyItsFileName)
{
    CreateMarkFile();
    CTraceLog::Create(L"FaxMon");
    CTraceLog* log = CTraceLog::GetInstance();
    // A warning keeps the whole source path and uses " >>> "; an error keeps only the part after
    // the last backslash, uses " >>>> " and ends with two spaces.
    log->TraceWarning("..\\..\\comn\\OSInterface.cpp", 42, L"OpenPrinter Falid! err: %d", 5);
    log->TraceError("..\\..\\comn\\UIResource.cpp", 7, L"gone");
    log->TraceError("bare.cpp", 8, L"x");
    QO_TRACE_WARNING(L"w");
    // __LINE__ - 1 is the line of the macro just above.
    int warningLine = __LINE__ - 1;
    QO_TRACE_ERROR(L"e");
    int errorLine = __LINE__ - 1;

    std::vector<std::string> records = Records();
    ASSERT_EQ(records.size(), 5u + 5u);
    EXPECT_EQ(records[5], Line("FaxMon", "<WARNING> :..\\..\\comn\\OSInterface.cpp, line:42 >>> OpenPrinter Falid! err: 5"));
    EXPECT_EQ(records[6], Line("FaxMon", "<ERROR> :UIResource.cpp, line:7 >>>> gone  "));
    EXPECT_EQ(records[7], Line("FaxMon", "<ERROR> :bare.cpp, line:8 >>>> x  "));
    // The macros name this file in Windows form, relative to the source root.
    EXPECT_EQ(records[8], Line("FaxMon", "<WARNING> :tests\\FaxSrc\\comn\\TraceLogTest.cpp, line:" +
                                             std::to_string(warningLine) + " >>> w"));
    EXPECT_EQ(records[9], Line("FaxMon", "<ERROR> :TraceLogTest.cpp, line:" + std::to_string(errorLine) + " >>>> e  "));
    std::string bytes = FileBytes();
    EXPECT_EQ(bytes.substr(bytes.size() - 5), std::string("  \r\n\0", 5));
}

TEST_F(TraceLog, CutsMessagesTo511Characters)
{
    CreateMarkFile();
    // 600 characters with 'L' at index 510: the record keeps exactly the first 511, ending in that
    // 'L', so the cut is neither at 510 nor at 512. No Create call is made, so the module reads
    // "Not Initialize!".
    std::u16string message(600, u'm');
    message[510] = u'L';
    CTraceLog::GetInstance()->Trace(L"%s", qo::W(message));
    std::vector<std::string> records = Records();
    ASSERT_EQ(records.size(), 6u);
    EXPECT_EQ(records[5], Line("Not Initialize!", std::string(510, 'm') + "L"));
}

TEST_F(TraceLog, LineNarrowedWithTheThreadCodePage)
{
    CreateMarkFile();
    CTraceLog::Create(L"FaxUI");
    CTraceLog* log = CTraceLog::GetInstance();
    LCID before = GetThreadLocale();
    // 936: "传真" is C4 B4 D5 E6... in GBK; 1252: é is E9; a character neither shows becomes '?'.
    SetThreadLocale(MAKELCID(MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_SIMPLIFIED), SORT_DEFAULT));
    log->Trace(L"%s", L"\x4F20\x771F");
    SetThreadLocale(MAKELCID(MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), SORT_DEFAULT));
    log->Trace(L"%s", L"caf\x00E9 \x4F20");
    // Each call narrows with the thread's locale at the time of that call, so switching locales
    // between traces changes the bytes written.
    SetThreadLocale(before);

    std::vector<std::string> records = Records();
    ASSERT_EQ(records.size(), 7u);
    EXPECT_EQ(records[5], Line("FaxUI", "\xB4\xAB\xD5\xE6"));
    EXPECT_EQ(records[6], Line("FaxUI", "caf\xE9 ?"));
}

TEST_F(TraceLog, SourcePathWidenedWithTheSystemCodePage)
{
    CreateMarkFile();
    CTraceLog* log = CTraceLog::GetInstance();
    std::string path = "src\\caf\xE9.cpp";
    log->TraceWarning(path.c_str(), 1, L"m");
    std::vector<std::string> records = Records();
    ASSERT_EQ(records.size(), 6u);
    // Widened with the system code page, narrowed back with the thread's: the same bytes when both agree.
    std::u16string wide = qo::Widen(path, CP_ACP);
    EXPECT_EQ(records[5], Line("Not Initialize!", "<WARNING> :" + Narrow(wide, CP_THREAD_ACP) + ", line:1 >>> m"));
}

TEST_F(TraceLog, OffWithoutMarkFileValueOrKeyAndTouchesNoFile)
{
    // Mark file missing.
    CTraceLog* log = CTraceLog::GetInstance();
    // With no mark file nothing is written, WriteLine reports FALSE and tracing does not create
    // the file.
    EXPECT_FALSE(log->IsEnabled());
    log->Trace(L"x");
    QO_TRACE_ERROR(L"y");
    EXPECT_FALSE(log->WriteLine(L"z\r\n"));
    EXPECT_EQ(GetFileAttributesW(qo::W(markPath)), INVALID_FILE_ATTRIBUTES);

    // Value missing, mark file present.
    CreateMarkFile();
    SetSwitch(u"");
    EXPECT_FALSE(CTraceLog::GetInstance()->IsEnabled());
    // Without a faxtrace value the file path stays empty.
    EXPECT_EQ(CTraceLog::GetInstance()->FilePath()[0], 0);
    EXPECT_EQ(FileBytes(), "");

    // The folder without its trailing backslash: the mark file is looked up beside the folder.
    std::u16string bare = folder.substr(0, folder.size() - 1);
    SetSwitch(bare);
    EXPECT_FALSE(CTraceLog::GetInstance()->IsEnabled());
    // The value and the file name are joined with nothing between them, so "...\qotrace-1-2" gives
    // "...\qotrace-1-2qoFaxLog.mark".
    EXPECT_EQ(U16(CTraceLog::GetInstance()->FilePath()), bare + u"qoFaxLog.mark");
}

TEST_F(TraceLog, FirstUseBeforeStartKeepsNotInitializeAndDestroyStartsAfresh)
{
    CreateMarkFile();
    // The first trace creates the instance under "Not Initialize!" and writes the banner; the
    // later Create neither renames it nor writes a second banner.
    QO_TRACE(L"early");
    EXPECT_TRUE(CTraceLog::HasInstance());
    CTraceLog::Create(L"FaxUI");  // a component's start after the first trace: no second instance
    QO_TRACE(L"late");
    CTraceLog::Destroy();
    EXPECT_FALSE(CTraceLog::HasInstance());
    CTraceLog::Destroy();  // a second teardown finds nothing
    // After Destroy the next trace makes a new instance, which writes the banner again.
    QO_TRACE(L"after");

    std::string expected = BannerBytes("Not Initialize!");
    expected += std::string("\r\n\0", 3) + Line("Not Initialize!", "early") + '\0';
    expected += std::string("\r\n\0", 3) + Line("Not Initialize!", "late") + '\0';
    expected += BannerBytes("Not Initialize!");
    expected += std::string("\r\n\0", 3) + Line("Not Initialize!", "after") + '\0';
    EXPECT_EQ(FileBytes(), expected);
}

TEST_F(TraceLog, FailedAllocationLeavesTracingOffWithoutRetrying)
{
    CreateMarkFile();
    static std::atomic<int> attempts;
    attempts = 0;
    // The hook fails every time; attempts is static so that the capture-less lambda can count how
    // often it is called.
    SetTraceLogAllocator([](size_t) -> void* {
        ++attempts;
        return nullptr;
    });
    CTraceLog::Create(L"FaxUI");
    for (int i = 0; i < 10; ++i) QO_TRACE(L"line %d", i);
    // Create and ten traces still make only one request: the failure holds until Destroy.
    EXPECT_EQ(attempts.load(), 1);
    EXPECT_FALSE(CTraceLog::GetInstance()->IsEnabled());
    EXPECT_EQ(FileBytes(), "");

    // A later lifetime (after Destroy) tries again.
    SetTraceLogAllocator(nullptr);
    CTraceLog::Destroy();
    QO_TRACE(L"back");
    // Five banner records plus "back".
    EXPECT_EQ(Records().size(), 6u);
}

TEST_F(TraceLog, ThreadsShareOneInstanceAndNeverInterleave)
{
    CreateMarkFile();
    const int kThreads = 8, kLines = 40;
    std::atomic<int> ready{0};
    // Each thread stores the instance it got, and the set built from them must have exactly one
    // member.
    std::atomic<CTraceLog*> seen[kThreads];
    std::vector<HANDLE> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.push_back(qo::StartThread([&, t] {
            ++ready;
            while (ready < kThreads) Sleep(0);  // every thread makes the first trace call at once
            seen[t] = CTraceLog::GetInstance();
            for (int i = 0; i < kLines; ++i) QO_TRACE(L"thread %d line %d %s", t, i, L"0123456789abcdef");
            return (DWORD)0;
        }));
    }
    WaitForMultipleObjects(kThreads, threads.data(), TRUE, 60000);
    for (HANDLE h : threads) CloseHandle(h);

    std::set<CTraceLog*> instances;
    for (auto& s : seen) instances.insert(s.load());
    EXPECT_EQ(instances.size(), 1u);

    std::vector<std::string> records = Records();
    // A single banner means that only one instance wrote; each message is matched as a whole
    // record, so any mixing of two lines would fail.
    ASSERT_EQ(records.size(), 5u + kThreads * kLines);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(records[i], Line("Not Initialize!", kBanner[i]));
    std::set<std::string> lines(records.begin() + 5, records.end());
    for (int t = 0; t < kThreads; ++t)
        for (int i = 0; i < kLines; ++i)
            EXPECT_TRUE(lines.count(Line("Not Initialize!", "thread " + std::to_string(t) + " line " +
                                                               std::to_string(i) + " 0123456789abcdef")));
}

// TraceExeNameOfCommandLine takes the first argument by the Windows quoting rules, then the part
// after its last backslash. A quoted name with a space and no backslash is kept whole, and
// backslashes in later arguments are ignored.
TEST(TraceLogProgramName, FirstArgumentAfterItsLastBackslash)
{
    struct Case {
        const WCHAR* commandLine;
        const char16_t* name;
    } cases[] = {
        {L"C:\\Windows\\System32\\spoolsv.exe", u"spoolsv.exe"},
        {L"\"C:\\Program Files\\App\\app.exe\" -p \"x\\y\"", u"app.exe"},
        {L"notepad.exe C:\\doc.txt", u"notepad.exe"},
        {L"\"print host\" a\\b", u"print host"},
    };
    for (const Case& c : cases) {
        WCHAR out[MAX_PATH];
        TraceExeNameOfCommandLine(c.commandLine, out, MAX_PATH);
        EXPECT_EQ(U16(out), c.name) << Narrow(U16(c.commandLine));
    }
}
