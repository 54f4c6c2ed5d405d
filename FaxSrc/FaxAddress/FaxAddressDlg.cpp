/*
 * Runs the main address book dialog, which has a recipient list and a phone-book pane that can be
 * hidden. The pane shows g_phoneBook either by entry or by group, with a group filter and a
 * one-shot search. Work on the device, the job files and the cover page is handed to
 * FaxAddressLink(), including the three device messages and every timer except the topmost one.
 * m_loaded and m_modified gate the phone-book and Write buttons, and the entry dialogs change
 * g_phoneBook directly before this dialog redraws. OnInitDialog registers the dialog as the phone
 * book's view before filling the lists and starting the device link, and OnDestroy stops the link
 * before saving the cover defaults.
 */
#include "FaxAddressDlg.h"
#include "AddrTrace.h"
#include "DeviceLink.h"
#include "EntryDialogs.h"
#include "FaxAddressGlobals.h"
#include "FaxAddressLanguage.h"
#include "FaxAddressLink.h"
#include "FaxAddressRes.h"
#include "FaxJobFiles.h"
#include "InputFilter.h"
#include "MsgTipDlg.h"
#include "PhoneBookExchange.h"
#include "QoWide.h"
#include <algorithm>
#include <cstdlib>
#include <map>
#include <shellapi.h>

void IFaxAddressLink::OnSend(CFaxAddressDlg& dlg)
{
    // Ending with IDOK makes the application exit with code 0.
    dlg.EndDialog(IDOK);
}

namespace {

// Context help of the main dialog and the cover page settings dialog, searched in this order.
const struct {
    int control;
    DWORD context;
} kHelpMap[] = {
    {IDC_NAME, 4001}, {IDC_FAXNUMBER, 4002}, {IDC_ADD_RECIPIENT, 4003}, {IDC_TO_RECIPIENTS, 4003},
    {IDC_ADD_PHONEBOOK, 4004}, {IDC_RCPT_LIST, 4005}, {IDC_RCPT_DELETE, 4006}, {IDC_FROM_RECIPIENTS, 4006},
    {IDC_TOGGLE_PANE, 4007}, {IDC_SEND, 4008}, {IDC_CANCEL_SEND, 4009}, {IDC_USE_COVER, 4010},
    {IDC_COVER_PREVIEW_FRAME, 5001}, {IDC_COVER_STYLE, 5002}, {IDC_COVER_LANGUAGE, 5002},
    {IDC_COVER_RECIPIENT, 5003}, {IDC_COVER_SENDER, 5003}, {IDC_COVER_SUBJECT, 5003}, {IDC_COVER_REMARKS, 5003},
    {IDC_COVER_DATE, 5003}, {IDC_COVER_SAVE_DEFAULT, 5004}, {IDC_VIEW_GROUP, 6001}, {IDC_GROUP_FILTER, 6001},
    {IDC_VIEW_ENTRY, 6002}, {IDC_SEARCH, 6003}, {IDC_FIND, 6003}, {IDC_PB_LIST, 6004}, {IDC_PB_ADD, 6005},
    {IDC_PB_DELETE, 6006}, {IDC_PB_MODIFY, 6007}, {IDC_PB_READ, 6008}, {IDC_PB_WRITE, 6009}, {IDC_IMPORT, 6010},
    {IDC_EXPORT, 6011}, {IDM_CHANGE_GROUP, 6012}, {IDC_MANAGE_GROUPS, 6013},
};

}  // namespace

DWORD HelpContextForControl(int controlId, DWORD fallback)
{
    // The table is searched in order and the first row for the control wins; a control not in the
    // table gets the fallback.
    for (const auto& row : kHelpMap)
        if (row.control == controlId)
            return row.context == static_cast<DWORD>(-1) ? fallback : row.context;
    return fallback;
}

