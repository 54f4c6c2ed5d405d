// The main dialog and its companion dialogs in this process, on a phone book filled by the test; modal boxes
// are answered by the DialogDriver.
#include "qotest.h"
#include "DialogDriver.h"
#include "EntryDialogs.h"
#include "FaxJobFiles.h"
#include "FaxAddressDlg.h"
#include "FaxAddressGlobals.h"
#include "FaxAddressRes.h"
#include "MsgTipDlg.h"
#include "PhoneBookExchange.h"
#include "PhoneBookFile.h"
#include "QoWide.h"
#include "TestSupport.h"
#include "ToolRunner.h"
#include <commctrl.h>
#include <unistd.h>

namespace {

using Rows = std::vector<std::vector<std::u16string>>;

// Reads the text of every item for every header column into a 256-character buffer, so longer cell
// texts come back cut.
Rows ListRows(HWND list)
{
    Rows rows;
    int columns = Header_GetItemCount(ListView_GetHeader(list));
    for (int i = 0; i < ListView_GetItemCount(list); ++i) {
        std::vector<std::u16string> row;
        for (int c = 0; c < columns; ++c) {
            WCHAR buf[256] = {};
            ListView_GetItemText(list, i, c, buf, 256);
            row.push_back(qo::U16(buf));
        }
        rows.push_back(row);
    }
    return rows;
}

// Builds the whole table first and then takes one column. The column must be below the header's
// column count.
std::vector<std::u16string> Column(HWND list, int column)
{
    std::vector<std::u16string> out;
    for (const auto& row : ListRows(list))
        out.push_back(row[column]);
    return out;
}

// Index -1 clears the selection on every item first, so only the listed rows end up selected.
void Select(HWND list, std::initializer_list<int> rows)
{
    ListView_SetItemState(list, -1, 0, LVIS_SELECTED);
    for (int r : rows)
        ListView_SetItemState(list, r, LVIS_SELECTED, LVIS_SELECTED);
}

void SelectAll(HWND list)
{
    ListView_SetItemState(list, -1, LVIS_SELECTED, LVIS_SELECTED);
}

// Takes the text id first but returns the pair with the title first, which is the order SeenTip is
// compared in.
SeenTip Tip(UINT text, UINT title)
{
    return {LoadResString(title), LoadResString(text)};
}

// Each test gets a freshly created modeless main dialog on an empty global phone book. The driver
// answers the tip boxes the dialog opens and records their title and text.
class MainDialogTest : public ::testing::Test {
protected:
    CFaxAddressDlg dlg;
    DialogDriver driver{IDC_TIP_TEXT, IDC_TIP_OK};

    // Clears the global book before the dialog exists, so its first fill sees no entries. Marking
    // the book as loaded and recomputing the buttons enables the editing buttons, as after a real
    // load.
    void SetUp() override
    {
        g_phoneBook.Clear();
        ASSERT_TRUE(dlg.Create(IDD_FAXADDRESS));
        driver.ignore = dlg.m_hWnd;
        dlg.SetPhoneBookLoaded(true);
        dlg.UpdatePhoneBookButtons();
    }
    // The global book outlives the fixture, so it is cleared again to keep tests independent.
    void TearDown() override
    {
        dlg.DestroyWindow();
        g_phoneBook.Clear();
    }
    HWND Item(int id) { return GetDlgItem(dlg.m_hWnd, id); }
    bool Enabled(int id) { return IsWindowEnabled(Item(id)) != FALSE; }
    // Sends the same WM_COMMAND a button press produces. The handler runs before SendMessageW
    // returns.
    void Click(int id) { SendMessageW(dlg.m_hWnd, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)Item(id)); }
    // New entries go into the group named 未分组, the name the group view shows for entries in no
    // group.
    void Add(int number, const char16_t* name, const char16_t* fax)
    {
        g_phoneBook.AddPhoneEntry(number, name, fax, u"未分组");
    }
    // Creates the group on first use and then adds the entry. The full flag is passed as an out
    // value and not checked here.
    void Join(const char16_t* group, int number)
    {
        bool full = true;
        if (!g_phoneBook.GroupExists(group))
            g_phoneBook.CreateGroup(group);
        g_phoneBook.SetGroupMembership(group, number, true, &full);
    }
    // The filter list is filled before the list view, and the buttons are updated last because
    // they depend on the list's contents and selection.
    void Refresh()
    {
        dlg.FillGroupFilterList();
        dlg.RefreshPhoneBookList();
        dlg.UpdatePhoneBookButtons();
    }
    HWND PhoneBook() { return Item(IDC_PB_LIST); }
    HWND Recipients() { return Item(IDC_RCPT_LIST); }
};

