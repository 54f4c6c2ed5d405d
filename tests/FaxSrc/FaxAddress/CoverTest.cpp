// The cover page renderer on real GDI and the cover defaults file, checked through their bytes (Python's
// struct for the files).
#include "qotest.h"
#include <fstream>
#include <iterator>
#include "CoverDefaults.h"
#include "CoverPage.h"
#include "FaxJobFiles.h"
#include "QoWide.h"
#include "TestSupport.h"

namespace {

CoverContent Sample(int style, int language)
{
    CoverContent c;
    c.style = style;
    c.language = language;
    c.recipient = u"Müller & Partner, Accounts";
    c.sender = u"Quorel Cedar Office";
    c.subject = u"Quarterly figures";
    c.date = u"03/03/2025";
    c.remarks = u"Please find the figures attached.\r\nCall us with any question.";
    return c;
}

std::vector<uint8_t> ReadAll(const std::u16string& path)
{
    std::ifstream f(qotest::UnixPath(path), std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// First and last column with ink in rows [y0, y1); -1 when none.
std::pair<int, int> InkColumns(const std::vector<uint8_t>& page, int width, int y0, int y1)
{
    int first = -1, last = -1;
    for (int y = y0; y < y1; ++y)
        for (int x = 0; x < width; ++x)
            if (page[static_cast<size_t>(y) * width + x] == 0) {
                if (first < 0 || x < first) first = x;
                if (x > last) last = x;
            }
    return {first, last};
}

std::u16string CoverDir()
{
    std::u16string folder;
    GetFaxWorkFolder(folder);
    return folder;
}

// A folder of this test process for "phonebook.dat": the address book writes the work folder's own copy
// whenever its main dialog ends, and other tests run it at the same time.
std::u16string DefaultsDir()
{
    std::u16string folder = CoverDir() + qo::Format(L"defaults-%lu\\", GetCurrentProcessId());
    CreateDirectoryW(qo::W(folder), nullptr);
    return folder;
}

}  // namespace

TEST(Cover, FileSizeAndInkForEveryPaperAndResolution)
{
    std::u16string folder = CoverDir();
    for (int paper = 0; paper < 3; ++paper)
        for (int res = 0; res < 4; ++res) {
            std::u16string path = folder + qo::Format(L"cov-%d-%dCover", paper, res);
            ASSERT_TRUE(RenderCoverToFile(path, paper, res, Sample(COVER_STYLE_STANDARD, 5), false));
            int w = 0, h = 0;
            GetCoverPageSize(paper, res, &w, &h);
            std::string out = qotest::RunPython(
                "jobfiles.py", "cover '" + qotest::UnixPath(path) + "' " + std::to_string(w) + " " + std::to_string(h));
            EXPECT_EQ(out.substr(0, 3), "ok ") << paper << "/" << res << ": " << out;
            EXPECT_NE(out.find("others=0"), std::string::npos) << out;
            EXPECT_EQ(out.find("ink=0 "), std::string::npos) << out;
            DeleteFileW(qo::W(path));
        }
    // A cover that cannot be written is reported, and no file is left.
    EXPECT_FALSE(RenderCoverToFile(folder + u"missing\\1Cover", 0, 1, Sample(COVER_STYLE_STANDARD, 5), false));
}

TEST(Cover, EnglishStandardLayoutAndArabicMirror)
{
    std::u16string folder = CoverDir();
    std::u16string englishPath = folder + u"layout-14-5Cover", arabicPath = folder + u"layout-14-13Cover";
    ASSERT_TRUE(RenderCoverToFile(englishPath, 0, 1, Sample(COVER_STYLE_STANDARD, 5), false));
    ASSERT_TRUE(RenderCoverToFile(arabicPath, 0, 1, Sample(COVER_STYLE_STANDARD, 13), false));
    std::vector<uint8_t> english = ReadAll(englishPath), arabic = ReadAll(arabicPath);
    DeleteFileW(qo::W(englishPath));
    DeleteFileW(qo::W(arabicPath));
    ASSERT_EQ(english.size(), 1728u * 2338);
    ASSERT_EQ(arabic.size(), english.size());
    // "Fax" from (100, 100) in a 72-pixel font; nothing above or left of it.
    auto title = InkColumns(english, 1728, 0, 100 + 72);
    EXPECT_GE(title.first, 100);
    EXPECT_LT(title.first, 130);
    EXPECT_LT(title.second, 400);
    EXPECT_EQ(InkColumns(english, 1728, 0, 100).first, -1);
    // The thick rule right under the title runs from x = 60 to the page width - 60.
    int ruleRow = -1;
    for (int y = 110; y < 260 && ruleRow < 0; ++y) {
        auto cols = InkColumns(english, 1728, y, y + 1);
        if (cols.first == 60 && cols.second >= 1666) ruleRow = y;
    }
    EXPECT_GT(ruleRow, 0);
    // Arabic is laid out right to left: its title ends at the mirrored title position.
    auto arabicTitle = InkColumns(arabic, 1728, 0, 100 + 72);
    EXPECT_GT(arabicTitle.second, 1728 - 130);
    EXPECT_LE(arabicTitle.second, 1728 - 100);
    EXPECT_GT(arabicTitle.first, 1000);
}

TEST(Cover, TextBlocksWrapAndStopAboveTheBottomMargin)
{
    CoverGeometry g = GetCoverGeometry(0, 1);
    CCoverPainter painter(g);
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bmp = CreateCompatibleBitmap(dc, 16, 16);
    SelectObject(dc, bmp);
    HFONT font = CreateFontW(48, 0, 0, 0, FW_THIN, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, FF_SWISS, L"宋体");
    SelectObject(dc, font);
    SIZE a{};
    GetTextExtentPoint32W(dc, L"A", 1, &a);
    int step = a.cy + 20;

    struct Case {
        const char* what;
        std::u16string text;
        int lines;  // lines advanced past the first
    };
    const Case cases[] = {
        {"one line", u"Short", 0},
        {"a line break wraps and drops CR LF", u"First\r\nSecond", 1},
        {"a CR at the very end", u"Ends with CR\r", 1},
        {"a character wider than the line", std::u16string(1, u'W'), 0},
    };
    for (const Case& c : cases) EXPECT_EQ(painter.DrawTextBlock(dc, 60, 500, c.text, true, true), 500 + c.lines * step) << c.what;

    // A remark longer than the page stops at the last line that ends above the bottom margin.
    std::u16string longText(20000, u'x');
    int y = painter.DrawTextBlock(dc, 80, 500, longText, false, false);
    EXPECT_GE(y + a.cy, g.pageHeight - g.bottomMargin);
    EXPECT_LT(y - step + a.cy, g.pageHeight - g.bottomMargin);
    DeleteObject(font);
    DeleteDC(dc);
    DeleteObject(bmp);
}

TEST(CoverDefaults, FileAsAnIndependentReaderSeesIt)
{
    std::u16string folder = DefaultsDir();
    std::string path = "'" + qotest::UnixPath(folder + COVER_DEFAULTS_FILE) + "'";
    CoverSettings s;
    s.saveAsDefault = true;
    s.style = 16;
    s.language = 3;
    s.recipient = u"Empfänger GmbH";
    s.sender = u"Office";
    s.subject = u"Angebot";
    s.remarks = std::u16string(2000, u'r');  // longer than its field: cut, still terminated
    ASSERT_TRUE(SaveCoverDefaults(folder, s));
    std::string out = qotest::RunPython("jobfiles.py", "defaults " + path);
    EXPECT_NE(out.find("size=2309\nmagic=000000-PHONEBOOK-0010\nsave=1 style=16 language=3\n"
                       "recipient=Empfänger GmbH\nsender=Office\nsubject=Angebot\nremarks=" +
                       std::string(1501, 'r') + "\n"),
              std::string::npos)
        << out.substr(0, 300);
    CoverSettings back;
    LoadCoverDefaults(folder, back);
    EXPECT_EQ(back.style, 16);
    EXPECT_EQ(back.recipient, s.recipient);
    EXPECT_EQ(back.remarks.size(), 1501u);

    // The save flag clear: the magic and 2288 zero bytes.
    s.saveAsDefault = false;
    ASSERT_TRUE(SaveCoverDefaults(folder, s));
    out = qotest::RunPython("jobfiles.py", "defaults " + path);
    EXPECT_NE(out.find("size=2309\n"), std::string::npos);
    EXPECT_NE(out.find("nonzero=0\n"), std::string::npos) << out;
    DeleteFileW(qo::W(folder + COVER_DEFAULTS_FILE));
}

TEST(CoverDefaults, DamagedFilesGiveSafeSettings)
{
    std::u16string folder = DefaultsDir();
    std::u16string path = folder + COVER_DEFAULTS_FILE;
    CoverDefaultsRecord r;
    memset(&r, 'A', sizeof(r));  // no terminator anywhere
    r.saveAsDefault = 1;
    std::string magic = COVER_DEFAULTS_MAGIC;
    struct Case {
        const char* what;
        INT32 style, language;
        size_t size;  // bytes of the file
        int wantStyle, wantLanguage;
        size_t wantRecipient;
    };
    const Case cases[] = {
        {"style and language out of range", 17, 14, 2309, 0, 0, 258},
        {"negative language", 15, -1, 2309, 15, 0, 258},
        {"valid choice", 14, 13, 2309, 14, 13, 258},
        {"short file", 14, 5, 2000, 0, 0, 0},
    };
    for (const Case& c : cases) {
        r.style = c.style;
        r.language = c.language;
        std::string bytes = magic + std::string(reinterpret_cast<const char*>(&r), sizeof(r));
        bytes.resize(c.size);
        ASSERT_TRUE(WriteWholeFile(path, bytes.data(), bytes.size()));
        CoverSettings s;
        LoadCoverDefaults(folder, s);
        EXPECT_EQ(s.style, c.wantStyle) << c.what;
        EXPECT_EQ(s.language, c.wantLanguage) << c.what;
        EXPECT_EQ(s.recipient.size(), c.wantRecipient) << c.what;
    }
    DeleteFileW(qo::W(path));

    // No work folder: nothing is read or written anywhere.
    CoverSettings s;
    s.saveAsDefault = true;
    EXPECT_TRUE(SaveCoverDefaults(u"", s));
    EXPECT_EQ(GetFileAttributesW(L"phonebook.dat"), INVALID_FILE_ATTRIBUTES);
}

TEST(CoverDefaults, DateTextAndLanguageNames)
{
    SYSTEMTIME d{};
    d.wYear = 2025;
    d.wMonth = 3;
    d.wDay = 3;
    EXPECT_EQ(CoverDateText(d, 3), u"03.03.2025");
    EXPECT_EQ(CoverDateText(d, 5), u"03/03/2025");
    EXPECT_EQ(CoverDateText(d, 1), u"2025/03/03");
    d.wDay = 14;
    EXPECT_EQ(CoverDateText(d, 5), u"03/14/2025");
    EXPECT_EQ(CoverDateText(d, 13), u"14/03/2025");
    EXPECT_EQ(CoverDateText(d, 0), u"");
    EXPECT_EQ(LanguageNumberFromName(u"Japanese"), 10);
    EXPECT_EQ(LanguageNumberFromName(u"Arabic"), 13);
    EXPECT_EQ(LanguageNumberFromName(u"english"), 1);
}
