// The job hand-off files, written by the address book and read back by an independent reader (Python's
// struct) and by the bounded reader the driver uses.
#include "qotest.h"
#include <shlobj.h>
#include "FaxJobFiles.h"
#include "QoWide.h"
#include "TestSupport.h"

namespace {

// EXPECT rather than ASSERT, so a test goes on with whatever folder came back, even an empty one.
std::u16string WorkFolder()
{
    std::u16string folder;
    EXPECT_TRUE(GetFaxWorkFolder(folder));
    return folder;
}

// Runs jobfiles.py with the info command on the job's INFO file, passing its path in Unix form
// inside single quotes, and returns what the script prints: key=value lines, one per field.
std::string ReadInfo(const std::u16string& folder, int jobId)
{
    return qotest::RunPython("jobfiles.py", "info '" + qotest::UnixPath(FaxJobInfoPath(folder, jobId)) + "'");
}

}  // namespace

// The work folder ends in a backslash, so the job file names are simply appended to it: folder +
// "17INFO" and folder + "17Cover". Text that is not a number gives job id 0.
TEST(JobFiles, WorkFolderIsQuorelFaxInApplicationData)
{
    std::u16string folder = WorkFolder();
    WCHAR appData[MAX_PATH];
    SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, appData);
    EXPECT_EQ(folder, qo::U16(appData) + u"\\QUOREL\\Fax\\");
    EXPECT_NE(GetFileAttributesW(qo::W(folder)), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(FaxJobInfoPath(folder, 17), folder + u"17INFO");
    EXPECT_EQ(FaxCoverPath(folder, 17), folder + u"17Cover");
    EXPECT_EQ(JobIdFromText(u"42"), 42);
    EXPECT_EQ(JobIdFromText(u"x"), 0);
}

// The sizes follow from the layout the reader reports: a 20-character magic, a count byte, one
// 32-byte slot per number, then 33 more bytes. Three numbers give 21 + 3*32 + 33 = 150.
TEST(JobFiles, InfoFileAsAnIndependentReaderSeesIt)
{
    std::u16string folder = WorkFolder();
    ASSERT_TRUE(WriteFaxJobInfoFile(folder, 7001, {u"123", u"456789", u"+86-21-555"}, false));
    EXPECT_EQ(ReadInfo(folder, 7001),
              "size=150\nmagic=000000-FAXINFO-00001\ncount=3\nnumber0=123\nnumber1=456789\nnumber2=+86-21-555\n"
              "cover=0\nname=\ntail=0\n");

    // A number of 32 characters fills its slot without a terminator; the next slot holds the next number.
    std::u16string full = u"01234567890123456789012345678901";
    // Two numbers give 21 + 64 + 33 = 118. With the cover flag set, the name field holds the job
    // id followed by "Cover", the same name FaxCoverPath uses.
    ASSERT_TRUE(WriteFaxJobInfoFile(folder, 7002, {full, u"99"}, true));
    EXPECT_EQ(ReadInfo(folder, 7002),
              "size=118\nmagic=000000-FAXINFO-00001\ncount=2\nnumber0=01234567890123456789012345678901 (full slot)\n"
              "number1=99\ncover=1\nname=7002Cover\ntail=0\n");

    // Longer numbers are cut to the slot, and no more than 99 numbers go into the file.
    std::vector<std::u16string> many(120, u"5550100");
    // This number has 35 characters, so only its first 32 are written. Of the 120 numbers, 99 are
    // kept: 21 + 99*32 + 33 = 3222.
    many[0] = full + u"789";
    ASSERT_TRUE(WriteFaxJobInfoFile(folder, 7003, many, false));
    std::string out = ReadInfo(folder, 7003);
    EXPECT_NE(out.find("size=3222\n"), std::string::npos) << out;
    EXPECT_NE(out.find("count=99\nnumber0=01234567890123456789012345678901 (full slot)\nnumber1=5550100\n"),
              std::string::npos);

    // Cancel: the same file with no bytes.
    ASSERT_TRUE(WriteNullJobInfoFile(folder, 7001));
    EXPECT_EQ(ReadInfo(folder, 7001), "size=0\n");
    // Removes the files these cases wrote, so the next run starts without them.
    for (int id : {7001, 7002, 7003}) DeleteFileW(qo::W(FaxJobInfoPath(folder, id)));
}

