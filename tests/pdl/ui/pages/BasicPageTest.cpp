// The Basic page in this process: copies, resolution, two-sided printing and the quick settings, on the
// user's settings file (removed before each test); stored records are read and written by cfgfile.py, and
// message boxes answered and read by the DialogDriver.
#include "PageTestSupport.h"

#include "BasicPage.h"
#include "DialogDriver.h"
#include "PaperTables.h"
#include "Pcl6Support.h"
#include "Pcl6UiRes.h"
#include "SettingsStore.h"
#include "UserSettingsFile.h"

#include <algorithm>
#include <utility>
#include <initializer_list>
#include <string>
#include <vector>

using namespace pcl6test;

namespace {

// Fixture for the Basic page: each test starts from no settings file and the country's paper, and
// opens the page itself through Open. The driver member records each message box the page raises
// as a tip, and the tests compare those tips' texts.
class BasicPageTest : public PageTest {
protected:
    void SetUp() override
    {
        PageTest::SetUp();
        // Every test then starts with no stored quick settings; a failure because the file is
        // already gone is of no concern.
        DeleteFileW(qo::W(SettingsPath()));
        // The country's own paper: the driver defaults as they are.
        SetStandardPaper(&Pub(), CountryDefaultPaper());
        // Reset before each test and given the sheet only in Open, after the page has been
        // created.
        driver.ignore = nullptr;
    }
    void Open()
    {
        OpenPage(IDD_BASIC, BasicPageProc);
        driver.ignore = sheet;
    }
    void Command(int id, int code)
    {
        // Builds the WM_COMMAND a control sends to its parent: notification code in the high word,
        // control id in the low word and the control's window as lParam. For example,
        // Command(IDC_BASIC_DELETE, BN_CLICKED) reaches the page as a click on Delete would.
        SendMessageW(page, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(GetDlgItem(page, id)));
    }
    void TypeName(const WCHAR* text)
    {
        // Setting the text sends no CBN_EDITCHANGE, so it is sent here; without it the page would
        // not react to the typed name.
        SetDlgItemTextW(page, IDC_BASIC_PROFILE_COMBO, text);
        Command(IDC_BASIC_PROFILE_COMBO, CBN_EDITCHANGE);
    }
    void TypeCopies(const WCHAR* text)
    {
        // The page is expected to read copies when the box loses focus: TypeCopies(L"3") leaves
        // dmCopies at 3.
        SetDlgItemTextW(page, IDC_BASIC_COPIES_EDIT, text);
        Command(IDC_BASIC_COPIES_EDIT, EN_KILLFOCUS);
    }
    std::vector<std::u16string> Listed()
    {
        std::vector<std::u16string> names;
        // On CB_ERR (-1) the loop runs zero times and the list is empty. The names keep the
        // combo's order, and the tests compare whole vectors, so order matters.
        const int count = static_cast<int>(SendDlgItemMessageW(page, IDC_BASIC_PROFILE_COMBO, CB_GETCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) {
            WCHAR name[64] = {};
            SendDlgItemMessageW(page, IDC_BASIC_PROFILE_COMBO, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(name));
            names.push_back(qo::U16(name));
        }
        return names;
    }
    void ChooseProfile(const std::u16string& name)
    {
        // The search starts at the list's beginning because of -1. It returns CB_ERR when no item
        // matches, and the assertion then fails with the missing name.
        const int index = static_cast<int>(
            SendDlgItemMessageW(page, IDC_BASIC_PROFILE_COMBO, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                reinterpret_cast<LPARAM>(qo::W(name))));
        ASSERT_GE(index, 0) << qo::Narrow(name);
        Choose(IDC_BASIC_PROFILE_COMBO, index);
    }
    std::u16string Favorite() { return qo::U16(Priv().FavoriteName); }
    std::u16string TipText(int icon)
    {
        // Mimics a tooltip's TTN_GETDISPINFOW: with TTF_IDISHWND, idFrom carries the icon's window
        // handle rather than its id. lpszText starts null, so a page that gives no text yields
        // "<null>", which differs from an empty tip.
        NMTTDISPINFOW info = {};
        info.hdr.hwndFrom = page;
        info.hdr.idFrom = reinterpret_cast<UINT_PTR>(GetDlgItem(page, icon));
        info.hdr.code = TTN_GETDISPINFOW;
        info.uFlags = TTF_IDISHWND;
        SendMessageW(page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&info));
        return info.lpszText ? qo::U16(info.lpszText) : u"<null>";
    }
    // The first stored quick settings, named by the driver defaults.
    std::u16string DefaultName()
    {
        // A fresh context filled with the driver defaults; its FavoriteName is the name the page
        // is expected to store and show first.
        DriverUiContext defaults;
        EXPECT_TRUE(CopyDriverDefaultContext(&defaults));
        return qo::U16(defaults.privatePart->FavoriteName);
    }
    int Cfg(std::vector<std::string> args)
    {
        // Puts the settings file's Unix path right after the script's command. For example,
        // {"check-profile", "Draft", "copies=3"} becomes {"check-profile", <path>, "Draft",
        // "copies=3"}. args must hold at least the command. The tests read an exit code of 0 as
        // the check passing.
        args.insert(args.begin() + 1, UnixPath(qo::W(SettingsPath())));
        return RunPython("cfgfile.py", args);
    }
    std::vector<std::u16string> MessagesSeen()
    {
        // Only the texts are kept, in the order shown, so a test checks both which messages
        // appeared and their order.
        std::vector<std::u16string> texts;
        for (const SeenTip& tip : driver.tips)
            texts.push_back(tip.text);
        return texts;
    }

