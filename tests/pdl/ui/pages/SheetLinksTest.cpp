// The Basic, Paper and Layout pages of one sheet in this process, open at once on one context (each in a
// stand-in sheet of its own): what one page changes reaches the pages that show something depending on it,
// at once or when they are next shown, and Apply on any page commits through the sheet.
#include "PageTestSupport.h"

#include "BasicPage.h"
#include "EditText.h"
#include "LayoutPage.h"
#include "PaperPage.h"
#include "PaperSize.h"
#include "PaperTables.h"
#include "Pcl6Support.h"
#include "Pcl6UiRes.h"

namespace {

struct SheetPage {
    HWND window = nullptr;
    HWND sheet = nullptr;
};

class SheetLinksTest : public pcl6test::PageTest {
protected:
    void SetUp() override
    {
        PageTest::SetUp();
        DeleteFileW(qo::W(pcl6test::SettingsPath()));
        // The country's own paper: the driver defaults as they are, shown under their stored name.
        SetStandardPaper(&Pub(), CountryDefaultPaper());
    }
    void TearDown() override
    {
        for (SheetPage* target : {&basic, &paper, &layout})
            pcl6test::CloseStandInPage(&target->window, &target->sheet);
        PageTest::TearDown();
    }
    void OpenAll()
    {
        basic = Make(IDD_BASIC, BasicPageProc);
        paper = Make(IDD_PAPER, PaperPageProc);
        layout = Make(IDD_LAYOUT, LayoutPageProc);
        ASSERT_TRUE(basic.window && paper.window && layout.window);
        changed = unchanged = 0;
    }
    SheetPage Make(int templateId, DLGPROC proc)
    {
        SheetPage target;
        target.window = pcl6test::OpenStandInPage(ctx->resourceLibrary, templateId, proc, ctx.get(), StandInSheet::Proc,
                                                &target.sheet);
        if (target.window)
            Tell(target, PSN_SETACTIVE);
        return target;
    }
    // The sheet shows the page (PSN_SETACTIVE) or applies its settings (PSN_APPLY).
    LRESULT Tell(const SheetPage& target, UINT code)
    {
        NMHDR header = {target.sheet, 0, code};
        SendMessageW(target.window, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&header));
        return GetWindowLongPtrW(target.window, DWLP_MSGRESULT);
    }
    static void Click(const SheetPage& target, int button) { SendDlgItemMessageW(target.window, button, BM_CLICK, 0, 0); }
    static void ChooseData(const SheetPage& target, int combo, LPARAM data)
    {
        const int index = FindComboItemByData(GetDlgItem(target.window, combo), data);
        ASSERT_GE(index, 0) << "no entry " << data;
        SendDlgItemMessageW(target.window, combo, CB_SETCURSEL, index, 0);
        SendMessageW(target.window, WM_COMMAND, MAKEWPARAM(combo, CBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(GetDlgItem(target.window, combo)));
    }
    static bool Enabled(const SheetPage& target, int id) { return IsWindowEnabled(GetDlgItem(target.window, id)); }
    static bool Visible(const SheetPage& target, int id) { return IsWindowVisible(GetDlgItem(target.window, id)); }
    static bool Checked(const SheetPage& target, int id) { return IsDlgButtonChecked(target.window, id) == BST_CHECKED; }
    static std::u16string Text(const SheetPage& target, int id)
    {
        WCHAR text[256] = {};
        GetDlgItemTextW(target.window, id, text, 256);
        return qo::U16(text);
    }
    int BasicTwoSidedAvailable() { return FindPageObject<BasicPage>(ctx.get())->duplexAvailable; }

    SheetPage basic, paper, layout;
};

// The booklet follows the Basic and Paper pages at once, the Basic page hears whether the paper allows
// two-sided printing, and the Paper page holds the paper type for two-sided printing when it is next shown.
TEST_F(SheetLinksTest, DependentPagesHearOfTheChange)
{
    OpenAll();
    ASSERT_TRUE(Enabled(layout, IDC_LAYOUT_BOOKLET_CHECK));

    Click(basic, IDC_BASIC_OPPOSITE);
    ASSERT_EQ(Priv().Opposite, 1);
    EXPECT_FALSE(Enabled(layout, IDC_LAYOUT_BOOKLET_CHECK)) << "printing on the opposite side forbids the booklet";
    EXPECT_TRUE(Visible(layout, IDC_LAYOUT_BOOKLET_ICON));
    Click(basic, IDC_BASIC_OPPOSITE);
    EXPECT_TRUE(Enabled(layout, IDC_LAYOUT_BOOKLET_CHECK));
    EXPECT_FALSE(Visible(layout, IDC_LAYOUT_BOOKLET_ICON));

    Click(layout, IDC_LAYOUT_BOOKLET_CHECK);
    ASSERT_EQ(Priv().SimpleBookle, 1);
    ChooseData(paper, IDC_PAPER_TYPE_COMBO, 264);   // recycled paper: no two-sided printing, no booklet
    EXPECT_EQ(Priv().SimpleBookle, 0) << "a booklet the paper type forbids is not printed";
    EXPECT_FALSE(Checked(layout, IDC_LAYOUT_BOOKLET_CHECK));
    EXPECT_FALSE(Enabled(layout, IDC_LAYOUT_BOOKLET_CHECK));
    EXPECT_EQ(BasicTwoSidedAvailable(), 0);
    ChooseData(paper, IDC_PAPER_TYPE_COMBO, 1);
    EXPECT_TRUE(Enabled(layout, IDC_LAYOUT_BOOKLET_CHECK));
    EXPECT_EQ(BasicTwoSidedAvailable(), 1);

    Tell(basic, PSN_SETACTIVE);
    Click(basic, IDC_BASIC_LONG_EDGE);
    ASSERT_EQ(Pub().dmDuplex, DMDUP_VERTICAL);
    Tell(paper, PSN_SETACTIVE);
    EXPECT_FALSE(Enabled(paper, IDC_PAPER_TYPE_COMBO)) << "two-sided printing holds the paper type";
    EXPECT_TRUE(Visible(paper, IDC_PAPER_TYPE_ICON));
    Tell(basic, PSN_SETACTIVE);
    Click(basic, IDC_BASIC_ONE_SIDED);
    Tell(paper, PSN_SETACTIVE);
    EXPECT_TRUE(Enabled(paper, IDC_PAPER_TYPE_COMBO));
    EXPECT_FALSE(Visible(paper, IDC_PAPER_TYPE_ICON));
}

// Apply on the Paper page: the Basic page shows the changed settings as untitled at once, the page is
// unchanged for the sheet and the sheet hears OK.
TEST_F(SheetLinksTest, ApplyOnAnyPageCommitsThroughTheSheet)
{
    OpenAll();
    const std::u16string before = Text(basic, IDC_BASIC_PROFILE_COMBO);
    WCHAR untitledName[kProfileNameChars];
    GetDefaultProfileName(ctx.get(), untitledName);
    const std::u16string untitled = qo::U16(untitledName);
    ASSERT_NE(before, untitled);
    Tell(paper, PSN_SETACTIVE);
    ChooseData(paper, IDC_PAPER_SOURCE_COMBO, 2);   // tray 1
    ASSERT_EQ(Priv().SourceTray, 2);
    EXPECT_EQ(Text(basic, IDC_BASIC_PROFILE_COMBO), before);

    EXPECT_EQ(Tell(paper, PSN_APPLY), PSNRET_NOERROR);
    EXPECT_EQ(Text(basic, IDC_BASIC_PROFILE_COMBO), untitled);
    EXPECT_EQ(ctx->commitDone, 1);
    EXPECT_EQ(unchanged, 1);
    EXPECT_EQ(pcl6test::SheetResults::committed, 1);
}

}  // namespace
