// The Watermark page and its dialogs in this process: the page made from the installed template on a context of
// the driver's defaults, the user's watermark store read back by cfgfile.py, the current watermark by
// devmode.py, and Wine's own colour and open-file dialogs driven by the DialogDriver.
#include "PageTestSupport.h"

#include "DialogDriver.h"
#include "FontFamilyCache.h"
#include "ImageWatermarkDialog.h"
#include "Pcl6UiRes.h"
#include "SettingsStore.h"
#include "TestPrinters.h"
#include "TextWatermarkDialog.h"
#include "UserSettingsFile.h"
#include "WatermarkPage.h"

#include <algorithm>
#include <commctrl.h>
#include <memory>
#include <prsht.h>

using pcl6test::SettingsPath;

namespace {

// Makes a watermark record copied from BuiltinWatermark(3), with the given id, a name of at most
// 32 characters and a text of at most 64. The text defaults to the name.
WatermarkRecord Mark(int id, const WCHAR* name, const WCHAR* text = nullptr)
{
    WatermarkRecord r = BuiltinWatermark(3);
    r.id = static_cast<int16_t>(id);
    lstrcpynW(r.name, name, 33);
    lstrcpynW(r.text, text ? text : name, 65);
    return r;
}

// Reads a control's text from a dialog handed over by the driver, up to 255 characters.
std::u16string DialogText(HWND dialog, int id)
{
    WCHAR text[256] = {};
    GetDlgItemTextW(dialog, id, text, 256);
    return qo::U16(text);
}

// A 24-bit BMP of 4 x 2 grey pixels.
std::string SmallBmp()
{
    // 54 header bytes, then two rows of 4 pixels × 3 bytes = 12. That is already a multiple of 4,
    // so the rows need no padding. Every byte starts as 0x80, and the headers then overwrite the
    // first 54.
    std::string bytes(54 + 2 * 12, char(0x80));
    // The file header: the BMP signature, a total size of 78, and the pixels at offset 54.
    BITMAPFILEHEADER file = {0x4D42, DWORD(bytes.size()), 0, 0, 54};
    // A 40-byte info header: 4 × 2 pixels, one plane, 24 bits, uncompressed, 24 bytes of pixels.
    // The positive height means bottom-up rows.
    BITMAPINFOHEADER info = {sizeof info, 4, 2, 1, 24, BI_RGB, 24};
    // BITMAPFILEHEADER is packed to 14 bytes, so the two headers sit back to back and the pixels
    // start at 54.
    memcpy(&bytes[0], &file, 14);
    memcpy(&bytes[14], &info, 40);
    return bytes;
}

class WatermarkPageTest : public pcl6test::PageTest {
protected:
    // The printer's name must match the key that TearDown deletes.
    static constexpr WCHAR kLocalPrinter[] = L"QoWm Local";
    void SetUp() override
    {
        // The settings file and any ".tmp" directory left by an earlier run go before the base
        // SetUp. Every test then starts with no store and with saves able to succeed.
        DeleteFileW(qo::W(SettingsPath()));
        RemoveDirectoryW(qo::W(SettingsPath() + u".tmp"));
        PageTest::SetUp();
        // The sheet of a local printer: bitmap marks are offered only for a printer known to be local.
        ASSERT_TRUE(pcl6test::WritePrinterKey(kLocalPrinter, u"FILE:", u"Quorel CedarFX Series PCL6"));
        // The open handle lets the page ask whether the printer is local. TearDown closes it.
        ASSERT_TRUE(OpenPrinterW(const_cast<WCHAR*>(kLocalPrinter), &ctx->hPrinter, nullptr));
    }
    void TearDown() override
    {
        // A test may already have closed and cleared the handle, hence the check.
        if (ctx && ctx->hPrinter)
            ClosePrinter(ctx->hPrinter);
        RegDeleteKeyW(HKEY_LOCAL_MACHINE, L"System\\CurrentControlSet\\Control\\Print\\Printers\\QoWm Local");
        // The ".tmp" directory is removed after the base TearDown, in case a test left it to make
        // saves fail. The fixture files go last.
        PageTest::TearDown();
        RemoveDirectoryW(qo::W(SettingsPath() + u".tmp"));
        for (const auto& path : files)
            DeleteFileW(qo::W(path));
    }

