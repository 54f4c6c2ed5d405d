// The Layout page in this process: the page made from the installed template, driven through its own
// messages on a context of the driver's defaults; message boxes are answered and read by the DialogDriver.
#include "PageTestSupport.h"

#include "DialogDriver.h"
#include "LayoutPage.h"
#include "Pcl6UiRes.h"

#include <initializer_list>
#include <utility>

namespace {

// Opens the IDD_LAYOUT template with LayoutPageProc through the shared page fixture.
class LayoutPageTest : public pcl6test::PageTest {
protected:
    void Open() { OpenPage(IDD_LAYOUT, LayoutPageProc); }
};

TEST_F(LayoutPageTest, OpeningKeepsTheStoredOrder)
{
    struct Row {
        int16_t multipleUp, order;
        int orderIndex;
    };
    // Each row gives the stored pages per sheet and order, and the order combo index that must
    // show. Opening must leave PageOrder unchanged, and the pages combo maps 2, 4, 8 and other
    // counts to rows 1, 2, 3 and 4.
    for (const Row& row : {Row{8, 4, 2}, Row{16, 5, 3}, Row{2, 1, 1}, Row{2, 0, 0}, Row{4, 2, 0}}) {
        SCOPED_TRACE(testing::Message() << row.multipleUp << " per sheet, order " << row.order);
        Priv().MultipleUp = row.multipleUp;
        Priv().PageOrder = row.order;
        ctx->ActivePage = 1;
        Open();
        EXPECT_EQ(Priv().PageOrder, row.order);
        EXPECT_EQ(Selected(IDC_LAYOUT_ORDER_COMBO), row.orderIndex);
        EXPECT_EQ(Selected(IDC_LAYOUT_PAGES_COMBO),
                  row.multipleUp == 2 ? 1 : row.multipleUp == 4 ? 2 : row.multipleUp == 8 ? 3 : 4);
        // Closed before the next row so each Open starts from the stored values.
        Close();
    }
}

TEST_F(LayoutPageTest, PagesPerSheetSetTheirOrderAndSwitchScalingOff)
{
    Open();
    // Row 2 means 4 per sheet. Choosing it sets order 2, enables the order and frame combos, fixes
    // the scale at 100 and disables its edit, renames the favorite to IDS_UNTITLED and counts a
    // change.
    Choose(IDC_LAYOUT_PAGES_COMBO, 2);
    EXPECT_EQ(Priv().MultipleUp, 4);
    EXPECT_EQ(Priv().PageOrder, 2);
    EXPECT_TRUE(Enabled(IDC_LAYOUT_ORDER_COMBO) && Enabled(IDC_LAYOUT_FRAME_COMBO));
    EXPECT_FALSE(Enabled(IDC_LAYOUT_SCALE_EDIT));
    EXPECT_EQ(Text(IDC_LAYOUT_SCALE_EDIT), u"100");
    EXPECT_EQ(qo::U16(Priv().FavoriteName), String(IDS_UNTITLED));
    EXPECT_GT(changed, 0);
    Choose(IDC_LAYOUT_ORDER_COMBO, 3);
    EXPECT_EQ(Priv().PageOrder, 5);
    Choose(IDC_LAYOUT_FRAME_COMBO, 1);
    EXPECT_EQ(Priv().PageBorder, 1);
    // Back to one per sheet clears the frame and enables the scale again.
    Choose(IDC_LAYOUT_PAGES_COMBO, 0);
    EXPECT_EQ(Priv().MultipleUp, 1);
    EXPECT_EQ(Priv().PageBorder, 0);
    EXPECT_FALSE(Enabled(IDC_LAYOUT_ORDER_COMBO));
    EXPECT_TRUE(Enabled(IDC_LAYOUT_SCALE_EDIT));
}

TEST_F(LayoutPageTest, RefusedChoicesKeepTheCurrentPagesPerSheet)
{
    DialogDriver driver;
    // A scale other than 100 refuses any N-up choice, and the combo returns to row 0.
    Priv().Scale = 150;
    Open();
    driver.ignore = sheet;
    Choose(IDC_LAYOUT_PAGES_COMBO, 2);
    EXPECT_EQ(Priv().MultipleUp, 1);
    EXPECT_EQ(Selected(IDC_LAYOUT_PAGES_COMBO), 0);

    Priv().Scale = 100;
    Choose(IDC_LAYOUT_PAGES_COMBO, 2);
    ASSERT_EQ(Priv().MultipleUp, 4);
    // With a watermark set, row 5 is refused and 4 per sheet stays.
    Priv().WatermarkData.id = 1;
    Choose(IDC_LAYOUT_PAGES_COMBO, 5);
    EXPECT_EQ(Priv().MultipleUp, 4);
    EXPECT_EQ(Selected(IDC_LAYOUT_PAGES_COMBO), 2) << "the list shows 4 per sheet again";

    Priv().WatermarkData.id = 0;
    // With long-edge duplex, row 5 is refused and the page ends at 1 per sheet, row 0.
    Pub().dmDuplex = DMDUP_VERTICAL;
    Choose(IDC_LAYOUT_PAGES_COMBO, 5);
    EXPECT_EQ(Priv().MultipleUp, 1);
    EXPECT_EQ(Selected(IDC_LAYOUT_PAGES_COMBO), 0);

    // One message per refusal, in order.
    ASSERT_EQ(driver.tips.size(), 3u);
    EXPECT_EQ(driver.tips[0].text, String(IDS_SCALE_100_FOR_NUP));
    EXPECT_EQ(driver.tips[0].title, String(IDS_NOTICE));
    EXPECT_EQ(driver.tips[1].text, String(IDS_22UP_NOT_WATERMARK));
    EXPECT_EQ(driver.tips[2].text, String(IDS_DUPLEX_NOT_22UP));
}

TEST_F(LayoutPageTest, BookletConflicts)
{
    struct Row {
        int16_t opposite, paper;
        DWORD media;
        int16_t multipleUp, scale;
        int mask;
    };
    // Each row's mask is the OR of its conflict bits, checked without opening the page: opposite
    // sets 0x01, paper 11 or 290 sets 0x02, media 2 sets 0x04, 4 per sheet sets 0x20 and scale 50
    // sets 0x10. The combined row gives 0x01|0x02|0x04|0x10|0x20 = 0x37.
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

TEST_F(LayoutPageTest, ForbiddenBookletIsTurnedOff)
{
    // At 4 per sheet the booklet cannot be chosen, so opening clears the stored flag, disables the
    // check box and shows the icon.
    Priv().MultipleUp = 4;
    Priv().SimpleBookle = 1;
    Open();
    EXPECT_EQ(Priv().SimpleBookle, 0) << "a booklet that cannot be chosen is not printed";
    EXPECT_FALSE(Enabled(IDC_LAYOUT_BOOKLET_CHECK));
    EXPECT_EQ(IsDlgButtonChecked(page, IDC_LAYOUT_BOOKLET_CHECK), BST_UNCHECKED);
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(page, IDC_LAYOUT_BOOKLET_ICON)));
}

