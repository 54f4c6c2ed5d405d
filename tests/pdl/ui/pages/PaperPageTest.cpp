// The Paper page and the custom paper dialog in this process: the page and the dialog made from the installed
// templates on a context of the driver's defaults, the custom papers in the user's real settings file (read
// back by cfgfile.py); message boxes are answered and read by the DialogDriver.
#include "PageTestSupport.h"

#include "CustomPaperDialog.h"
#include "DialogDriver.h"
#include "PaperPage.h"
#include "PaperTables.h"
#include "Pcl6Support.h"
#include "Pcl6UiRes.h"
#include "SettingsStore.h"
#include "UserSettingsFile.h"

#include <commctrl.h>
#include <initializer_list>
#include <limits>
#include <memory>
#include <prsht.h>

namespace {

void RemoveCustomPapers()
{
    ASSERT_TRUE(EnsureSettingsFile(true));
    CustomPaperStore store;
    NameList names;
    const int count = store.List(&names, NameList::kSlots);
    for (int i = 0; i < count; ++i)
        store.Remove(names.names[i]);
}

CustomPaperRecord Paper(const WCHAR* name, int id, int unit, float widthDots, float lengthDots)
{
    CustomPaperRecord paper = {};
    paper.widthDots = widthDots;
    paper.lengthDots = lengthDots;
    paper.width = static_cast<uint16_t>(widthDots + 0.5f);
    paper.length = static_cast<uint16_t>(lengthDots + 0.5f);
    lstrcpynW(paper.name, name, 24);
    paper.paperId = static_cast<uint16_t>(id);
    paper.unit = static_cast<uint32_t>(unit);
    return paper;
}

void StorePaper(const CustomPaperRecord& paper)
{
    ASSERT_EQ(CustomPaperStore().Save(paper.name, paper), 1);
}

// The size of a standard paper in tenths of a millimetre, from the printer's paper table.
std::pair<int, int> TableSize(int code)
{
    const PaperSizeEntry* entry = FindPaper(code);
    return {DotsToTenthMm(entry->portrait.width), DotsToTenthMm(entry->portrait.length)};
}

class PaperTest : public pcl6test::PageTest {
protected:
    void SetUp() override
    {
        RemoveCustomPapers();
        PageTest::SetUp();
        SetStandardPaper(ctx->publicPart, 9);
    }
    void TearDown() override
    {
        if (dialog)
            DestroyWindow(dialog);
        PageTest::TearDown();
        RemoveCustomPapers();
    }

    void Open() { OpenPage(IDD_PAPER, PaperPageProc); }
    // The custom paper dialog without its own message loop: its messages are sent from the test.
    void OpenDialog()
    {
        dialog = CreateDialogParamW(ctx->resourceLibrary, MAKEINTRESOURCEW(IDD_CUSTOM_PAPER), nullptr,
                                    CustomPaperDialogProc, reinterpret_cast<LPARAM>(ctx.get()));
        ASSERT_NE(dialog, nullptr);
        ShowWindow(dialog, SW_SHOW);
    }
    LRESULT Notify(HWND window, UINT code)
    {
        NMHDR header = {sheet, 0, code};
        SendMessageW(window, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&header));
        return GetWindowLongPtrW(window, DWLP_MSGRESULT);
    }
    static void Choose(HWND window, int combo, int index)
    {
        SendDlgItemMessageW(window, combo, CB_SETCURSEL, index, 0);
        SendMessageW(window, WM_COMMAND, MAKEWPARAM(combo, CBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(GetDlgItem(window, combo)));
    }
    void ChooseCode(int combo, LPARAM data)
    {
        const int index = FindComboItemByData(GetDlgItem(page, combo), data);
        ASSERT_GE(index, 0) << "no entry " << data;
        Choose(page, combo, index);
    }
    static void Click(HWND window, int button) { SendDlgItemMessageW(window, button, BM_CLICK, 0, 0); }
    static int Selected(HWND window, int combo)
    {
        return static_cast<int>(SendDlgItemMessageW(window, combo, CB_GETCURSEL, 0, 0));
    }
    static LPARAM SelectedData(HWND window, int combo)
    {
        return SendDlgItemMessageW(window, combo, CB_GETITEMDATA, Selected(window, combo), 0);
    }
    static bool Enabled(HWND window, int id) { return IsWindowEnabled(GetDlgItem(window, id)); }
    static bool Visible(HWND window, int id) { return IsWindowVisible(GetDlgItem(window, id)); }
    static std::u16string Text(HWND window, int id)
    {
        WCHAR text[256] = {};
        GetDlgItemTextW(window, id, text, 256);
        return qo::U16(text);
    }
    static std::u16string Item(HWND window, int combo, int index)
    {
        WCHAR text[256] = {};
        SendDlgItemMessageW(window, combo, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(text));
        return qo::U16(text);
    }
    // The text the page hands its tooltip for an information icon.
    std::u16string Tip(int icon)
    {
        NMTTDISPINFOW info = {};
        info.hdr = {page, reinterpret_cast<UINT_PTR>(GetDlgItem(page, icon)), TTN_GETDISPINFOW};
        info.uFlags = TTF_IDISHWND;
        SendMessageW(page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&info));
        return info.lpszText ? qo::U16(info.lpszText) : u"";
    }
    // Types into an edit of the dialog and leaves it, as the user does.
    void Type(int edit, const WCHAR* text)
    {
        SetDlgItemTextW(dialog, edit, text);
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(edit, EN_KILLFOCUS), reinterpret_cast<LPARAM>(GetDlgItem(dialog, edit)));
    }
    void TypeName(const WCHAR* name)
    {
        SetDlgItemTextW(dialog, IDC_CUSTOM_NAME_COMBO, name);
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDC_CUSTOM_NAME_COMBO, CBN_EDITCHANGE),
                     reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDC_CUSTOM_NAME_COMBO)));
    }
    void SaveAs(const WCHAR* name)
    {
        TypeName(name);
        ASSERT_TRUE(Enabled(dialog, IDC_CUSTOM_SAVE)) << qo::U16(name).size();
        Click(dialog, IDC_CUSTOM_SAVE);
    }
    std::u16string Untitled() { return String(IDS_UNTITLED); }
    // The document's paper size in tenths of a millimetre.
    std::pair<int, int> Size() { return {Pub().dmPaperWidth, Pub().dmPaperLength}; }

    HWND dialog = nullptr;
};