    // Tests clear driver.tips between steps so each check sees only that step's messages.
    DialogDriver driver;
};

// The public settings are changed before opening. The file must still hold copies=1 under the
// default name, so the stored record comes from the driver defaults, not from the current
// settings.
TEST_F(BasicPageTest, OpeningStoresTheDefaultsAndShowsTheSettings)
{
    Pub().dmCopies = 4;
    Pub().dmCollate = 1;
    Pub().dmPrintQuality = 1200;
    Priv().QualityCheck = 1;
    Open();
    EXPECT_EQ(Listed(), std::vector<std::u16string>{DefaultName()});
    EXPECT_EQ(Text(IDC_BASIC_PROFILE_COMBO), DefaultName());
    EXPECT_EQ(Favorite(), DefaultName());
    EXPECT_FALSE(Enabled(IDC_BASIC_SAVE));
    EXPECT_FALSE(Enabled(IDC_BASIC_DELETE)) << "the first quick settings cannot be deleted";
    EXPECT_EQ(Text(IDC_BASIC_COPIES_EDIT), u"4");
    EXPECT_TRUE(Checked(IDC_BASIC_COLLATE) && Checked(IDC_BASIC_RES1200) && Checked(IDC_BASIC_QUALITY_CHECK) &&
                Checked(IDC_BASIC_ONE_SIDED));
    EXPECT_FALSE(Checked(IDC_BASIC_RES600) || Checked(IDC_BASIC_OPPOSITE) || Checked(IDC_BASIC_LONG_EDGE));
    EXPECT_EQ(ctx->ActivePage, 1);
    EXPECT_EQ(Cfg({"check-profile", qo::Narrow(DefaultName()), "copies=1", "duplex=1"}), 0)
        << "the driver defaults are stored under their name";
}

TEST_F(BasicPageTest, ChangedSettingsBecomeUntitledAndSaveUnderATypedName)
{
    Open();
    TypeCopies(L"3");
    EXPECT_EQ(Pub().dmCopies, 3);
    EXPECT_EQ(Text(IDC_BASIC_PROFILE_COMBO), String(IDS_UNTITLED));
    EXPECT_EQ(Favorite(), String(IDS_UNTITLED));
    EXPECT_GT(changed, 0);

    // Neither reserved name may enable Save.
    for (const WCHAR* reserved : {L"Untitled", L"Printer Defaults"}) {
        TypeName(reserved);
        EXPECT_FALSE(Enabled(IDC_BASIC_SAVE)) << qo::Narrow(qo::U16(reserved));
    }
    // The colon is dropped, leaving "Draft".
    TypeName(L"Dr:aft");
    EXPECT_EQ(Text(IDC_BASIC_PROFILE_COMBO), u"Draft") << "forbidden characters are taken out";
    // A name typed and taken back again: Save says that a name is needed.
    TypeName(L"Draft");
    ASSERT_TRUE(Enabled(IDC_BASIC_SAVE));
    TypeName(L"  ");
    Click(IDC_BASIC_SAVE);
    // Guards the next comparison: an empty resource string would make the expected message
    // meaningless.
    ASSERT_FALSE(String(IDS_PROFILE_NAME_NEEDED).empty());
    EXPECT_EQ(MessagesSeen(), std::vector<std::u16string>{String(IDS_PROFILE_NAME_NEEDED)});
    // Cleared so the check after Delete sees only messages raised from here on.
    driver.tips.clear();
    TypeName(L"Draft");
    ASSERT_TRUE(Enabled(IDC_BASIC_SAVE));
    Click(IDC_BASIC_SAVE);
    // The new name is appended after the default and selected at index 1.
    EXPECT_EQ(Listed(), (std::vector<std::u16string>{DefaultName(), u"Draft"}));
    EXPECT_EQ(Selected(IDC_BASIC_PROFILE_COMBO), 1);
    EXPECT_EQ(Favorite(), u"Draft");
    EXPECT_FALSE(Enabled(IDC_BASIC_SAVE));
    EXPECT_TRUE(Enabled(IDC_BASIC_DELETE));
    EXPECT_EQ(Cfg({"check-profile", "Draft", "copies=3"}), 0);

    // Another choice of copies, then the stored ones back.
    TypeCopies(L"7");
    // Any change after a save makes the name Untitled again; choosing Draft must bring back copies
    // 3 from the file.
    EXPECT_EQ(Favorite(), String(IDS_UNTITLED));
    ChooseProfile(u"Draft");
    EXPECT_EQ(Pub().dmCopies, 3);
    EXPECT_EQ(Text(IDC_BASIC_COPIES_EDIT), u"3");
    EXPECT_EQ(Favorite(), u"Draft");

    // Deleting the chosen Draft removes it from the list and from the file, and raises no message
    // box.
    Click(IDC_BASIC_DELETE);
    EXPECT_EQ(Listed(), std::vector<std::u16string>{DefaultName()});
    EXPECT_NE(Cfg({"check-profile", "Draft"}), 0) << "removed from the file";
    EXPECT_EQ(Favorite(), String(IDS_UNTITLED));
    EXPECT_TRUE(driver.tips.empty());
}

TEST_F(BasicPageTest, ProfilesWrittenElsewhereAreReadAndRepaired)
{
    Open();
    // The page is closed and its objects released, so cfgfile.py writes the file while no page is
    // open and the next Open reads it anew.
    Close();
    ReleasePageObjects(ctx.get());
    const std::string from = qo::Narrow(DefaultName());
    // Each record is copied from the default-named record and then gets the listed fields.
    ASSERT_EQ(Cfg({"add-profile", "Python", from, "copies=42", "collate=1", "quality=1200", "opposite=1"}), 0);
    // A damaged record: sizes that would send a copy past the settings, an unknown number of pages per sheet
    // and an unknown paper.
    ASSERT_EQ(Cfg({"add-profile", "Damaged", from, "dmsize=0xF000", "driverextra=0xF000", "multipleup=3",
                   "papersize=600", "paperwidth=1", "paperlength=1", "copies=2"}), 0);
    Open();
    EXPECT_EQ(Listed(), (std::vector<std::u16string>{DefaultName(), u"Python", u"Damaged"}));

    ChooseProfile(u"Python");
    EXPECT_EQ(Pub().dmCopies, 42);
    EXPECT_EQ(Pub().dmCollate, 1);
    EXPECT_EQ(Pub().dmPrintQuality, 1200);
    EXPECT_EQ(Priv().Opposite, 1);
    EXPECT_TRUE(Checked(IDC_BASIC_OPPOSITE) && Checked(IDC_BASIC_RES1200) && Checked(IDC_BASIC_COLLATE));
    // With the opposite-side setting on, long edge is expected to be disabled.
    EXPECT_FALSE(Enabled(IDC_BASIC_LONG_EDGE)) << "no two-sided printing on the opposite side";
    EXPECT_EQ(Favorite(), u"Python");
    EXPECT_TRUE(Enabled(IDC_BASIC_DELETE));

    ChooseProfile(u"Damaged");
    // The oversized sizes in the Damaged record come back as 220 and 5052, and the unknown 3 pages
    // per sheet becomes 1.
    EXPECT_EQ(Pub().dmSize, 220);
    EXPECT_EQ(Pub().dmDriverExtra, 5052);
    EXPECT_EQ(Priv().MultipleUp, 1);
    const int paper = CountryDefaultPaper();
    // Paper 9 is DMPAPER_A4, 210 by 297 mm in tenths of a millimetre; any other country paper is
    // expected to be letter, 8.5 by 11 inches, or 2159 by 2794.
    const std::string sizes = paper == 9 ? "dmPaperWidth=2100 dmPaperLength=2970" : "dmPaperWidth=2159 dmPaperLength=2794";
    // The repaired settings are copied out into a buffer of the driver's record size and written
    // to a temporary file, so devmode.py can check the record's fields.
    std::string record(kPcl6DevmodeSize, '\0');
    ASSERT_EQ(CopyDevmodeOut(&ctx->devmode, nullptr, reinterpret_cast<DEVMODEW*>(record.data()), kPcl6DevmodeSize), 1);
    const std::u16string file = TempPath(u"qo-basic-damaged.bin");
    ASSERT_TRUE(WriteBytes(qo::W(file), record));
    // The sizes string is split at its space into two arguments. 0xC is DM_PAPERLENGTH with
    // DM_PAPERWIDTH, so both bits must be set.
    EXPECT_EQ(RunPython("devmode.py", {"record", UnixPath(qo::W(file)), "dmCopies=2", "MultipleUp=1",
                                       "dmPaperSize=" + std::to_string(paper), sizes.substr(0, sizes.find(' ')),
                                       sizes.substr(sizes.find(' ') + 1), "dmFields&0xC=0xC"}),
              0);
    DeleteFileW(qo::W(file));
}

TEST_F(BasicPageTest, ProfileWhoseCustomPaperIsGoneGetsTheCountrysPaperWithItsSize)
{
    // Paper 290 with its own size is stored as Photo; the page then opens with the country's
    // paper.
    Pub().dmPaperSize = 290;
    Pub().dmPaperWidth = 1000;
    Pub().dmPaperLength = 1500;
    ProfileStore store;
    ASSERT_EQ(store.Init(), 1);
    ASSERT_EQ(store.Save(L"Photo", ctx.get()), 1);
    SetStandardPaper(&Pub(), CountryDefaultPaper());
    Open();
    // A5 is set just before choosing, so seeing the country's paper afterwards can only come from
    // loading Photo, not from a leftover value.
    Pub().dmPaperSize = DMPAPER_A5;
    ChooseProfile(u"Photo");
    // The expected size comes from applying the country's paper to a zeroed record.
    DEVMODEW expected = {};
    SetStandardPaper(&expected, CountryDefaultPaper());
    EXPECT_EQ(Pub().dmPaperSize, expected.dmPaperSize);
    EXPECT_EQ(Pub().dmPaperWidth, expected.dmPaperWidth);
    EXPECT_EQ(Pub().dmPaperLength, expected.dmPaperLength);
    EXPECT_EQ(Pub().dmFields & (DM_PAPERWIDTH | DM_PAPERLENGTH), DWORD(DM_PAPERWIDTH | DM_PAPERLENGTH));
}

TEST_F(BasicPageTest, SavingWhenFullOrUnderAStoredName)
{
    ProfileStore store;
    ASSERT_EQ(store.Init(), 1);
    // Sixteen records P00 to P15 are stored before the page opens; "%02d" keeps each name at three
    // characters plus the terminator, well within the 8-character buffer.
    for (int i = 0; i < 16; ++i) {
        WCHAR name[8];
        wsprintfW(name, L"P%02d", i);
        ASSERT_EQ(store.Save(name, ctx.get()), 1);
    }
    Open();
    const size_t listed = Listed().size();
    ASSERT_GE(listed, 16u);
    TypeName(L"Another");
    Click(IDC_BASIC_SAVE);
    // A seventeenth save is refused with IDS_PROFILES_FULL; nothing is listed or stored.
    EXPECT_EQ(MessagesSeen(), std::vector<std::u16string>{String(IDS_PROFILES_FULL)});
    EXPECT_EQ(Listed().size(), listed);
    EXPECT_NE(Cfg({"check-profile", "Another"}), 0) << "nothing stored";

    // Two records are removed through the store while the page is open and showing them.
    ASSERT_EQ(store.Remove(L"P00"), 1);
    ASSERT_EQ(store.Remove(L"P01"), 1);
    // Copies is set to 9 directly so the stored copies tell the answers apart: 1 if P03 is kept, 9
    // if it is replaced.
    Pub().dmCopies = 9;
    TypeName(L"P03");
    // Queues the answer for the next message box: No is clicked on it.
    driver.ThenTip([](HWND box) { PostClick(box, IDNO); });
    Click(IDC_BASIC_SAVE);
    EXPECT_EQ(driver.tips.back().text, String(IDS_PROFILE_REPLACE));
    EXPECT_EQ(Cfg({"check-profile", "P03", "copies=1"}), 0) << "kept on No";
    driver.ThenTip([](HWND box) { PostClick(box, IDYES); });
    Click(IDC_BASIC_SAVE);
    EXPECT_EQ(driver.tips.back().text, String(IDS_PROFILE_REPLACE));
    const std::vector<std::u16string> names = Listed();
    // After replacing, P03 appears once, at the end of the list.
    EXPECT_EQ(names.back(), u"P03") << "the replaced quick settings move to the end";
    EXPECT_EQ(std::count(names.begin(), names.end(), u"P03"), 1);
    EXPECT_EQ(Cfg({"check-profile", "P03", "copies=9"}), 0);
}

TEST_F(BasicPageTest, QuickSettingsTheFileRefusesChangeNothingAndSaySo)
{
    Open();
    Close();
    ReleasePageObjects(ctx.get());
    // Draft is written by a new store while no page is open, so the next Open lists it.
    ASSERT_EQ(ProfileStore().Save(L"Draft", ctx.get()), 1);
    Open();
    // The sheet's opening ends as the sheet's loop ends it: with nothing to tell.
    for (MSG msg; PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE);)
        DispatchMessageW(&msg);
    ChooseProfile(u"Draft");
    ASSERT_EQ(Favorite(), u"Draft");
    const std::vector<std::u16string> listed = Listed();
    // Another program holds the file open without sharing it.
    HANDLE held = CreateFileW(qo::W(SettingsPath()), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    // Both Delete and Save are tried while the file is held. The expected messages are exactly the
    // two texts checked below, in that order.
    Click(IDC_BASIC_DELETE);
    TypeName(L"Other");
    Click(IDC_BASIC_SAVE);
    // The handle is released before the checks so cfgfile.py can open the file.
    CloseHandle(held);
    EXPECT_EQ(MessagesSeen(), (std::vector<std::u16string>{u"Get setting error", String(IDS_PROFILES_UNREADABLE)}));
    EXPECT_EQ(Listed(), listed);
    EXPECT_EQ(Favorite(), u"Draft") << "the name of quick settings that were not stored is not taken";
    EXPECT_EQ(Cfg({"check-profile", "Draft"}), 0);
}

// The English library where this module falls back to it, for the time of a test.
class EnglishLibraryBesideModule {
public:
    // The library is copied only when its path can be built and nothing exists there yet.
    // CopyFileW with TRUE fails rather than overwrite, and m_path is set only after a copy
    // succeeds, so the destructor deletes only a file this object placed.
    EnglishLibraryBesideModule()
    {
        WCHAR path[MAX_PATH];
        if (BuildEnglishResourceDllPath(path) && GetFileAttributesW(path) == INVALID_FILE_ATTRIBUTES &&
            CopyFileW(qo::W(StageFile("qorowanPCL6UIenus.dll")), path, TRUE))
            m_path = qo::U16(path);
    }
    ~EnglishLibraryBesideModule()
    {
        if (!m_path.empty())
            DeleteFileW(qo::W(m_path));
    }
    bool Placed() const { return !m_path.empty(); }

private:
    std::u16string m_path;
};

TEST_F(BasicPageTest, DefaultsStoredUnderTheirEnglishNameShowTheLoadedLanguagesName)
{
    // The printer's settings and the user's quick settings were first written in English; the sheet now shows
    // the Arabic library.
    EnglishLibraryBesideModule english;
    ASSERT_TRUE(english.Placed());
    // The Arabic library becomes the context's resources. The assertion below proves its default
    // name differs from the English one.
    ctx->resourceLibrary = LoadLibraryW(qo::W(StageFile("qorowanPCL6UIar.dll")));
    ASSERT_NE(ctx->resourceLibrary, nullptr);
    const std::u16string arabicName = String(IDS_DEFAULT_SETTINGS);
    ASSERT_NE(arabicName, u"Default Settings");
    // Copies 2 is stored under the English name and then set back to 1, so seeing 2 later proves
    // it was loaded from the file.
    lstrcpyW(Priv().FavoriteName, L"Default Settings");
    Pub().dmCopies = 2;
    ProfileStore store;
    ASSERT_EQ(store.Init(), 1);
    ASSERT_EQ(store.Save(L"Default Settings", ctx.get()), 1);
    Pub().dmCopies = 1;

    Open();
    const std::vector<std::u16string> listed = Listed();
    // The English record is listed once, under the Arabic name, and never under its English name.
    EXPECT_EQ(std::count(listed.begin(), listed.end(), arabicName), 1);
    EXPECT_EQ(std::count(listed.begin(), listed.end(), u"Default Settings"), 0);
    EXPECT_EQ(Text(IDC_BASIC_PROFILE_COMBO), arabicName);
    EXPECT_EQ(Favorite(), u"Default Settings") << "the stored name stays";

    // Chosen from the list, the quick settings of the English name are loaded under that name.
    TypeCopies(L"5");
    ASSERT_EQ(Favorite(), String(IDS_UNTITLED));
    ChooseProfile(arabicName);
    EXPECT_EQ(Pub().dmCopies, 2);
    EXPECT_EQ(Favorite(), u"Default Settings");
    EXPECT_EQ(Text(IDC_BASIC_PROFILE_COMBO), arabicName);
    EXPECT_EQ(Cfg({"check-profile", "Default Settings", "copies=2"}), 0);
    EXPECT_TRUE(driver.tips.empty());

    // Under that name, settings other than the driver defaults' are untitled, as under the loaded library's name.
    Close();
    ReleasePageObjects(ctx.get());
    // Reopened with A5, so the settings differ from the driver defaults while the name is still
    // the English default name.
    lstrcpyW(Priv().FavoriteName, L"Default Settings");
    Pub().dmPaperSize = DMPAPER_A5;
    Open();
    EXPECT_EQ(Favorite(), String(IDS_UNTITLED));
    EXPECT_EQ(Text(IDC_BASIC_PROFILE_COMBO), String(IDS_UNTITLED));
}

TEST_F(BasicPageTest, DeletingTheOnlyOrTheFirstQuickSettingsIsRefused)
{
    Open();
    // The default name is put in the box without CBN_EDITCHANGE and Delete is clicked directly.
    // The refusal text is compared with a fixed English string, not a resource string.
    SetDlgItemTextW(page, IDC_BASIC_PROFILE_COMBO, qo::W(DefaultName()));
    Command(IDC_BASIC_DELETE, BN_CLICKED);
    ASSERT_EQ(driver.tips.size(), 1u);
    EXPECT_EQ(driver.tips[0].text, u"The default settings can not be deleted");
    EXPECT_EQ(Listed(), std::vector<std::u16string>{DefaultName()});
}

TEST_F(BasicPageTest, TwoSidedChoices)
{
    // Each row clicks one button and gives the duplex value expected afterwards: 1 one-sided, 2
    // long edge, 3 short edge. The message is the expected message box, with 0 meaning none.
    struct Row {
        const char* what;
        short paper;
        DWORD media;
        int16_t multipleUp;
        int button;
        short duplex;
        int message;   // 0: none
    };
    const Row rows[] = {
        {"A4 long edge", 9, 1, 1, IDC_BASIC_LONG_EDGE, 2, 0},
        {"A4 short edge on other paper types", 9, 258, 1, IDC_BASIC_SHORT_EDGE, 3, 0},
        {"A5 cannot be two-sided", 11, 1, 1, IDC_BASIC_LONG_EDGE, 1, IDS_PAPER_ONE_SIDED_KEPT},
        {"22 pages per sheet", 9, 1, 22, IDC_BASIC_SHORT_EDGE, 1, IDS_DUPLEX_NOT_22UP},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        driver.tips.clear();
        SetStandardPaper(&Pub(), row.paper);
        Pub().dmMediaType = row.media;
        // Every row starts one-sided, so duplex staying 1 shows the click was refused.
        Pub().dmDuplex = 1;
        Priv().MultipleUp = row.multipleUp;
        Open();
        Command(row.button, BN_CLICKED);
        EXPECT_EQ(Pub().dmDuplex, row.duplex);
        EXPECT_EQ(Checked(row.button), row.duplex != 1);
        EXPECT_EQ(Checked(IDC_BASIC_ONE_SIDED), row.duplex == 1);
        if (row.duplex != 1) {
            // Two-sided printing also resets the media: media 258 in the second row is expected to
            // become 1.
            EXPECT_EQ(Pub().dmMediaType, 1u) << "two-sided printing is on plain paper";
            EXPECT_FALSE(Enabled(IDC_BASIC_OPPOSITE));
            EXPECT_TRUE(IsWindowVisible(GetDlgItem(page, IDC_BASIC_OPPOSITE_ICON)));
            EXPECT_EQ(TipText(IDC_BASIC_OPPOSITE_ICON), String(IDS_OPPOSITE_NOT_DUPLEX));
        }
        EXPECT_EQ(MessagesSeen(), row.message ? std::vector<std::u16string>{String(row.message)}
                                              : std::vector<std::u16string>{});
        // Each row closes and releases its page, so the next row opens on its own settings.
        Close();
        ReleasePageObjects(ctx.get());
    }
}

TEST_F(BasicPageTest, TwoSidedTooltipGivesEveryReason)
{
    // reasons lists the string ids expected in the duplex icon's tip, in order; an empty list
    // expects an empty tip, not "<null>".
    struct Row {
        short paper;
        DWORD media;
        int16_t multipleUp, opposite, booklet;
        std::vector<UINT> reasons;
    };
    const Row rows[] = {
        {9, 1, 1, 0, 0, {}},
        {245, 1, 1, 0, 0, {}},
        {11, 1, 1, 0, 0, {IDS_DUPLEX_NEEDS_SIZE}},
        {9, 258, 1, 0, 0, {IDS_DUPLEX_NEEDS_PLAIN}},
        {11, 258, 22, 1, 1,
         {IDS_DUPLEX_NEEDS_PLAIN, IDS_DUPLEX_NEEDS_SIZE, IDS_DUPLEX_NOT_22UP_NOTE, IDS_DUPLEX_NOT_OPPOSITE,
          IDS_NOTE_DUPLEX_BY_BOOKLET}},
    };
    Open();
    const std::u16string separator = String(IDS_LINE_BREAK);
    // Settings change without reopening the page, so the tip is expected to be built each time it
    // is asked for.
    for (const Row& row : rows) {
        Pub().dmPaperSize = row.paper;
        Pub().dmMediaType = row.media;
        Priv().MultipleUp = row.multipleUp;
        Priv().Opposite = row.opposite;
        Priv().SimpleBookle = row.booklet;
        std::u16string expected;
        for (UINT id : row.reasons)
            expected += (expected.empty() ? u"" : separator) + String(id);
        EXPECT_EQ(TipText(IDC_BASIC_DUPLEX_ICON), expected) << "paper " << row.paper << " media " << row.media;
    }
}

TEST_F(BasicPageTest, TogglesCopiesAndRestore)
{
    // Restore reads the quick settings named by the library's string 202 (a sheet's first quick settings).
    ProfileStore store;
    ASSERT_EQ(store.Init(), 1);
    // Stored before any change, so Restore is expected to return to these values: copies 1, 600
    // dpi, one-sided.
    ASSERT_EQ(store.Save(qo::W(String(IDS_DEFAULT_SETTINGS)), ctx.get()), 1);
    Open();
    Click(IDC_BASIC_COLLATE);
    EXPECT_EQ(Pub().dmCollate, 1);
    Click(IDC_BASIC_QUALITY_CHECK);
    EXPECT_EQ(Priv().QualityCheck, 1);
    Click(IDC_BASIC_RES1200);
    EXPECT_EQ(Pub().dmPrintQuality, 1200);
    EXPECT_TRUE(Checked(IDC_BASIC_RES1200) && !Checked(IDC_BASIC_RES600));
    Click(IDC_BASIC_OPPOSITE);
    EXPECT_EQ(Priv().Opposite, 1);
    EXPECT_FALSE(Enabled(IDC_BASIC_LONG_EDGE));
    EXPECT_EQ(Favorite(), String(IDS_UNTITLED));

    // Copies: typed, stepped, refused when the page is left.
    TypeCopies(L"0");
    EXPECT_EQ(Pub().dmCopies, 1);
    EXPECT_EQ(Text(IDC_BASIC_COPIES_EDIT), u"1");
    // A delta of -1 from the spin raises copies from 1 to 2.
    NMUPDOWN step = {{page, IDC_BASIC_COPIES_SPIN, UDN_DELTAPOS}, 0, -1};
    SendMessageW(page, WM_NOTIFY, IDC_BASIC_COPIES_SPIN, reinterpret_cast<LPARAM>(&step));
    EXPECT_EQ(Pub().dmCopies, 2);
    SetDlgItemTextW(page, IDC_BASIC_COPIES_EDIT, L"");
    // A nonzero answer keeps the page; the box then gets back the last accepted copies, 2.
    EXPECT_NE(Notify(PSN_KILLACTIVE), 0) << "an empty copies box keeps the page";
    EXPECT_EQ(MessagesSeen(), std::vector<std::u16string>{String(IDS_COPIES_RANGE)});
    EXPECT_EQ(Text(IDC_BASIC_COPIES_EDIT), u"2");
    SetDlgItemTextW(page, IDC_BASIC_COPIES_EDIT, L"12");
    EXPECT_EQ(Notify(PSN_KILLACTIVE), 0);
    EXPECT_EQ(Pub().dmCopies, 12);

    Click(IDC_RESTORE_DEFAULTS);
    EXPECT_EQ(Pub().dmCopies, 1);
    EXPECT_EQ(Pub().dmCollate, 0);
    EXPECT_EQ(Pub().dmPrintQuality, 600);
    EXPECT_EQ(Priv().QualityCheck, 0);
    EXPECT_EQ(Priv().Opposite, 0);
    EXPECT_EQ(Pub().dmDuplex, 1);
    EXPECT_TRUE(Checked(IDC_BASIC_RES600) && Checked(IDC_BASIC_ONE_SIDED) && !Checked(IDC_BASIC_COLLATE) &&
                !Checked(IDC_BASIC_OPPOSITE));
    EXPECT_TRUE(Enabled(IDC_BASIC_LONG_EDGE));
}

TEST_F(BasicPageTest, ChangesOnAnotherPageMakeTheNameUntitled)
{
    Open();
    ASSERT_EQ(Favorite(), DefaultName());
    // The page is left, another page's changes are made, and the page is shown again; on showing,
    // it is expected to set ActivePage back to 1.
    Notify(PSN_KILLACTIVE);
    ctx->ActivePage = 3;
    Priv().MultipleUp = 4;
    Pub().dmDuplex = 3;
    Notify(PSN_SETACTIVE);
    EXPECT_EQ(Favorite(), String(IDS_UNTITLED));
    EXPECT_EQ(Text(IDC_BASIC_PROFILE_COMBO), String(IDS_UNTITLED));
    EXPECT_TRUE(Checked(IDC_BASIC_SHORT_EDGE)) << "the page shows what the other page set";
    EXPECT_EQ(ctx->ActivePage, 1);
}

TEST_F(BasicPageTest, HelpOpensTheTopicOfTheControl)
{
    Open();
    // The first call's result is dropped, so the later call holds only the topics asked for in
    // this test.
    HelpTopicsAsked();
    const std::pair<int, int> controls[] = {{IDC_BASIC_PROFILE_COMBO, 3091}, {IDC_BASIC_DELETE, 3091},
                                            {IDC_BASIC_LONG_EDGE, 1109}, {IDC_BASIC_COPIES_EDIT, 1154},
                                            {IDC_BASIC_OPPOSITE, 1154}, {IDC_BASIC_RES1200, 1155},
                                            {IDC_BASIC_QUALITY_CHECK, 1155}, {IDC_RESTORE_DEFAULTS, 2001},
                                            {IDC_BASIC_COPIES_SPIN, 0}};
    std::vector<int> expected;
    for (const auto& [control, topic] : controls) {
        // Fields in order: structure size, context type, control id and control window.
        HELPINFO help = {sizeof help, HELPINFO_WINDOW, control, GetDlgItem(page, control)};
        SendMessageW(page, WM_HELP, 0, reinterpret_cast<LPARAM>(&help));
        // Topic 0 marks a control whose help is expected to ask for no topic.
        if (topic)
            expected.push_back(topic);
    }
    // Help for the whole page is expected to ask for topic 500, after the control topics.
    Notify(PSN_HELP);
    expected.push_back(500);
    EXPECT_EQ(HelpTopicsAsked(), expected);
}

TEST_F(BasicPageTest, ReadOnlySheetDisablesEveryEditingControl)
{
    ProfileStore store;
    ASSERT_EQ(store.Init(), 1);
    ASSERT_EQ(store.Save(L"Draft", ctx.get()), 1);
    ctx->readOnly = 1;
    Open();
    // Hiding and showing again runs whatever the page does on being shown before the checks.
    ShowWindow(page, SW_HIDE);
    ShowWindow(page, SW_SHOW);
    const int editing[] = {IDC_BASIC_PROFILE_COMBO, IDC_BASIC_SAVE, IDC_BASIC_DELETE, IDC_BASIC_COPIES_EDIT,
                           IDC_BASIC_COPIES_SPIN, IDC_BASIC_COLLATE, IDC_BASIC_RES600, IDC_BASIC_RES1200,
                           IDC_BASIC_QUALITY_CHECK,
                           IDC_BASIC_ONE_SIDED, IDC_BASIC_LONG_EDGE, IDC_BASIC_SHORT_EDGE, IDC_BASIC_OPPOSITE,
                           IDC_RESTORE_DEFAULTS};
    for (int id : editing)
        EXPECT_FALSE(Enabled(id)) << "control " << id;
    // Choosing a profile and activating the page again must still leave every editing control
    // disabled.
    ChooseProfile(u"Draft");
    Notify(PSN_SETACTIVE);
    for (int id : editing)
        EXPECT_FALSE(Enabled(id)) << "control " << id << " after a choice";
}

}  // namespace
