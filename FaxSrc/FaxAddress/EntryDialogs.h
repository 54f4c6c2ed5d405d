// The dialogs that edit the phone book for the main dialog: one entry (129), the group list (130), one
// group and its members (131) and the groups of the selected entries (132).
#pragma once
#include "QoAfx.h"
#include "FaxAddressRes.h"
#include "QoControls.h"
#include <string>
#include <vector>

class CFaxAddressDlg;

// Adds or modifies one speed-dial entry.
class CAddItemDlg : public CDialog {
public:
    CAddItemDlg(CFaxAddressDlg* main, bool modify);
    // In and out: the entry's speed-dial number, name, fax number; out in modify mode: its group text.
    std::u16string m_number, m_name, m_fax, m_groupText;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnGroupChange();
    void OnGroupListColumnClick(NMHDR*, LRESULT*);
    BOOL OnHelpInfo();
    DECLARE_MESSAGE_MAP()

private:
    UINT Title() const { return m_modify ? IDS_MODIFY : IDS_ADD; }
    void ShowNewGroupName(bool show);

    CFaxAddressDlg* m_main;
    bool m_modify;
    int m_previousNumber = 0;
    CComboBox m_comboGroup, m_comboNumber;
    CListCtrl m_listGroups;
    CQoEdit m_editName, m_editFax, m_editNewGroup;
};

// Adds a group or changes its name and members.
class CGroupNameSetDlg : public CDialog {
public:
    CGroupNameSetDlg(CFaxAddressDlg* main, bool modify, const std::u16string& name = {});
    std::u16string m_groupName;  // in and out

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnColumnClick(NMHDR*, LRESULT*);
    BOOL OnHelpInfo();
    DECLARE_MESSAGE_MAP()

private:
    UINT Title() const { return m_modify ? IDS_MODIFY : IDS_ADD; }

    CFaxAddressDlg* m_main;
    bool m_modify;
    std::u16string m_previousName;
    CQoEdit m_editName;
    CListCtrl m_listMembers;
};

// Lists the groups: add, delete, modify.
class CGroupSetDlg : public CDialog {
public:
    explicit CGroupSetDlg(CFaxAddressDlg* main);

protected:
    BOOL OnInitDialog() override;
    void OnAdd();
    void OnDelete();
    void OnModify();
    void OnItemChanged(NMHDR*, LRESULT*);
    void OnDblClk(NMHDR*, LRESULT*);
    BOOL OnHelpInfo();
    DECLARE_MESSAGE_MAP()

private:
    void Rebuild();
    void UpdateButtons();
    void ModelChanged();

    CFaxAddressDlg* m_main;
    CListCtrl m_listGroups;
};

// Sets the groups of the entries selected in the main dialog's phone-book list.
class CModifyGroupDlg : public CDialog {
public:
    explicit CModifyGroupDlg(CFaxAddressDlg* main);

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnColumnClick(NMHDR*, LRESULT*);
    BOOL OnHelpInfo();
    DECLARE_MESSAGE_MAP()

private:
    CFaxAddressDlg* m_main;
    CListCtrl m_listGroups;
    std::vector<bool> m_initialChecks;
};

// A click on the header of column 0 of a checked list: every row (of the first limit) takes the opposite of
// row 0's state.
void ToggleAllChecks(CListCtrl& list, int limit);