// A standard paper brings its own size, whatever paper came before; hand-fed papers force the manual feed.
TEST_F(PaperTest, PaperChoiceWritesSizeAndFeed)
{
    StorePaper(Paper(L"Photo", 288, 1, 2400.4f, 3599.6f));
    Priv().SourceTray = 2;
    SetDefaultSourceFromTray(2, ctx.get());
    Open();
    struct Row {
        int code;
        bool anySource;
        const char16_t* sourceTip;   // the string of the source icon's tooltip, empty when none
    };
    const Row rows[] = {{288, true, u""}, {9, true, u""}, {27, false, u"5050"}, {1, true, u""}, {20, false, u"5050"},
                        {13, true, u""}};
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "paper " << row.code);
        ChooseCode(IDC_PAPER_SIZE_COMBO, row.code);
        EXPECT_EQ(Pub().dmPaperSize, row.code);
        EXPECT_EQ(SelectedData(page, IDC_PAPER_SIZE_COMBO), row.code);
        EXPECT_EQ(Pub().dmFields & (DM_PAPERSIZE | DM_PAPERWIDTH | DM_PAPERLENGTH),
                  static_cast<DWORD>(DM_PAPERSIZE | DM_PAPERWIDTH | DM_PAPERLENGTH));
        if (row.code == 288) {
            // 2400.4 dots = 101.60 mm cut after two decimals; 3599.6 dots = 152.3 mm after one.
            EXPECT_EQ(Pub().dmPaperWidth, 1016);
            EXPECT_EQ(Pub().dmPaperLength, 1524);
        } else {
            EXPECT_EQ(Size(), TableSize(row.code));
        }
        EXPECT_EQ(Enabled(page, IDC_PAPER_SOURCE_COMBO), row.anySource);
        EXPECT_EQ(Visible(page, IDC_PAPER_SOURCE_ICON), !row.anySource);
        EXPECT_EQ(Tip(IDC_PAPER_SOURCE_ICON), *row.sourceTip ? String(IDS_PAPER_FED_BY_HAND) : u"");
        EXPECT_EQ(LastPaperCode, row.code);
        if (row.anySource) {
            // The source chosen before stays; tray 1 is chosen for the next paper.
            EXPECT_EQ(SelectedData(page, IDC_PAPER_SOURCE_COMBO), Priv().SourceTray);
            Choose(page, IDC_PAPER_SOURCE_COMBO, 2);
            EXPECT_EQ(Priv().SourceTray, 2);
            EXPECT_EQ(Pub().dmDefaultSource, DMBIN_UPPER);
        } else {
            EXPECT_EQ(Priv().SourceTray, 1);
            EXPECT_EQ(Pub().dmDefaultSource, DMBIN_MANUAL);
            EXPECT_EQ(Selected(page, IDC_PAPER_SOURCE_COMBO), 1);
        }
    }
    EXPECT_EQ(qo::U16(Priv().FavoriteName), Untitled());
    EXPECT_GT(changed, 0);
}

