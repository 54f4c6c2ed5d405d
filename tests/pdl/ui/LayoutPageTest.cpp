// The Layout page in this process: the page made from the installed template, driven through its own
// messages on a context of the driver's defaults; message boxes are answered and read by the DialogDriver.
#include "Pcl6TestSupport.h"

#include "DialogDriver.h"
#include "LayoutPage.h"
#include "PageHelpers.h"

#include <commctrl.h>
#include <initializer_list>
#include <memory>
#include <prsht.h>

using pcl6test::StageFile;

namespace {

// Counts the PSM_CHANGED messages SheetProc receives; SetUp and Open reset it to 0, so a test
// counts only the changes made by its own actions.
int g_changed;

// The property sheet's stand-in: it counts the pages' PSM_CHANGED.
INT_PTR CALLBACK SheetProc(HWND, UINT message, WPARAM, LPARAM)
{
    // Every message other than PSM_CHANGED is only passed by; returning FALSE lets the dialog
    // manager do its default processing.
    if (message == PSM_CHANGED)
        ++g_changed;
    return FALSE;
}

// Each test gets a fresh context with both libraries loaded from staged files. It also gets a bare
// dialog as the page's parent and the Layout page inside it. TearDown destroys the windows and
// then releases the page objects.
class LayoutPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Registers the common-control window classes before any dialog template that may use them
        // is created.
        InitCommonControls();
        ctx = std::make_unique<DriverUiContext>();
        // lstrcpynW copies at most 259 characters and always ends the field with a terminator.
        lstrcpynW(ctx->driverName, L"Quorel CedarFX Series PCL6", 260);
        InitUiContext(ctx.get());
        ctx->resourceLibrary = LoadLibraryW(qo::W(StageFile("qorowanPCL6UIenus.dll")));
        ctx->imageLibrary = LoadLibraryW(qo::W(StageFile("qorowanPCL6UIResBmp.dll")));
        // Both loads run before either is checked, so a failed load stops the test in SetUp,
        // before any page is made.
        ASSERT_NE(ctx->resourceLibrary, nullptr);
        ASSERT_NE(ctx->imageLibrary, nullptr);
        // Set after InitUiContext, so this paper size is the one in the context when the page
        // opens.
        ctx->publicPart->dmPaperSize = 9;
        g_changed = 0;
    }
    // The null checks let a test that already destroyed and cleared the windows
    // (OpeningKeepsTheStoredOrder) skip them. ReleasePageObjects runs even when Open was never
    // called.
    void TearDown() override
    {
        if (page)
            DestroyWindow(page);
        if (sheet)
            DestroyWindow(sheet);
        ReleasePageObjects(ctx.get());
    }

    // Creates the page and activates it, as the sheet does when the page is shown.
    void Open()
    {
        // An in-memory template: the DLGTEMPLATE header followed by three zero WORDs for no menu,
        // the default dialog class and an empty title. It makes a visible 270 by 240 dialog-unit
        // window with no controls.
        struct {
            DLGTEMPLATE header;
            WORD menu, windowClass, title;
        } empty = {{WS_POPUP | WS_VISIBLE | WS_CAPTION, 0, 0, 0, 0, 270, 240}, 0, 0, 0};
        sheet = CreateDialogIndirectParamW(nullptr, &empty.header, nullptr, SheetProc, 0);
        ASSERT_NE(sheet, nullptr);
        // Only dwSize and lParam are set; the context travels in lParam, as a property sheet hands
        // a page its PROPSHEETPAGE. The struct lives on the stack, so it is valid only while
        // CreateDialogParamW runs.
        PROPSHEETPAGEW sheetPage = {sizeof sheetPage};
        sheetPage.lParam = reinterpret_cast<LPARAM>(ctx.get());
        // Resource 626 of the resource library is made a child of sheet, whose SheetProc counts
        // PSM_CHANGED.
        page = CreateDialogParamW(ctx->resourceLibrary, MAKEINTRESOURCEW(626), sheet, LayoutPageProc,
                                  reinterpret_cast<LPARAM>(&sheetPage));
        ASSERT_NE(page, nullptr);
        ShowWindow(page, SW_SHOW);
        // Activation may itself mark the page changed, so the counter is cleared afterwards.
        Notify(PSN_SETACTIVE);
        g_changed = 0;
    }
    // Sends a notification as from the sheet, with idFrom 0. A dialog procedure returns a
    // notification's result through DWLP_MSGRESULT, so the value is read from there.
    LRESULT Notify(UINT code)
    {
        NMHDR header = {sheet, 0, code};
        SendMessageW(page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&header));
        return GetWindowLongPtrW(page, DWLP_MSGRESULT);
    }
    // CB_SETCURSEL sends no notification, so the CBN_SELCHANGE a user's choice would cause is sent
    // by hand. It carries the control id, the code and the control's handle.
    void Choose(int combo, int index)
    {
        SendDlgItemMessageW(page, combo, CB_SETCURSEL, index, 0);
        SendMessageW(page, WM_COMMAND, MAKEWPARAM(combo, CBN_SELCHANGE), reinterpret_cast<LPARAM>(GetDlgItem(page, combo)));
    }
    // BM_CLICK makes the button send its own BN_CLICKED to the page, as a mouse click would.
    void Click(int button) { SendDlgItemMessageW(page, button, BM_CLICK, 0, 0); }
    // CB_GETCURSEL gives CB_ERR (-1) when nothing is selected.
    int Selected(int combo) { return static_cast<int>(SendDlgItemMessageW(page, combo, CB_GETCURSEL, 0, 0)); }
    bool Enabled(int id) { return IsWindowEnabled(GetDlgItem(page, id)); }
    std::u16string Text(int id)
    {
        // Reads at most 63 characters; a longer text comes back cut short.
        WCHAR text[64] = {};
        GetDlgItemTextW(page, id, text, 64);
        return qo::U16(text);
    }
    std::u16string String(UINT id)
    {
        // LoadStringW leaves the zeroed buffer empty when the id is not in the library, so a
        // missing string compares as empty text.
        WCHAR text[512] = {};
        LoadStringW(ctx->resourceLibrary, id, text, 512);
        return qo::U16(text);
    }
    PrivateDevmode& Priv() { return *ctx->privatePart; }
    DEVMODEW& Pub() { return *ctx->publicPart; }

    std::unique_ptr<DriverUiContext> ctx;
    HWND sheet = nullptr, page = nullptr;
};

