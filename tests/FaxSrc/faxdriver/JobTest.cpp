// Whole fax jobs through the driver's entry points: hand-off files, frames in the job TIFF, the job stream
// as the device reads it (TIFF checked with tiffinfo), failures, escapes, reset and the exports.
#include "qotest.h"
#include "DriverFixture.h"
#include "DrvTrace.h"
#include "FaxEscape.h"
#include "FinishedTiff.h"

#include <functional>

namespace {

// The job id handed to DrvStartDoc; the work-folder names come from it, so the info file is
// "4711INFO", the cover "4711Cover" and the job TIFF anything matching "*_4711".
constexpr DWORD kJobId = 4711;

// What one Print run leaves behind: EndDoc's result, one SendPage result per page in page order,
// and a copy of the bytes and job-control codes the fake spooler received.
struct JobResult {
    BOOL endDoc = FALSE;
    std::vector<BOOL> sendPage;
    std::string written;
    std::vector<DWORD> controls;
};

// Every test starts with a reset fake spooler and an enabled driver; TearDown deletes the info and
// cover files even when a test stops early, so no later test finds them.
struct Job : ::testing::Test {
    void SetUp() override
    {
        fake::spooler.Reset();
        DRVENABLEDATA ded{};
        // Every Device in the tests needs the enabled driver, so a failure here stops the test
        // before its body runs.
        ASSERT_TRUE(DrvEnableDriver(DDI_DRIVER_VERSION_NT5, sizeof ded, &ded));
        folder = WorkFolder();
        ASSERT_FALSE(folder.empty());
        // Names are appended straight to the folder, e.g. folder + "4711INFO" and folder +
        // "4711Cover".
        info = folder + std::to_string(kJobId) + "INFO";
        cover = folder + std::to_string(kJobId) + "Cover";
    }
    void TearDown() override
    {
        DeleteFileA(info.c_str());
        DeleteFileA(cover.c_str());
        DrvDisableDriver();
    }
    // Prints `pages` pages on one device; `beforePage` runs ahead of each page's drawing.
    JobResult Print(Device& d, int pages, const std::function<void(Device&, int)>& draw = nullptr)
    {
        // StartDoc must succeed, but StartPage's result is ignored, so cases whose pages fail
        // still call SendPage for each page and then EndDoc.
        JobResult r;
        EXPECT_TRUE(DrvStartDoc(d.so, const_cast<LPWSTR>(L"doc"), kJobId));
        for (int i = 0; i < pages; ++i) {
            DrvStartPage(d.so);
            if (draw) draw(d, i);
            r.sendPage.push_back(DrvSendPage(d.so));
        }
        r.endDoc = DrvEndDoc(d.so, 0);
        // The spooler's state is copied only after EndDoc, so the result holds everything the
        // whole job sent.
        r.written = fake::spooler.written;
        r.controls = fake::spooler.controls;
        return r;
    }
    // The name of a TIFF of this job still in the folder, or "".
    std::string JobTiffLeft() const
    {
        WIN32_FIND_DATAA found;
        // FindFirstFile's wildcard matches any name ending in "_4711"; only the first match is
        // returned and the search handle is closed at once.
        HANDLE h = FindFirstFileA((folder + "*_" + std::to_string(kJobId)).c_str(), &found);
        if (h == INVALID_HANDLE_VALUE) return "";
        FindClose(h);
        return found.cFileName;
    }
    void WriteCover(int width, int height)
    {
        // An 8-bit page of width × height bytes, all white, with a black box over rows 100..299
        // and columns 100..499; at 1728 × 2338 it matches the A4 fine frame.
        std::string page(size_t(width) * height, '\xFF');
        for (int y = 100; y < 300; ++y) page.replace(size_t(y) * width + 100, 400, 400, '\0');
        WriteFile(cover, page);
    }
    std::string folder, info, cover;
};

// A black box on each page, drawn through the driver's drawing hooks.
void DrawBox(Device& d, int)
{
    // ROP4 0xF0F0 is PATCOPY in both halves, so the brush paints the whole rectangle
    // (200,200)-(800,600) onto the surface.
    BRUSHOBJ* black = EngQoCreateBrush(0, 99, nullptr);
    RECTL r{200, 200, 800, 600};
    EXPECT_TRUE(DrvBitBlt(d.so, nullptr, nullptr, nullptr, nullptr, &r, nullptr, nullptr, black, nullptr, 0xF0F0));
    EngQoDeleteBrush(black);
}

int CountOf(const std::string& text, const std::string& what)
{
    int n = 0;
    // The search resumes one byte after each hit, so overlapping occurrences are counted too.
    for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
    return n;
}

TEST_F(Job, CoverAndTwoPagesBecomeOneStreamTheDeviceReads)
{
    // Three numbers and the job's own cover file, which WriteCover fills at the A4 fine size on
    // the next line.
    WriteFile(info, InfoFile({"0123456789", "+49 30 1234567", "555"}, 1, std::to_string(kJobId) + "Cover"));
    WriteCover(1728, 2338);
    Device d(MakeDevmode(DMPAPER_A4, 200));
    JobResult r = Print(d, 2, DrawBox);
    EXPECT_TRUE(r.endDoc);
    EXPECT_TRUE(r.controls.empty());

    JobStream s = ParseJobStream(r.written);
    ASSERT_TRUE(s.ok) << s.error;
    // The sixth word, 2 + 32 * 3 = 98, is the length of the number block for three recipients, the
    // same term that appears in the size sum below.
    const uint32_t settings[8] = {0x4D465031, 2, 1, 0, 0, 2 + 32 * 3, 0, 0};
    EXPECT_TRUE(std::equal(settings, settings + 8, s.settingsHead));
    EXPECT_EQ(s.tiffHead[0], 0x4D465031u);
    EXPECT_EQ(s.tiffHead[1], 2u);
    EXPECT_EQ(s.tiffHead[2], 2u);
    EXPECT_EQ(s.tiffHead[3] | s.tiffHead[4] | s.tiffHead[6] | s.tiffHead[7], 0u);
    EXPECT_EQ(s.resolution, kFine);
    EXPECT_EQ(s.numbers, (std::vector<std::string>{"0123456789", "+49 30 1234567", "555"}));
    // 4 leading bytes, the 32-byte settings head, 98 bytes of numbers, the 32-byte TIFF head and
    // the TIFF itself: the stream holds nothing beyond these parts.
    EXPECT_EQ(r.written.size(), 4 + 32 + (2 + 32 * 3) + 32 + s.tiff.size());

    TempFile tif("job.tif");
    WriteFile(tif.winPath, s.tiff);
    std::string out = RunTool("tiffinfo " + tif.unixPath);
    // Three directories: the cover plus the two printed pages, each one a Group 4 frame at the
    // fine size and resolution.
    EXPECT_EQ(CountOf(out, "TIFF Directory at offset"), 3) << out;
    EXPECT_EQ(CountOf(out, "Image Width: 1728 Image Length: 2338"), 3) << out;
    EXPECT_EQ(CountOf(out, "Compression Scheme: CCITT Group 4"), 3) << out;
    EXPECT_EQ(CountOf(out, "Resolution: 204, 196 pixels/inch"), 3) << out;
    // Page numbers count from 0 with the cover first, so the last of the three frames is page 2.
    EXPECT_NE(out.find("Page Number: 0-0"), std::string::npos) << out;
    EXPECT_NE(out.find("Page Number: 2-0"), std::string::npos) << out;

    // Nothing of the job stays behind.
    EXPECT_FALSE(FileExists(info));
    EXPECT_FALSE(FileExists(cover));
    WIN32_FIND_DATAA found;
    // No TIFF named "*_4711" may remain; the handle is closed only when a file was found.
    HANDLE h = FindFirstFileA((folder + "*_" + std::to_string(kJobId)).c_str(), &found);
    EXPECT_EQ(h, INVALID_HANDLE_VALUE) << found.cFileName;
    if (h != INVALID_HANDLE_VALUE) FindClose(h);
    // After EndDoc the record has let go of rasterpack and has reset its frame count.
    EXPECT_EQ(d.pdev()->job.rasterpack, nullptr);
    EXPECT_EQ(d.pdev()->framesAdded, 0);
}

TEST_F(Job, EachResolutionSendsItsOwnFrameSize)
{
    // For each resolution, the yRes in the devmode, the resolution index expected in the stream,
    // and tiffinfo's size and dpi lines: standard halves the rows to 1169, superfine doubles them
    // to 4677, and 300 dpi widens the frame to 2592.
    struct {
        short yRes;
        int res;
        const char* size;
        const char* dpi;
    } rows[] = {{100, 0, "Image Width: 1728 Image Length: 1169", "Resolution: 204, 98 pixels/inch"},
                {400, 2, "Image Width: 1728 Image Length: 4677", "Resolution: 204, 391 pixels/inch"},
                {300, 3, "Image Width: 2592 Image Length: 3507", "Resolution: 300, 300 pixels/inch"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.yRes);
        // The spooler and the info file are set up again for each row, because the job's end
        // deletes the info file.
        fake::spooler.Reset();
        WriteFile(info, InfoFile({"12345"}, 0, ""));
        Device d(MakeDevmode(DMPAPER_A4, row.yRes));
        JobResult r = Print(d, 1, DrawBox);
        JobStream s = ParseJobStream(r.written);
        ASSERT_TRUE(s.ok) << s.error;
        EXPECT_EQ(s.resolution, row.res);
        TempFile tif("res.tif");
        WriteFile(tif.winPath, s.tiff);
        std::string out = RunTool("tiffinfo " + tif.unixPath);
        EXPECT_EQ(CountOf(out, "TIFF Directory at offset"), 1) << out;
        EXPECT_NE(out.find(row.size), std::string::npos) << out;
        EXPECT_NE(out.find(row.dpi), std::string::npos) << out;
    }
}

TEST_F(Job, BadInfoFilesCancelAndDeleteTheJobAtTheFirstPage)
{
    // An info file is a 20-byte header, one count byte, then 32 bytes per number; the bad cases
    // are built by cutting or changing this layout.
    std::string twoSlots = InfoFile({"1", "2"}, 0, "");
    // A count byte of 100 followed by 100 slots and 33 bytes more, so the size matches a full file
    // while the count itself is refused.
    std::string hundred = "000000-FAXINFO-00001" + std::string(1, char(100)) + std::string(100 * 32 + 33, '7');
    struct {
        const char* name;
        bool present;
        std::string content;
    } cases[] = {
        {"missing", false, ""},
        {"empty", true, ""},
        {"wrong magic", true, "000000-FAXINFO-00002" + twoSlots.substr(20)},
        {"100 numbers", true, hundred},
        {"truncated", true, twoSlots.substr(0, 20 + 1 + 32 + 10)},
        {"no cover fields", true, twoSlots.substr(0, 20 + 1 + 64)},
        {"zero numbers", true, InfoFile({}, 0, "")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fake::spooler.Reset();
        // Removes the file left by the previous case, so "missing" really finds none.
        DeleteFileA(info.c_str());
        if (c.present) WriteFile(info, c.content);
        Device d(MakeDevmode(DMPAPER_A4, 200));
        // Every bad case ends alike: each page cancels and deletes the job, SendPage and EndDoc
        // still report success, nothing is written and the info file is gone.
        JobResult r = Print(d, 2, DrawBox);
        // Both pages fail alike: cancel, then delete, each time; nothing reaches the spooler.
        EXPECT_EQ(r.controls, (std::vector<DWORD>{JOB_CONTROL_CANCEL, JOB_CONTROL_DELETE, JOB_CONTROL_CANCEL,
                                                  JOB_CONTROL_DELETE}));
        EXPECT_EQ(r.sendPage, (std::vector<BOOL>{TRUE, TRUE}));
        EXPECT_TRUE(r.written.empty()) << r.written.size() << " bytes written";
        EXPECT_FALSE(FileExists(info));
        EXPECT_TRUE(r.endDoc);
    }
}

TEST_F(Job, CoverIsLeftOutWhenMissingWrongSizedOrNotTheJobsOwn)
{
    struct {
        const char* name;
        std::string coverName;
        int width, height;  // cover file written at this size (0: none)
    } cases[] = {
        {"missing", std::to_string(kJobId) + "Cover", 0, 0},
        {"wrong size", std::to_string(kJobId) + "Cover", 1728, 1000},
        {"another job's name", "999Cover", 1728, 2338},
        {"a path", "..\\..\\4711Cover", 1728, 2338},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fake::spooler.Reset();
        // The info file asks for a cover under c.coverName, whether or not a file of that name
        // exists in the folder.
        WriteFile(info, InfoFile({"42"}, 1, c.coverName));
        std::string other = folder + "999Cover";
        if (c.width) WriteCover(c.width, c.height);
        // Gives the "999Cover" case a right-sized cover under the other job's name, which must
        // neither be sent nor deleted.
        if (c.coverName == "999Cover") CopyFileA(cover.c_str(), other.c_str(), FALSE);
        Device d(MakeDevmode(DMPAPER_A4, 200));
        JobResult r = Print(d, 2, DrawBox);
        JobStream s = ParseJobStream(r.written);
        ASSERT_TRUE(s.ok) << s.error;
        TempFile tif("cover.tif");
        WriteFile(tif.winPath, s.tiff);
        // Two directories means only the printed pages went out, with no cover, in all four cases.
        EXPECT_EQ(CountOf(RunTool("tiffinfo " + tif.unixPath), "TIFF Directory at offset"), 2);
        if (c.coverName == "999Cover") {
            EXPECT_TRUE(FileExists(other)) << "another job's cover is not touched";
            DeleteFileA(other.c_str());
        }
    }
}

TEST_F(Job, WritesThatStopShortAreFinishedAndFailuresCancelTheJob)
{
    // The spooler takes at most 100 bytes per call: the stream still arrives whole.
    WriteFile(info, InfoFile({"1", "2"}, 0, ""));
    // Each spooler write accepts at most 100 bytes, so the driver has to keep writing until the
    // whole stream is taken.
    fake::spooler.maxChunk = 100;
    {
        Device d(MakeDevmode(DMPAPER_A4, 200));
        JobResult r = Print(d, 1, DrawBox);
        EXPECT_TRUE(r.endDoc);
        JobStream s = ParseJobStream(r.written);
        EXPECT_TRUE(s.ok) << s.error;
        // A TIFF over 100 bytes proves the stream needed several short writes and still parsed
        // whole.
        EXPECT_GT(s.tiff.size(), 100u);
    }
    // The spooler fails part way: the job is cancelled, not left with half a stream.
    for (long failAfter : {0L, 2L, 40L, 200L}) {
        SCOPED_TRACE(failAfter);
        fake::spooler.Reset();
        fake::spooler.failAfter = failAfter;
        WriteFile(info, InfoFile({"1", "2"}, 0, ""));
        Device d(MakeDevmode(DMPAPER_A4, 200));
        JobResult r = Print(d, 1, DrawBox);
        EXPECT_FALSE(r.endDoc);
        // A failure on the very first write cancels nothing; a failure after part of the stream
        // was sent cancels and deletes the job once.
        if (failAfter == 0)
            EXPECT_TRUE(r.controls.empty());
        else
            EXPECT_EQ(r.controls, (std::vector<DWORD>{JOB_CONTROL_CANCEL, JOB_CONTROL_DELETE}));
    }
}

TEST_F(Job, AbortedJobFailsEveryHookAndLeavesNothingBehind)
{
    WriteFile(info, InfoFile({"1"}, 0, ""));
    WriteCover(1728, 2338);
    Device d(MakeDevmode(DMPAPER_A4, 200));
    ASSERT_TRUE(DrvStartDoc(d.so, nullptr, kJobId));
    ASSERT_TRUE(DrvStartPage(d.so));
    ASSERT_TRUE(DrvSendPage(d.so));
    ASSERT_NE(d.pdev()->job.tiff, nullptr);
    // The abort is raised with the job TIFF already open after one sent page.
    EngQoSetAbort(d.hdev, TRUE);
    EXPECT_FALSE(DrvStartPage(d.so));
    BRUSHOBJ* black = EngQoCreateBrush(0, 99, nullptr);
    RECTL box{0, 0, 10, 10};
    EXPECT_FALSE(DrvBitBlt(d.so, nullptr, nullptr, nullptr, nullptr, &box, nullptr, nullptr, black, nullptr, 0xF0F0));
    // The blit was refused without drawing: the box covers (0,0), yet the first surface byte is
    // still white.
    EXPECT_EQ(d.pdev()->surfaceBits[0], 255);
    EngQoDeleteBrush(black);
    EXPECT_FALSE(DrvSendPage(d.so));
    DWORD out = 7;
    // The size escape also fails once the job is aborted, and it leaves the record marked as
    // cancelled.
    EXPECT_EQ(DrvEscape(d.so, FAXESC_FILESIZEOUT, 0, nullptr, 4, &out), 0u);
    EXPECT_EQ(d.pdev()->cancelled, 1);
    EXPECT_FALSE(DrvEndDoc(d.so, 0));
    // The failed EndDoc still releases the TIFF and rasterpack, sends nothing and leaves no TIFF
    // in the folder.
    EXPECT_EQ(d.pdev()->job.tiff, nullptr);
    EXPECT_EQ(d.pdev()->job.rasterpack, nullptr);
    EXPECT_TRUE(fake::spooler.written.empty());
    EXPECT_EQ(JobTiffLeft(), "");
}

// The info file holds the recipients' numbers: however a job ends, none of its files stays in the folder.
TEST_F(Job, EveryEndOfAJobRemovesItsFiles)
{
    // Passed as EndDoc's flags in the cancelled cases.
    const FLONG kAbortDoc = 1;  // ED_ABORTDOC
    struct {
        const char* name;
        int pages;
        bool cancelled;  // the job is cancelled before its end
        long failAfter;  // the spooler fails once this many bytes were written (-1: never)
    } cases[] = {
        {"no pages", 0, false, -1},
        {"cancelled before the first page", 0, true, -1},
        {"cancelled after a page", 1, true, -1},
        {"sending fails", 1, false, 0},
        {"sent", 1, false, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fake::spooler.Reset();
        fake::spooler.failAfter = c.failAfter;
        WriteFile(info, InfoFile({"0301234567"}, 1, std::to_string(kJobId) + "Cover"));
        WriteCover(1728, 2338);
        Device d(MakeDevmode(DMPAPER_A4, 200));
        ASSERT_TRUE(DrvStartDoc(d.so, nullptr, kJobId));
        for (int i = 0; i < c.pages; ++i) {
            ASSERT_TRUE(DrvStartPage(d.so));
            DrawBox(d, i);
            ASSERT_TRUE(DrvSendPage(d.so));
        }
        // The abort is raised before EndDoc, which also receives the abort flag, so both signals
        // are present in the cancelled cases.
        if (c.cancelled) EngQoSetAbort(d.hdev, TRUE);
        DrvEndDoc(d.so, c.cancelled ? kAbortDoc : 0);
        EXPECT_FALSE(FileExists(info));
        EXPECT_FALSE(FileExists(cover));
        EXPECT_EQ(JobTiffLeft(), "");
    }
}

// A print process that died mid-job left its files; the next job's start removes those whose job the
// spooler no longer has, and nothing else.
TEST_F(Job, FilesOfJobsThatEndedWithTheirProcessGoAtTheNextStart)
{
    // The spooler knows only 4722; 4721's old files go, 4722's stay, and 4723's stay because they
    // are new, though its job is unknown.
    const std::string ended = "4721", printing = "4722", starting = "4723";
    struct {
        std::string name;
        bool old;  // last written an hour ago (else just now)
        bool removed;
    } files[] = {
        {ended + "INFO", true, true},
        {ended + "Cover", true, true},
        {"20260512345_" + ended, true, true},
        {printing + "INFO", true, false},
        {"20261215017_" + printing, true, false},
        {starting + "INFO", false, false},
        {"notes" + ended + "INFO", true, false},
        {ended + "INFO.txt", true, false},
        {"20260512345_" + ended + "x", true, false},
    };
    fake::spooler.jobs = {4722};
    FILETIME now, hourAgo;
    GetSystemTimeAsFileTime(&now);
    ULARGE_INTEGER t{{now.dwLowDateTime, now.dwHighDateTime}};
    // FILETIME counts 100-ns units: 3600 s × 10,000,000 is one hour.
    t.QuadPart -= 3600ull * 10000000;
    hourAgo = FILETIME{t.LowPart, t.HighPart};
    for (const auto& f : files) {
        std::string path = folder + f.name;
        WriteFile(path, "left");
        if (!f.old) continue;
        // Write-attribute access is enough for SetFileTime; only the last-write time is set back.
        HANDLE h = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        EXPECT_TRUE(SetFileTime(h, nullptr, nullptr, &hourAgo));
        CloseHandle(h);
    }
    Device d(MakeDevmode(DMPAPER_A4, 200));
    ASSERT_TRUE(DrvStartDoc(d.so, nullptr, kJobId));
    for (const auto& f : files) {
        std::string path = folder + f.name;
        EXPECT_EQ(FileExists(path), !f.removed) << f.name;
        // Every file is deleted after the check, so none of them reaches the job's end or a later
        // test.
        DeleteFileA(path.c_str());
    }
    DrvEndDoc(d.so, 0);
}

TEST_F(Job, TiffSizeLimitAndTheSizeEscape)
{
    Device d(MakeDevmode(DMPAPER_A4, 200));
    TempFile big("big.tif");
    // 12582912 bytes is 12 × 1024 × 1024: a file of exactly that size opens and reports its size,
    // while one byte more fails and reports 0.
    for (LONGLONG size : {12582912LL, 12582913LL}) {
        HANDLE h = CreateFileA(big.winPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        LARGE_INTEGER li;
        li.QuadPart = size;
        // Moving the file pointer and setting the end sizes the file without writing its content.
        SetFilePointerEx(h, li, nullptr, FILE_BEGIN);
        SetEndOfFile(h);
        CloseHandle(h);
        FinishedTiff tiff;
        EXPECT_EQ(tiff.Open(d.pdev(), big.winPath.c_str()), size == 12582912LL ? TRUE : FALSE) << size;
        EXPECT_EQ(tiff.Bytes(), size == 12582912LL ? 12582912u : 0u) << size;
        tiff.Close(big.winPath.c_str());
    }
    DWORD out = 0;
    // The failed open above set the size flag; the escape needs a 4-byte output buffer and returns
    // 0 for 3 bytes.
    EXPECT_EQ(DrvEscape(d.so, FAXESC_FILESIZEOUT, 0, nullptr, 4, &out), 1u);
    EXPECT_EQ(out, 1u);
    EXPECT_EQ(DrvEscape(d.so, FAXESC_FILESIZEOUT, 0, nullptr, 3, &out), 0u);
    // A new document starts with the flag clear.
    ASSERT_TRUE(DrvStartDoc(d.so, nullptr, kJobId));
    // StartDoc cleared the flag, so the escape still succeeds but now reports 0.
    EXPECT_EQ(DrvEscape(d.so, FAXESC_FILESIZEOUT, 0, nullptr, 4, &out), 1u);
    EXPECT_EQ(out, 0u);
}

// rasterpack's CloseTiff, then the finished file grown past the device's limit.
PFN_CloseTiff g_realCloseTiff;
std::string g_growTiff;
// Runs the real close first, then extends the finished file to 12582913 bytes, one past the limit,
// so only the check on the finished file can catch it.
int __cdecl CloseTiffAndGrowIt(void* tiff)
{
    int rc = g_realCloseTiff(tiff);
    HANDLE h = CreateFileA(g_growTiff.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    LARGE_INTEGER li;
    li.QuadPart = 12582913;
    SetFilePointerEx(h, li, nullptr, FILE_BEGIN);
    SetEndOfFile(h);
    CloseHandle(h);
    return rc;
}

TEST_F(Job, FinishedTiffOverTheLimitSendsNothingAndSetsTheSizeFlag)
{
    WriteFile(info, InfoFile({"0123456789"}, 0, ""));
    Device d(MakeDevmode(DMPAPER_A4, 200));
    ASSERT_TRUE(DrvStartDoc(d.so, const_cast<LPWSTR>(L"doc"), kJobId));
    DrvStartPage(d.so);
    ASSERT_TRUE(DrvSendPage(d.so));
    ASSERT_NE(d.pdev()->job.tiff, nullptr);
    // The job TIFF's path has to be found now, while it still exists, for the hook to grow it
    // later.
    g_growTiff = folder + JobTiffLeft();
    g_realCloseTiff = d.pdev()->job.pfnCloseTiff;
    // The hook is swapped in through the record's function pointer, so EndDoc calls it when it
    // closes the TIFF.
    d.pdev()->job.pfnCloseTiff = CloseTiffAndGrowIt;
    // Over the limit, EndDoc fails without writing or cancelling, puts a size message in the job
    // status and raises the size flag.
    EXPECT_FALSE(DrvEndDoc(d.so, 0));
    EXPECT_EQ(fake::spooler.written, "");
    EXPECT_TRUE(fake::spooler.controls.empty());
    EXPECT_EQ(fake::spooler.status, u"the fax is 12.1 MB, larger than the 12 MB the device takes: send fewer pages or use "
                                    u"a lower resolution");
    DWORD out = 0;
    EXPECT_EQ(DrvEscape(d.so, FAXESC_FILESIZEOUT, 0, nullptr, 4, &out), 1u);
    EXPECT_EQ(out, 1u);
    EXPECT_EQ(JobTiffLeft(), "");
}

TEST_F(Job, Escapes)
{
    Device d(MakeDevmode(DMPAPER_A4, 200));
    // QUERYESCSUPPORT answers 1 for supported escapes; FAXESC_FILESIZEOUT works but is not
    // reported, and a query without input returns 0.
    auto query = [&](DWORD esc) { return DrvEscape(d.so, QUERYESCSUPPORT, 4, &esc, 0, nullptr); };
    EXPECT_EQ(query(QUERYESCSUPPORT), 1u);
    EXPECT_EQ(query(SETCOPYCOUNT), 1u);
    EXPECT_EQ(query(PASSTHROUGH), 1u);
    EXPECT_EQ(query(FAXESC_FILESIZEOUT), 0u);
    EXPECT_EQ(DrvEscape(d.so, QUERYESCSUPPORT, 0, nullptr, 0, nullptr), 0u);
    DWORD copies = 3;
    EXPECT_EQ(DrvEscape(d.so, SETCOPYCOUNT, 4, &copies, 0, nullptr), 0u);

    // The first two bytes hold the little-endian byte count (3), then the data; the call returns
    // the number of bytes written.
    BYTE pass[5] = {3, 0, 'a', 'b', 'c'};
    EXPECT_EQ(DrvEscape(d.so, PASSTHROUGH, 5, pass, 0, nullptr), 3u);
    EXPECT_EQ(fake::spooler.written, "abc");
    // A count of 4 exceeds the 3 bytes present, and an input of only 2 bytes holds no data; both
    // fail and write nothing.
    pass[0] = 4;
    SetLastError(0);
    EXPECT_EQ(DrvEscape(d.so, PASSTHROUGH, 5, pass, 0, nullptr), 0u);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_DATA));
    EXPECT_EQ(DrvEscape(d.so, PASSTHROUGH, 2, pass, 0, nullptr), 0u);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(fake::spooler.written, "abc");

    EXPECT_EQ(DrvEscape(d.so, FAXESC_CANCEL, 0, nullptr, 0, nullptr), 1u);
    EXPECT_EQ(d.pdev()->cancelled, 1);

    std::string forty(40, 'x');
    // The prefix keeps at most 31 characters of the 40 given.
    EXPECT_EQ(DrvEscape(d.so, FAXESC_SETPREFIX, 40, forty.data(), 0, nullptr), 1u);
    EXPECT_EQ(std::string(d.pdev()->job.jobPrefix), std::string(31, 'x'));
    char unterminated[4] = {'4', '7', '1', '1'};  // followed by whatever lies beyond: never read
    // Only the 4 given bytes are read; the stored prefix is terminated after them.
    EXPECT_EQ(DrvEscape(d.so, FAXESC_SETPREFIX, 4, unterminated, 0, nullptr), 1u);
    EXPECT_EQ(std::string(d.pdev()->job.jobPrefix), "4711");
    EXPECT_EQ(DrvEscape(d.so, FAXESC_SETPREFIX, 0, nullptr, 0, nullptr), 1u);

    SetLastError(0);
    // Unknown escapes return 0 and set ERROR_INVALID_FUNCTION.
    EXPECT_EQ(DrvEscape(d.so, 4242, 0, nullptr, 0, nullptr), 0u);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_FUNCTION));
}

TEST_F(Job, ResetBetweenPagesKeepsTheJobAndHandsOverTheCache)
{
    WriteFile(info, InfoFile({"1"}, 0, ""));
    FaxDevmode dm = MakeDevmode(DMPAPER_A4, 200);
    // Made on the heap so it can be deleted once the reset has moved its job to b.
    auto* a = new Device(dm);
    ASSERT_TRUE(DrvStartDoc(a->so, nullptr, kJobId));
    ASSERT_TRUE(DrvStartPage(a->so));
    DrawBox(*a, 0);
    ASSERT_TRUE(DrvSendPage(a->so));
    void* tiff = a->pdev()->job.tiff;
    ASSERT_NE(tiff, nullptr);

    // ResetDC: collated copies switch the page cache on for the new record.
    FaxDevmode collated = dm;
    collated.dm.dmCopies = 2;
    collated.dm.dmCollate = DMCOLLATE_TRUE;
    Device b(collated);
    // The reset moves the job id, the frame count and the open TIFF to b and clears them in a,
    // which then no longer owns the TIFF.
    ASSERT_TRUE(DrvResetPDEV(a->dhpdev, b.dhpdev));
    EXPECT_EQ(b.pdev()->jobId, kJobId);
    EXPECT_EQ(b.pdev()->framesAdded, 1);
    EXPECT_EQ(b.pdev()->job.tiff, tiff);
    EXPECT_EQ(a->pdev()->job.tiff, nullptr);
    std::string pages = b.pdev()->cachePagesName, head = b.pdev()->cacheHeadName;
    // Collated copies make the new record create its page cache files at once.
    EXPECT_TRUE(FileExists(pages));
    EXPECT_TRUE(FileExists(head));
    delete a;  // the old record gives up nothing that now belongs to the new one

    // Back to uncollated: the (empty) cache replays as nothing; the job goes on.
    Device c(dm);
    ASSERT_TRUE(DrvResetPDEV(b.dhpdev, c.dhpdev));
    // The cache names pass on to c, and the EndDoc below deletes both files.
    EXPECT_EQ(std::string(c.pdev()->cachePagesName), pages);
    ASSERT_TRUE(DrvStartPage(c.so));
    DrawBox(c, 1);
    ASSERT_TRUE(DrvSendPage(c.so));
    EXPECT_TRUE(DrvEndDoc(c.so, 0));
    EXPECT_FALSE(FileExists(pages));
    EXPECT_FALSE(FileExists(head));

    JobStream s = ParseJobStream(fake::spooler.written);
    ASSERT_TRUE(s.ok) << s.error;
    TempFile tif("reset.tif");
    WriteFile(tif.winPath, s.tiff);
    // Two directories: the page sent before the resets and the page drawn on c.
    EXPECT_EQ(CountOf(RunTool("tiffinfo " + tif.unixPath), "TIFF Directory at offset"), 2);
}

TEST_F(Job, TraceFolderKeepsTheLinesAndThePageDumps)
{
    TempFile dir("trace");
    CreateDirectoryA(dir.winPath.c_str(), nullptr);
    std::string mark = dir.winPath + "\\qoFaxLog.mark", dump = dir.winPath + "\\page1.raw";
    SetFaxDrvTraceFolder(dir.winPath.c_str());
    // Tracing is decided when the folder is set: without the mark file it stays off and no page
    // dump is written.
    EXPECT_FALSE(FaxDrvTracing()) << "no mark file, no trace";
    DumpRawPage(reinterpret_cast<const BYTE*>("xyz"), 3);
    EXPECT_FALSE(FileExists(dump));

    WriteFile(mark, "");
    // The folder is set again after the mark file exists, which switches tracing on.
    SetFaxDrvTraceFolder(dir.winPath.c_str());
    ASSERT_TRUE(FaxDrvTracing());
    FaxDrvTrace(1, "JobId = %d", 12);
    DumpRawPage(reinterpret_cast<const BYTE*>("xyz"), 3);
    SetFaxDrvTraceFolder("");
    std::string lines = RunTool("cat " + dir.unixPath + "/qoFaxLog.mark");
    // Trace lines are appended to the mark file itself, each one prefixed and ended with CRLF.
    EXPECT_EQ(lines, "[FaxDrv===]JobId = 12\r\n");
    std::string dumps = RunTool("cat " + dir.unixPath + "/page*.raw");
    EXPECT_EQ(dumps, "xyz");
    RunTool("rm -rf " + dir.unixPath);
}

TEST(Driver, ExportsByOrdinalAndTheHookTable)
{
    // The "Z:" prefix turns the staging directory's Unix path into a Windows path.
    std::string path = std::string("Z:") + getenv("QO_STAGE_DIR") + "/qocedarfaxdr.dll";
    HMODULE dll = LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    ASSERT_NE(dll, nullptr) << path << " error " << GetLastError();
    const char* names[] = {"DllEntryPoint", "DrvDisableDriver", "DrvEnableDriver", "DrvQueryDriverInfo"};
    for (int ordinal = 1; ordinal <= 4; ++ordinal) {
        FARPROC byOrdinal = GetProcAddress(dll, MAKEINTRESOURCEA(ordinal));
        EXPECT_NE(byOrdinal, nullptr) << ordinal;
        // Ordinals 1 to 4 must resolve to the same entry points as the four names, in that order.
        EXPECT_EQ(byOrdinal, GetProcAddress(dll, names[ordinal - 1])) << names[ordinal - 1];
    }
    auto enable = reinterpret_cast<PFN_DrvEnableDriver>(GetProcAddress(dll, MAKEINTRESOURCEA(3)));
    auto query = reinterpret_cast<PFN_DrvQueryDriverInfo>(GetProcAddress(dll, MAKEINTRESOURCEA(4)));
    auto disable = reinterpret_cast<PFN_DrvDisableDriver>(GetProcAddress(dll, MAKEINTRESOURCEA(2)));
    DRVENABLEDATA ded{};
    SetLastError(0);
    // Versions below 0x20000 fail with ERROR_BAD_DRIVER_LEVEL; a buffer smaller than 16 bytes
    // fails with ERROR_INVALID_PARAMETER.
    EXPECT_FALSE(enable(0x1FFFF, sizeof ded, &ded));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_BAD_DRIVER_LEVEL));
    EXPECT_FALSE(enable(0x20000, 15, &ded));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    ASSERT_TRUE(enable(0x20000, 16, &ded));
    EXPECT_EQ(ded.iDriverVersion, 0x20000u);
    ASSERT_EQ(ded.c, 31u);
    // The hook table holds exactly these 31 function indexes in this order, each with a non-null
    // handler.
    const ULONG order[31] = {8, 0, 7, 1, 2, 3, 4, 31, 14, 16, 15, 12, 13, 18, 20, 19,
                             70, 71, 68, 74, 17, 37, 23, 32, 33, 35, 34, 57, 58, 75, 24};
    for (int i = 0; i < 31; ++i) {
        EXPECT_EQ(ded.pdrvfn[i].iFunc, order[i]) << i;
        EXPECT_NE(ded.pdrvfn[i].pfn, nullptr) << i;
    }
    DWORD buf = 0, needed = 0;
    // DRVQUERY_USERMODE needs 4 bytes and reports that size when given less; the answer 1 means
    // user mode, and any other query fails.
    EXPECT_FALSE(query(DRVQUERY_USERMODE, &buf, 3, &needed));
    EXPECT_EQ(needed, 4u);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_TRUE(query(DRVQUERY_USERMODE, &buf, 4, &needed));
    EXPECT_EQ(buf, 1u);
    EXPECT_FALSE(query(2, &buf, 4, &needed));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    disable();
    FreeLibrary(dll);
}

TEST(Driver, RecordsWithBrokenMarkersOrSizeAreRefused)
{
    Device d(MakeDevmode(DMPAPER_A4, 200));
    FaxPdev* p = d.pdev();
    // Each entry point checks the record's size and end marker: breaking either one makes the hook
    // fail with ERROR_INVALID_HANDLE.
    p->size -= 4;
    SetLastError(0);
    EXPECT_FALSE(DrvStartPage(d.so));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    p->size += 4;
    p->endId ^= 1;
    EXPECT_FALSE(DrvStartDoc(d.so, nullptr, 1));
    p->endId ^= 1;
    // Once both are restored, the same record is accepted again.
    EXPECT_TRUE(DrvStartPage(d.so));
}

}  // namespace