// A custom paper whose record is gone leaves the document's paper as it was; the next refresh shows it again.
TEST_F(PaperTest, CustomPaperWhoseRecordIsGoneKeepsThePaper)
{
    StorePaper(Paper(L"Gone", 288, 1, 3000, 4000));
    Pub().dmPaperSize = 5;
    SetStandardPaper(&Pub(), 5);
    Open();
    ASSERT_TRUE(CustomPaperStore().Remove(L"Gone"));
    ChooseCode(IDC_PAPER_SIZE_COMBO, 288);
    EXPECT_EQ(Pub().dmPaperSize, 5);
    EXPECT_EQ(Size(), TableSize(5));
    ctx->ActivePage = 1;
    Notify(page, PSN_SETACTIVE);
    EXPECT_EQ(SelectedData(page, IDC_PAPER_SIZE_COMBO), 5);
}

// A custom paper's size comes from its unrounded dots; a record of the settings file with a size no paper has
// still gives one the DEVMODE can hold.
TEST(CustomPaperSize, DevmodeSizeFromTheRecord)
{
    struct Row {
        float width, length;
        short tenthsWide, tenthsLong;
    };
    const Row rows[] = {
        {2400.4f, 3599.6f, 1016, 1524}, {5102.36f, 8409.45f, 2160, 3560}, {1e30f, -5.0f, 32767, 1},
        {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 1, 32767},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.width << " x " << row.length);
        DEVMODEW dm = {};
        CustomPaperRecord paper = Paper(L"Any", 300, 1, 0, 0);
        paper.widthDots = row.width;
        paper.lengthDots = row.length;
        SetCustomPaper(&dm, paper);
        EXPECT_EQ(dm.dmPaperSize, 300);
        EXPECT_EQ(dm.dmPaperWidth, row.tenthsWide);
        EXPECT_EQ(dm.dmPaperLength, row.tenthsLong);
        EXPECT_EQ(dm.dmFields, static_cast<DWORD>(DM_PAPERSIZE | DM_PAPERWIDTH | DM_PAPERLENGTH));
    }
}

// The entries of custom papers: the name directly followed by the size in the unit it was entered in.
TEST_F(PaperTest, CustomPapersAreListedWithTheirSize)
{
    struct Row {
        CustomPaperRecord paper;
        const char16_t* text;
    };
    const Row rows[] = {
        {Paper(L"Tall", 288, 2, 5100, 8520), u"Tall(8.50 \u00D7 14.00 in)"},   // 14.2 inches listed as 14.00
        {Paper(L"Card", 289, 2, 1770, 3498), u"Card(2.95 \u00D7 5.83 in)"},
        {Paper(L"Half", 290, 1, 2480.3f, 3507.9f), u"Half(105.0 \u00D7 148.5 mm)"},
        {Paper(L"Odd", 291, 0, 4960, 7016), u"Odd(210.0 \u00D7 297.0 mm)"},
    };
    for (const Row& row : rows)
        StorePaper(row.paper);
    Open();
    ASSERT_EQ(SendDlgItemMessageW(page, IDC_PAPER_SIZE_COMBO, CB_GETCOUNT, 0, 0), kPaperNameRows + 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(Item(page, IDC_PAPER_SIZE_COMBO, kPaperNameRows + i), rows[i].text);
        EXPECT_EQ(SendDlgItemMessageW(page, IDC_PAPER_SIZE_COMBO, CB_GETITEMDATA, kPaperNameRows + i, 0),
                  rows[i].paper.paperId);
    }
    EXPECT_GE(SendDlgItemMessageW(page, IDC_PAPER_SIZE_COMBO, CB_GETDROPPEDWIDTH, 0, 0), 180);
}

