// The font substitution table: full names read from font files (cross-checked with fontconfig's fc-scan),
// the scan of a fonts folder, the user's file, and the dialog's Defaults, corner clicks and OK.
#include "Pcl6TestSupport.h"

#include "DialogDriver.h"
#include "DriverUiContext.h"
#include "FontSubstitutionDialog.h"
#include "Pcl6UiRes.h"
#include "TrueTypeNames.h"

#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using pcl6test::StageFile;

namespace {

// Fixed font paths the tests read from the system; only the Zen Hei collection is optional (the
// first test skips it when GetFileAttributesW fails), so a missing DejaVu file or Micro Hei
// collection fails an ASSERT.
const char kDejaVu[] = "/usr/share/fonts/truetype/dejavu/";
const char kZenHei[] = "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc";
const char kMicroHei[] = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";

// The fixture fonts of fontfixtures.py, written once for the test program.
const std::string& FixtureFolder()
{
    // Cached for the whole process: the path is stored before the script runs, so the fixtures are
    // generated only on the first call, and a failed run is reported by EXPECT_EQ but not retried.
    static std::string folder;
    if (folder.empty()) {
        // With QO_BINARY_DIR unset the fixtures go under /tmp.
        const char* binary = getenv("QO_BINARY_DIR");
        folder = std::string(binary ? binary : "/tmp") + "/tests/pdl/ui/fontfixtures";
        EXPECT_EQ(pcl6test::RunPython("fontfixtures.py", {folder}), 0);
    }
    return folder;
}

// What fontconfig reads from the file: one line per font.
std::vector<std::string> FcScan(const std::string& path, const char* format)
{
    std::vector<std::string> lines;
    // The format gets a newline appended so each font of a collection yields its own line, and the
    // path is quoted for the shell that popen starts.
    std::string command = "fc-scan --format '" + std::string(format) + "\\n' " + pcl6test::Quote(path);
    FILE* pipe = popen(command.c_str(), "r");
    // A pipe that cannot be opened yields no lines, which callers catch with their ASSERT on an
    // empty or wrongly sized result.
    if (!pipe)
        return lines;
    char line[1024];
    while (fgets(line, sizeof line, pipe)) {
        std::string text(line);
        // Trailing newline and carriage return are stripped so each line compares equal to a name
        // read from the file.
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
        lines.push_back(text);
    }
    pclose(pipe);
    return lines;
}

// Reads the face names through ReadTrueTypeFaceName on the Windows form of the path. The
// function's return value, the font count, goes to *fonts, and each slot of result.fonts gives one
// UTF-8 name, so a slot with an empty name still appears as "".
std::vector<std::string> Names(const std::string& unixPath, int* fonts)
{
    TrueTypeFaceNames result;
    *fonts = ReadTrueTypeFaceName(qo::W(pcl6test::WindowsPath(unixPath)), &result);
    std::vector<std::string> names;
    for (const FaceNameSlot& slot : result.fonts)
        names.push_back(qo::Narrow(qo::U16(slot.name)));
    return names;
}

TEST(TrueTypeNames, FullNamesAgreeWithFontconfig)
{
    const std::string three = FixtureFolder() + "/three.ttc";
    for (const std::string& path : {std::string(kDejaVu) + "DejaVuSans.ttf", std::string(kDejaVu) + "DejaVuSerif-Bold.ttf",
                                    three}) {
        SCOPED_TRACE(path);
        int fonts = 0;
        const std::vector<std::string> names = Names(path, &fonts);
        const std::vector<std::string> expected = FcScan(path, "%{fullname}");
        // ASSERT rather than EXPECT, so an fc-scan that yields nothing stops the check instead of
        // letting two empty lists compare equal.
        ASSERT_FALSE(expected.empty());
        // One fc-scan line per font, so the reader's count must match the number of fonts
        // fontconfig sees in the file or collection.
        EXPECT_EQ(fonts, static_cast<int>(expected.size()));
        EXPECT_EQ(names, expected);
    }
    int fonts = 0;
    // Beyond agreeing with fontconfig, the three-font fixture collection must give its names in
    // this fixed order.
    EXPECT_EQ(Names(three, &fonts), (std::vector<std::string>{"DejaVu Sans", "DejaVu Serif", "DejaVu Sans Mono"}));

    // Collections whose fonts fontconfig knows with full names in Simplified Chinese: the file gives no name.
    // Zen Hei (three fonts) where it is installed; Micro Hei (two), which setup installs, always.
    const std::pair<std::string, size_t> collections[] = {{kZenHei, 3}, {kMicroHei, 2}};
    for (const auto& [path, count] : collections) {
        // Only Zen Hei may be absent; Micro Hei is never skipped, so its absence fails the
        // ASSERT_EQ on the line count.
        if (path == kZenHei && GetFileAttributesW(qo::W(pcl6test::WindowsPath(path))) == INVALID_FILE_ATTRIBUTES)
            continue;
        SCOPED_TRACE(path);
        // Each fullnamelang line must mention zh-cn, and for these files the reader must return no
        // names and a count of 0 from that same call.
        const std::vector<std::string> languages = FcScan(path, "%{fullnamelang}");
        ASSERT_EQ(languages.size(), count);
        for (const std::string& line : languages)
            EXPECT_NE(line.find("zh-cn"), std::string::npos) << line;
        EXPECT_TRUE(Names(path, &fonts).empty());
        EXPECT_EQ(fonts, 0);
    }
}

TEST(TrueTypeNames, DamagedAndForeignFiles)
{
    // One fixture file with the reader's expected count and names; a count of 1 with {""} means a
    // font slot was produced but no name was taken into it.
    struct Case {
        const char* file;
        int fonts;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"otto.ttf", 0, {}},                          // OpenType outlines
        {"cut-records.ttf", 0, {}},                   // table records past the end
        {"cut-name.ttf", 1, {""}},                    // the 'name' table cut short
        {"huge.ttc", 0, {}},                          // numFonts 0xFFFFFFFF
        {"offset-past-end.ttc", 0, {}},               // a font's offset past the end
        {"table-past-end.ttf", 1, {""}},
        {"table-longer.ttf", 1, {""}},                // the table claims more than the file has
        {"string-past-end.ttf", 1, {"Fixture Regular"}},
        {"string-past-table.ttf", 1, {"Fixture Regular"}},   // the later name lies after the table, in the file
        {"mac-only.ttf", 1, {"Mac Fixture"}},         // single-byte Macintosh name
        {"odd-length.ttf", 1, {"Odd"}},               // the odd last byte dropped
        {"later-wins.ttf", 1, {"Second"}},
        {"german-only.ttf", 1, {""}},                 // no qualifying record
        {"long.ttf", 1, {std::string(255, 'L')}},     // at most 510 bytes, terminated in its slot
        {"not-a-font.txt", 0, {}},
        {"missing.ttf", 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Starts at -1 so an expected 0 proves the reader wrote the count.
        int fonts = -1;
        EXPECT_EQ(Names(FixtureFolder() + "/" + c.file, &fonts), c.names);
        EXPECT_EQ(fonts, c.fonts);
    }
}

// Copies the face names of the first list.count entries as UTF-16.
std::vector<std::u16string> ListNames(const FontSubstitutionList& list)
{
    std::vector<std::u16string> names;
    for (uint32_t i = 0; i < list.count; ++i)
        names.push_back(qo::U16(list.entries[i].faceName));
    return names;
}

TEST(FontsFolder, ScanListsEveryNameOnceSortedWithTheVerticalPairs)
{
    FontSubstitutionList list;
    // Windows form of the fixture folder, ending in a backslash.
    const std::u16string folder = pcl6test::WindowsPath(FixtureFolder()) + u"\\";
    // DejaVu Sans comes twice (its own file and the collection's first font).
    const std::string copy = FixtureFolder() + "/DejaVuSans.ttf";
    // FALSE lets the copy overwrite one left by an earlier run.
    ASSERT_TRUE(CopyFileW(qo::W(pcl6test::WindowsPath(std::string(kDejaVu) + "DejaVuSans.ttf")), qo::W(pcl6test::WindowsPath(copy)), FALSE));
    // The scan gets two extra names, and the result must hold each name once in code-unit order.
    // '@' sorts before letters, "DejaVu Sans" appears once though two files carry it, and the 255
    // 'L' name falls between "Fixture Regular" and "Mac Fixture" since 'L' < 'M'. Fixtures whose
    // slot name is empty add no entry.
    ASSERT_EQ(ScanFontFolder(&list, qo::W(folder), {u"@WenQuanYi Zen Hei", u"@Fixture"}), 1);
    EXPECT_EQ(ListNames(list),
              (std::vector<std::u16string>{u"@Fixture", u"@WenQuanYi Zen Hei", u"DejaVu Sans", u"DejaVu Sans Mono",
                                           u"DejaVu Serif", u"Fixture", u"Fixture Regular", std::u16string(255, u'L'),
                                           u"Mac Fixture", u"Odd", u"Second", u"WenQuanYi Zen Hei"}));
    // Every scanned entry starts with substitute 0.
    for (uint32_t i = 0; i < list.count; ++i)
        EXPECT_EQ(list.entries[i].substitute, 0);
    FreeFontSubstitutionList(&list);
    // The copy is removed so the fixture folder holds only what fontfixtures.py wrote when later
    // tests read it.
    DeleteFileW(qo::W(pcl6test::WindowsPath(copy)));

    // The prefix's own folder: Wine's vertical families come in pairs, the whole list sorted and unique.
    ASSERT_EQ(ScanFontsFolder(&list), 1);
    const std::vector<std::u16string> names = ListNames(list);
    // Strict less-than on each neighbouring pair proves both the order and that no name repeats.
    for (size_t i = 1; i < names.size(); ++i)
        EXPECT_LT(names[i - 1], names[i]);
    const std::vector<std::u16string> vertical = VerticalTrueTypeFamilies();
    EXPECT_FALSE(vertical.empty());
    for (const std::u16string& name : vertical) {
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << qo::Narrow(name);
        // Each vertical family must appear both as listed and without its first character, its
        // '@'.
        EXPECT_NE(std::find(names.begin(), names.end(), name.substr(1)), names.end()) << qo::Narrow(name);
    }
    FreeFontSubstitutionList(&list);
}

// The user's file, kept aside while a test writes its own.
class FontSubstitutionFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Saves the table file's path, bytes and existence, so TearDown can put back exactly what
        // the user had.
        ASSERT_TRUE(GetFontSubstitutionFilePath(path));
        saved = pcl6test::ReadBytes(path);
        hadFile = GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES;
    }
    void TearDown() override
    {
        // Attributes are cleared first because DeleteFileW refuses a read-only file.
        SetFileAttributesW(path, FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(path);
        // Without a file before the test, none is left after it.
        if (hadFile)
            pcl6test::WriteBytes(path, saved);
    }
    // Builds a heap list zeroed with HEAP_ZERO_MEMORY so the unused characters of each name are
    // zero. lstrcpynW cuts names to 255 characters plus the terminator, and the list is written
    // with WriteFontSubstitutionFile and then released through FreeFontSubstitutionList.
    void WriteList(const std::vector<std::pair<std::u16string, uint16_t>>& rows)
    {
        FontSubstitutionList list;
        list.count = static_cast<uint32_t>(rows.size());
        list.entries = static_cast<FontSubstitutionEntry*>(
            HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, rows.size() * sizeof(FontSubstitutionEntry)));
        for (size_t i = 0; i < rows.size(); ++i) {
            lstrcpynW(list.entries[i].faceName, qo::W(rows[i].first), 256);
            list.entries[i].substitute = rows[i].second;
        }
        ASSERT_EQ(WriteFontSubstitutionFile(&list), 1);
        FreeFontSubstitutionList(&list);
    }
    std::vector<uint16_t> ReadSubstitutes()
    {
        FontSubstitutionList list;
        std::vector<uint16_t> substitutes;
        // A file that cannot be read gives an empty vector.
        if (ReadFontSubstitutionFile(&list))
            for (uint32_t i = 0; i < list.count; ++i)
                substitutes.push_back(list.entries[i].substitute);
        FreeFontSubstitutionList(&list);
        return substitutes;
    }

    WCHAR path[MAX_PATH] = {};
    std::string saved;
    bool hadFile = false;
};