// Write stays disabled until the model changes. The typed name " Bob" is stored trimmed as "Bob"
// and gets the next free number, 2.
TEST_F(MainDialogTest, EditingButtonsFollowTheLoadedBookAndTheSelection)
{
    Add(1, u"Ann", u"1");
    Refresh();
    for (int id : {IDC_PB_ADD, IDC_IMPORT, IDC_EXPORT, IDC_MANAGE_GROUPS})
        EXPECT_TRUE(Enabled(id)) << id;
    for (int id : {IDC_PB_DELETE, IDC_PB_MODIFY, IDC_PB_WRITE})
        EXPECT_FALSE(Enabled(id)) << id;
    Select(PhoneBook(), {0});
    EXPECT_TRUE(Enabled(IDC_PB_DELETE));
    EXPECT_TRUE(Enabled(IDC_PB_MODIFY));
    // Adding the typed entry changes the model: Write follows.
    SetWindowTextW(Item(IDC_NAME), L" Bob");
    SetWindowTextW(Item(IDC_FAXNUMBER), L"22");
    Click(IDC_ADD_PHONEBOOK);
    EXPECT_TRUE(Enabled(IDC_PB_WRITE));
    EXPECT_EQ(Column(PhoneBook(), 1), (std::vector<std::u16string>{u"Ann", u"Bob"}));
    EXPECT_EQ(Column(PhoneBook(), 0), (std::vector<std::u16string>{u"1", u"2"}));
}

// "  ABC " is trimmed and matched without case against both name and fax number. Entry 1 matches
// by name and entry 2 by its fax "12abc". Entry 4's Á is not folded, so it does not match.
TEST_F(MainDialogTest, SearchFoldsOnlyAsciiLettersAndLastsOneFill)
{
    Add(1, u"ABC Corp", u"555");
    Add(2, u"xyz", u"12abc");
    Add(3, u"Other", u"999");
    Add(4, u"\u00C1BC", u"7");  // Á does not fold to a
    Refresh();
    SetWindowTextW(Item(IDC_SEARCH), L"  ABC ");
    Click(IDC_FIND);
    EXPECT_EQ(Column(PhoneBook(), 0), (std::vector<std::u16string>{u"1", u"2"}));
    // An empty search shows all four entries again.
    SetWindowTextW(Item(IDC_SEARCH), L"");
    Click(IDC_FIND);
    EXPECT_EQ(ListView_GetItemCount(PhoneBook()), 4);
    SetWindowTextW(Item(IDC_SEARCH), L"99");
    Click(IDC_FIND);
    EXPECT_EQ(Column(PhoneBook(), 0), (std::vector<std::u16string>{u"3"}));
    // Switching the view fills the list again without the filter.
    Click(IDC_VIEW_GROUP);
    EXPECT_EQ(ListView_GetItemCount(PhoneBook()), 4);
}

// Each header click sorts the list view only, in ascending order.
TEST_F(MainDialogTest, HeaderClicksSortAscending)
{
    Add(100, u"apple", u"3");
    Add(2, u"Banana", u"1");
    Add(10, u"cherry", u"2");
    Refresh();
    auto clickHeader = [&](int column) {
        NMLISTVIEW nm = {};
        nm.hdr = {PhoneBook(), IDC_PB_LIST, static_cast<UINT>(LVN_COLUMNCLICK)};
        nm.iItem = -1;
        nm.iSubItem = column;
        SendMessageW(dlg.m_hWnd, WM_NOTIFY, IDC_PB_LIST, reinterpret_cast<LPARAM>(&nm));
    };
    // Column 0 sorts as numbers: 2, 10, 100, not the text order 10, 100, 2.
    clickHeader(0);
    EXPECT_EQ(Column(PhoneBook(), 0), (std::vector<std::u16string>{u"2", u"10", u"100"}));
    // Names sort by code unit, so uppercase "Banana" comes before lowercase "apple". A second
    // click on the same header keeps that order instead of reversing it.
    clickHeader(1);
    EXPECT_EQ(Column(PhoneBook(), 1), (std::vector<std::u16string>{u"Banana", u"apple", u"cherry"}));
    clickHeader(1);
    EXPECT_EQ(Column(PhoneBook(), 1), (std::vector<std::u16string>{u"Banana", u"apple", u"cherry"}));
    // The model keeps its own order.
    EXPECT_EQ(g_phoneBook.entries[0].nSpeedDial, 100);
}

// Ten recipients are added first with fax numbers 0 to 9, which are not in the book. Adding all
// 120 book entries then fills the list to 99 and shows the full message once, not once per refused
// entry.
TEST_F(MainDialogTest, RecipientsStopAt99WithOneMessageAndRefuseDuplicates)
{
    for (int n = 1; n <= 120; ++n)
        Add(n, u"P", qo::Format(L"%d", 1000 + n).c_str());
    Refresh();
    bool dup = true, full = true;
    for (int n = 0; n < 10; ++n)
        dlg.AddRecipient(u"T", qo::Format(L"%d", n), &dup, &full);
    SelectAll(PhoneBook());
    Click(IDC_TO_RECIPIENTS);
    EXPECT_EQ(ListView_GetItemCount(Recipients()), 99);
    EXPECT_EQ(driver.tips, std::vector<SeenTip>{Tip(IDS_RECIPIENTS_FULL, IDS_ADD_TO_RECIPIENTS)});
    EXPECT_TRUE(Enabled(IDC_SEND));

    driver.tips.clear();
    // Deleting two rows asks first, and the driver answers OK: 99 - 2 = 97. The first add of Ann
    // gives 98. The second is refused as a duplicate and only adds a tip.
    Select(Recipients(), {0, 1});
    Click(IDC_RCPT_DELETE);  // asks, answered OK
    EXPECT_EQ(ListView_GetItemCount(Recipients()), 97);
    SetWindowTextW(Item(IDC_NAME), L"Ann");
    SetWindowTextW(Item(IDC_FAXNUMBER), L"555");
    Click(IDC_ADD_RECIPIENT);
    Click(IDC_ADD_RECIPIENT);
    EXPECT_EQ(ListView_GetItemCount(Recipients()), 98);
    EXPECT_EQ(driver.tips, (std::vector<SeenTip>{Tip(IDS_DELETE_RECIPIENTS_ASK, IDS_DELETE_RECIPIENT),
                                                 Tip(IDS_RECIPIENT_EXISTS, IDS_ADD_TO_RECIPIENTS)}));
    EXPECT_EQ(dlg.RecipientNumbers().back(), u"555");
}