// Two-sided printing: papers and types that cannot be printed on both sides are refused, and other types turn
// it off.
TEST_F(PaperTest, TwoSidedPrintingLimitsPaperAndType)
{
    DialogDriver driver;
    Pub().dmDuplex = DMDUP_VERTICAL;
    Open();
    driver.ignore = sheet;
    ChooseCode(IDC_PAPER_TYPE_COMBO, 2);   // transparency
    EXPECT_EQ(Pub().dmMediaType, 1u);
    EXPECT_EQ(SelectedData(page, IDC_PAPER_TYPE_COMBO), 1);
    EXPECT_FALSE(Enabled(page, IDC_PAPER_TYPE_COMBO));
    ChooseCode(IDC_PAPER_SIZE_COMBO, 11);  // A5
    EXPECT_EQ(Pub().dmPaperSize, 9);
    EXPECT_EQ(SelectedData(page, IDC_PAPER_SIZE_COMBO), 9);
    ASSERT_EQ(driver.tips.size(), 2u);
    EXPECT_EQ(qo::Narrow(driver.tips[0].text),
              qo::Narrow(String(IDS_TYPE_TRANSPARENCY)) +
                  " cannot be printed on both sides. Choose one-sided printing to print on this paper type.");
    // The message says what the page did: A4 stays and so does two-sided printing.
    EXPECT_EQ(driver.tips[1].text, String(IDS_PAPER_KEPT_TWO_SIDED));
    const std::string said = qo::Narrow(driver.tips[1].text);
    EXPECT_NE(said.find("two-sided printing is on, so the paper chosen before is kept"), std::string::npos) << said;
    EXPECT_EQ(said.find("One-sided printing is kept"), std::string::npos) << said;
    EXPECT_EQ(Pub().dmDuplex, DMDUP_VERTICAL);

    EnableWindow(GetDlgItem(page, IDC_PAPER_TYPE_COMBO), TRUE);
    ChooseCode(IDC_PAPER_TYPE_COMBO, 264);   // recycled paper: two-sided off
    EXPECT_EQ(Pub().dmMediaType, 264u);
    EXPECT_EQ(Pub().dmDuplex, DMDUP_SIMPLEX);
    EXPECT_TRUE(Enabled(page, IDC_PAPER_SOURCE_COMBO));
    ChooseCode(IDC_PAPER_TYPE_COMBO, 258);   // thin paper: fed by hand
    EXPECT_EQ(Priv().SourceTray, 1);
    EXPECT_FALSE(Enabled(page, IDC_PAPER_SOURCE_COMBO));
    EXPECT_EQ(Tip(IDC_PAPER_SOURCE_ICON), String(IDS_TYPE_FED_BY_HAND));
    ChooseCode(IDC_PAPER_SIZE_COMBO, 27);
    EXPECT_EQ(Tip(IDC_PAPER_SOURCE_ICON),
              String(IDS_TYPE_FED_BY_HAND) + String(IDS_LINE_BREAK) + String(IDS_PAPER_FED_BY_HAND));
    ChooseCode(IDC_PAPER_TYPE_COMBO, 1);
    EXPECT_FALSE(Enabled(page, IDC_PAPER_SOURCE_COMBO));   // envelope DL is still fed by hand
    ChooseCode(IDC_PAPER_SIZE_COMBO, 9);
    EXPECT_TRUE(Enabled(page, IDC_PAPER_SOURCE_COMBO));
    EXPECT_EQ(driver.tips.size(), 2u);
}

// A paper that cannot be printed two-sided gives way when the page is shown with two-sided printing.
TEST_F(PaperTest, RefreshReplacesAPaperTwoSidedCannotPrint)
{
    DialogDriver driver;
    LastPaperCode = 5;
    SetStandardPaper(&Pub(), 27);
    Pub().dmDuplex = DMDUP_HORIZONTAL;
    Open();
    driver.ignore = sheet;
    EXPECT_EQ(Pub().dmPaperSize, 5);
    EXPECT_EQ(Size(), TableSize(5));
    EXPECT_EQ(SelectedData(page, IDC_PAPER_SIZE_COMBO), 5);
    ASSERT_EQ(driver.tips.size(), 1u);
    EXPECT_EQ(driver.tips[0].text, String(IDS_PAPER_KEPT_TWO_SIDED));
    EXPECT_EQ(Pub().dmDuplex, DMDUP_HORIZONTAL);

    // A paper the list does not have becomes the country's paper.
    DestroyWindow(page);
    DestroyWindow(sheet);
    page = sheet = nullptr;
    Pub().dmDuplex = DMDUP_SIMPLEX;
    Pub().dmPaperSize = 600;
    Open();
    EXPECT_EQ(Pub().dmPaperSize, CountryDefaultPaper());
    EXPECT_EQ(Size(), TableSize(CountryDefaultPaper()));
}

TEST_F(PaperTest, OnlyA5ChoosesItsFeedOrientation)
{
    Open();
    EXPECT_FALSE(Enabled(page, IDC_PAPER_FEED_FIRST) || Enabled(page, IDC_PAPER_FEED_SECOND));
    EXPECT_TRUE(Visible(page, IDC_PAPER_FEED_ICON));
    EXPECT_EQ(Tip(IDC_PAPER_FEED_ICON), String(IDS_FEED_A5_ONLY));
    ChooseCode(IDC_PAPER_SIZE_COMBO, 11);
    EXPECT_TRUE(Enabled(page, IDC_PAPER_FEED_FIRST) && Enabled(page, IDC_PAPER_FEED_SECOND));
    EXPECT_FALSE(Visible(page, IDC_PAPER_FEED_ICON));
    EXPECT_EQ(Tip(IDC_PAPER_FEED_ICON), u"");
    Click(page, IDC_PAPER_FEED_SECOND);
    EXPECT_EQ(Priv().FeedOrient, 2);
    EXPECT_EQ(IsDlgButtonChecked(page, IDC_PAPER_FEED_SECOND), BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(page, IDC_PAPER_FEED_FIRST), BST_UNCHECKED);
    ChooseCode(IDC_PAPER_SIZE_COMBO, 9);
    EXPECT_EQ(Priv().FeedOrient, 1);
    EXPECT_EQ(IsDlgButtonChecked(page, IDC_PAPER_FEED_FIRST), BST_CHECKED);
    EXPECT_FALSE(Enabled(page, IDC_PAPER_FEED_SECOND));
}