TEST_F(FontSubstitutionFileTest, RoundTripKeepsTheRecordsAndClampsForeignSubstitutes)
{
    WriteList({{u"Arial", 6}, {u"DejaVu Sans", 200}, {u"Courier", 93}});
    // A 4-byte count followed by 1026 bytes for each of the three records: 4 + 3078 = 3082 bytes.
    EXPECT_EQ(pcl6test::ReadBytes(path).size(), 4u + 3u * 1026u);
    EXPECT_TRUE(GetFileAttributesW(path) & FILE_ATTRIBUTE_HIDDEN);
    FontSubstitutionList list;
    ASSERT_EQ(ReadFontSubstitutionFile(&list), 1);
    ASSERT_EQ(list.count, 3u);
    // Reading keeps a stored substitute as it is; only ClampSubstitutes turns the out-of-range 200
    // into 0, while 6 and 93 stay.
    EXPECT_EQ(list.entries[1].substitute, 200);
    ClampSubstitutes(&list);
    EXPECT_EQ(list.entries[0].substitute, 6);
    EXPECT_EQ(list.entries[1].substitute, 0);
    EXPECT_EQ(list.entries[2].substitute, 93);
    FreeFontSubstitutionList(&list);

    // A null list is accepted.
    MatchResidentFonts(nullptr);
    FontSubstitutionList matched;
    ASSERT_EQ(ReadFontSubstitutionFile(&matched), 1);
    // The first row is zeroed and the third renamed, so the match must restore 6 for Arial and set
    // 80 for "Times New Roman". "DejaVu Sans" keeps 200 because the match finds no row of that
    // name.
    matched.entries[0].substitute = 0;
    lstrcpynW(matched.entries[2].faceName, L"Times New Roman", 256);
    MatchResidentFonts(&matched);
    EXPECT_EQ(matched.entries[0].substitute, 6);
    EXPECT_EQ(matched.entries[1].substitute, 200) << "no row of that name: kept";
    EXPECT_EQ(matched.entries[2].substitute, 80);
    FreeFontSubstitutionList(&matched);
}