BEGIN_MESSAGE_MAP(CFaxAddressDlg, CDialog)
    ON_BN_CLICKED(IDC_PB_ADD, &CFaxAddressDlg::OnAddEntry)
    ON_BN_CLICKED(IDC_PB_DELETE, &CFaxAddressDlg::OnDeleteEntries)
    ON_BN_CLICKED(IDC_PB_MODIFY, &CFaxAddressDlg::OnModifyEntry)
    ON_BN_CLICKED(IDC_MANAGE_GROUPS, &CFaxAddressDlg::OnManageGroups)
    ON_BN_CLICKED(IDC_PB_READ, &CFaxAddressDlg::OnRead)
    ON_BN_CLICKED(IDC_PB_WRITE, &CFaxAddressDlg::OnWrite)
    ON_BN_CLICKED(IDC_VIEW_GROUP, &CFaxAddressDlg::OnViewByGroup)
    ON_BN_CLICKED(IDC_VIEW_ENTRY, &CFaxAddressDlg::OnViewByEntry)
    ON_CBN_SELCHANGE(IDC_GROUP_FILTER, &CFaxAddressDlg::OnGroupFilterChange)
    ON_BN_CLICKED(IDC_FIND, &CFaxAddressDlg::OnFind)
    ON_BN_CLICKED(IDC_TOGGLE_PANE, &CFaxAddressDlg::OnTogglePane)
    ON_BN_CLICKED(IDC_TO_RECIPIENTS, &CFaxAddressDlg::OnToRecipients)
    ON_BN_CLICKED(IDC_ADD_RECIPIENT, &CFaxAddressDlg::OnAddRecipient)
    ON_BN_CLICKED(IDC_ADD_PHONEBOOK, &CFaxAddressDlg::OnAddToPhoneBook)
    ON_BN_CLICKED(IDC_RCPT_DELETE, &CFaxAddressDlg::OnDeleteRecipients)
    ON_BN_CLICKED(IDC_FROM_RECIPIENTS, &CFaxAddressDlg::OnFromRecipients)
    ON_BN_CLICKED(IDC_USE_COVER, &CFaxAddressDlg::OnUseCover)
    ON_BN_CLICKED(IDC_COVER_SETTINGS, &CFaxAddressDlg::OnCoverSettings)
    ON_BN_CLICKED(IDC_IMPORT, &CFaxAddressDlg::OnImport)
    ON_BN_CLICKED(IDC_EXPORT, &CFaxAddressDlg::OnExport)
    ON_BN_CLICKED(IDC_SEND, &CFaxAddressDlg::OnSend)
    ON_BN_CLICKED(IDC_CANCEL_SEND, &CFaxAddressDlg::OnCancelButton)
    ON_BN_CLICKED(IDC_HELP_BUTTON, &CFaxAddressDlg::OnHelpButton)
    ON_COMMAND(IDC_USB_READ_ARM, &CFaxAddressDlg::OnUsbReadArm)
    ON_COMMAND(IDM_CHANGE_GROUP, &CFaxAddressDlg::OnChangeGroup)
    ON_EN_CHANGE(IDC_NAME, &CFaxAddressDlg::OnNameChange)
    ON_EN_CHANGE(IDC_FAXNUMBER, &CFaxAddressDlg::OnFaxChange)
    ON_NOTIFY(LVN_ITEMCHANGED, IDC_PB_LIST, &CFaxAddressDlg::OnPhoneBookItemChanged)
    ON_NOTIFY(LVN_ITEMCHANGED, IDC_RCPT_LIST, &CFaxAddressDlg::OnRecipientItemChanged)
    ON_NOTIFY(NM_DBLCLK, IDC_PB_LIST, &CFaxAddressDlg::OnPhoneBookDblClk)
    ON_NOTIFY(NM_RCLICK, IDC_PB_LIST, &CFaxAddressDlg::OnPhoneBookRClick)
    ON_NOTIFY(LVN_COLUMNCLICK, IDC_PB_LIST, &CFaxAddressDlg::OnPhoneBookColumnClick)
    ON_WM_TIMER(&CFaxAddressDlg::OnTimer)
    ON_MESSAGE(WM_HELP, &CFaxAddressDlg::OnHelpInfo)
    ON_MESSAGE(WM_DEVICE_REPLY, &CFaxAddressDlg::OnDeviceMessage)
    ON_MESSAGE(WM_DEVICE_SOCKET, &CFaxAddressDlg::OnSocketMessage)
    ON_MESSAGE(WM_DEVICE_LINKFAILED, &CFaxAddressDlg::OnLinkFailed)
    ON_MESSAGE(WM_DESTROY, &CFaxAddressDlg::OnDestroy)
    ON_MESSAGE(WM_PAINT, &CFaxAddressDlg::OnPaint)
    ON_MESSAGE(WM_QUERYDRAGICON, &CFaxAddressDlg::OnQueryDragIcon)
END_MESSAGE_MAP()

CFaxAddressDlg::CFaxAddressDlg(CWnd* parent) : CDialog(IDD_FAXADDRESS, parent)
{
}

CFaxAddressDlg::~CFaxAddressDlg()
{
    // The view is cleared only if it still points at this dialog.
    if (g_phoneBook.View() == this)
        g_phoneBook.SetView(nullptr);
}