// In the book view Ann's groups are joined with a backslash. The group view gives one row per
// membership, so Ann appears twice, and an entry in no group shows 未分组.
TEST_F(MainDialogTest, GroupViewShowsAnEntryOncePerGroupAndDeletesByRow)
{
    Add(1, u"Ann", u"1");
    Add(2, u"Bob", u"2");
    Add(3, u"Cy", u"3");
    Join(u"Family", 1);
    Join(u"Work", 1);
    Join(u"Work", 2);
    Refresh();
    EXPECT_EQ(Column(PhoneBook(), 3)[0], u"Family\\Work");
    Click(IDC_VIEW_GROUP);
    EXPECT_TRUE(Enabled(IDC_GROUP_FILTER));
    EXPECT_EQ(Column(PhoneBook(), 0), (std::vector<std::u16string>{u"1", u"1", u"2", u"3"}));
    EXPECT_EQ(Column(PhoneBook(), 3), (std::vector<std::u16string>{u"Family", u"Work", u"Work", u"未分组"}));

    // Deleting Ann's Family row removes Ann from the model, leaving 2 entries and Work with one
    // member. Her Work row stays in the list.
    Select(PhoneBook(), {0});
    Click(IDC_PB_DELETE);  // asks, answered OK
    EXPECT_EQ(Column(PhoneBook(), 0), (std::vector<std::u16string>{u"1", u"2", u"3"}));
    EXPECT_EQ(g_phoneBook.entries.size(), 2u);
    EXPECT_EQ(g_phoneBook.groups[1].nMemberCount, 1);
    // The second row of the deleted entry only goes away.
    Select(PhoneBook(), {0});
    Click(IDC_PB_DELETE);
    EXPECT_EQ(g_phoneBook.entries.size(), 2u);
    EXPECT_TRUE(Enabled(IDC_PB_WRITE));
}

// The thread locale is set to 0x0804 so the filter's own item texts are the built-in ones. The
// first group's name is the same as one of those texts.
TEST_F(MainDialogTest, GroupFilterSelectsByPositionAndExactName)
{
    // Groups read from a device may carry the names of the filter's own items (texts in code page 936).
    LCID oldLocale = GetThreadLocale();
    SetThreadLocale(MAKELCID(0x0804, SORT_DEFAULT));
    Add(1, u"Ann", u"1");
    Add(2, u"Bob", u"2");
    Join(u"所有分组", 1);
    Join(u"Workers", 2);
    Join(u"Work", 1);
    Refresh();
    Click(IDC_VIEW_GROUP);
    HWND filter = Item(IDC_GROUP_FILTER);
    // Items 0 and 1 belong to the filter itself, so index 2 is the first group, which holds only
    // Ann. Selecting by position keeps its name from being mistaken for the built-in item.
    SendMessageW(filter, CB_SETCURSEL, 2, 0);
    SendMessageW(dlg.m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_GROUP_FILTER, CBN_SELCHANGE), (LPARAM)filter);
    EXPECT_EQ(Column(PhoneBook(), 0), std::vector<std::u16string>{u"1"});
    // Rebuilding keeps "Work", not the first name that begins with it.
    SendMessageW(filter, CB_SETCURSEL, 4, 0);
    dlg.FillGroupFilterList();
    EXPECT_EQ(SendMessageW(filter, CB_GETCURSEL, 0, 0), 4);
    // Deleting a group removes its item by position.
    g_phoneBook.DeleteGroupAt(0);
    EXPECT_EQ(SendMessageW(filter, CB_GETCOUNT, 0, 0), 4);
    dlg.RefreshPhoneBookList();
    EXPECT_EQ(SendMessageW(filter, CB_GETCURSEL, 0, 0), 3);
    SetThreadLocale(oldLocale);
}

