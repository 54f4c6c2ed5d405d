/*
 * Implements the four dialogs that edit the phone book. Each reads and changes the shared
 * g_phoneBook directly, then asks the main dialog to redraw its lists or mark the book modified.
 * In every checked group list, row i stands for g_phoneBook.groups[i], because rows are filled in
 * group order. The add dialog's group combo uses item 0 for no group, item 1 for a new group and
 * item 2 + n for group n. All changes are made in OnOK, after its checks pass, and a click on the
 * header of column 0 of a checked list flips every check.
 */
#include "EntryDialogs.h"
#include "FaxAddressDlg.h"
#include "FaxAddressGlobals.h"
#include "InputFilter.h"
#include "MsgTipDlg.h"
#include "PhoneBook.h"
#include "QoWide.h"
#include <cstdlib>
#include <cstring>

namespace {

// Keeps the list's existing extended styles and adds check boxes, full-row selection and grid
// lines; the GetCheck and SetCheck calls in this file need the check boxes.
void SetUpCheckedList(CListCtrl& list)
{
    list.SetExtendedStyle(list.GetExtendedStyle() | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES | LVS_EX_CHECKBOXES);
}

// One row per group: check box column, hidden group number, name.
void FillGroupRows(CListCtrl& list, int nameWidth, int checkWidth)
{
    list.InsertColumn(0, qo::W(LoadResString(IDS_SELECT_ALL)), LVCFMT_LEFT, checkWidth);
    // Width 0 hides the group number column. Callers find a group by its row position, which
    // equals the group index, not by this text.
    list.InsertColumn(1, qo::W(LoadResString(IDS_COL_INDEX)), LVCFMT_LEFT, 0);
    list.InsertColumn(2, qo::W(LoadResString(IDS_COL_GROUPNAME)), LVCFMT_LEFT, nameWidth);
    for (size_t i = 0; i < g_phoneBook.groups.size(); ++i) {
        int row = list.InsertItem(static_cast<int>(i), L"");
        list.SetItemText(row, 1, qo::W(NumberText(g_phoneBook.groups[i].nGroupNo)));
        list.SetItemText(row, 2, qo::W(g_phoneBook.GroupName(i)));
    }
}

bool IsHeaderColumn0(NMHDR* header)
{
    // LVN_COLUMNCLICK sends an NMLISTVIEW whose iSubItem is the clicked column, so only a click on
    // the check box column toggles.
    return reinterpret_cast<NMLISTVIEW*>(header)->iSubItem == 0;
}

}  // namespace

void ToggleAllChecks(CListCtrl& list, int limit)
{
    // Only the first limit rows are touched. For example, with limit kMaxGroupMembers and more
    // rows than that, the rows past the limit keep their checks; an empty list does nothing.
    int rows = std::min(list.GetItemCount(), limit);
    if (rows <= 0)
        return;
    // Every row takes the opposite of row 0's state: if row 0 is checked, all rows are cleared,
    // including rows that were already clear.
    BOOL check = !list.GetCheck(0);
    for (int i = 0; i < rows; ++i)
        list.SetCheck(i, check);
}

// ---- CAddItemDlg

BEGIN_MESSAGE_MAP(CAddItemDlg, CDialog)
    ON_CBN_SELCHANGE(IDC_ITEM_GROUP, &CAddItemDlg::OnGroupChange)
    ON_NOTIFY(LVN_COLUMNCLICK, IDC_ITEM_GROUPLIST, &CAddItemDlg::OnGroupListColumnClick)
    ON_MESSAGE(WM_HELP, &CAddItemDlg::OnHelpInfo)
END_MESSAGE_MAP()

CAddItemDlg::CAddItemDlg(CFaxAddressDlg* main, bool modify)
    : CDialog(IDD_ADDITEM, main), m_main(main), m_modify(modify)
{
}