BOOL CFaxAddressDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // The view is set before the controls are subclassed, so OnGroupAppended and OnGroupRemoved
    // check IsWindow and ignore calls that come before the filter combo exists.
    g_phoneBook.SetView(this);

    // The work folder of the job files; without an application-data folder the job cannot be handed on.
    if (!GetFaxWorkFolder(g_faxAddr.FaxWorkFolder))
        ::MessageBoxW(m_hWnd, L"SHGetFolderPathA ERROR", nullptr, MB_OK);
    g_faxAddr.HelpFilePath = GetHelpFilePath();
    FaxAddressLink().LoadCoverDefaults(*this);

    // LR_SHARED loads the icon as a shared system icon, so it is kept for the whole run and never
    // destroyed here.
    m_icon = static_cast<HICON>(LoadImageW(AfxGetInstanceHandle(), MAKEINTRESOURCEW(IDR_MAINFRAME), IMAGE_ICON, 0,
                                           0, LR_DEFAULTSIZE | LR_SHARED));
    SetIcon(m_icon, TRUE);
    SetIcon(m_icon, FALSE);

    m_listPhoneBook.SubclassDlgItem(IDC_PB_LIST, this);
    m_listRecipients.SubclassDlgItem(IDC_RCPT_LIST, this);
    m_comboGroup.SubclassDlgItem(IDC_GROUP_FILTER, this);
    m_editFax.SubclassDlgItem(IDC_FAXNUMBER, this);
    m_editName.SubclassDlgItem(IDC_NAME, this);
    m_editSearch.SubclassDlgItem(IDC_SEARCH, this);
    m_btnRead.SubclassDlgItem(IDC_PB_READ, this);
    m_btnWrite.SubclassDlgItem(IDC_PB_WRITE, this);
    m_btnToRecipients.SubclassDlgItem(IDC_TO_RECIPIENTS, this);
    m_btnFromRecipients.SubclassDlgItem(IDC_FROM_RECIPIENTS, this);

    m_listPhoneBook.InsertColumn(0, qo::W(LoadResString(IDS_COL_SPEEDDIAL)), LVCFMT_LEFT, 80);
    m_listPhoneBook.InsertColumn(1, qo::W(LoadResString(IDS_COL_NAME)), LVCFMT_LEFT, 100);
    m_listPhoneBook.InsertColumn(2, qo::W(LoadResString(IDS_COL_FAX)), LVCFMT_LEFT, 100);
    m_listPhoneBook.InsertColumn(3, qo::W(LoadResString(IDS_COL_GROUP)), LVCFMT_LEFT, 500);
    m_listRecipients.InsertColumn(0, qo::W(LoadResString(IDS_COL_NAME)), LVCFMT_LEFT, 100);
    m_listRecipients.InsertColumn(1, qo::W(LoadResString(IDS_COL_FAX)), LVCFMT_LEFT, 180);
    m_listPhoneBook.SetExtendedStyle(m_listPhoneBook.GetExtendedStyle() | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    m_listRecipients.SetExtendedStyle(m_listRecipients.GetExtendedStyle() | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);

    FillPhoneBookList();
    // The group filter holds its two own items from the start, so that its items always stand for
    // "all groups", "no group" and the groups in group order.
    FillGroupFilterList();
    // The dialog starts in entry view, so the group filter stays disabled until group view is
    // chosen.
    CheckRadioButton(IDC_VIEW_GROUP, IDC_VIEW_ENTRY, IDC_VIEW_ENTRY);
    m_comboGroup.EnableWindow(FALSE);
    m_groupView = false;

    // The device link is started only after the lists exist, since its messages come back to this
    // dialog.
    FaxAddressLink().StartDeviceLink(*this);

    OnNameChange();
    UpdateSelectionButtons();
    UpdateSendButton();
    UpdateAddImportButtons();
    UpdatePhoneBookButtons();

    m_editName.SetTipText(LoadResString(IDS_TIP_NAME));
    m_editName.SetMaxLength(kPhoneTextBytes);
    m_editName.SetFilter(FILTER_NAME);
    m_editFax.SetTipText(LoadResString(IDS_TIP_FAX));
    m_editFax.SetMaxLength(kPhoneTextBytes);
    m_editFax.SetFilter(FILTER_NUMBER);
    m_editSearch.SetTipText(LoadResString(IDS_TIP_SEARCH));
    m_editSearch.SetFilter(FILTER_SEARCH);
    m_btnFromRecipients.SetTipText(LoadResString(IDS_TIP_REMOVE_RECIPIENT));
    m_btnToRecipients.SetTipText(LoadResString(IDS_ADD_TO_RECIPIENTS));
    m_btnRead.SetTipText(LoadResString(IDS_TIP_READ));
    m_btnWrite.SetTipText(LoadResString(IDS_TIP_WRITE));

    CenterWindow();
    // The first call measures the full and the compact dialog sizes and flips m_paneShown.
    TogglePhoneBookPane();

    ShowWindow(SW_SHOW);
    // The dialog is made topmost now, and the one-second timer repeats this for a few ticks.
    SetWindowPos(HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
    SetForegroundWindow();
    m_editFax.SetFocus();
    SetTimer(TIMER_TOPMOST, 1000);
    // The focus was set here: the system must not move it to the first control.
    return FALSE;
}

// ---- enabling rules

void CFaxAddressDlg::OnNameChange()
{
    std::u16string name = TrimLeadingBlanks(GetDlgItemText(IDC_NAME));
    // Add-recipient needs a fax number. Add-to-phone-book also needs a name that is not only
    // leading blanks: "  Ann" counts, "  " does not.
    bool haveFax = ::GetWindowTextLengthW(GetDlgItemHwnd(IDC_FAXNUMBER)) > 0;
    ::EnableWindow(GetDlgItemHwnd(IDC_ADD_RECIPIENT), haveFax);
    ::EnableWindow(GetDlgItemHwnd(IDC_ADD_PHONEBOOK), haveFax && !name.empty());
}

void CFaxAddressDlg::OnFaxChange()
{
    OnNameChange();
    UpdateSendButton();
}

void CFaxAddressDlg::UpdateSendButton()
{
    // Send is possible with at least one recipient or with a fax number typed but not yet added.
    bool enable = m_listRecipients.GetItemCount() > 0 || ::GetWindowTextLengthW(GetDlgItemHwnd(IDC_FAXNUMBER)) > 0;
    ::EnableWindow(GetDlgItemHwnd(IDC_SEND), enable);
}

void CFaxAddressDlg::UpdateWriteButton()
{
    // Write needs a phone book read from the device and changed since.
    m_btnWrite.EnableWindow(m_loaded && m_modified);
}

void CFaxAddressDlg::UpdateAddImportButtons()
{
    // Add and Import need a loaded book with fewer than kMaxPhoneEntries entries.
    bool room = m_loaded && g_phoneBook.entries.size() < static_cast<size_t>(kMaxPhoneEntries);
    ::EnableWindow(GetDlgItemHwnd(IDC_PB_ADD), room);
    ::EnableWindow(GetDlgItemHwnd(IDC_IMPORT), room);
}

void CFaxAddressDlg::UpdateSelectionButtons()
{
    ::EnableWindow(GetDlgItemHwnd(IDC_RCPT_DELETE), m_listRecipients.GetSelectedCount() > 0);
    bool selected = m_loaded && m_listPhoneBook.GetSelectedCount() > 0;
    ::EnableWindow(GetDlgItemHwnd(IDC_PB_DELETE), selected);
    ::EnableWindow(GetDlgItemHwnd(IDC_PB_MODIFY), selected);
}

void CFaxAddressDlg::UpdatePhoneBookButtons()
{
    UpdateAddImportButtons();
    UpdateSelectionButtons();
    ::EnableWindow(GetDlgItemHwnd(IDC_MANAGE_GROUPS), m_loaded);
    ::EnableWindow(GetDlgItemHwnd(IDC_EXPORT), m_loaded);
    UpdateWriteButton();
}

void CFaxAddressDlg::DisableTransferButtons()
{
    // Used during a device transfer. EnableAfterTransfer turns Read back on unconditionally, while
    // Write and Send follow their own rules again.
    m_btnWrite.EnableWindow(FALSE);
    m_btnRead.EnableWindow(FALSE);
    ::EnableWindow(GetDlgItemHwnd(IDC_SEND), FALSE);
}

void CFaxAddressDlg::EnableAfterTransfer()
{
    m_btnRead.EnableWindow(TRUE);
    UpdateWriteButton();
    UpdateSendButton();
}

void CFaxAddressDlg::ModelChanged()
{
    // Called after each phone-book edit: it marks the book modified and rechecks Write, Add and
    // Import.
    m_modified = true;
    UpdateWriteButton();
    UpdateAddImportButtons();
}

void CFaxAddressDlg::OnPhoneBookItemChanged(NMHDR*, LRESULT*)
{
    UpdateSelectionButtons();
}

void CFaxAddressDlg::OnRecipientItemChanged(NMHDR*, LRESULT*)
{
    UpdateSelectionButtons();
}

// ---- the phone-book list

bool CFaxAddressDlg::MatchesSearch(const Tag_PhoneInfo& e) const
{
    // The search applies only during Search's refresh. Both sides are ASCII-lowered, so "ab"
    // matches the name "ABC" or any fax number containing "ab".
    if (!m_searchActive)
        return true;
    return AsciiLower(AnsiFieldText(e.szName)).find(m_searchText) != std::u16string::npos ||
           AsciiLower(AnsiFieldText(e.szFaxNumber)).find(m_searchText) != std::u16string::npos;
}

void CFaxAddressDlg::AppendEntryRow(const Tag_PhoneInfo& e, const std::u16string& groupText)
{
    // Rows are always appended at the end, so the list keeps the order of the calls.
    int row = m_listPhoneBook.InsertItem(m_listPhoneBook.GetItemCount(), qo::W(NumberText(e.nSpeedDial)));
    m_listPhoneBook.SetItemText(row, 1, qo::W(AnsiFieldText(e.szName)));
    m_listPhoneBook.SetItemText(row, 2, qo::W(AnsiFieldText(e.szFaxNumber)));
    m_listPhoneBook.SetItemText(row, 3, qo::W(groupText));
}

void CFaxAddressDlg::FillPhoneBookList()
{
    ListRedrawPause pause(m_listPhoneBook);
    m_listPhoneBook.DeleteAllItems();
    for (const Tag_PhoneInfo& e : g_phoneBook.entries)
        if (MatchesSearch(e))
            AppendEntryRow(e, g_phoneBook.GroupTextOf(e.nSpeedDial));
    // Scrolls back to the top after the refill.
    m_listPhoneBook.EnsureVisible(0, FALSE);
    UpdateSelectionButtons();
}

void CFaxAddressDlg::AppendGroupMembers(size_t groupIndex)
{
    if (groupIndex >= g_phoneBook.groups.size())
        return;
    const Tag_GroupInfo group = g_phoneBook.groups[groupIndex];
    std::u16string name = g_phoneBook.GroupName(groupIndex);
    // Zero marks an empty member slot, and members with no matching entry are skipped. Column 3
    // shows only this group's name, not the entry's full group text.
    for (BYTE member : group.Members) {
        if (member == 0)
            continue;
        const Tag_PhoneInfo* e = g_phoneBook.FindEntry(member);
        if (e && MatchesSearch(*e))
            AppendEntryRow(*e, name);
    }
    m_listPhoneBook.EnsureVisible(0, FALSE);
}

void CFaxAddressDlg::AppendUngrouped()
{
    std::u16string noGroup = LoadResString(IDS_NO_GROUP);
    for (const Tag_PhoneInfo& e : g_phoneBook.entries)
        if (g_phoneBook.IsUngrouped(e.nSpeedDial) && MatchesSearch(e))
            AppendEntryRow(e, noGroup);
    m_listPhoneBook.EnsureVisible(0, FALSE);
}

void CFaxAddressDlg::ShowGroupView(int filterIndex)
{
    // Items of the group filter: 0 all groups, 1 no group, 2 + n the group at position n.
    ListRedrawPause pause(m_listPhoneBook);
    m_listPhoneBook.DeleteAllItems();
    // Item 0, or no selection (-1), shows each group's members in group order and then the
    // ungrouped entries, so an entry in two groups appears twice.
    if (filterIndex <= 0) {
        for (size_t i = 0; i < g_phoneBook.groups.size(); ++i)
            AppendGroupMembers(i);
        AppendUngrouped();
    } else if (filterIndex == 1) {
        AppendUngrouped();
    } else {
        AppendGroupMembers(static_cast<size_t>(filterIndex - 2));
    }
    UpdateSelectionButtons();
}

void CFaxAddressDlg::RefreshPhoneBookList()
{
    if (!m_groupView) {
        FillPhoneBookList();
        return;
    }
    int sel = m_comboGroup.GetCurSel();
    // No selection is treated as "all groups" and made visible in the combo.
    if (sel < 0) {
        sel = 0;
        m_comboGroup.SetCurSel(0);
    }
    ShowGroupView(sel);
}

void CFaxAddressDlg::FillGroupFilterList()
{
    // Remembers the selected group by its name and selects exactly that name again.
    int sel = m_comboGroup.GetCurSel();
    // Only groups (item 2 or later) are remembered by name. Example: "Sales" selected as item 4
    // and now at index 1 is selected again as item 3; a name that is gone falls back to item 0,
    // and item 1 stays item 1.
    std::u16string remembered = sel >= 2 ? m_comboGroup.GetLBText(sel) : std::u16string();
    m_comboGroup.ResetContent();
    m_comboGroup.AddString(qo::W(LoadResString(IDS_ALL_GROUPS)));
    m_comboGroup.AddString(qo::W(LoadResString(IDS_NO_GROUP)));
    for (size_t i = 0; i < g_phoneBook.groups.size(); ++i)
        m_comboGroup.AddString(qo::W(g_phoneBook.GroupName(i)));
    int select = sel == 1 ? 1 : 0;
    size_t index = 0;
    if (sel >= 2 && g_phoneBook.FindGroup(remembered, &index))
        select = static_cast<int>(index) + 2;
    m_comboGroup.SetCurSel(select);
}

void CFaxAddressDlg::OnGroupAppended(const std::u16string& name)
{
    if (m_comboGroup.IsWindow())
        m_comboGroup.AddString(qo::W(name));
}

void CFaxAddressDlg::OnGroupRemoved(int groupIndex)
{
    // Group n is item n + 2, and an index past the combo's items is ignored.
    if (m_comboGroup.IsWindow() && groupIndex + 2 < m_comboGroup.GetCount())
        m_comboGroup.DeleteString(groupIndex + 2);
}

void CFaxAddressDlg::ShowMessage(UINT textId, UINT titleId)
{
    ShowTip(textId, titleId, FALSE, this);
}

void CFaxAddressDlg::OnViewByGroup()
{
    // Clicking the radio button that is already checked does nothing, so the list is not rebuilt.
    if (m_groupView)
        return;
    m_groupView = true;
    m_comboGroup.EnableWindow(TRUE);
    int sel = m_comboGroup.GetCurSel();
    ShowGroupView(sel < 0 ? 0 : sel);
}

void CFaxAddressDlg::OnViewByEntry()
{
    if (!m_groupView)
        return;
    m_groupView = false;
    m_comboGroup.EnableWindow(FALSE);
    FillPhoneBookList();
}

void CFaxAddressDlg::OnGroupFilterChange()
{
    int sel = m_comboGroup.GetCurSel();
    ShowGroupView(sel < 0 ? 0 : sel);
}

void CFaxAddressDlg::Search(const std::u16string& text)
{
    std::u16string trimmed = TrimBlanks(text);
    // Blank or all-blank text just refreshes the list unfiltered.
    if (trimmed.empty()) {
        RefreshPhoneBookList();
        return;
    }
    m_searchText = AsciiLower(trimmed);
    m_searchActive = true;
    RefreshPhoneBookList();
    // The flag is cleared right away, so the next refresh of any kind shows every entry again.
    m_searchActive = false;
}

void CFaxAddressDlg::OnFind()
{
    Search(GetDlgItemText(IDC_SEARCH));
}

void CFaxAddressDlg::SortByColumn(int column)
{
    // Only the rows currently shown are sorted, from a snapshot of their four texts; the next
    // refill drops this order.
    const int rows = m_listPhoneBook.GetItemCount();
    const int columns = 4;
    std::vector<std::vector<std::u16string>> texts(rows);
    for (int i = 0; i < rows; ++i)
        for (int c = 0; c < columns; ++c)
            texts[i].push_back(m_listPhoneBook.GetItemText(i, c));
    std::vector<int> order(rows);
    for (int i = 0; i < rows; ++i)
        order[i] = i;
    if (column == 0) {
        // The speed-dial column sorts by number, so 9 comes before 10. The other columns compare
        // UTF-16 code units, and the stable sort keeps rows with equal keys in their current
        // order.
        std::stable_sort(order.begin(), order.end(),
                         [&](int a, int b) { return ReadNumber(texts[a][0]) < ReadNumber(texts[b][0]); });
    } else {
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return texts[a][column] < texts[b][column]; });
    }
    ListRedrawPause pause(m_listPhoneBook);
    // The rows are rebuilt without their selection, hence the button update.
    m_listPhoneBook.DeleteAllItems();
    for (int i : order) {
        int row = m_listPhoneBook.InsertItem(m_listPhoneBook.GetItemCount(), qo::W(texts[i][0]));
        for (int c = 1; c < columns; ++c)
            m_listPhoneBook.SetItemText(row, c, qo::W(texts[i][c]));
    }
    UpdateSelectionButtons();
}