TEST_F(PaperTest, RestoreGivesTheCountrysPaperPlainAndAutomatic)
{
    StorePaper(Paper(L"Photo", 288, 1, 2400, 3600));
    Open();
    ChooseCode(IDC_PAPER_SIZE_COMBO, 288);
    ChooseCode(IDC_PAPER_TYPE_COMBO, 259);
    ASSERT_EQ(Priv().SourceTray, 1);
    changed = 0;
    Click(page, IDC_RESTORE_DEFAULTS);
    const int country = CountryDefaultPaper();
    EXPECT_EQ(Pub().dmPaperSize, country);
    EXPECT_EQ(Size(), TableSize(country));
    EXPECT_EQ(SelectedData(page, IDC_PAPER_SIZE_COMBO), country);
    EXPECT_EQ(Pub().dmMediaType, 1u);
    EXPECT_EQ(Priv().SourceTray, 0);
    EXPECT_EQ(Pub().dmDefaultSource, DMBIN_AUTO);
    EXPECT_TRUE(Enabled(page, IDC_PAPER_SOURCE_COMBO));
    EXPECT_GT(changed, 0);
}

// A read-only sheet: nothing that changes the document's paper or the stored papers can be used, on the page
// and in the custom paper dialog.
TEST_F(PaperTest, ReadOnlySheetDisablesEditing)
{
    StorePaper(Paper(L"Photo", 288, 1, 2400, 3600));
    SetStandardPaper(&Pub(), 11);
    ctx->readOnly = 1;
    Open();
    ctx->ActivePage = 1;
    Notify(page, PSN_SETACTIVE);
    for (int id : {IDC_PAPER_SIZE_COMBO, IDC_PAPER_TYPE_COMBO, IDC_PAPER_SOURCE_COMBO, IDC_PAPER_FEED_FIRST,
                   IDC_PAPER_FEED_SECOND, IDC_PAPER_CUSTOM_BUTTON, IDC_RESTORE_DEFAULTS}) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(Enabled(page, id));
    }
    OpenDialog();
    for (int id : {IDC_CUSTOM_NAME_COMBO, IDC_CUSTOM_SAVE, IDC_CUSTOM_DELETE, IDC_CUSTOM_WIDTH_EDIT,
                   IDC_CUSTOM_LENGTH_EDIT, IDC_CUSTOM_WIDTH_SPIN, IDC_CUSTOM_LENGTH_SPIN, IDC_RESTORE_DEFAULTS}) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(Enabled(dialog, id));
    }
    EXPECT_TRUE(Enabled(dialog, IDCANCEL));
}

// The dialog with nothing stored: an untitled A4 in the unit chosen, nothing to delete.
TEST_F(PaperTest, DialogStartsWithAnUntitledA4)
{
    OpenDialog();
    EXPECT_EQ(Text(dialog, IDC_CUSTOM_NAME_COMBO), Untitled());
    EXPECT_FALSE(Enabled(dialog, IDC_CUSTOM_DELETE));
    EXPECT_FALSE(Enabled(dialog, IDC_CUSTOM_SAVE));
    Click(dialog, IDC_CUSTOM_MILLIMETRES);
    EXPECT_EQ(Text(dialog, IDC_CUSTOM_WIDTH_EDIT), u"210.0");
    EXPECT_EQ(Text(dialog, IDC_CUSTOM_LENGTH_EDIT), u"297.0");
    EXPECT_EQ(Text(dialog, IDC_CUSTOM_WIDTH_UNIT), String(IDS_UNIT_MM));
    EXPECT_EQ(Text(dialog, IDC_CUSTOM_WIDTH_LABEL), String(IDS_WIDTH_MM));
    Click(dialog, IDC_CUSTOM_INCHES);
    EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_CUSTOM_INCHES), BST_CHECKED);
    EXPECT_EQ(Text(dialog, IDC_CUSTOM_WIDTH_EDIT), u"8.27");
    EXPECT_EQ(Text(dialog, IDC_CUSTOM_LENGTH_EDIT), u"11.69");
    EXPECT_EQ(Text(dialog, IDC_CUSTOM_LENGTH_UNIT), String(IDS_UNIT_IN));
    EXPECT_EQ(Text(dialog, IDC_CUSTOM_LENGTH_LABEL), String(IDS_LENGTH_IN));
}