// Two entries are selected. The dialog shows the first one's groups checked, and on OK only the
// checks the user changed are applied to each entry. Ann keeps A and gains C, Bob keeps B and
// gains C, and neither gets the other's group.
TEST_F(MainDialogTest, ChangingGroupsAppliesOnlyTheChangedChecks)
{
    Add(1, u"Ann", u"1");
    Add(2, u"Bob", u"2");
    Join(u"A", 1);
    Join(u"B", 2);
    g_phoneBook.CreateGroup(u"C");
    Refresh();
    Select(PhoneBook(), {0, 1});
    driver.Then([](HWND h) {
        HWND list = GetDlgItem(h, IDC_GROUP_LIST);
        EXPECT_TRUE(ListView_GetCheckState(list, 0));   // Ann's groups are shown
        EXPECT_FALSE(ListView_GetCheckState(list, 1));
        ListView_SetCheckState(list, 2, TRUE);          // the user adds C only
        PostClick(h, IDOK);
    });
    SendMessageW(dlg.m_hWnd, WM_COMMAND, IDM_CHANGE_GROUP, 0);
    EXPECT_EQ(g_phoneBook.GroupTextOf(1), u"A\\C");
    EXPECT_EQ(g_phoneBook.GroupTextOf(2), u"B\\C");
    EXPECT_EQ(Column(PhoneBook(), 3), (std::vector<std::u16string>{u"A\\C", u"B\\C"}));
    EXPECT_TRUE(Enabled(IDC_PB_WRITE));
}

// With 200 entries the Add button is disabled, and the add dialog's number list is empty. OK then
// shows the book-full tip and leaves the dialog open, so a second callback cancels it.
TEST_F(MainDialogTest, AddDialogWithAFullBookReportsIt)
{
    for (int n = 1; n <= 200; ++n)
        Add(n, u"x", u"1");
    Refresh();
    EXPECT_FALSE(Enabled(IDC_PB_ADD));
    CAddItemDlg add(&dlg, false);
    driver.Then([](HWND h) {
        EXPECT_EQ(SendMessageW(GetDlgItem(h, IDC_ITEM_NUMBER), CB_GETCOUNT, 0, 0), 0);
        SetDlgItemTextW(h, IDC_ITEM_NAME, L"New");
        SetDlgItemTextW(h, IDC_ITEM_FAX, L"1");
        PostClick(h, IDOK);
    });
    driver.Then([](HWND h) { PostClick(h, IDCANCEL); });
    EXPECT_EQ(add.DoModal(), IDCANCEL);
    EXPECT_EQ(driver.tips, std::vector<SeenTip>{Tip(IDS_PHONEBOOK_FULL, IDS_ADD)});
}

// Choosing the new-group item shows the new-name edit. Typing an existing name, "Team", puts Bob
// in that group instead of creating a second one, and no tip is shown. The first free number, 2,
// is preselected.
TEST_F(MainDialogTest, AddDialogJoinsAnExistingGroupForANewGroupName)
{
    Add(1, u"Ann", u"1");
    Join(u"Team", 1);
    Refresh();
    CAddItemDlg add(&dlg, false);
    driver.Then([](HWND h) {
        EXPECT_EQ(SendMessageW(GetDlgItem(h, IDC_ITEM_NUMBER), CB_GETCURSEL, 0, 0), 0);
        SetDlgItemTextW(h, IDC_ITEM_NAME, L"Bob");
        SetDlgItemTextW(h, IDC_ITEM_FAX, L"2");
        HWND groups = GetDlgItem(h, IDC_ITEM_GROUP);
        SendMessageW(groups, CB_SETCURSEL, 1, 0);  // new group
        SendMessageW(h, WM_COMMAND, MAKEWPARAM(IDC_ITEM_GROUP, CBN_SELCHANGE), (LPARAM)groups);
        EXPECT_TRUE(IsWindowVisible(GetDlgItem(h, IDC_ITEM_NEWGROUP)));
        SetDlgItemTextW(h, IDC_ITEM_NEWGROUP, L"Team");
        PostClick(h, IDOK);
    });
    EXPECT_EQ(add.DoModal(), IDOK);
    EXPECT_EQ(g_phoneBook.groups.size(), 1u);
    EXPECT_EQ(g_phoneBook.GroupTextOf(2), u"Team");
    EXPECT_TRUE(driver.tips.empty());
}