void CFaxAddressDlg::OnPhoneBookColumnClick(NMHDR* header, LRESULT*)
{
    SortByColumn(reinterpret_cast<NMLISTVIEW*>(header)->iSubItem);
}

// ---- the phone-book half

void CFaxAddressDlg::TogglePhoneBookPane()
{
    m_paneShown = !m_paneShown;
    if (!m_measured) {
        RECT window = {};
        GetWindowRect(&window);
        m_fullWidth = window.right - window.left;
        m_fullHeight = window.bottom - window.top;
        RECT box = {};
        ::GetWindowRect(GetDlgItemHwnd(IDC_FAXTO_GROUP), &box);
        ScreenToClient(&box);
        // The compact width keeps the fax-to group box with equal margins on both sides: a box
        // from x 10 to 300 gives 320. The height stays the full height.
        m_compactWidth = box.right + 2 * box.left;
        m_measured = true;
    }
    int show = m_paneShown ? SW_SHOW : SW_HIDE;
    SetDlgItemText(IDC_TOGGLE_PANE, qo::W(LoadResString(m_paneShown ? IDS_HIDE_PHONEBOOK : IDS_SHOW_PHONEBOOK)));
    SetWindowPos(nullptr, 0, 0, m_paneShown ? m_fullWidth : m_compactWidth, m_fullHeight,
                 SWP_NOMOVE | SWP_NOZORDER);
    m_btnToRecipients.ShowWindow(show);
    m_btnFromRecipients.ShowWindow(show);
}