// Sizes typed: out of range values are brought to the limits, empty ones get the smallest size, and the
// largest length shows as 14.00 inches.
TEST_F(PaperTest, DialogSizesStayWithinTheLimits)
{
    OpenDialog();
    Click(dialog, IDC_CUSTOM_MILLIMETRES);
    struct Row {
        int unitButton, edit;
        const WCHAR* typed;
        const char16_t* shown;
    };
    const Row rows[] = {
        {IDC_CUSTOM_MILLIMETRES, IDC_CUSTOM_WIDTH_EDIT, L"70", u"75.0"},
        {IDC_CUSTOM_MILLIMETRES, IDC_CUSTOM_LENGTH_EDIT, L"", u"148.0"},
        {IDC_CUSTOM_MILLIMETRES, IDC_CUSTOM_WIDTH_EDIT, L"300", u"216.0"},
        {IDC_CUSTOM_MILLIMETRES, IDC_CUSTOM_LENGTH_EDIT, L"356", u"356.0"},
        {IDC_CUSTOM_INCHES, IDC_CUSTOM_LENGTH_EDIT, L"", u"5.83"},
        {IDC_CUSTOM_INCHES, IDC_CUSTOM_WIDTH_EDIT, L"2.5", u"2.95"},
        {IDC_CUSTOM_INCHES, IDC_CUSTOM_WIDTH_EDIT, L"8.5", u"8.50"},
        {IDC_CUSTOM_INCHES, IDC_CUSTOM_LENGTH_EDIT, L"15", u"14.00"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.edit << " " << qo::U16(row.typed).size());
        Click(dialog, row.unitButton);
        Type(row.edit, row.typed);
        EXPECT_EQ(Text(dialog, row.edit), row.shown);
    }
    Click(dialog, IDC_CUSTOM_MILLIMETRES);
    Type(IDC_CUSTOM_LENGTH_EDIT, L"356");
    Click(dialog, IDC_CUSTOM_INCHES);
    EXPECT_EQ(Text(dialog, IDC_CUSTOM_LENGTH_EDIT), u"14.00");

    // The spin buttons step the shown size within the limits.
    auto spin = [&](int id, int delta) {
        NMUPDOWN change = {{GetDlgItem(dialog, id), static_cast<UINT_PTR>(id), UDN_DELTAPOS}, 0, delta};
        SendMessageW(dialog, WM_NOTIFY, id, reinterpret_cast<LPARAM>(&change));
    };
    Type(IDC_CUSTOM_WIDTH_EDIT, L"8.49");
    spin(IDC_CUSTOM_WIDTH_SPIN, -1);
    EXPECT_EQ(Text(dialog, IDC_CUSTOM_WIDTH_EDIT), u"8.50");
    spin(IDC_CUSTOM_WIDTH_SPIN, -1);
    EXPECT_EQ(Text(dialog, IDC_CUSTOM_WIDTH_EDIT), u"8.50");
    spin(IDC_CUSTOM_LENGTH_SPIN, 1);
    EXPECT_EQ(Text(dialog, IDC_CUSTOM_LENGTH_EDIT), u"13.99");
    EXPECT_EQ(Text(dialog, IDC_CUSTOM_NAME_COMBO), Untitled());
    EXPECT_FALSE(Enabled(dialog, IDC_CUSTOM_SAVE));

    Click(dialog, IDC_RESTORE_DEFAULTS);   // the largest paper of the country's unit
    if (IsMetricCountry()) {
        EXPECT_EQ(Text(dialog, IDC_CUSTOM_WIDTH_EDIT), u"216.0");
        EXPECT_EQ(Text(dialog, IDC_CUSTOM_LENGTH_EDIT), u"356.0");
    } else {
        EXPECT_EQ(Text(dialog, IDC_CUSTOM_WIDTH_EDIT), u"8.50");
        EXPECT_EQ(Text(dialog, IDC_CUSTOM_LENGTH_EDIT), u"14.00");
    }
}

// Names: the untitled name and the names of standard papers cannot be saved; forbidden characters go.
TEST_F(PaperTest, DialogNamesThatCannotBeSaved)
{
    OpenDialog();
    struct Row {
        const WCHAR* typed;
        bool save;
        const char16_t* shown;
    };
    const Row rows[] = {
        {L"Photo", true, u"Photo"}, {L"A4", false, u"A4"},     {L"B5", false, u"B5"},  {L"  ", false, u"  "},
        {L"Ph<o>to", true, u"Photo"}, {L"Executive", false, u"Executive"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << qo::U16(row.typed).size());
        TypeName(row.typed);
        if (qo::U16(row.typed) == u"Ph<o>to")
            TypeName(L"Photo");   // the text put back, typed on
        EXPECT_EQ(Text(dialog, IDC_CUSTOM_NAME_COMBO), row.shown);
        EXPECT_EQ(Enabled(dialog, IDC_CUSTOM_SAVE), row.save);
    }
    TypeName(qo::W(Untitled()));
    EXPECT_FALSE(Enabled(dialog, IDC_CUSTOM_SAVE));
}