// Each row gives the stored pages per sheet and order, and the order-list index expected. The page
// must show the row without changing PageOrder. For example, {8, 4, 2} opens with order index 2
// and pages index 3, and {4, 2, 0} opens with order index 0.
TEST_F(LayoutPageTest, OpeningKeepsTheStoredOrder)
{
    struct Row {
        int16_t multipleUp, order;
        int orderIndex;
    };
    for (const Row& row : {Row{8, 4, 2}, Row{16, 5, 3}, Row{2, 1, 1}, Row{2, 0, 0}, Row{4, 2, 0}}) {
        SCOPED_TRACE(testing::Message() << row.multipleUp << " per sheet, order " << row.order);
        Priv().MultipleUp = row.multipleUp;
        Priv().PageOrder = row.order;
        ctx->ActivePage = 1;
        Open();
        EXPECT_EQ(Priv().PageOrder, row.order);
        EXPECT_EQ(Selected(1046), row.orderIndex);
        // Pages per sheet map to list indexes 2→1, 4→2, 8→3, and anything else (here only 16)→4;
        // index 0 is one per sheet.
        EXPECT_EQ(Selected(1044), row.multipleUp == 2 ? 1 : row.multipleUp == 4 ? 2 : row.multipleUp == 8 ? 3 : 4);
        // Each round destroys its windows and clears the handles, so the next Open builds a new
        // pair and TearDown does not destroy them twice.
        DestroyWindow(page);
        DestroyWindow(sheet);
        page = sheet = nullptr;
    }
}