TEST_F(LayoutPageTest, BookletPrintsOnTheShortEdge)
{
    Open();
    ASSERT_TRUE(Enabled(IDC_LAYOUT_BOOKLET_CHECK));
    // Checking the booklet sets short-edge duplex and locks pages per sheet; unchecking returns to
    // simplex.
    Click(IDC_LAYOUT_BOOKLET_CHECK);
    EXPECT_EQ(Priv().SimpleBookle, 1);
    EXPECT_EQ(Pub().dmDuplex, DMDUP_HORIZONTAL);
    EXPECT_FALSE(Enabled(IDC_LAYOUT_PAGES_COMBO));
    Click(IDC_LAYOUT_BOOKLET_CHECK);
    EXPECT_EQ(Priv().SimpleBookle, 0);
    EXPECT_EQ(Pub().dmDuplex, DMDUP_SIMPLEX);
    EXPECT_TRUE(Enabled(IDC_LAYOUT_PAGES_COMBO));
}

TEST_F(LayoutPageTest, TonerSavingOrientationAndRestore)
{
    Open();
    // Toner saving sets Thickness to 0 and disables the density combo; turning it off brings
    // Thickness back to 1.
    Click(IDC_LAYOUT_TONER_CHECK);
    EXPECT_EQ(Priv().TonerSavingMode, 1);
    EXPECT_EQ(Priv().Thickness, 0);
    EXPECT_FALSE(Enabled(IDC_LAYOUT_DENSITY_COMBO));
    Click(IDC_LAYOUT_TONER_CHECK);
    EXPECT_EQ(Priv().Thickness, 1);
    EXPECT_TRUE(Enabled(IDC_LAYOUT_DENSITY_COMBO));
    Choose(IDC_LAYOUT_PAGES_COMBO, 1);
    // At 2 per sheet, landscape puts the left-to-right order first in the order combo.
    Click(IDC_LAYOUT_LANDSCAPE);
    EXPECT_EQ(Pub().dmOrientation, DMORIENT_LANDSCAPE);
    EXPECT_EQ(IsDlgButtonChecked(page, IDC_LAYOUT_LANDSCAPE), BST_CHECKED);
    WCHAR first[64] = {};
    SendDlgItemMessageW(page, IDC_LAYOUT_ORDER_COMBO, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(first));
    EXPECT_EQ(qo::U16(first), String(IDS_ORDER_LEFT_RIGHT)) << "two per sheet on a landscape sheet";
    Click(IDC_LAYOUT_ROTATE_CHECK);
    EXPECT_EQ(Priv().Rotate180, 1);
    Click(IDC_RESTORE_DEFAULTS);
    EXPECT_EQ(Priv().MultipleUp, 1);
    EXPECT_EQ(Pub().dmOrientation, DMORIENT_PORTRAIT);
    EXPECT_EQ(Priv().Rotate180, 0);
    EXPECT_EQ(Priv().Scale, 100);
}