// The count of a file is the user's own: it never gets more memory than the entries the file holds.
TEST_F(FontSubstitutionFileTest, ACountBeyondTheFileGetsOnlyTheEntriesItHolds)
{
    // Builds a file image: the count in the first four bytes, then an 'F' in the first byte of
    // every whole entry, giving face "F". A trailing partial entry stays all zero.
    auto fileOf = [](uint32_t count, size_t size) {
        std::string bytes(size, '\0');
        memcpy(&bytes[0], &count, sizeof count);
        for (size_t at = 4; at + sizeof(FontSubstitutionEntry) <= size; at += sizeof(FontSubstitutionEntry))
            bytes[at] = 'F';   // face "F"
        return bytes;
    };
    // 145 bytes that ask for 0x3a0009 entries (3.9 GB): none, and the list's array stays as it was.
    ASSERT_TRUE(pcl6test::WriteBytes(path, fileOf(0x3a0009, 145)));
    FontSubstitutionList list;
    // A one-entry array is placed in the list first, so the read must return a count of 0 and
    // leave the pointer untouched; FreeFontSubstitutionList releases it afterwards.
    list.entries = static_cast<FontSubstitutionEntry*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof *list.entries));
    list.count = 1;
    FontSubstitutionEntry* const kept = list.entries;
    EXPECT_EQ(ReadFontSubstitutionFile(&list), 1);
    EXPECT_EQ(list.count, 0u);
    EXPECT_EQ(list.entries, kept) << "no array for entries the file does not hold";
    FreeFontSubstitutionList(&list);

    // Two whole entries and a part, under a count of 5: an array of two.
    ASSERT_TRUE(pcl6test::WriteBytes(path, fileOf(5, 4 + 2 * sizeof(FontSubstitutionEntry) + 100)));
    ASSERT_EQ(ReadFontSubstitutionFile(&list), 1);
    EXPECT_EQ(ListNames(list), (std::vector<std::u16string>{u"F", u"F"}));
    ASSERT_NE(list.entries, nullptr);
    // HeapSize proves the array was sized from the two whole entries in the file, not from the
    // stored count of 5.
    EXPECT_EQ(HeapSize(GetProcessHeap(), 0, list.entries), 2 * sizeof(FontSubstitutionEntry));
    FreeFontSubstitutionList(&list);
}