// Index 2 of 1044 gives 4 per sheet with order 2. It enables the order and border lists, disables
// the scale edit at 100, renames the favourite to string 5005 and reports a change. Going back to
// index 0 gives 1 per sheet, clears the border and reverses the enabling.
TEST_F(LayoutPageTest, PagesPerSheetSetTheirOrderAndSwitchScalingOff)
{
    Open();
    Choose(1044, 2);
    EXPECT_EQ(Priv().MultipleUp, 4);
    EXPECT_EQ(Priv().PageOrder, 2);
    EXPECT_TRUE(Enabled(1046) && Enabled(1393));
    EXPECT_FALSE(Enabled(1025));
    EXPECT_EQ(Text(1025), u"100");
    EXPECT_EQ(qo::U16(Priv().FavoriteName), String(5005));
    EXPECT_GT(g_changed, 0);
    Choose(1046, 3);
    EXPECT_EQ(Priv().PageOrder, 5);
    Choose(1393, 1);
    EXPECT_EQ(Priv().PageBorder, 1);
    Choose(1044, 0);
    EXPECT_EQ(Priv().MultipleUp, 1);
    EXPECT_EQ(Priv().PageBorder, 0);
    EXPECT_FALSE(Enabled(1046));
    EXPECT_TRUE(Enabled(1025));
}

// Three refused choices in turn, each answered by a message box the DialogDriver records. Scale
// 150 and a watermark id 1 each refuse a choice and leave the current value. A vertical duplex
// refuses index 5 and drops the pages back to one per sheet, not to the 4 that were set.
TEST_F(LayoutPageTest, RefusedChoicesKeepTheCurrentPagesPerSheet)
{
    DialogDriver driver;
    Priv().Scale = 150;
    Open();
    driver.ignore = sheet;
    Choose(1044, 2);
    EXPECT_EQ(Priv().MultipleUp, 1);
    EXPECT_EQ(Selected(1044), 0);

    Priv().Scale = 100;
    Choose(1044, 2);
    ASSERT_EQ(Priv().MultipleUp, 4);
    Priv().WatermarkData.id = 1;
    Choose(1044, 5);
    EXPECT_EQ(Priv().MultipleUp, 4);
    EXPECT_EQ(Selected(1044), 2) << "the list shows 4 per sheet again";

    Priv().WatermarkData.id = 0;
    Pub().dmDuplex = DMDUP_VERTICAL;
    Choose(1044, 5);
    EXPECT_EQ(Priv().MultipleUp, 1);
    EXPECT_EQ(Selected(1044), 0);

    // One message box per refusal, in the order the refusals happened.
    ASSERT_EQ(driver.tips.size(), 3u);
    EXPECT_EQ(driver.tips[0].text, String(5044));
    EXPECT_EQ(driver.tips[0].title, String(5004));
    EXPECT_EQ(driver.tips[1].text, String(2068));
    EXPECT_EQ(driver.tips[2].text, String(5032));
}

// FeatureConflictMask is called on the context alone, with no page open. Each row sets all five
// inputs, so rows do not depend on one another. From the rows: opposite sets 0x01, paper 11 or 290
// sets 0x02, media 2 sets 0x04, scale 50 sets 0x10 and 4 per sheet sets 0x20. The row {1, 11, 257,
// 2, 50} gives 0x01|0x02|0x04|0x10|0x20 = 0x37, so media 257 and 2 per sheet also count.
TEST_F(LayoutPageTest, BookletConflicts)
{
    struct Row {
        int16_t opposite, paper;
        DWORD media;
        int16_t multipleUp, scale;
        int mask;
    };
    const Row rows[] = {
        {0, 9, 1, 1, 100, 0},      {1, 9, 1, 1, 100, 0x01},  {0, 11, 1, 1, 100, 0x02}, {0, 290, 1, 1, 100, 0x02},
        {0, 1, 2, 1, 100, 0x04},   {0, 9, 1, 4, 100, 0x20},  {0, 9, 1, 1, 50, 0x10},   {1, 11, 257, 2, 50, 0x37},
        {0, 600, 1, 1, 100, 0},
    };
    for (const Row& row : rows) {
        Priv().Opposite = row.opposite;
        Pub().dmPaperSize = row.paper;
        Pub().dmMediaType = row.media;
        Priv().MultipleUp = row.multipleUp;
        Priv().Scale = row.scale;
        EXPECT_EQ(FeatureConflictMask(ctx.get()), row.mask) << row.paper << " " << row.media;
    }
}