// An empty folder must make both writers fail instead of falling back to a relative name. The
// checks look for a stray 7010INFO in the current folder and in the root of C:.
TEST(JobFiles, NoWorkFolderWritesNothingAnywhere)
{
    WCHAR cwd[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, cwd);
    EXPECT_FALSE(WriteFaxJobInfoFile(u"", 7010, {u"1"}, false));
    EXPECT_FALSE(WriteNullJobInfoFile(u"", 7010));
    EXPECT_EQ(GetFileAttributesW(L"7010INFO"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetFileAttributesW(L"C:\\7010INFO"), INVALID_FILE_ATTRIBUTES);

    // A folder that cannot take the file: failure reported, no file left behind.
    std::u16string missing = WorkFolder() + u"no-such-folder\\";
    EXPECT_FALSE(WriteFaxJobInfoFile(missing, 7011, {u"1"}, false));
}

// Parses bytes built in memory instead of a file. A number that fills its 32-byte slot comes back
// whole, even though it has no terminator.
TEST(JobFiles, BoundedReaderOfTheInfoFile)
{
    std::vector<BYTE> good = BuildFaxJobInfo({u"01234567890123456789012345678901", u"2"}, true, 5);
    FaxJobInfo info;
    ASSERT_TRUE(ParseFaxJobInfo(good.data(), good.size(), info));
    ASSERT_EQ(info.numbers.size(), 2u);
    EXPECT_EQ(info.numbers[0], "01234567890123456789012345678901");
    EXPECT_EQ(info.numbers[1], "2");
    EXPECT_TRUE(info.cover);

    struct Case {
        const char* what;
        std::vector<BYTE> bytes;
        bool valid;
    };
    // Byte 20 is the count. Setting it to 100 goes one past the 99-number limit.
    std::vector<BYTE> countTooLarge = BuildFaxJobInfo({}, false, 5);
    countTooLarge[20] = 100;
    // One byte short of the length the header's count and cover flag call for.
    std::vector<BYTE> truncated(good.begin(), good.end() - 1);
    std::vector<BYTE> badMagic = good;
    badMagic[0] = '1';
    std::vector<BYTE> otherFlag = good;
    // Offset 21 + 64 is the flag byte that follows the two number slots. A value of 2 still
    // parses, but as no cover.
    otherFlag[21 + 64] = 2;
    const Case cases[] = {
        {"cancel marker", {}, false},       {"count above 99", countTooLarge, false},
        {"file ends early", truncated, false}, {"other magic", badMagic, false},
        {"flag 2 is no cover", otherFlag, true},
    };
    // Only the flag-2 case is valid. For that case the parse must also report no cover.
    for (const Case& c : cases) {
        EXPECT_EQ(ParseFaxJobInfo(c.bytes.data(), c.bytes.size(), info), c.valid) << c.what;
        if (c.valid) {
            EXPECT_FALSE(info.cover) << c.what;
        }
    }
}

TEST(JobFiles, CoverPageSizeForEveryPaperAndResolution)
{
    // Indexed [paper][resolution]. The first three resolutions share one size and the fourth is
    // larger on every paper.
    const int expected[3][4][2] = {
        {{1728, 2338}, {1728, 2338}, {1728, 2338}, {2592, 3507}},
        {{1728, 2200}, {1728, 2200}, {1728, 2200}, {2592, 3300}},
        {{1728, 2800}, {1728, 2800}, {1728, 2800}, {2592, 4200}},
    };
    for (int paper = 0; paper < 3; ++paper)
        for (int res = 0; res < 4; ++res) {
            int w = 0, h = 0;
            GetCoverPageSize(paper, res, &w, &h);
            EXPECT_EQ(w, expected[paper][res][0]) << paper << "/" << res;
            EXPECT_EQ(h, expected[paper][res][1]) << paper << "/" << res;
        }
    int w = 0, h = 0;
    // Paper 7 and resolution -2 are out of range and are clamped to row 2, column 0 of the table
    // above.
    GetCoverPageSize(7, -2, &w, &h);  // clamped to Legal, standard
    EXPECT_EQ(w, 1728);
    EXPECT_EQ(h, 2800);
}