void CFaxAddressDlg::OnTogglePane()
{
    TogglePhoneBookPane();
}

// ---- recipients

std::vector<int> CFaxAddressDlg::SelectedRows(const CListCtrl& list) const
{
    std::vector<int> rows;
    for (int i = list.GetNextItem(-1, LVNI_SELECTED); i >= 0; i = list.GetNextItem(i, LVNI_SELECTED))
        rows.push_back(i);
    return rows;
}

std::vector<std::u16string> CFaxAddressDlg::RecipientNumbers() const
{
    std::vector<std::u16string> numbers;
    for (int i = 0; i < m_listRecipients.GetItemCount(); ++i)
        numbers.push_back(m_listRecipients.GetItemText(i, 1));
    return numbers;
}

void CFaxAddressDlg::AddRecipient(const std::u16string& name, const std::u16string& fax, bool* dupMessage,
                                  bool* fullMessage)
{
    const int rows = m_listRecipients.GetItemCount();
    for (int i = 0; i < rows; ++i) {
        // A recipient counts as already present only when both name and fax match.
        if (m_listRecipients.GetItemText(i, 0) == name && m_listRecipients.GetItemText(i, 1) == fax) {
            // The caller's flags make each message appear once per batch: adding three duplicates
            // shows one message.
            if (*dupMessage) {
                ShowTip(IDS_RECIPIENT_EXISTS, IDS_ADD_TO_RECIPIENTS, FALSE, this);
                *dupMessage = false;
            }
            return;
        }
    }
    if (rows < kMaxRecipients) {
        int row = m_listRecipients.InsertItem(rows, qo::W(name));
        m_listRecipients.SetItemText(row, 1, qo::W(fax));
        m_listRecipients.EnsureVisible(row, FALSE);
        UpdateSendButton();
        return;
    }
    if (*fullMessage) {
        ShowTip(IDS_RECIPIENTS_FULL, IDS_ADD_TO_RECIPIENTS, FALSE, this);
        *fullMessage = false;
    }
}