BOOL CAddItemDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_comboNumber.SubclassDlgItem(IDC_ITEM_NUMBER, this);
    m_comboGroup.SubclassDlgItem(IDC_ITEM_GROUP, this);
    m_listGroups.SubclassDlgItem(IDC_ITEM_GROUPLIST, this);
    m_editName.SubclassDlgItem(IDC_ITEM_NAME, this);
    m_editFax.SubclassDlgItem(IDC_ITEM_FAX, this);
    m_editNewGroup.SubclassDlgItem(IDC_ITEM_NEWGROUP, this);

    m_editName.SetWindowText(qo::W(m_name));
    m_editFax.SetWindowText(qo::W(m_fax));
    // In modify mode the entry's own number is the first item and the combo is locked, so
    // SetCurSel(0) keeps that number. In add mode only free numbers are listed; when none are left
    // the selection stays -1, which OnOK reports as a full phone book.
    if (m_modify) {
        m_comboNumber.AddString(qo::W(m_number));
        m_comboNumber.EnableWindow(FALSE);
    }
    for (int n : g_phoneBook.FreeSpeedDialNumbers())
        m_comboNumber.AddString(qo::W(NumberText(n)));
    m_comboNumber.SetCurSel(0);

    // Items 0 and 1 are the fixed "no group" and "new group" choices, so group n becomes item 2 +
    // n.
    m_comboGroup.AddString(qo::W(LoadResString(IDS_NO_GROUP)));
    m_comboGroup.AddString(qo::W(LoadResString(IDS_NEW_GROUP)));
    for (size_t i = 0; i < g_phoneBook.groups.size(); ++i)
        m_comboGroup.AddString(qo::W(g_phoneBook.GroupName(i)));
    m_comboGroup.SetCurSel(0);

    // Modify mode swaps the single group combo for the checked group list, with a check on each
    // group the entry's number already belongs to.
    if (m_modify) {
        SetWindowText(qo::W(LoadResString(IDS_MODIFY)));
        m_comboGroup.ShowWindow(SW_HIDE);
        m_listGroups.ShowWindow(SW_SHOW);
        SetUpCheckedList(m_listGroups);
        FillGroupRows(m_listGroups, 110, 40);
        m_previousNumber = ReadNumber(m_number);
        for (size_t i = 0; i < g_phoneBook.groups.size(); ++i)
            m_listGroups.SetCheck(static_cast<int>(i), g_phoneBook.IsMember(i, m_previousNumber));
    }

    // The name field and the new group name field follow the same length and character rules.
    for (CQoEdit* edit : {&m_editName, &m_editNewGroup}) {
        edit->SetTipText(LoadResString(IDS_TIP_NAME));
        edit->SetMaxLength(kPhoneTextBytes);
        edit->SetFilter(FILTER_NAME);
    }
    m_editFax.SetTipText(LoadResString(IDS_TIP_FAX));
    m_editFax.SetMaxLength(kPhoneTextBytes);
    m_editFax.SetFilter(FILTER_NUMBER);
    return TRUE;
}

void CAddItemDlg::ShowNewGroupName(bool show)
{
    ::ShowWindow(GetDlgItemHwnd(IDC_ITEM_NEWGROUP_LABEL), show ? SW_SHOW : SW_HIDE);
    m_editNewGroup.ShowWindow(show ? SW_SHOW : SW_HIDE);
}

void CAddItemDlg::OnGroupChange()
{
    // The new group name field is shown only while item 1 ("new group") is selected.
    ShowNewGroupName(m_comboGroup.GetCurSel() == 1);
}

void CAddItemDlg::OnGroupListColumnClick(NMHDR* header, LRESULT*)
{
    if (IsHeaderColumn0(header))
        ToggleAllChecks(m_listGroups, m_listGroups.GetItemCount());
}