    // The page as the sheet creates it; it activates itself when it is made.
    void Open() { OpenPage(IDD_WATERMARK, WatermarkPageProc, false); }
    // Reads every list box row in order. 64 characters are room enough for the 32-character names.
    std::vector<std::u16string> Rows()
    {
        std::vector<std::u16string> rows;
        const int count = static_cast<int>(SendDlgItemMessageW(page, IDC_WM_LIST, LB_GETCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) {
            WCHAR text[64] = {};
            SendDlgItemMessageW(page, IDC_WM_LIST, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
            rows.push_back(qo::U16(text));
        }
        return rows;
    }
    int Selected() { return static_cast<int>(SendDlgItemMessageW(page, IDC_WM_LIST, LB_GETCURSEL, 0, 0)); }
    // LB_SETCURSEL does not notify the parent, so the LBN_SELCHANGE a user's click would bring is
    // sent by hand.
    void Choose(int row)
    {
        SendDlgItemMessageW(page, IDC_WM_LIST, LB_SETCURSEL, row, 0);
        SendMessageW(page, WM_COMMAND, MAKEWPARAM(IDC_WM_LIST, LBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(GetDlgItem(page, IDC_WM_LIST)));
    }
    // cfgfile.py's check of the stored watermarks, in order.
    int CheckStore(const std::vector<std::string>& expected)
    {
        // The arguments are the command, the settings file as a Unix path for the Python side,
        // then one "id|name" or "id|name|text" per record in stored order. The tests expect 0
        // back.
        std::vector<std::string> args = {"check-watermarks", pcl6test::UnixPath(qo::W(SettingsPath()))};
        args.insert(args.end(), expected.begin(), expected.end());
        return pcl6test::RunPython("cfgfile.py", args);
    }
    std::u16string Fixture(const char16_t* name, const std::string& bytes)
    {
        // Writes the bytes to a temp file and records it for deletion in TearDown. A failed write
        // fails the test, but the path is still returned.
        const std::u16string path = pcl6test::TempPath(name);
        EXPECT_TRUE(pcl6test::WriteBytes(qo::W(path), bytes));
        files.push_back(path);
        return path;
    }

    std::vector<std::u16string> files;
};

TEST(FontFamilies, TheFaceListIsSortedAndOffersTheBuiltInFace)
{
    const std::vector<std::u16string> names = TrueTypeFamilyNames();
    // The face list must come back sorted and hold "Arial".
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    EXPECT_NE(std::find(names.begin(), names.end(), u"Arial"), names.end()) << "Wine's replacement of Arial";
    {
        // The cache is freed and rebuilt from the screen DC while the lock is held. Every entry
        // must carry one of the two family marks, and the count must stay within the capacity.
        FontFamilyCacheLock lock;
        FreeFontFamilyCache();
        HDC screen = GetWindowDC(nullptr);
        const FontFamilyCache* cache = BuildFontFamilyCache(screen);
        ReleaseDC(nullptr, screen);
        ASSERT_NE(cache, nullptr);
        EXPECT_GT(cache->count, 0);
        EXPECT_LE(cache->count, cache->capacity);
        for (int i = 0; i < cache->count; ++i)
            EXPECT_TRUE(cache->marks[i] == kTrueTypeFamilyMark || cache->marks[i] == kDeviceFamilyMark);
    }
    // After a free, TrueTypeFamilyNames must build the cache again with the same list. The last
    // free leaves no cache behind for later tests.
    FreeFontFamilyCache();
    EXPECT_EQ(TrueTypeFamilyNames(), names) << "built again after it was freed";
    FreeFontFamilyCache();
}

// Run by CTest alone under a wineserver started in zh_CN (test_pcl6_watermark_chinese).
TEST(ChineseSystem, ANewTextMarkStartsWithTheChineseFace)
{
    // Checks the system language the CTest entry starts Wine in. Under any other language, the
    // expectations below would not hold.
    ASSERT_EQ(GetSystemDefaultLangID(), 0x0804);
    // A bare popup dialog holding only the face combo box is all FillFaceCombo needs here.
    struct {
        DLGTEMPLATE header;
        WORD menu, windowClass, title;
    } empty = {{WS_POPUP | WS_CAPTION, 0, 0, 0, 0, 200, 100}, 0, 0, 0};
    HWND dialog = CreateDialogIndirectParamW(nullptr, &empty.header, nullptr, pcl6test::StandInSheet::Proc, 0);
    ASSERT_NE(dialog, nullptr);
    CreateWindowW(L"COMBOBOX", L"", WS_CHILD | CBS_DROPDOWNLIST, 0, 0, 150, 200, dialog, HMENU(IDC_TEXTWM_FACE),
                  nullptr, nullptr);
    // The face a new mark is expected to start with under this system language.
    const std::u16string chinese = u"\u5FAE\u8F6F\u96C5\u9ED1";
    const struct {
        bool isNew;
        std::u16string face;
    } cases[] = {{true, chinese}, {false, u"Arial"}};
    // A new mark gets this face in place of the "Arial" passed in, while an edited one keeps
    // Arial. Either way, the combo shows and selects the face.
    for (const auto& c : cases) {
        WCHAR face[32] = L"Arial";
        FillFaceCombo(dialog, face, c.isNew);
        EXPECT_EQ(qo::U16(face), c.face);
        WCHAR shown[64] = {};
        GetComboSelectedText(GetDlgItem(dialog, IDC_TEXTWM_FACE), shown, 64);
        EXPECT_EQ(qo::U16(shown), c.face) << "the face is installed and selected";
    }
    DestroyWindow(dialog);
    FreeFontFamilyCache();
}

TEST_F(WatermarkPageTest, AStoreOutOfOrderIsPutInIdOrderWithOneSave)
{
    // Adding 5 before 3 leaves the file in that order, as the first check shows.
    LoadAllWatermarks();
    ASSERT_EQ(AddWatermark(Mark(5, L"Eve")), 1);
    ASSERT_EQ(AddWatermark(Mark(3, L"Cid")), 1);
    const std::string zero = "0|" + qo::Narrow(qo::U16(BuiltinWatermark(0).name));
    ASSERT_EQ(CheckStore({zero, "1|Confidential", "2|Watermark", "5|Eve", "3|Cid"}), 0);

    // The save fails (its temporary file cannot be made): the file stays as it was, the list is in order.
    const std::string before = pcl6test::ReadBytes(qo::W(SettingsPath()));
    // A directory where the save's temporary file would go makes the save fail.
    ASSERT_TRUE(CreateDirectoryW(qo::W(SettingsPath() + u".tmp"), nullptr));
    Open();
    // The failed save leaves the file byte for byte as it was, while the list still shows id
    // order.
    EXPECT_EQ(pcl6test::ReadBytes(qo::W(SettingsPath())), before);
    const std::vector<std::u16string> sorted = {qo::U16(BuiltinWatermark(0).name), u"Confidential", u"Watermark",
                                                u"Cid", u"Eve"};
    EXPECT_EQ(Rows(), sorted);
    // Page and sheet are destroyed and cleared, so the next Open makes fresh ones.
    DestroyWindow(page);
    DestroyWindow(sheet);
    page = sheet = nullptr;

    // With the directory gone, the next opening's save succeeds: the rows are unchanged and the
    // file is now in id order.
    ASSERT_TRUE(RemoveDirectoryW(qo::W(SettingsPath() + u".tmp")));
    Open();
    EXPECT_EQ(Rows(), sorted);
    EXPECT_EQ(CheckStore({zero, "1|Confidential", "2|Watermark", "3|Cid", "5|Eve"}), 0);
}

TEST_F(WatermarkPageTest, ButtonsFollowTheChoiceAndTheSheet)
{
    LoadAllWatermarks();
    ASSERT_EQ(AddWatermark(Mark(3, L"Own")), 1);
    Open();
    // The page opens on row 0, the no-watermark record.
    EXPECT_EQ(Selected(), 0);
    const struct {
        int row;
        bool firstPage, editDelete;
    } rows[] = {{0, false, false}, {1, true, false}, {2, true, false}, {3, true, true}};
    for (const auto& r : rows) {
        Choose(r.row);
        // Records 0 to 3 sit in rows 0 to 3, so the chosen id equals the row.
        EXPECT_EQ(Priv().WatermarkData.id, r.row);
        EXPECT_EQ(Enabled(IDC_WM_FIRST_PAGE_ONLY), r.firstPage) << r.row;
        EXPECT_EQ(Enabled(IDC_WM_EDIT), r.editDelete) << r.row;
        EXPECT_EQ(Enabled(IDC_WM_DELETE), r.editDelete) << r.row;
    }
    // Choosing a watermark renames the settings as untitled and marks the page changed.
    EXPECT_EQ(qo::U16(Priv().FavoriteName), String(IDS_UNTITLED));
    EXPECT_GT(changed, 0);

    // Defaults always count as a change and return to no watermark.
    changed = 0;
    Click(IDC_RESTORE_DEFAULTS);
    EXPECT_EQ(Priv().WatermarkData.id, 0);
    EXPECT_EQ(Selected(), 0);
    EXPECT_GT(changed, 0);

    // A read-only sheet changes nothing.
    DestroyWindow(page);
    DestroyWindow(sheet);
    page = sheet = nullptr;
    // Read-only is set before a fresh open with an added mark current. Every control, the list
    // included, must then be disabled.
    ctx->readOnly = 1;
    Priv().WatermarkData = Mark(3, L"Own");
    Open();
    for (int id : {IDC_WM_LIST, IDC_WM_NEW_TEXT, IDC_WM_NEW_BITMAP, IDC_WM_EDIT, IDC_WM_DELETE,
                   IDC_WM_FIRST_PAGE_ONLY, IDC_WM_SOFT_FONT, IDC_WM_GRAPHICS, IDC_WM_BITMAP_SOFT_FONT,
                   IDC_RESTORE_DEFAULTS})
        EXPECT_FALSE(Enabled(id)) << id;
}

TEST_F(WatermarkPageTest, OverlayNameAndDisplayValues)
{
    const struct {
        const WCHAR* path;
        const char16_t* shown;
    } names[] = {{L"D:\\a.b\\logo.ovl", u"D:\\a.b\\logo"}, {L"D:\\a.b\\logo", u"D:\\a.b\\logo"}, {L"x.y.z", u"x.y"}};
    for (const auto& n : names) {
        WCHAR shown[260];
        OverlayDisplayName(n.path, shown, 260);
        EXPECT_EQ(qo::U16(shown), n.shown);
    }
    const struct {
        int tenths;
        bool point;
        const char16_t* text;
    } values[] = {{1055, true, u"105.5"}, {1055, false, u"105,5"}, {1000, true, u"100"}};
    for (const auto& v : values) {
        WCHAR text[16];
        FormatPercentTenths(v.tenths, v.point, text, 16);
        EXPECT_EQ(qo::U16(text), v.text);
    }
}

TEST_F(WatermarkPageTest, AFullStoreRefusesBothNewButtons)
{
    LoadAllWatermarks();
    // Ids 3 to 15 add 13 marks to the three built-in records, 16 in all, which both New buttons
    // then refuse.
    for (int id = 3; id < 16; ++id) {
        WCHAR name[16];
        wsprintfW(name, L"Mark %d", id);
        ASSERT_EQ(AddWatermark(Mark(id, name)), 1);
    }
    Open();
    DialogDriver driver;
    driver.ignore = sheet;
    Click(IDC_WM_NEW_TEXT);
    Click(IDC_WM_NEW_BITMAP);
    ASSERT_EQ(driver.tips.size(), 2u);
    EXPECT_EQ(driver.tips[0].text, String(IDS_WATERMARK_LIST_FULL));
    EXPECT_EQ(driver.tips[1].text, String(IDS_WATERMARK_LIST_FULL));
}

TEST_F(WatermarkPageTest, NamesFollowTheText)
{
    // The store for the naming cases: "Memo" and "Memo~1" share the text Memo, and "Plan~3" has
    // the text Plan.
    const std::vector<WatermarkRecord> stored = {Mark(0, L"[No Watermark]", L""), Mark(3, L"Memo"),
                                                 Mark(4, L"Memo~1", L"Memo"), Mark(5, L"Plan~3", L"Plan")};
    // A new "Memo" skips Memo and Memo~1 and becomes Memo~2. An edited record with unchanged text
    // keeps its own name, even a suffixed one. '>' is dropped from names, and 40 digits are cut to
    // 31 to fit the 32-character name.
    const struct {
        bool isNew;
        int editedId;
        const WCHAR* text;
        const char16_t* name;
    } cases[] = {
        {true, 0, L"Memo", u"Memo~2"},
        {true, 0, L"Note", u"Note"},
        {false, 4, L"Memo", u"Memo~1"},           // an unchanged text keeps its name
        {false, 5, L"Plan", u"Plan~3"},
        {false, 3, L"Memo", u"Memo"},
        {true, 0, L"Draft -> final", u"Draft - final"},
        {true, 0, L"a,typeb,ty>pe", u"ab"},
        {true, 0, L"0123456789012345678901234567890123456789", u"0123456789012345678901234567890"},
    };
    for (const auto& c : cases) {
        // The edited id decides which stored record counts as the one being edited. The name and
        // text given here are placeholders.
        WatermarkRecord work = Mark(c.editedId, L"x", L"y");
        WCHAR name[32];
        MakeUniqueWatermarkName(stored, work, c.isNew, c.text, name);
        EXPECT_EQ(qo::U16(name), c.name) << qo::Narrow(qo::U16(c.text));
    }
    // With only "Memo" stored, a new "Memo" takes the first suffix, ~1.
    const std::vector<WatermarkRecord> onlyMemo = {Mark(3, L"Memo")};
    WCHAR name[32];
    MakeUniqueWatermarkName(onlyMemo, Mark(9, L""), true, L"Memo", name);
    EXPECT_EQ(qo::U16(name), u"Memo~1");
}

TEST_F(WatermarkPageTest, ANewTextMarkWithItsColourIsStoredAndApplied)
{
    LoadAllWatermarks();
    Open();
    DialogDriver driver;
    driver.ignore = sheet;
    // The handlers are queued in the order the dialogs are expected. The text dialog opens the
    // colour dialog, that one is filled and closed, and then the text dialog gets its text and OK.
    driver.Then([](HWND dialog) { PostClick(dialog, IDC_TEXTWM_COLOUR); });
    driver.Then([](HWND colours) {
        // Wine's colour dialog: red, green and blue edits.
        SetDlgItemTextW(colours, 706, L"200");
        SetDlgItemTextW(colours, 707, L"16");
        SetDlgItemTextW(colours, 708, L"32");
        PostClick(colours, IDOK);
    });
    driver.Then([](HWND dialog) {
        SetDlgItemTextW(dialog, IDC_TEXTWM_TEXT, L"Draft -> final");
        PostClick(dialog, IDOK);
    });
    Click(IDC_WM_NEW_TEXT);
    // An empty tips list means nothing was refused along the way.
    EXPECT_TRUE(driver.tips.empty());
    // The new record takes the first free id, 3, and is stored as name|text, with '>' removed from
    // the name only.
    EXPECT_EQ(CheckStore({"0|" + qo::Narrow(qo::U16(BuiltinWatermark(0).name)), "1|Confidential", "2|Watermark",
                          "3|Draft - final|Draft -> final"}),
              0);
    // The new mark also becomes current, with the chosen colour, selected in the last row with
    // Edit and Delete enabled.
    EXPECT_EQ(Priv().WatermarkData.id, 3);
    EXPECT_EQ(Priv().WatermarkData.colour, RGB(200, 16, 32));
    EXPECT_EQ(Rows().back(), u"Draft - final");
    EXPECT_EQ(Selected(), 3);
    EXPECT_TRUE(Enabled(IDC_WM_EDIT) && Enabled(IDC_WM_DELETE));

    // The raw DEVMODE bytes go to a temp file so devmode.py can read the current watermark. The
    // file joins those TearDown deletes.
    const std::u16string dump = pcl6test::TempPath(u"wm-devmode.bin");
    files.push_back(dump);
    ASSERT_TRUE(pcl6test::WriteBytes(qo::W(dump), std::string(reinterpret_cast<const char*>(&ctx->devmode),
                                                             sizeof ctx->devmode)));
    // devmode.py gets the expected id, name, text and face of the current watermark.
    EXPECT_EQ(pcl6test::RunPython("devmode.py", {"watermark", pcl6test::UnixPath(qo::W(dump)), "3", "1",
                                                 "Draft - final", "Draft -> final", "Arial"}),
              0);
}

TEST_F(WatermarkPageTest, DeletingNeedsTheStoreAndFallsBackToNoWatermark)
{
    LoadAllWatermarks();
    ASSERT_EQ(AddWatermark(Mark(3, L"Own")), 1);
    Open();
    Choose(3);
    ASSERT_EQ(Priv().WatermarkData.id, 3);
    DialogDriver driver;
    driver.ignore = sheet;
    // With the temporary-file directory in place, the delete's save fails, so the row and the
    // current mark stay.
    ASSERT_TRUE(CreateDirectoryW(qo::W(SettingsPath() + u".tmp"), nullptr));
    Click(IDC_WM_DELETE);
    EXPECT_EQ(Rows().size(), 4u) << "the row stays while the record does";
    EXPECT_EQ(Priv().WatermarkData.id, 3);
    ASSERT_TRUE(RemoveDirectoryW(qo::W(SettingsPath() + u".tmp")));
    // The second delete can save. It drops the row and falls back to record 0 in row 0.
    Click(IDC_WM_DELETE);
    EXPECT_EQ(Rows().size(), 3u);
    EXPECT_EQ(Priv().WatermarkData.id, 0);
    EXPECT_EQ(Selected(), 0);
    ASSERT_EQ(driver.tips.size(), 1u);
    EXPECT_EQ(driver.tips[0].text, String(IDS_WATERMARK_LIST_FULL));
}

TEST_F(WatermarkPageTest, TheNewLabelIsNoName)
{
    LoadAllWatermarks();
    Open();
    DialogDriver driver;
    driver.ignore = sheet;
    std::u16string shownName, shownAfterClearing;
    // The first handler reads the name box while the text still holds the "<New>" label, then
    // presses OK. The recorded tip shows that OK was refused.
    driver.Then([&](HWND dialog) {
        shownName = DialogText(dialog, IDC_TEXTWM_NAME);
        PostClick(dialog, IDOK);   // the text is still the "<New>" label
    });
    driver.Then([&](HWND dialog) {
        // A text cleared on leaving the box becomes the label again.
        SetDlgItemTextW(dialog, IDC_TEXTWM_TEXT, L"");
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDC_TEXTWM_TEXT, EN_KILLFOCUS),
                     LPARAM(GetDlgItem(dialog, IDC_TEXTWM_TEXT)));
        shownAfterClearing = DialogText(dialog, IDC_TEXTWM_NAME);
        PostClick(dialog, IDCANCEL);
    });
    Click(IDC_WM_NEW_TEXT);
    EXPECT_EQ(shownName, String(IDS_NEW_ENTRY)) << "the label is shown whole, not cut by the name rule";
    EXPECT_EQ(shownAfterClearing, String(IDS_NEW_ENTRY));
    ASSERT_EQ(driver.tips.size(), 1u);
    EXPECT_EQ(driver.tips[0].text, String(IDS_WATERMARK_NAME_TAKEN));
    // The Cancel leaves the list at its three rows and no watermark current.
    EXPECT_EQ(Rows().size(), 3u);
    EXPECT_EQ(Priv().WatermarkData.id, 0);
}

TEST_F(WatermarkPageTest, TwentyTwoPagesPerSheetRefuseAMark)
{
    LoadAllWatermarks();
    // With 22 pages per sheet, choosing row 1 falls back to row 0 and record 0.
    Priv().MultipleUp = 22;
    Open();
    DialogDriver driver;
    driver.ignore = sheet;
    Choose(1);
    EXPECT_EQ(Selected(), 0);
    EXPECT_EQ(Priv().WatermarkData.id, 0);

    // The dialogs store nothing and leave the page as it was.
    driver.Then([](HWND dialog) {
        SetDlgItemTextW(dialog, IDC_TEXTWM_TEXT, L"Memo");
        PostClick(dialog, IDOK);
    });
    Click(IDC_WM_NEW_TEXT);
    EXPECT_EQ(Rows().size(), 3u);
    EXPECT_EQ(Priv().WatermarkData.id, 0);
    ASSERT_EQ(driver.tips.size(), 2u);
    EXPECT_EQ(driver.tips[0].text, String(IDS_WATERMARK_NOT_22UP));
    EXPECT_EQ(driver.tips[1].text, String(IDS_WATERMARK_NOT_22UP));
}

TEST_F(WatermarkPageTest, BitmapMarksThroughTheOpenFileDialog)
{
    LoadAllWatermarks();
    // The bitmap the Browse step picks.
    const std::u16string logo = Fixture(u"wm-logo.bmp", SmallBmp());
    Open();
    DialogDriver driver;
    driver.ignore = sheet;
    // A built-in record's name is refused; then Browse picks the bitmap in Wine's open-file dialog.
    driver.Then([&](HWND dialog) {
        SetDlgItemTextW(dialog, IDC_BMPWM_NAME, L"Confidential");
        SetDlgItemTextW(dialog, IDC_BMPWM_PATH, qo::W(logo));
        PostClick(dialog, IDOK);
    });
    driver.Then([](HWND dialog) {
        SetDlgItemTextW(dialog, IDC_BMPWM_PATH, L"");
        PostClick(dialog, IDC_BMPWM_BROWSE);
    });
    driver.Then([&](HWND files) {
        SetDlgItemTextW(files, 0x480, qo::W(logo));   // the file name: an edit or a combo box's edit
        SetDlgItemTextW(files, 0x47C, qo::W(logo));
        PostClick(files, IDOK);
    });
    driver.Then([](HWND dialog) {
        SetDlgItemTextW(dialog, IDC_BMPWM_NAME, L"Logo");
        PostClick(dialog, IDOK);
    });
    Click(IDC_WM_NEW_BITMAP);
    // Only the first tip is checked: the built-in name was refused. The stored record "3|Logo|"
    // has an empty text after the last bar.
    ASSERT_GE(driver.tips.size(), 1u);
    EXPECT_EQ(driver.tips[0].text, String(IDS_WATERMARK_NAME_TAKEN));
    EXPECT_EQ(CheckStore({"0|" + qo::Narrow(qo::U16(BuiltinWatermark(0).name)), "1|Confidential", "2|Watermark", "3|Logo|"}),
              0);
    const WatermarkRecord& mark = Priv().WatermarkData;
    // The current mark is a bitmap mark. The file at its bitmapPath passes the file check and
    // holds exactly the fixture's bytes.
    EXPECT_EQ(mark.type, 2);
    EXPECT_EQ(CheckBitmapFile(mark.bitmapPath), 0) << qo::Narrow(qo::U16(mark.bitmapPath));
    EXPECT_EQ(pcl6test::ReadBytes(mark.bitmapPath), SmallBmp());
}

TEST_F(WatermarkPageTest, APrinterConnectionOffersNoNewBitmapMark)
{
    // A printer kept as the connection to a print server answers with the server's names.
    const WCHAR printer[] = L"QoWm Connection";
    // A second printer under the local print key, then a current-user connection entry that ties
    // it to the server printsrv.
    ASSERT_TRUE(pcl6test::WritePrinterKey(printer, u"FILE:", u"Quorel CedarFX Series PCL6"));
    HKEY connection;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"Printers\\Connections\\,,printsrv,QoWm Connection", 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &connection, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(connection);
    // The fixture's printer, still open, counts as local before the switch.
    EXPECT_TRUE(IsLocalPrinter(ctx->hPrinter)) << "a printer of this computer";
    ClosePrinter(ctx->hPrinter);
    ASSERT_TRUE(OpenPrinterW(const_cast<WCHAR*>(printer), &ctx->hPrinter, nullptr));
    DWORD needed = 0;
    // GetPrinterW is called twice per level. The size query fails with ERROR_INSUFFICIENT_BUFFER
    // and reports the bytes needed, then the real call fills them. Both levels report the server's
    // names.
    for (DWORD level : {1u, 2u}) {
        EXPECT_FALSE(GetPrinterW(ctx->hPrinter, level, nullptr, 0, &needed));
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
        std::vector<BYTE> info(needed);
        ASSERT_TRUE(GetPrinterW(ctx->hPrinter, level, info.data(), needed, &needed)) << level;
        if (level == 1) {
            EXPECT_EQ(qo::U16(reinterpret_cast<PRINTER_INFO_1W*>(info.data())->pName), u"\\\\printsrv\\QoWm Connection");
        } else {
            const auto* two = reinterpret_cast<PRINTER_INFO_2W*>(info.data());
            EXPECT_EQ(qo::U16(two->pServerName), u"\\\\printsrv");
            EXPECT_EQ(qo::U16(two->pPrinterName), u"\\\\printsrv\\QoWm Connection");
            EXPECT_EQ(qo::U16(two->pDriverName), u"Quorel CedarFX Series PCL6");
        }
    }
    // Those server names make the printer count as not local.
    EXPECT_FALSE(IsLocalPrinter(ctx->hPrinter));

    LoadAllWatermarks();
    Open();
    bool opened = false;
    DialogDriver driver;
    driver.ignore = sheet;
    driver.Then([&](HWND dialog) {
        opened = true;
        PostClick(dialog, IDCANCEL);
    });
    Click(IDC_WM_NEW_BITMAP);
    // For a printer that is not local, New bitmap opens no dialog, so the queued handler never
    // runs.
    EXPECT_FALSE(opened);

    // The handle is closed and cleared so TearDown does not close it again, and both keys are
    // removed.
    ClosePrinter(ctx->hPrinter);
    ctx->hPrinter = nullptr;
    RegDeleteKeyW(HKEY_CURRENT_USER, L"Printers\\Connections\\,,printsrv,QoWm Connection");
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, L"System\\CurrentControlSet\\Control\\Print\\Printers\\QoWm Connection");
    // A printer that cannot be asked is not known to be local.
    EXPECT_FALSE(IsLocalPrinter(ctx->hPrinter));
}

TEST_F(WatermarkPageTest, BitmapFileAndPathChecks)
{
    const std::u16string good = Fixture(u"wm-good.bmp", SmallBmp());
    const std::u16string empty = Fixture(u"wm-x.bmp", "");
    // "BM" followed by 40 zero bytes, under a .dib extension.
    const std::u16string dib = Fixture(u"wm-logo.dib", "BM" + std::string(40, '\0'));
    const std::u16string text = Fixture(u"wm-logo.bmp.txt", SmallBmp());
    const std::u16string plain = Fixture(u"wm-plain.bmp", "not a bitmap");
    const std::u16string folder = pcl6test::TempPath(u"wm-x.bmp.d");
    CreateDirectoryW(qo::W(folder), nullptr);
    const std::u16string inFolder = Fixture(u"wm-x.bmp.d\\logo.bmp", SmallBmp());
    // One byte over kMaxBitmapFileBytes, starting with "BM". The buffer is freed once it has been
    // written.
    std::string huge(kMaxBitmapFileBytes + 1, '\0');
    huge[0] = 'B';
    huge[1] = 'M';
    const std::u16string large = Fixture(u"wm-large.bmp", huge);
    huge.clear();
    huge.shrink_to_fit();
    // The same path with '/' separators.
    std::u16string slashed = good;
    for (char16_t& c : slashed)
        if (c == u'\\')
            c = u'/';

    // CheckBitmapFile gives 0 for the readable files, even the 42-byte one and the one ending in
    // .txt. It gives 1 for the empty file and the text, 2 only for the oversized file, and 3 for
    // the UNC, relative and missing paths. CheckBitmapPath gives 1 to accepted paths, -5 to the
    // .txt name, the UNC and the relative path, and -6 to the empty file, the text and the missing
    // file on the temp path's drive.
    const struct {
        std::u16string path;
        int file, path_;
    } cases[] = {
        {good, 0, 1},
        {empty, 1, -6},
        {dib, 0, 1},
        {text, 0, -5},
        {plain, 1, -6},
        {inFolder, 0, 1},
        {large, 2, 1},
        {slashed, 0, 1},
        {u"\\\\server\\share\\logo.bmp", 3, -5},
        {u"logo.bmp", 3, -5},
        {good.substr(0, 2) + u"\\no such file.bmp", 3, -6},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CheckBitmapFile(qo::W(c.path)), c.file) << qo::Narrow(c.path);
        EXPECT_EQ(CheckBitmapPath(qo::W(c.path)), c.path_) << qo::Narrow(c.path);
    }
    // The folder must be emptied before RemoveDirectoryW can remove it.
    DeleteFileW(qo::W(inFolder));
    RemoveDirectoryW(qo::W(folder));
}

}  // namespace