// A stored booklet combined with 4 per sheet is cleared when the page opens. The booklet box is
// then disabled and unchecked, and control 1453 is shown.
TEST_F(LayoutPageTest, ForbiddenBookletIsTurnedOff)
{
    Priv().MultipleUp = 4;
    Priv().SimpleBookle = 1;
    Open();
    EXPECT_EQ(Priv().SimpleBookle, 0) << "a booklet that cannot be chosen is not printed";
    EXPECT_FALSE(Enabled(1473));
    EXPECT_EQ(IsDlgButtonChecked(page, 1473), BST_UNCHECKED);
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(page, 1453)));
}

// Checking the booklet sets duplex to DMDUP_HORIZONTAL and locks the pages list. Unchecking it
// returns duplex to simplex, not to the earlier value, and unlocks the list.
TEST_F(LayoutPageTest, BookletPrintsOnTheShortEdge)
{
    Open();
    ASSERT_TRUE(Enabled(1473));
    Click(1473);
    EXPECT_EQ(Priv().SimpleBookle, 1);
    EXPECT_EQ(Pub().dmDuplex, DMDUP_HORIZONTAL);
    EXPECT_FALSE(Enabled(1044));
    Click(1473);
    EXPECT_EQ(Priv().SimpleBookle, 0);
    EXPECT_EQ(Pub().dmDuplex, DMDUP_SIMPLEX);
    EXPECT_TRUE(Enabled(1044));
}

// Toner saving zeroes Thickness and disables 1394, and unchecking it brings Thickness back to 1.
// With 2 per sheet and landscape, the order list's first entry becomes string 410. Button 1064
// then returns pages, orientation, rotation and scale to 1, portrait, 0 and 100.
TEST_F(LayoutPageTest, TonerSavingOrientationAndRestore)
{
    Open();
    Click(1414);
    EXPECT_EQ(Priv().TonerSavingMode, 1);
    EXPECT_EQ(Priv().Thickness, 0);
    EXPECT_FALSE(Enabled(1394));
    Click(1414);
    EXPECT_EQ(Priv().Thickness, 1);
    EXPECT_TRUE(Enabled(1394));
    Choose(1044, 1);
    Click(1240);
    EXPECT_EQ(Pub().dmOrientation, DMORIENT_LANDSCAPE);
    EXPECT_EQ(IsDlgButtonChecked(page, 1240), BST_CHECKED);
    WCHAR first[64] = {};
    SendDlgItemMessageW(page, 1046, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(first));
    EXPECT_EQ(qo::U16(first), String(410)) << "two per sheet on a landscape sheet";
    Click(1415);
    EXPECT_EQ(Priv().Rotate180, 1);
    Click(1064);
    EXPECT_EQ(Priv().MultipleUp, 1);
    EXPECT_EQ(Pub().dmOrientation, DMORIENT_PORTRAIT);
    EXPECT_EQ(Priv().Rotate180, 0);
    EXPECT_EQ(Priv().Scale, 100);
}

// The scale is taken only on EN_KILLFOCUS and the edit then shows the value kept. 10 is raised to
// 25, 250 is kept, and empty text also gives 25.
TEST_F(LayoutPageTest, ScaleIsClampedWhenLeft)
{
    Open();
    HWND edit = GetDlgItem(page, 1025);
    struct Row {
        const WCHAR* text;
        int16_t scale;
        const char16_t* shown;
    };
    for (const Row& row : {Row{L"10", 25, u"25"}, Row{L"250", 250, u"250"}, Row{L"", 25, u"25"}}) {
        SetWindowTextW(edit, row.text);
        SendMessageW(page, WM_COMMAND, MAKEWPARAM(1025, EN_KILLFOCUS), reinterpret_cast<LPARAM>(edit));
        EXPECT_EQ(Priv().Scale, row.scale);
        EXPECT_EQ(Text(1025), row.shown);
    }
}

TEST_F(LayoutPageTest, ReadOnlySheetDisablesEveryEditingControl)
{
    ctx->readOnly = 1;
    Open();
    // The page is hidden and shown again, so whatever it does on being shown runs again before the
    // checks.
    ShowWindow(page, SW_HIDE);
    ShowWindow(page, SW_SHOW);
    for (int id : {1125, 1240, 1044, 1046, 1393, 1025, 1473, 1415, 1414, 1394, 1064})
        EXPECT_FALSE(Enabled(id)) << "control " << id;
}

}  // namespace