// Each OK that is refused leaves the dialog open for the next callback. The reserved name is
// refused, then the name in use, and then all 120 rows are checked under a new name. The full tip
// still lets the group be created with the first 99 entries, so member 98 is number 99.
TEST_F(MainDialogTest, GroupDialogKeeps99MembersAndRefusesTakenNames)
{
    for (int n = 1; n <= 120; ++n)
        Add(n, u"x", u"1");
    g_phoneBook.CreateGroup(u"Old");
    Refresh();
    CGroupNameSetDlg big(&dlg, false);
    // A reserved name, then a name in use, then a new one with every row checked.
    driver.Then([](HWND h) {
        SetDlgItemTextW(h, IDC_GROUP_NAME, L"未分组");
        PostClick(h, IDOK);
    });
    driver.Then([](HWND h) {
        SetDlgItemTextW(h, IDC_GROUP_NAME, L"Old");
        PostClick(h, IDOK);
    });
    driver.Then([](HWND h) {
        HWND list = GetDlgItem(h, IDC_GROUP_LIST);
        for (int i = 0; i < ListView_GetItemCount(list); ++i)
            ListView_SetCheckState(list, i, TRUE);
        SetDlgItemTextW(h, IDC_GROUP_NAME, L"Big");
        PostClick(h, IDOK);
    });
    EXPECT_EQ(big.DoModal(), IDOK);
    EXPECT_EQ(driver.tips, (std::vector<SeenTip>{Tip(IDS_GROUP_RESERVED, IDS_ADD), Tip(IDS_GROUP_EXISTS, IDS_ADD),
                                                 Tip(IDS_GROUP_FULL, IDS_ADD)}));
    size_t index = 0;
    ASSERT_TRUE(g_phoneBook.FindGroup(u"Big", &index));
    EXPECT_EQ(g_phoneBook.groups[index].nMemberCount, 99);
    EXPECT_EQ(g_phoneBook.groups[index].Members[98], 99);

    // Renaming a group to its own name is accepted.
    CGroupNameSetDlg same(&dlg, true, u"Old");
    driver.tips.clear();
    driver.Then([](HWND h) { PostClick(h, IDOK); });
    EXPECT_EQ(same.DoModal(), IDOK);
    EXPECT_TRUE(driver.tips.empty());
}

// With 199 entries only the first of the five rows fits. The limit tip comes first, then the
// summary of 1 imported and 4 refused. At 200 entries Add and Import are disabled and Write is
// enabled.
TEST_F(MainDialogTest, ImportStopsAtTheLimitWithBothMessages)
{
    for (int n = 1; n <= 199; ++n)
        Add(n, u"x", u"1");
    Refresh();
    std::u16string dir = TestTempDir(u"faxaddr-import");
    ASSERT_EQ(ReplaceWholeFile(dir + u"\\five.csv", "a,1\r\nb,2\r\nc,3\r\nd,4\r\ne,5\r\n"), DWORD(ERROR_SUCCESS));
    ImportPhoneBookFrom(dlg, dir + u"\\five.csv");
    EXPECT_EQ(g_phoneBook.entries.size(), 200u);
    EXPECT_EQ(driver.tips, (std::vector<SeenTip>{Tip(IDS_IMPORT_LIMIT, IDS_IMPORT),
                                                 {LoadResString(IDS_IMPORT), u"导入完毕!\n已导入 1 条记录，拒绝 4 条记录。"}}));
    EXPECT_FALSE(Enabled(IDC_PB_ADD));
    EXPECT_FALSE(Enabled(IDC_IMPORT));
    EXPECT_TRUE(Enabled(IDC_PB_WRITE));
}

// A vCard 3.0 card with a TYPE= parameter is counted as one refused record, and nothing is added.
TEST_F(MainDialogTest, ATypicalVCard3CardAddsNothingAndSaysItWasRefused)
{
    Refresh();
    std::u16string dir = TestTempDir(u"faxaddr-import");
    ASSERT_EQ(ReplaceWholeFile(dir + u"\\v3.vcf", "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Doe;Jane;;;\r\nFN:Jane Doe\r\n"
                                                  "TEL;TYPE=WORK,FAX:+1-555-0100\r\nEND:VCARD\r\n"),
              DWORD(ERROR_SUCCESS));
    ImportPhoneBookFrom(dlg, dir + u"\\v3.vcf");
    EXPECT_TRUE(g_phoneBook.entries.empty());
    EXPECT_EQ(driver.tips, (std::vector<SeenTip>{{LoadResString(IDS_IMPORT), u"导入完毕!\n已导入 0 条记录，拒绝 1 条记录。"}}));
    // A card the import cannot read (LF line ends, UTF-16 without its END) is still a record, refused; a file
    // with no record at all is told, by name.
    const struct {
        const char16_t* name;
        std::string bytes;
        bool aRecord;
    } unreadable[] = {
        {u"\\empty.csv", "", false},
        {u"\\lf.vcf", "BEGIN:VCARD\nFN:A\nTEL;WORK;FAX:1\nEND:VCARD\n", true},
        {u"\\utf16.vcf", std::string("B\0E\0G\0I\0N\0:\0V\0C\0A\0R\0D\0\r\0\n\0", 26), true},
    };
    // A file with at least one record gets the imported/refused counts. An empty file gets the
    // message that names it by its full path.
    for (const auto& n : unreadable) {
        driver.tips.clear();
        ASSERT_EQ(ReplaceWholeFile(dir + n.name, n.bytes), DWORD(ERROR_SUCCESS));
        ImportPhoneBookFrom(dlg, dir + n.name);
        std::u16string told = n.aRecord ? u"导入完毕!\n已导入 0 条记录，拒绝 1 条记录。"
                                        : u"无法从文件 " + dir + n.name + u" 中读取任何记录。";
        EXPECT_EQ(driver.tips, (std::vector<SeenTip>{{LoadResString(IDS_IMPORT), told}})) << qo::Narrow(n.name);
    }
    EXPECT_TRUE(g_phoneBook.entries.empty());
    // The book counts as modified after these imports, even though none of them added an entry.
    EXPECT_TRUE(dlg.PhoneBookModified());
}