// Saving gives the smallest free id, writes the record cfgfile.py reads back and makes the paper the document's.
TEST_F(PaperTest, DialogSavesWithFreeIds)
{
    OpenDialog();
    Click(dialog, IDC_CUSTOM_MILLIMETRES);
    Type(IDC_CUSTOM_WIDTH_EDIT, L"100");
    Type(IDC_CUSTOM_LENGTH_EDIT, L"150.5");
    SaveAs(L"First");
    EXPECT_EQ(Pub().dmPaperSize, 288);
    EXPECT_EQ(Pub().dmPaperWidth, 1000);
    EXPECT_EQ(Pub().dmPaperLength, 1505);
    EXPECT_FALSE(Enabled(dialog, IDC_CUSTOM_SAVE));
    EXPECT_TRUE(Enabled(dialog, IDC_CUSTOM_DELETE));
    EXPECT_EQ(Text(dialog, IDC_CUSTOM_NAME_COMBO), u"First");

    Click(dialog, IDC_CUSTOM_INCHES);
    Type(IDC_CUSTOM_WIDTH_EDIT, L"5");
    SaveAs(L"Second");
    SaveAs(L"Third");
    CustomPaperRecord paper = {};
    ASSERT_EQ(FindCustomPaperById(289, &paper), 1);
    EXPECT_EQ(qo::U16(paper.name), u"Second");
    EXPECT_EQ(paper.unit, 2u);
    EXPECT_EQ(paper.width, 3000);
    ASSERT_EQ(FindCustomPaperById(290, &paper), 1);
    EXPECT_EQ(qo::U16(paper.name), u"Third");

    WCHAR path[MAX_PATH];
    ASSERT_TRUE(GetSettingsFilePath(path));
    // 100 mm = 2362.2 dots and 150.5 mm = 3555.1 dots, stored in millimetres.
    EXPECT_EQ(pcl6test::RunPython("cfgfile.py", {"check-paper", pcl6test::UnixPath(path), "First", "288", "1",
                                                 "2362", "3555"}), 0);

    // Delete the second: its id is the next one given.
    Choose(dialog, IDC_CUSTOM_NAME_COMBO, 1);
    EXPECT_EQ(Pub().dmPaperSize, 289);
    Click(dialog, IDC_CUSTOM_DELETE);
    EXPECT_EQ(FindCustomPaperById(289, &paper), 0);
    EXPECT_EQ(SendDlgItemMessageW(dialog, IDC_CUSTOM_NAME_COMBO, CB_GETCOUNT, 0, 0), 2);
    EXPECT_EQ(Pub().dmPaperSize, 288);   // the first stored paper
    Type(IDC_CUSTOM_WIDTH_EDIT, L"120");
    SaveAs(L"Fourth");
    ASSERT_EQ(FindCustomPaperById(289, &paper), 1);
    EXPECT_EQ(qo::U16(paper.name), u"Fourth");
    EXPECT_EQ(pcl6test::RunPython("cfgfile.py", {"check-paper", pcl6test::UnixPath(path), "Fourth", "289", "1",
                                                 "2835", "3555"}), 0);
}

// A name stored already is replaced only after Yes, keeping its id; the seventeenth paper is refused, and OK
// does not close the dialog when its save was refused.
TEST_F(PaperTest, DialogAsksBeforeReplacingAndRefusesASeventeenth)
{
    for (int i = 0; i < 15; ++i) {
        WCHAR name[16];
        wsprintfW(name, L"Paper %d", i);
        StorePaper(Paper(name, 288 + i, 1, 3000, 4000));
    }
    DialogDriver driver(0xFFFF, IDNO);
    OpenDialog();
    driver.ignore = dialog;
    Click(dialog, IDC_CUSTOM_MILLIMETRES);
    Type(IDC_CUSTOM_WIDTH_EDIT, L"150");
    SaveAs(L"Paper 3");
    ASSERT_EQ(driver.tips.size(), 1u);
    EXPECT_EQ(driver.tips[0].text, String(IDS_NAME_REPLACE));
    CustomPaperRecord paper = {};
    ASSERT_EQ(FindCustomPaperById(291, &paper), 1);
    EXPECT_EQ(paper.width, 3000);   // No: kept

    driver.defaultAnswer = IDYES;
    Type(IDC_CUSTOM_WIDTH_EDIT, L"150");
    SaveAs(L"Paper 3");
    ASSERT_EQ(FindCustomPaperById(291, &paper), 1);
    EXPECT_EQ(paper.width, 3543);
    EXPECT_EQ(LoadAllCustomPapers().size(), 15u);

    SaveAs(L"Sixteenth");
    EXPECT_EQ(LoadAllCustomPapers().size(), 16u);
    ASSERT_EQ(FindCustomPaperById(303, &paper), 1);
    EXPECT_EQ(qo::U16(paper.name), u"Sixteenth");

    driver.defaultAnswer = IDOK;
    Type(IDC_CUSTOM_WIDTH_EDIT, L"160");
    TypeName(L"Seventeenth");
    Click(dialog, IDOK);
    ASSERT_EQ(driver.tips.size(), 3u);
    EXPECT_EQ(driver.tips[2].text, String(IDS_CUSTOM_PAPERS_FULL));
    EXPECT_EQ(LoadAllCustomPapers().size(), 16u);
    EXPECT_TRUE(IsWindowVisible(dialog));   // still open
    Click(dialog, IDCANCEL);
    EXPECT_FALSE(IsWindowVisible(dialog));
}