void CAddItemDlg::OnOK()
{
    std::u16string name = TrimLeadingBlanks(m_editName.GetWindowText());
    std::u16string fax = m_editFax.GetWindowText();
    // The checks run in this order and stop at the first failure, leaving the dialog open with
    // what the user typed.
    int numberRow = m_comboNumber.GetCurSel();
    if (numberRow < 0) {
        ShowTip(IDS_PHONEBOOK_FULL, Title(), FALSE, this);
        return;
    }
    if (name.empty()) {
        ShowTip(IDS_NAME_EMPTY, Title(), FALSE, this);
        return;
    }
    if (fax.empty()) {
        ShowTip(IDS_FAX_EMPTY, Title(), FALSE, this);
        return;
    }
    std::u16string numberText = m_comboNumber.GetLBText(numberRow);
    int number = ReadNumber(numberText);

    if (m_modify) {
        // If the number changed, every membership of the old number is removed first; the loop
        // below then gives the new number exactly the checked groups.
        if (number != m_previousNumber)
            g_phoneBook.RemoveFromAllGroups(m_previousNumber);
        // The same flag is passed to every SetGroupMembershipAt call in this loop.
        bool showFull = true;
        for (int row = 0; row < m_listGroups.GetItemCount(); ++row)
            g_phoneBook.SetGroupMembershipAt(static_cast<size_t>(row), number, m_listGroups.GetCheck(row) != FALSE,
                                             &showFull);
        m_groupText = g_phoneBook.GroupTextOf(number);
        // The entry is found by its number before the change and rewritten in place; only the
        // first entry with that number is changed.
        for (Tag_PhoneInfo& e : g_phoneBook.entries) {
            if (e.nSpeedDial == m_previousNumber) {
                StoreAnsiText(e.szName, name);
                StoreAnsiText(e.szFaxNumber, fax);
                e.nSpeedDial = number;
                break;
            }
        }
        // These out members let the caller rewrite the list row. m_groupText was read after the
        // memberships changed, so it shows the new groups.
        m_number = numberText;
        m_name = name;
        m_fax = fax;
        EndDialog(IDOK);
        return;
    }

    int groupRow = m_comboGroup.GetCurSel();
    size_t groupIndex = 0;
    bool joinGroup = false;
    // Example: with three groups and a new name, CreateGroup appends the group as index 3, its
    // name is added to the combo and item 5 is selected. A name that FindGroup already knows joins
    // that group instead of creating another.
    if (groupRow == 1) {
        std::u16string groupName = m_editNewGroup.GetWindowText();
        if (groupName.empty()) {
            ShowTip(IDS_GROUPNAME_EMPTY, Title(), FALSE, this);
            return;
        }
        if (CPhoneBook::IsReservedGroupName(groupName)) {
            ShowTip(IDS_GROUP_RESERVED, Title(), FALSE, this);
            return;
        }
        if (!g_phoneBook.FindGroup(groupName, &groupIndex)) {
            // If CreateGroup fails, the dialog stays open and no entry is added.
            if (!g_phoneBook.CreateGroup(groupName))
                return;
            groupIndex = g_phoneBook.groups.size() - 1;
            m_comboGroup.AddString(qo::W(groupName));
        }
        m_comboGroup.SetCurSel(static_cast<int>(groupIndex) + 2);
        ShowNewGroupName(false);
        joinGroup = true;
    } else if (groupRow >= 2) {
        groupIndex = static_cast<size_t>(groupRow - 2);
        joinGroup = true;
    }
    // The entry is added before any membership is set, so with group item 0 it is stored with no
    // group at all.
    g_phoneBook.AddPhoneEntry(number, name, fax, LoadResString(IDS_NO_GROUP));
    if (joinGroup) {
        bool showFull = true;
        g_phoneBook.SetGroupMembershipAt(groupIndex, number, true, &showFull);
    }
    m_number = numberText;
    m_name = name;
    m_fax = fax;
    // The filter list is rebuilt so that a group created above shows up in the main dialog's
    // filter too.
    m_main->FillGroupFilterList();
    m_main->RefreshPhoneBookList();
    EndDialog(IDOK);
}

BOOL CAddItemDlg::OnHelpInfo()
{
    ShowHelpContext(m_hWnd, 6005);
    return TRUE;
}

// ---- CGroupNameSetDlg

BEGIN_MESSAGE_MAP(CGroupNameSetDlg, CDialog)
    ON_NOTIFY(LVN_COLUMNCLICK, IDC_GROUP_LIST, &CGroupNameSetDlg::OnColumnClick)
    ON_MESSAGE(WM_HELP, &CGroupNameSetDlg::OnHelpInfo)
END_MESSAGE_MAP()

CGroupNameSetDlg::CGroupNameSetDlg(CFaxAddressDlg* main, bool modify, const std::u16string& name)
    : CDialog(IDD_GROUPNAMESET, main), m_groupName(name), m_main(main), m_modify(modify)
{
}