// When every record is refused because of the file's columns, the reason is added to the summary.
// When only some are refused, as in mixed.csv, just the counts are shown.
TEST_F(MainDialogTest, AFileOfAnotherShapeIsRefusedAndTheSummarySaysWhy)
{
    Refresh();
    std::u16string dir = TestTempDir(u"faxaddr-import");
    // Every record refused for the file's columns: the summary says why. Some of them only: the counts.
    const std::u16string kOtherShape = u"该文件不是通讯录的两列格式（姓名，传真号码）。";
    const struct {
        const char16_t* name;
        std::string bytes;
        std::u16string told;
        size_t entries;
    } files[] = {
        {u"\\columns.csv", "Name,Customer No,Fax\r\nAlice Archer,104520,0311111111\r\nBob,104521,0322222222\r\n",
         u"导入完毕!\n已导入 0 条记录，拒绝 2 条记录。\n" + kOtherShape, 0},
        {u"\\semicolon.csv", "Kunde;Fax;Umsatz\r\nMeier GmbH;0711 123456;1234,50\r\n",
         u"导入完毕!\n已导入 0 条记录，拒绝 1 条记录。\n" + kOtherShape, 0},
        {u"\\mixed.csv", "Name,Fax\r\nMeier;0711 123456;1234,50\r\nAnn,0333333333\r\n",
         u"导入完毕!\n已导入 1 条记录，拒绝 1 条记录。", 1},
    };
    for (const auto& f : files) {
        driver.tips.clear();
        ASSERT_EQ(ReplaceWholeFile(dir + f.name, f.bytes), DWORD(ERROR_SUCCESS));
        ImportPhoneBookFrom(dlg, dir + f.name);
        EXPECT_EQ(driver.tips, (std::vector<SeenTip>{{LoadResString(IDS_IMPORT), f.told}})) << qo::Narrow(f.name);
        EXPECT_EQ(g_phoneBook.entries.size(), f.entries) << qo::Narrow(f.name);
    }
}

// The address book's own exports come back equal through the dialog's export and import, on the system that
// wrote them, on the next one of the list and on an English one: systems whose language has no language
// library (the built-in Chinese texts, whose CSV header the code page may lack), Chinese without it and with
// the English one, English with it. What Python's csv reads from each CSV export is the header the address
// book wrote.
TEST_F(MainDialogTest, OwnExportsComeBackEqualInEveryLanguageSetup)
{
    HMODULE english = qotest::LoadEnglishLibrary();
    ASSERT_NE(english, nullptr);
    struct Setup {
        LANGID lang;
        const char* codePage;  // Python's name of the thread's code page
        bool library;
    };
    const Setup setups[] = {
        {0x0419, "cp1251", false}, {0x040C, "cp1252", false}, {0x0411, "cp932", false}, {0x0401, "cp1256", false},
        {0x0404, "cp950", false},  {0x040D, "cp1255", false}, {0x041F, "cp1254", false}, {0x0415, "cp1250", false},
        {0x0407, "cp1252", false}, {0x0804, "gbk", false},    {0x0804, "gbk", true},     {0x0409, "cp1252", true},
    };
    // Names and numbers as the entry dialog takes them.
    const std::vector<std::pair<std::u16string, std::u16string>> entries = {
        {u"Alice", u"0311111111"},        {u"Smith, John", u"123+456"},  {u"O'Hara & Co. #2", u"*"},
        {u"Bob ", u"#"},                  {u"x@y.z/1-2+3*4", u"-"},      {u"Carol", u"+49-30-1234*5#"},
        {u"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123", u"01234567890123456789012345678901"},
    };
    // Sets the thread locale and the resource library the export and import will use. A null
    // library means the built-in texts.
    auto use = [&](const Setup& setup) {
        SetThreadLocale(MAKELCID(setup.lang, SORT_DEFAULT));
        g_faxAddr.AddressBookResourceDll = setup.library ? english : nullptr;
    };
    const LCID oldLocale = GetThreadLocale();
    std::u16string dir = TestTempDir(u"faxaddr-roundtrip");
    for (size_t s = 0; s < std::size(setups); ++s) {
        for (const char16_t* extension : {u".csv", u".vcf"}) {
            const Setup& from = setups[s];
            std::string where = "written in " + std::to_string(from.lang) + (from.library ? " with" : " without") +
                                " the library, " + qo::Narrow(extension);
            // The setup index is part of the name, so each setup writes and reads back its own
            // file.
            std::u16string file = dir + u"\\book" + std::u16string(qo::Widen(std::to_string(s))) + extension;
            use(from);
            g_phoneBook.Clear();
            for (size_t i = 0; i < entries.size(); ++i)
                Add(static_cast<int>(i + 1), entries[i].first.c_str(), entries[i].second.c_str());
            // Filter index 0, so the format comes from the file's .csv or .vcf extension.
            ExportPhoneBookTo(dlg, file, 0);
            if (extension == std::u16string(u".csv")) {
                std::string out;
                ASSERT_EQ(RunPhoneBookCheck("csv", file, from.codePage, &out), 0) << out;
                // The expected header is the resource text up to its first '\r', split at its
                // first comma into the two column names.
                std::u16string header = LoadResString(IDS_CSV_HEADER);
                header = header.substr(0, header.find(u'\r'));
                size_t comma = header.find(u',');
                std::string want = "[['" + qo::Narrow(header.substr(0, comma)) + "', '" +
                                   qo::Narrow(header.substr(comma + 1)) + "'], ['Alice', '0311111111']";
                EXPECT_EQ(out.substr(0, want.size()), want) << where;
            }
            // Read back in the setup that wrote the file, in the next one in the list (the last
            // wraps around to the first), and in the last one, English with the library.
            for (const Setup& to : {from, setups[(s + 1) % std::size(setups)], setups[std::size(setups) - 1]}) {
                use(to);
                g_phoneBook.Clear();
                driver.tips.clear();
                ImportPhoneBookFrom(dlg, file);
                std::vector<std::pair<std::u16string, std::u16string>> back;
                for (const Tag_PhoneInfo& e : g_phoneBook.entries)
                    back.emplace_back(AnsiFieldText(e.szName), AnsiFieldText(e.szFaxNumber));
                EXPECT_EQ(back, entries) << where << ", read in " << to.lang << (to.library ? " with" : " without")
                                         << " the library";
            }
        }
    }
    SetThreadLocale(oldLocale);
    g_faxAddr.AddressBookResourceDll = nullptr;
    FreeLibrary(english);
}