// Cancel puts the document's paper back; when the paper it had at opening was deleted, the country's paper
// with its size, whatever else was deleted.
TEST_F(PaperTest, DialogCancelPutsThePaperBack)
{
    StorePaper(Paper(L"Kept", 288, 1, 3000, 4000));
    StorePaper(Paper(L"Other", 289, 2, 3300, 5100));
    SetCustomPaper(&Pub(), Paper(L"Kept", 288, 1, 3000, 4000));
    const short width = Pub().dmPaperWidth, length = Pub().dmPaperLength;

    // Deleting another paper: the paper of the opening comes back with its size.
    OpenDialog();
    Choose(dialog, IDC_CUSTOM_NAME_COMBO, 1);
    EXPECT_EQ(Pub().dmPaperSize, 289);
    Click(dialog, IDC_CUSTOM_DELETE);
    Click(dialog, IDCANCEL);
    EXPECT_EQ(Pub().dmPaperSize, 288);
    EXPECT_EQ(Pub().dmPaperWidth, width);
    EXPECT_EQ(Pub().dmPaperLength, length);
    DestroyWindow(dialog);
    dialog = nullptr;

    // Deleting the paper of the opening: the country's paper.
    OpenDialog();
    EXPECT_EQ(Text(dialog, IDC_CUSTOM_NAME_COMBO), u"Kept");
    Click(dialog, IDC_CUSTOM_DELETE);
    EXPECT_EQ(SendDlgItemMessageW(dialog, IDC_CUSTOM_NAME_COMBO, CB_GETCOUNT, 0, 0), 0);
    EXPECT_EQ(Text(dialog, IDC_CUSTOM_NAME_COMBO), Untitled());
    EXPECT_FALSE(Enabled(dialog, IDC_CUSTOM_DELETE));
    Click(dialog, IDCANCEL);
    const int country = CountryDefaultPaper();
    EXPECT_EQ(Pub().dmPaperSize, country);
    EXPECT_EQ(Size(), TableSize(country));
}

// Through the page: the dialog opens modally from its button, a paper saved there is listed and chosen, and
// A4 chosen after it has A4's size.
TEST_F(PaperTest, CustomPaperFromThePageThenA4)
{
    DialogDriver driver;
    Open();
    driver.ignore = sheet;
    driver.Then([this](HWND modal) {
        dialog = modal;
        Click(modal, IDC_CUSTOM_MILLIMETRES);
        Type(IDC_CUSTOM_WIDTH_EDIT, L"100");
        Type(IDC_CUSTOM_LENGTH_EDIT, L"200");
        TypeName(L"Flyer");
        dialog = nullptr;
        PostClick(modal, IDOK);
    });
    Click(page, IDC_PAPER_CUSTOM_BUTTON);
    EXPECT_EQ(Pub().dmPaperSize, 288);
    EXPECT_EQ(Pub().dmPaperWidth, 1000);
    EXPECT_EQ(Pub().dmPaperLength, 2000);
    EXPECT_EQ(SelectedData(page, IDC_PAPER_SIZE_COMBO), 288);
    EXPECT_EQ(Item(page, IDC_PAPER_SIZE_COMBO, kPaperNameRows), u"Flyer(100.0 \u00D7 200.0 mm)");
    EXPECT_GT(changed, 0);
    ChooseCode(IDC_PAPER_SIZE_COMBO, 9);
    EXPECT_EQ(Pub().dmPaperSize, 9);
    EXPECT_EQ(Pub().dmPaperWidth, 2100);
    EXPECT_EQ(Pub().dmPaperLength, 2970);
    EXPECT_TRUE(driver.tips.empty());
}

}  // namespace