BOOL CGroupNameSetDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_editName.SubclassDlgItem(IDC_GROUP_NAME, this);
    m_listMembers.SubclassDlgItem(IDC_GROUP_LIST, this);
    m_editName.SetWindowText(qo::W(m_groupName));
    m_editName.SetTipText(LoadResString(IDS_TIP_NAME));
    m_editName.SetMaxLength(kPhoneTextBytes);
    m_editName.SetFilter(FILTER_NAME);

    SetUpCheckedList(m_listMembers);
    m_listMembers.InsertColumn(0, qo::W(LoadResString(IDS_SELECT_ALL)), LVCFMT_LEFT, 40);
    m_listMembers.InsertColumn(1, qo::W(LoadResString(IDS_COL_SPEEDDIAL)), LVCFMT_LEFT, 80);
    m_listMembers.InsertColumn(2, qo::W(LoadResString(IDS_COL_NAME)), LVCFMT_LEFT, 100);
    m_listMembers.InsertColumn(3, qo::W(LoadResString(IDS_COL_FAX)), LVCFMT_LEFT, 100);
    size_t groupIndex = 0;
    // Checks are preset only when modifying a group that FindGroup locates; adding a group starts
    // with no checks.
    bool haveGroup = m_modify && g_phoneBook.FindGroup(m_groupName, &groupIndex);
    ListRedrawPause pause(m_listMembers);
    for (size_t i = 0; i < g_phoneBook.entries.size(); ++i) {
        const Tag_PhoneInfo& e = g_phoneBook.entries[i];
        int row = m_listMembers.InsertItem(static_cast<int>(i), L"");
        m_listMembers.SetItemText(row, 1, qo::W(NumberText(e.nSpeedDial)));
        m_listMembers.SetItemText(row, 2, qo::W(AnsiFieldText(e.szName)));
        m_listMembers.SetItemText(row, 3, qo::W(AnsiFieldText(e.szFaxNumber)));
        // The item data holds the entry's speed-dial number, which OnOK stores as the member.
        m_listMembers.SetItemData(row, static_cast<DWORD_PTR>(e.nSpeedDial));
        if (haveGroup && g_phoneBook.IsMember(groupIndex, e.nSpeedDial))
            m_listMembers.SetCheck(row, TRUE);
    }
    if (m_modify) {
        SetWindowText(qo::W(LoadResString(IDS_MODIFY)));
        m_previousName = m_groupName;
    }
    return TRUE;
}

void CGroupNameSetDlg::OnColumnClick(NMHDR* header, LRESULT*)
{
    if (IsHeaderColumn0(header))
        ToggleAllChecks(m_listMembers, kMaxGroupMembers);
}

void CGroupNameSetDlg::OnOK()
{
    std::u16string name = m_editName.GetWindowText();
    if (name.empty()) {
        ShowTip(IDS_GROUPNAME_EMPTY, Title(), FALSE, this);
        return;
    }
    // renamed is true when adding or when the name was edited. Keeping a group's own name
    // therefore skips the reserved-name and duplicate checks, which would otherwise match the
    // group itself.
    bool renamed = !m_modify || name != m_previousName;
    if (renamed && CPhoneBook::IsReservedGroupName(name)) {
        ShowTip(IDS_GROUP_RESERVED, Title(), FALSE, this);
        return;
    }
    if (renamed && g_phoneBook.GroupExists(name)) {
        ShowTip(IDS_GROUP_EXISTS, Title(), FALSE, this);
        return;
    }
    if (m_modify) {
        if (renamed && !g_phoneBook.RenameGroup(m_previousName, name))
            return;
    } else if (!g_phoneBook.CreateGroup(name)) {
        return;
    }
    size_t index = 0;
    // The group is looked up again by its final name, after the create or rename; its index may
    // differ from the one before.
    if (!g_phoneBook.FindGroup(name, &index))
        return;
    Tag_GroupInfo& group = g_phoneBook.groups[index];
    // Members are rebuilt from the checks alone: every slot is zeroed, and checked rows fill slots
    // 0, 1, 2 and so on in list order.
    std::memset(group.Members, 0, sizeof(group.Members));
    group.nMemberCount = 0;
    for (int row = 0; row < m_listMembers.GetItemCount(); ++row) {
        if (!m_listMembers.GetCheck(row))
            continue;
        // Once kMaxGroupMembers slots are filled, the message is shown once and the remaining
        // checked rows are dropped, while the earlier ones are kept.
        if (group.nMemberCount >= kMaxGroupMembers) {
            ShowTip(IDS_GROUP_FULL, Title(), FALSE, this);
            break;
        }
        // Each member is stored as one byte taken from the row's speed-dial number.
        group.Members[group.nMemberCount++] = static_cast<BYTE>(m_listMembers.GetItemData(row));
    }
    m_groupName = name;
    EndDialog(IDOK);
}

BOOL CGroupNameSetDlg::OnHelpInfo()
{
    ShowHelpContext(m_hWnd, 6012);
    return TRUE;
}

// ---- CGroupSetDlg