void CFaxAddressDlg::OnToRecipients()
{
    std::vector<int> rows = SelectedRows(m_listPhoneBook);
    if (rows.empty()) {
        ShowTip(IDS_SELECT_PHONEBOOK_FIRST, IDS_ADD_TO_RECIPIENTS, FALSE, this);
        return;
    }
    bool dup = true, full = true;
    ListRedrawPause pause(m_listRecipients);
    for (int row : rows)
        AddRecipient(m_listPhoneBook.GetItemText(row, 1), m_listPhoneBook.GetItemText(row, 2), &dup, &full);
}

void CFaxAddressDlg::OnAddRecipient()
{
    bool dup = true, full = true;
    // Both fields are trimmed, so the text the duplicate check compares differs from what
    // OnAddToPhoneBook stores.
    AddRecipient(TrimBlanks(GetDlgItemText(IDC_NAME)), TrimBlanks(GetDlgItemText(IDC_FAXNUMBER)), &dup, &full);
}

void CFaxAddressDlg::RemoveSelectedRecipients(UINT titleId)
{
    if (m_listRecipients.GetSelectedCount() == 0)
        return;
    if (ShowTip(IDS_DELETE_RECIPIENTS_ASK, titleId, TRUE, this) != TIP_OK)
        return;
    // Each pass restarts from -1, because deleting a row moves the later rows up.
    for (int i = m_listRecipients.GetNextItem(-1, LVNI_SELECTED); i >= 0;
         i = m_listRecipients.GetNextItem(-1, LVNI_SELECTED))
        m_listRecipients.DeleteItem(i);
    UpdateSendButton();
    UpdateSelectionButtons();
}

