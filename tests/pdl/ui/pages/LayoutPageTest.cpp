// The Layout page in this process: the page made from the installed template, driven through its own
// messages on a context of the driver's defaults; message boxes are answered and read by the DialogDriver.
#include "PageTestSupport.h"

#include "DialogDriver.h"
#include "LayoutPage.h"
#include "PageHelpers.h"

#include <initializer_list>
#include <utility>

namespace {

class LayoutPageTest : public pcl6test::PageTest {
protected:
    void Open() { OpenPage(626, LayoutPageProc); }
};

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
        EXPECT_EQ(Selected(1044), row.multipleUp == 2 ? 1 : row.multipleUp == 4 ? 2 : row.multipleUp == 8 ? 3 : 4);
        Close();
    }
}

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
    EXPECT_GT(changed, 0);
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

    ASSERT_EQ(driver.tips.size(), 3u);
    EXPECT_EQ(driver.tips[0].text, String(5044));
    EXPECT_EQ(driver.tips[0].title, String(5004));
    EXPECT_EQ(driver.tips[1].text, String(2068));
    EXPECT_EQ(driver.tips[2].text, String(5032));
}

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
    ShowWindow(page, SW_HIDE);
    ShowWindow(page, SW_SHOW);
    for (int id : {1125, 1240, 1044, 1046, 1393, 1025, 1473, 1415, 1414, 1394, 1064})
        EXPECT_FALSE(Enabled(id)) << "control " << id;
}

TEST_F(LayoutPageTest, HelpOpensTheTopicOfTheControl)
{
    Open();
    pcl6test::HelpTopicsAsked();
    const std::pair<int, int> controls[] = {{1044, 1172}, {1025, 1172}, {1473, 1172}, {1240, 1165},
                                            {1414, 1736}, {1415, 1702}, {1394, 1456}, {1064, 2004}};
    std::vector<int> expected;
    for (const auto& [control, topic] : controls) {
        HELPINFO help = {sizeof help, HELPINFO_WINDOW, control, GetDlgItem(page, control)};
        SendMessageW(page, WM_HELP, 0, reinterpret_cast<LPARAM>(&help));
        expected.push_back(topic);
    }
    Notify(PSN_HELP);
    expected.push_back(506);
    EXPECT_EQ(pcl6test::HelpTopicsAsked(), expected);
}

}  // namespace