// With filter index 2, a .txt file is still written, and it ends with the entry as
// "Alice,123\r\n". The second export, to a folder that does not exist, gives the open-failed tip
// after the first one's done tip. Exporting does not mark the book as modified.
TEST_F(MainDialogTest, ExportTakesTheFilterForOtherExtensionsAndReportsFailures)
{
    Add(1, u"Alice", u"123");
    Refresh();
    std::u16string dir = TestTempDir(u"faxaddr-export2");
    ExportPhoneBookTo(dlg, dir + u"\\book.txt", 2);
    std::string bytes;
    ASSERT_EQ(ReadWholeFile(dir + u"\\book.txt", 1000, bytes), DWORD(ERROR_SUCCESS));
    EXPECT_EQ(bytes.substr(bytes.size() - 11), "Alice,123\r\n");
    ExportPhoneBookTo(dlg, dir + u"\\missing\\book.vcf", 1);
    EXPECT_EQ(driver.tips, (std::vector<SeenTip>{Tip(IDS_EXPORT_DONE, IDS_EXPORT), Tip(IDS_OPEN_FILE_FAILED, IDS_EXPORT)}));
    EXPECT_FALSE(dlg.PhoneBookModified());
}

TEST_F(MainDialogTest, ExportRefusesAnUnknownTypeAndKeepsTheOldFileWhenWritingFails)
{
    Add(1, u"Alice", u"123");
    Refresh();
    std::u16string dir = TestTempDir(u"faxaddr-export3");
    // No extension of its own and no filter of a format: refused, nothing written.
    ExportPhoneBookTo(dlg, dir + u"\\book.txt", 0);
    EXPECT_EQ(GetFileAttributesW(qo::W(dir + u"\\book.txt")), INVALID_FILE_ATTRIBUTES);
    // The disk fills up while the export is written: the earlier export stays as it was.
    std::u16string book = dir + u"\\book.csv";
    ASSERT_EQ(ReplaceWholeFile(book, "earlier export\r\n"), DWORD(ERROR_SUCCESS));
    // Removes any leftover from an earlier run, then links book.csv.part to /dev/full so that
    // writes to that name fail as on a full disk. The check below shows book.csv keeping its
    // earlier contents.
    std::string part = qotest::UnixPath(book + u".part");
    unlink(part.c_str());
    ASSERT_EQ(symlink("/dev/full", part.c_str()), 0);
    ExportPhoneBookTo(dlg, book, 1);
    EXPECT_EQ(driver.tips, (std::vector<SeenTip>{Tip(IDS_EXPORT_UNKNOWN_TYPE, IDS_EXPORT),
                                                 Tip(IDS_WRITE_FILE_FAILED, IDS_EXPORT)}));
    std::string bytes;
    ASSERT_EQ(ReadWholeFile(book, 1000, bytes), DWORD(ERROR_SUCCESS));
    EXPECT_EQ(bytes, "earlier export\r\n");
    unlink(part.c_str());
}