void CFaxAddressDlg::OnDeleteRecipients()
{
    RemoveSelectedRecipients(IDS_DELETE_RECIPIENT);
}

void CFaxAddressDlg::OnFromRecipients()
{
    if (m_listRecipients.GetSelectedCount() == 0) {
        ShowTip(IDS_SELECT_RECIPIENTS_FIRST, IDS_DELETE_RECIPIENT, FALSE, this);
        return;
    }
    RemoveSelectedRecipients(IDS_DELETE_RECIPIENT);
}

// ---- phone-book edits

void CFaxAddressDlg::OnAddToPhoneBook()
{
    if (!m_loaded) {
        // Without a book read from the device, the pane is shown so that the Read button is
        // visible along with the message.
        if (!m_paneShown)
            TogglePhoneBookPane();
        ShowTip(IDS_READ_FIRST, IDS_ADD, FALSE, this);
        return;
    }
    std::u16string name = TrimLeadingBlanks(GetDlgItemText(IDC_NAME));
    std::u16string fax = GetDlgItemText(IDC_FAXNUMBER);
    // A negative number means every speed-dial number is in use.
    int number = g_phoneBook.FirstFreeSpeedDialNumber();
    if (number < 0) {
        ShowTip(IDS_PHONEBOOK_FULL, IDS_ADD, FALSE, this);
        return;
    }
    // The new entry gets no group.
    g_phoneBook.AddPhoneEntry(number, name, fax, LoadResString(IDS_NO_GROUP));
    RefreshPhoneBookList();
    ModelChanged();
}

void CFaxAddressDlg::OnAddEntry()
{
    CAddItemDlg dlg(this, false);
    // The dialog has already changed g_phoneBook and refreshed this list; only the modified state
    // is left to set.
    if (dlg.DoModal() != IDCANCEL)
        ModelChanged();
}

void CFaxAddressDlg::OnDeleteEntries()
{
    if (m_listPhoneBook.GetSelectedCount() == 0) {
        ShowTip(IDS_SELECT_PHONEBOOK_ROWS, IDS_DELETE, FALSE, this);
        return;
    }
    if (ShowTip(IDS_DELETE_RECIPIENTS_ASK, IDS_DELETE, TRUE, this) != TIP_OK)
        return;
    for (int row = m_listPhoneBook.GetNextItem(-1, LVNI_SELECTED); row >= 0;
         row = m_listPhoneBook.GetNextItem(-1, LVNI_SELECTED)) {
        g_phoneBook.DeletePhoneEntry(ReadNumber(m_listPhoneBook.GetItemText(row, 0)),
                                     m_listPhoneBook.GetItemText(row, 1), m_listPhoneBook.GetItemText(row, 2));
        m_listPhoneBook.DeleteItem(row);
    }
    ModelChanged();
    UpdateSelectionButtons();
}

void CFaxAddressDlg::OnModifyEntry()
{
    if (m_listPhoneBook.GetItemCount() == 0)
        return;
    int row = m_listPhoneBook.GetNextItem(-1, LVNI_SELECTED);
    if (row < 0) {
        ShowTip(IDS_SELECT_PHONEBOOK_ROWS, IDS_MODIFY, FALSE, this);
        return;
    }
    // The row's texts before and after the dialog decide whether the book counts as modified; the
    // dialog has already written the change into g_phoneBook.
    std::u16string before[4];
    for (int c = 0; c < 4; ++c)
        before[c] = m_listPhoneBook.GetItemText(row, c);
    CAddItemDlg dlg(this, true);
    dlg.m_number = before[0];
    dlg.m_name = before[1];
    dlg.m_fax = before[2];
    dlg.m_groupText = before[3];
    if (dlg.DoModal() == IDCANCEL)
        return;
    const std::u16string after[4] = {dlg.m_number, dlg.m_name, dlg.m_fax, dlg.m_groupText};
    bool changed = false;
    for (int c = 0; c < 4; ++c) {
        m_listPhoneBook.SetItemText(row, c, qo::W(after[c]));
        changed = changed || after[c] != before[c];
    }
    if (changed) {
        m_modified = true;
        UpdateWriteButton();
    }
}

void CFaxAddressDlg::OnPhoneBookDblClk(NMHDR*, LRESULT*)
{
    if (m_loaded)
        OnModifyEntry();
}

void CFaxAddressDlg::OnPhoneBookRClick(NMHDR*, LRESULT*)
{
    // The menu is offered only on a loaded book with a selection, the same conditions
    // CModifyGroupDlg needs.
    if (!m_loaded || m_listPhoneBook.GetSelectedCount() == 0)
        return;
    CMenu menu;
    menu.CreatePopupMenu();
    menu.AppendMenu(MF_STRING, IDM_CHANGE_GROUP, qo::W(LoadResString(IDS_CHANGE_GROUP)));
    POINT p = {};
    GetCursorPos(&p);
    // Choosing the item sends IDM_CHANGE_GROUP, which reaches OnChangeGroup.
    CMenu::TrackPopupMenu(menu, TPM_LEFTBUTTON, p.x, p.y, this);
}