TEST_F(LayoutPageTest, ScaleIsClampedWhenLeft)
{
    Open();
    HWND edit = GetDlgItem(page, IDC_LAYOUT_SCALE_EDIT);
    struct Row {
        const WCHAR* text;
        int16_t scale;
        const char16_t* shown;
    };
    // Leaving the edit clamps a low value to 25 and an empty one to 25 as well, while 250 is kept;
    // the edit shows the stored value.
    for (const Row& row : {Row{L"10", 25, u"25"}, Row{L"250", 250, u"250"}, Row{L"", 25, u"25"}}) {
        SetWindowTextW(edit, row.text);
        SendMessageW(page, WM_COMMAND, MAKEWPARAM(IDC_LAYOUT_SCALE_EDIT, EN_KILLFOCUS),
                     reinterpret_cast<LPARAM>(edit));
        EXPECT_EQ(Priv().Scale, row.scale);
        EXPECT_EQ(Text(IDC_LAYOUT_SCALE_EDIT), row.shown);
    }
}

TEST_F(LayoutPageTest, ReadOnlySheetDisablesEveryEditingControl)
{
    ctx->readOnly = 1;
    Open();
    // Every control must still be disabled after the page is hidden and shown again.
    ShowWindow(page, SW_HIDE);
    ShowWindow(page, SW_SHOW);
    for (int id : {IDC_LAYOUT_PORTRAIT, IDC_LAYOUT_LANDSCAPE, IDC_LAYOUT_PAGES_COMBO, IDC_LAYOUT_ORDER_COMBO,
                   IDC_LAYOUT_FRAME_COMBO, IDC_LAYOUT_SCALE_EDIT, IDC_LAYOUT_BOOKLET_CHECK, IDC_LAYOUT_ROTATE_CHECK,
                   IDC_LAYOUT_TONER_CHECK, IDC_LAYOUT_DENSITY_COMBO, IDC_RESTORE_DEFAULTS})
        EXPECT_FALSE(Enabled(id)) << "control " << id;
}

TEST_F(LayoutPageTest, HelpOpensTheTopicOfTheControl)
{
    Open();
    // The first call clears topics asked for earlier.
    pcl6test::HelpTopicsAsked();
    const std::pair<int, int> controls[] = {{IDC_LAYOUT_PAGES_COMBO, 1172}, {IDC_LAYOUT_SCALE_EDIT, 1172},
                                            {IDC_LAYOUT_BOOKLET_CHECK, 1172}, {IDC_LAYOUT_LANDSCAPE, 1165},
                                            {IDC_LAYOUT_TONER_CHECK, 1736}, {IDC_LAYOUT_ROTATE_CHECK, 1702},
                                            {IDC_LAYOUT_DENSITY_COMBO, 1456}, {IDC_RESTORE_DEFAULTS, 2004}};
    std::vector<int> expected;
    for (const auto& [control, topic] : controls) {
        HELPINFO help = {sizeof help, HELPINFO_WINDOW, control, GetDlgItem(page, control)};
        SendMessageW(page, WM_HELP, 0, reinterpret_cast<LPARAM>(&help));
        expected.push_back(topic);
    }
    // PSN_HELP asks for the page's own topic after the per-control ones.
    Notify(PSN_HELP);
    expected.push_back(506);
    EXPECT_EQ(pcl6test::HelpTopicsAsked(), expected);
}

}  // namespace