// Without the user's work folder Send writes nothing anywhere, also not into the current folder, and says so.
TEST_F(MainDialogTest, SendWithoutAWorkFolderWritesNothingAndTellsTheUser)
{
    // The current folder is set to an empty temp folder, so a file written by a relative name
    // would show up here. Both globals are saved and restored at the end.
    std::u16string current = TestTempDir(u"faxaddr-nofolder");
    WCHAR before[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, before);
    ASSERT_TRUE(SetCurrentDirectoryW(qo::W(current)));
    std::u16string keptFolder = g_faxAddr.FaxWorkFolder, keptJob = g_faxAddr.JobIdText;
    g_faxAddr.FaxWorkFolder.clear();
    g_faxAddr.JobIdText = u"4901";
    SendMessageW(Item(IDC_FAXNUMBER), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"0301"));
    // Cover is checked so that the cover file name is also checked below.
    SendMessageW(Item(IDC_USE_COVER), BM_CLICK, 0, 0);
    ASSERT_EQ(IsDlgButtonChecked(dlg.m_hWnd, IDC_USE_COVER), UINT(BST_CHECKED));
    Click(IDC_SEND);
    EXPECT_EQ(driver.tips, (std::vector<SeenTip>{Tip(IDS_WRITE_FILE_FAILED, IDS_SEND_FAX)}));
    EXPECT_TRUE(IsWindowVisible(dlg.m_hWnd));
    for (const char16_t* name : {u"4901Cover", u"4901INFO"})
        EXPECT_EQ(GetFileAttributesW(qo::W(current + u"\\" + name)), INVALID_FILE_ATTRIBUTES) << qo::Narrow(name);
    // With no folder, both path builders return an empty string rather than a bare file name.
    EXPECT_EQ(FaxCoverPath(u"", 4901), u"");
    EXPECT_EQ(FaxJobInfoPath(u"", 4901), u"");
    SetCurrentDirectoryW(before);
    g_faxAddr.FaxWorkFolder = keptFolder;
    g_faxAddr.JobIdText = keptJob;
}

// The name edit drops a leading space, a non-ASCII character and '!', so "A b!" typed after them
// leaves "A b".
TEST_F(MainDialogTest, EditsFilterWhatIsTypedAndPasted)
{
    HWND name = Item(IDC_NAME), fax = Item(IDC_FAXNUMBER);
    SendMessageW(name, WM_CHAR, L' ', 1);
    SendMessageW(name, WM_CHAR, 0x4E2D, 1);  // a Chinese character
    EXPECT_EQ(WindowText(name), u"");
    for (WCHAR c : std::u16string(u"A b!"))
        SendMessageW(name, WM_CHAR, c, 1);
    EXPECT_EQ(WindowText(name), u"A b");

    ASSERT_TRUE(OpenClipboard(dlg.m_hWnd));
    EmptyClipboard();
    const WCHAR text[] = L"+1 (2) 34-5\r\n";
    // Once SetClipboardData has been given the handle, the clipboard owns the memory, so it is not
    // freed here.
    HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, sizeof(text));
    memcpy(GlobalLock(mem), text, sizeof(text));
    GlobalUnlock(mem);
    SetClipboardData(CF_UNICODETEXT, mem);
    CloseClipboard();
    // Pasting into the fax edit drops the spaces, the parentheses and the CR LF, and keeps digits,
    // '+' and '-'.
    SendMessageW(fax, WM_PASTE, 0, 0);
    EXPECT_EQ(WindowText(fax), u"+1234-5");
    // Pasting into the name drops the parentheses and the CR LF but keeps the spaces, and the text
    // is added after "A b".
    SendMessageW(name, WM_PASTE, 0, 0);  // no control characters in a name either
    EXPECT_EQ(WindowText(name), u"A b+1 2 34-5");
}

TEST(TipBox, LayoutAndAnswers)
{
    // Counts the lines and the longest line in characters, and gives a width of at least 255. The
    // test shows 100 characters with 700 giving 740.
    EXPECT_EQ(ComputeTipLayout(u"A\nBC", 20).lines, 2);
    EXPECT_EQ(ComputeTipLayout(u"A\nBC", 20).longest, 2);
    EXPECT_EQ(ComputeTipLayout(u"ABC\nD", 50).longest, 3);
    EXPECT_EQ(ComputeTipLayout(u"OK", 12).width, 255);
    EXPECT_EQ(ComputeTipLayout(u"", 0).width, 255);  // no division by the empty length
    EXPECT_EQ(ComputeTipLayout(std::u16string(100, u'x'), 700).width, 740);

    DialogDriver driver{IDC_TIP_TEXT, IDC_TIP_OK};
    // TRUE shows the Cancel button. Esc arrives as IDCANCEL and is returned as TIP_CANCEL.
    driver.ThenTip([](HWND h) {
        EXPECT_TRUE(IsWindowVisible(GetDlgItem(h, IDC_TIP_CANCEL)));
        RECT r = {};
        GetWindowRect(h, &r);
        EXPECT_GE(r.right - r.left, 255);
        PostMessageW(h, WM_COMMAND, IDCANCEL, 0);  // Esc
    });
    EXPECT_EQ(ShowTip(IDS_CANCEL_SEND_ASK, IDS_CANCEL, TRUE), TIP_CANCEL);
    // FALSE hides Cancel. Empty text still opens the box, and OK returns TIP_OK.
    driver.ThenTip([](HWND h) {
        EXPECT_FALSE(IsWindowVisible(GetDlgItem(h, IDC_TIP_CANCEL)));
        PostClick(h, IDC_TIP_OK);
    });
    EXPECT_EQ(ShowTipText(u"", IDS_SEND_FAX, FALSE), TIP_OK);
}

}  // namespace