void CFaxAddressDlg::OnChangeGroup()
{
    CModifyGroupDlg dlg(this);
    dlg.DoModal();
    // The book is marked modified whatever the dialog returned.
    m_modified = true;
    UpdateWriteButton();
}

void CFaxAddressDlg::OnManageGroups()
{
    CGroupSetDlg dlg(this);
    // CGroupSetDlg updates this dialog itself after each change it makes.
    dlg.DoModal();
}

void CFaxAddressDlg::OnImport()
{
    ImportPhoneBook(*this);
}

void CFaxAddressDlg::OnExport()
{
    ExportPhoneBook(*this);
}

// ---- device, job and cover: the link module

void CFaxAddressDlg::OnRead()
{
    FaxAddressLink().OnReadPhoneBook(*this);
}

void CFaxAddressDlg::OnWrite()
{
    FaxAddressLink().OnWritePhoneBook(*this);
}

void CFaxAddressDlg::OnUsbReadArm()
{
    FaxAddressLink().OnUsbReadArm(*this);
}

LRESULT CFaxAddressDlg::OnDeviceMessage(WPARAM wParam, LPARAM lParam)
{
    // The three device messages go to one handler, told apart by their message number.
    return FaxAddressLink().OnDeviceMessage(*this, WM_DEVICE_REPLY, wParam, lParam);
}

LRESULT CFaxAddressDlg::OnSocketMessage(WPARAM wParam, LPARAM lParam)
{
    return FaxAddressLink().OnDeviceMessage(*this, WM_DEVICE_SOCKET, wParam, lParam);
}

LRESULT CFaxAddressDlg::OnLinkFailed(WPARAM wParam, LPARAM lParam)
{
    return FaxAddressLink().OnDeviceMessage(*this, WM_DEVICE_LINKFAILED, wParam, lParam);
}

void CFaxAddressDlg::OnUseCover()
{
    m_useCover = IsDlgButtonChecked(IDC_USE_COVER) == BST_CHECKED;
    ::EnableWindow(GetDlgItemHwnd(IDC_COVER_SETTINGS), m_useCover);
}

void CFaxAddressDlg::OnCoverSettings()
{
    FaxAddressLink().OnCoverSettings(*this);
}

void CFaxAddressDlg::OnSend()
{
    FaxAddressLink().OnSend(*this);
}

void CFaxAddressDlg::OnOK()
{
    // Enter never closes the dialog.
}

void CFaxAddressDlg::OnCancel()
{
    TraceLine(u"OnCancel：2");
    // The link module cleans up the job before the dialog ends. The application then deletes the
    // cover page file when it sees IDCANCEL.
    FaxAddressLink().OnCancelJob(*this);
    EndDialog(IDCANCEL);
}

void CFaxAddressDlg::OnCancelButton()
{
    if (ShowTip(IDS_CANCEL_SEND_ASK, IDS_CANCEL, TRUE, this) == TIP_OK)
        OnCancel();
}

// ---- help, timers, painting, end

void CFaxAddressDlg::OnHelpButton()
{
    ShellExecuteW(m_hWnd, L"open", qo::W(g_faxAddr.HelpFilePath), nullptr, nullptr, SW_SHOWNORMAL);
}

LRESULT CFaxAddressDlg::OnHelpInfo(WPARAM, LPARAM lParam)
{
    const HELPINFO* info = reinterpret_cast<const HELPINFO*>(lParam);
    // Without HELPINFO the control is 0, which matches no row, so context 400 is used.
    ShowHelpContext(m_hWnd, HelpContextForControl(info ? info->iCtrlId : 0, 400));
    return TRUE;
}

void CFaxAddressDlg::OnTimer(UINT_PTR id)
{
    if (id != TIMER_TOPMOST) {
        // Every other timer belongs to the link module's transfer.
        FaxAddressLink().OnTransferTimer(*this, id);
        return;
    }
    // The window is reasserted as topmost on each tick. The timer is killed once the count passes
    // 5, so the sixth tick is the last to run.
    if (++m_topmostTicks > 5)
        KillTimer(TIMER_TOPMOST);
    SetWindowPos(HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
}

void CFaxAddressDlg::OnPaint()
{
    // Only the minimized window is drawn here, with the icon centred in the client area; otherwise
    // default painting is used.
    if (!IsIconic()) {
        Default();
        return;
    }
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(m_hWnd, &ps);
    RECT r = {};
    GetClientRect(&r);
    int cx = GetSystemMetrics(SM_CXICON), cy = GetSystemMetrics(SM_CYICON);
    DrawIcon(dc, (r.right - cx + 1) / 2, (r.bottom - cy + 1) / 2, m_icon);
    EndPaint(m_hWnd, &ps);
}

HICON CFaxAddressDlg::OnQueryDragIcon()
{
    return m_icon;
}

void CFaxAddressDlg::OnDestroy()
{
    KillTimer(TIMER_TOPMOST);
    // The device link is stopped first, since its threads post and send messages to this window.
    FaxAddressLink().StopDeviceLink(*this);
    FaxAddressLink().SaveCoverDefaults(*this);
    if (g_phoneBook.View() == this)
        g_phoneBook.SetView(nullptr);
    Default();
}