BEGIN_MESSAGE_MAP(CGroupSetDlg, CDialog)
    ON_BN_CLICKED(IDC_GROUP_ADD, &CGroupSetDlg::OnAdd)
    ON_BN_CLICKED(IDC_GROUP_DELETE, &CGroupSetDlg::OnDelete)
    ON_BN_CLICKED(IDC_GROUP_MODIFY, &CGroupSetDlg::OnModify)
    ON_NOTIFY(LVN_ITEMCHANGED, IDC_GROUP_LIST, &CGroupSetDlg::OnItemChanged)
    ON_NOTIFY(NM_DBLCLK, IDC_GROUP_LIST, &CGroupSetDlg::OnDblClk)
    ON_MESSAGE(WM_HELP, &CGroupSetDlg::OnHelpInfo)
END_MESSAGE_MAP()

CGroupSetDlg::CGroupSetDlg(CFaxAddressDlg* main) : CDialog(IDD_GROUPSET, main), m_main(main)
{
}

BOOL CGroupSetDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_listGroups.SubclassDlgItem(IDC_GROUP_LIST, this);
    m_listGroups.SetExtendedStyle(m_listGroups.GetExtendedStyle() | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    m_listGroups.InsertColumn(0, qo::W(LoadResString(IDS_COL_INDEX)), LVCFMT_LEFT, 50);
    m_listGroups.InsertColumn(1, qo::W(LoadResString(IDS_COL_GROUPNAME)), LVCFMT_LEFT, 100);
    m_listGroups.InsertColumn(2, qo::W(LoadResString(IDS_COL_MEMBERS)), LVCFMT_LEFT, 100);
    Rebuild();
    return TRUE;
}

void CGroupSetDlg::Rebuild()
{
    // The list is rebuilt from scratch, so row i is again group i after any delete or rename.
    m_listGroups.DeleteAllItems();
    for (size_t i = 0; i < g_phoneBook.groups.size(); ++i) {
        int row = m_listGroups.InsertItem(static_cast<int>(i), qo::W(NumberText(g_phoneBook.groups[i].nGroupNo)));
        m_listGroups.SetItemText(row, 1, qo::W(g_phoneBook.GroupName(i)));
        m_listGroups.SetItemText(row, 2, qo::W(NumberText(g_phoneBook.groups[i].nMemberCount)));
    }
    UpdateButtons();
}

void CGroupSetDlg::UpdateButtons()
{
    ::EnableWindow(GetDlgItemHwnd(IDC_GROUP_ADD), g_phoneBook.groups.size() < static_cast<size_t>(kMaxGroups));
    bool selected = m_listGroups.GetSelectedCount() > 0;
    ::EnableWindow(GetDlgItemHwnd(IDC_GROUP_DELETE), selected);
    ::EnableWindow(GetDlgItemHwnd(IDC_GROUP_MODIFY), selected);
}

// After any change here, the group list is rebuilt, the main phone-book list is refreshed and the
// main dialog marks its book modified.
void CGroupSetDlg::ModelChanged()
{
    Rebuild();
    m_main->RefreshPhoneBookList();
    m_main->ModelChanged();
}

void CGroupSetDlg::OnItemChanged(NMHDR*, LRESULT*)
{
    UpdateButtons();
}

void CGroupSetDlg::OnAdd()
{
    CGroupNameSetDlg dlg(m_main, false);
    // The name dialog gets the main dialog in its constructor, but its parent is set to this
    // dialog so that DoModal opens it over the group list.
    dlg.m_pParentWnd = this;
    if (dlg.DoModal() == IDOK)
        ModelChanged();
}

void CGroupSetDlg::OnDelete()
{
    if (m_listGroups.GetSelectedCount() == 0) {
        ShowTip(IDS_SELECT_GROUP_FIRST, IDS_DELETE, FALSE, this);
        return;
    }
    if (ShowTip(IDS_DELETE_GROUPS_ASK, IDS_DELETE, TRUE, this) != TIP_OK)
        return;
    // Rows stand for the groups in group order; delete from the last so the earlier positions hold.
    std::vector<int> rows;
    // Selected rows come back in ascending order. Deleting from the last keeps the rest valid:
    // with rows 1 and 3 selected, 3 goes first, whereas deleting 1 first would move the old group
    // 3 to position 2.
    for (int i = m_listGroups.GetNextItem(-1, LVNI_SELECTED); i >= 0; i = m_listGroups.GetNextItem(i, LVNI_SELECTED))
        rows.push_back(i);
    for (auto it = rows.rbegin(); it != rows.rend(); ++it)
        g_phoneBook.DeleteGroupAt(static_cast<size_t>(*it));
    ModelChanged();
}