// Derives from the file fixture so the user's table is saved and restored around every dialog
// test.
class FontSubstitutionDialogTest : public FontSubstitutionFileTest {
protected:
    void SetUp() override
    {
        FontSubstitutionFileTest::SetUp();
        InitCommonControls();
        ctx = std::make_unique<DriverUiContext>();
        lstrcpynW(ctx->driverName, L"Quorel CedarFX Series PCL6", 260);
        // The dialog template and all strings checked here come from this staged resource library.
        ctx->resourceLibrary = LoadLibraryW(qo::W(StageFile("qorowanPCL6UIenus.dll")));
        ASSERT_NE(ctx->resourceLibrary, nullptr);
    }
    void TearDown() override
    {
        // The dialog is destroyed before its resource library is unloaded and before the base
        // TearDown restores the table file.
        if (dialog)
            DestroyWindow(dialog);
        FreeLibrary(ctx->resourceLibrary);
        FontSubstitutionFileTest::TearDown();
    }
    void Open()
    {
        // A modeless dialog created with the context as its init parameter; the dialog reads the
        // table file as it opens. It is shown so the IsWindowVisible checks mean something.
        dialog = CreateDialogParamW(ctx->resourceLibrary, MAKEINTRESOURCEW(IDD_FONT_SUBSTITUTION), nullptr,
                                    FontSubstitutionDlgProc, reinterpret_cast<LPARAM>(ctx.get()));
        ASSERT_NE(dialog, nullptr);
        ShowWindow(dialog, SW_SHOW);
    }
    void Command(int id, int code)
    {
        // Sends the notification synchronously, with the control's handle as lParam as a real
        // control would.
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
    }
    void SelectRow(int row)
    {
        SendDlgItemMessageW(dialog, IDC_FONTSUB_FONT_LIST, LB_SETCURSEL, row, 0);
        // LB_SETCURSEL sends no LBN_SELCHANGE, so the notification is sent by hand;
        // ChooseSubstitute does the same for the combo box.
        Command(IDC_FONTSUB_FONT_LIST, LBN_SELCHANGE);
    }
    int ComboRow()
    {
        return static_cast<int>(SendDlgItemMessageW(dialog, IDC_FONTSUB_SUBSTITUTE_COMBO, CB_GETCURSEL, 0, 0));
    }
    void ChooseSubstitute(int row)
    {
        SendDlgItemMessageW(dialog, IDC_FONTSUB_SUBSTITUTE_COMBO, CB_SETCURSEL, row, 0);
        Command(IDC_FONTSUB_SUBSTITUTE_COMBO, CBN_SELCHANGE);
    }
    // A click of the left button at a point of the dialog's window, from its lower-left corner.
    void ClickFromCorner(int x, int up)
    {
        RECT window;
        GetWindowRect(dialog, &window);
        POINT at = {window.left + x, window.bottom - up};
        ScreenToClient(dialog, &at);
        SendMessageW(dialog, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
    }
    // Selects each list row in turn and records the combo row shown for it, which leaves the last
    // row selected.
    std::vector<int> Shown()
    {
        std::vector<int> rows;
        const int count = static_cast<int>(SendDlgItemMessageW(dialog, IDC_FONTSUB_FONT_LIST, LB_GETCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) {
            SelectRow(i);
            rows.push_back(ComboRow());
        }
        return rows;
    }

    std::unique_ptr<DriverUiContext> ctx;
    HWND dialog = nullptr;
};

TEST_F(FontSubstitutionDialogTest, ShowsTheFileAndDefaultsMatchTheResidentFontsAgain)
{
    // 200 is out of range: the combo shows row 0 for it, while the file keeps it.
    WriteList({{u"Arial", 20}, {u"Courier", 0}, {u"DejaVu Sans", 200}, {u"Wingdings", 5}});
    Open();
    // 94 substitute rows, the first of which is the IDS_DOWNLOAD_SOFT_FONT string.
    EXPECT_EQ(SendDlgItemMessageW(dialog, IDC_FONTSUB_SUBSTITUTE_COMBO, CB_GETCOUNT, 0, 0), 94);
    WCHAR text[128] = {};
    SendDlgItemMessageW(dialog, IDC_FONTSUB_SUBSTITUTE_COMBO, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(text));
    WCHAR soft[128] = {};
    LoadStringW(ctx->resourceLibrary, IDS_DOWNLOAD_SOFT_FONT, soft, ARRAYSIZE(soft));
    EXPECT_EQ(qo::U16(text), qo::U16(soft));
    EXPECT_EQ(SendDlgItemMessageW(dialog, IDC_FONTSUB_FONT_LIST, LB_GETCURSEL, 0, 0), 0);
    EXPECT_EQ(Shown(), (std::vector<int>{20, 0, 0, 5})) << "a substitute out of range shows soft fonts";

    SelectRow(1);
    ChooseSubstitute(0);
    // Defaults matches the resident fonts again: Courier becomes 20, Wingdings 93, and "DejaVu
    // Sans" shows row 0. Selection returns to row 0 and focus stays on the button.
    Command(IDC_RESTORE_DEFAULTS, BN_CLICKED);
    EXPECT_EQ(SendDlgItemMessageW(dialog, IDC_FONTSUB_FONT_LIST, LB_GETCURSEL, 0, 0), 0);
    EXPECT_EQ(GetFocus(), GetDlgItem(dialog, IDC_RESTORE_DEFAULTS));
    EXPECT_EQ(Shown(), (std::vector<int>{6, 20, 0, 93}));

    // Cancel keeps the file as it was.
    Command(IDCANCEL, BN_CLICKED);
    // The file still holds 200 for "DejaVu Sans", not the 0 the dialog showed.
    EXPECT_EQ(ReadSubstitutes(), (std::vector<uint16_t>{20, 0, 200, 5}));
}

TEST_F(FontSubstitutionDialogTest, ThreeCornerClicksGiveEveryFontTheFirstSubstitute)
{
    WriteList({{u"Arial", 6}, {u"Courier", 0}, {u"Fixture", 12}});
    Open();
    ClickFromCorner(5, 5);
    ClickFromCorner(5, 5);
    ClickFromCorner(60, 5);   // elsewhere: the count starts again
    // (5, 15), (15, 5) and (2, 2) all count as corner clicks, so the third of these, after the
    // reset at (60, 5), sets every row to 6, the first row's substitute here.
    ClickFromCorner(5, 15);
    ClickFromCorner(15, 5);
    EXPECT_EQ(Shown(), (std::vector<int>{6, 0, 12}));
    ClickFromCorner(2, 2);
    EXPECT_EQ(Shown(), (std::vector<int>{6, 6, 6}));
    // OK writes the table file.
    Command(IDOK, BN_CLICKED);
    EXPECT_EQ(ReadSubstitutes(), (std::vector<uint16_t>{6, 6, 6}));
}

TEST_F(FontSubstitutionDialogTest, OkThatCannotWriteSaysSoAndStaysOpen)
{
    WriteList({{u"Arial", 6}});
    Open();
    // Row 0 is selected on opening, so this sets Arial's substitute to 20.
    ChooseSubstitute(20);
    // A folder where the new file would be written.
    const std::u16string blocker = qo::U16(path) + u".tmp";
    // A directory at the table path plus ".tmp" makes the save fail.
    ASSERT_TRUE(CreateDirectoryW(qo::W(blocker), nullptr));
    DialogDriver driver;
    driver.ignore = dialog;
    Command(IDOK, BN_CLICKED);
    // Removed before the ASSERTs so a failing check cannot leave it blocking the next save.
    RemoveDirectoryW(qo::W(blocker));
    ASSERT_EQ(driver.tips.size(), 1u);
    WCHAR text[512] = {};
    LoadStringW(ctx->resourceLibrary, IDS_FONT_TABLE_SAVE_FAILED, text, 512);
    EXPECT_EQ(driver.tips[0].text, qo::U16(text));
    EXPECT_TRUE(IsWindowVisible(dialog)) << "the dialog stays open";
    // The failed save leaves the file as it was; the second OK, with the directory gone, writes 20
    // and hides the dialog.
    EXPECT_EQ(ReadSubstitutes(), (std::vector<uint16_t>{6}));
    Command(IDOK, BN_CLICKED);
    EXPECT_EQ(ReadSubstitutes(), (std::vector<uint16_t>{20}));
    EXPECT_FALSE(IsWindowVisible(dialog));
}

}  // namespace