void CGroupSetDlg::OnModify()
{
    int row = m_listGroups.GetNextItem(-1, LVNI_SELECTED);
    if (row < 0) {
        ShowTip(IDS_SELECT_GROUP_FIRST, IDS_MODIFY, FALSE, this);
        return;
    }
    // Checked before the dialog opens: FillGroupFilterList reselects by name, and a renamed group
    // would fall back to item 0. The filter is set back to this group's position, row + 2,
    // afterwards.
    bool filterShowedIt = m_main->GroupFilter().GetCurSel() == row + 2;
    CGroupNameSetDlg dlg(m_main, true, g_phoneBook.GroupName(static_cast<size_t>(row)));
    dlg.m_pParentWnd = this;
    if (dlg.DoModal() != IDOK)
        return;
    m_main->FillGroupFilterList();
    if (filterShowedIt)
        m_main->GroupFilter().SetCurSel(row + 2);
    ModelChanged();
}

void CGroupSetDlg::OnDblClk(NMHDR*, LRESULT*)
{
    OnModify();
}

BOOL CGroupSetDlg::OnHelpInfo()
{
    ShowHelpContext(m_hWnd, 6012);
    return TRUE;
}

// ---- CModifyGroupDlg

BEGIN_MESSAGE_MAP(CModifyGroupDlg, CDialog)
    ON_NOTIFY(LVN_COLUMNCLICK, IDC_GROUP_LIST, &CModifyGroupDlg::OnColumnClick)
    ON_MESSAGE(WM_HELP, &CModifyGroupDlg::OnHelpInfo)
END_MESSAGE_MAP()

CModifyGroupDlg::CModifyGroupDlg(CFaxAddressDlg* main) : CDialog(IDD_MODIFYGROUP, main), m_main(main)
{
}

BOOL CModifyGroupDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_listGroups.SubclassDlgItem(IDC_GROUP_LIST, this);
    SetUpCheckedList(m_listGroups);
    FillGroupRows(m_listGroups, 160, 50);
    CListCtrl& main = m_main->PhoneBookList();
    int first = main.GetNextItem(-1, LVNI_SELECTED);
    // The checks start from the first selected entry's groups; with nothing selected, number 0 is
    // used.
    int number = first >= 0 ? ReadNumber(main.GetItemText(first, 0)) : 0;
    for (size_t i = 0; i < g_phoneBook.groups.size(); ++i) {
        bool member = g_phoneBook.IsMember(i, number);
        m_listGroups.SetCheck(static_cast<int>(i), member);
        // m_initialChecks records each starting state, so OnOK can tell which checks the user
        // changed.
        m_initialChecks.push_back(member);
    }
    return TRUE;
}

void CModifyGroupDlg::OnColumnClick(NMHDR* header, LRESULT*)
{
    if (IsHeaderColumn0(header))
        ToggleAllChecks(m_listGroups, m_listGroups.GetItemCount());
}

void CModifyGroupDlg::OnOK()
{
    // The checks started from the first selected entry's groups: only the groups whose check the user
    // changed are applied to the selected entries; the others keep each entry's own membership.
    CListCtrl& main = m_main->PhoneBookList();
    bool showFull = true;
    for (int row = main.GetNextItem(-1, LVNI_SELECTED); row >= 0; row = main.GetNextItem(row, LVNI_SELECTED)) {
        int number = ReadNumber(main.GetItemText(row, 0));
        // Example: the first entry is in group A, the second in B, and the user also checks C.
        // Both entries join C, A is left untouched for each entry, and the second entry does not
        // join A.
        for (int g = 0; g < m_listGroups.GetItemCount() && g < static_cast<int>(m_initialChecks.size()); ++g) {
            bool checked = m_listGroups.GetCheck(g) != FALSE;
            if (checked != m_initialChecks[g])
                g_phoneBook.SetGroupMembershipAt(static_cast<size_t>(g), number, checked, &showFull);
        }
        // Column 3 is rewritten from the book, so each row shows its own entry's full group text.
        main.SetItemText(row, 3, qo::W(g_phoneBook.GroupTextOf(number)));
    }
    EndDialog(IDOK);
}

BOOL CModifyGroupDlg::OnHelpInfo()
{
    ShowHelpContext(m_hWnd, 6012);
    return TRUE;
}
