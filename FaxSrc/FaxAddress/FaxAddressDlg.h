// The address book's main dialog (template 102): recipients on the left, the phone book on the right.
#pragma once
#include "QoAfx.h"
#include "FaxAddressRes.h"
#include "PhoneBook.h"
#include "QoControls.h"
#include <string>
#include <vector>

// The dialog's own timer; timers 4 and 5 and the device link's messages (WM_USER+201 to 203) belong to the
// phone-book transfer (PhoneBookTransfer.h, DeviceLink.h).
enum FaxAddressTimers { TIMER_TOPMOST = 6 };

class CFaxAddressDlg : public CDialog, public IPhoneBookView {
public:
    explicit CFaxAddressDlg(CWnd* parent = nullptr);
    ~CFaxAddressDlg() override;

    // --- for the job files, the device link and the cover page
    // Column 1 (fax number) of every recipient row, first to last.
    std::vector<std::u16string> RecipientNumbers() const;
    std::u16string FaxNumberText() const { return GetDlgItemText(IDC_FAXNUMBER); }
    bool UseCover() const { return m_useCover; }
    bool PhoneBookLoaded() const { return m_loaded; }
    bool PhoneBookModified() const { return m_modified; }
    void SetPhoneBookLoaded(bool loaded) { m_loaded = loaded; }
    void SetPhoneBookModified(bool modified) { m_modified = modified; }
    // Read, Write and Send during a transfer; the enabling rules again at its end.
    void DisableTransferButtons();
    void EnableAfterTransfer();
    // After a successful read: every editing button by its rule.
    void UpdatePhoneBookButtons();
    void RefreshPhoneBookList();
    void FillGroupFilterList();

    // --- the enabling rules, each sets its controls to exactly the rule's value
    void UpdateSendButton();
    void UpdateWriteButton();
    void UpdateAddImportButtons();
    void UpdateSelectionButtons();

    // --- also used by the entry and group dialogs
    CListCtrl& PhoneBookList() { return m_listPhoneBook; }
    CComboBox& GroupFilter() { return m_comboGroup; }
    // Marks the model changed and re-evaluates Write (and Add and Import).
    void ModelChanged();

    // IPhoneBookView
    void ShowMessage(UINT textId, UINT titleId) override;
    void OnGroupAppended(const std::u16string& name) override;
    void OnGroupRemoved(int groupIndex) override;

    // The recipient rules (public for the in-process tests).
    // dupMessage / fullMessage: in and out, cleared once their message was shown.
    void AddRecipient(const std::u16string& name, const std::u16string& fax, bool* dupMessage, bool* fullMessage);
    void Search(const std::u16string& text);
    void SortByColumn(int column);
    void ShowGroupView(int filterIndex);
    void FillPhoneBookList();
    void TogglePhoneBookPane();

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    void OnAddEntry();
    void OnDeleteEntries();
    void OnModifyEntry();
    void OnManageGroups();
    void OnRead();
    void OnWrite();
    void OnViewByGroup();
    void OnViewByEntry();
    void OnGroupFilterChange();
    void OnFind();
    void OnTogglePane();
    void OnToRecipients();
    void OnAddRecipient();
    void OnAddToPhoneBook();
    void OnDeleteRecipients();
    void OnFromRecipients();
    void OnUseCover();
    void OnCoverSettings();
    void OnImport();
    void OnExport();
    void OnSend();
    void OnCancelButton();
    void OnHelpButton();
    void OnUsbReadArm();
    void OnChangeGroup();
    void OnNameChange();
    void OnFaxChange();
    void OnPhoneBookItemChanged(NMHDR*, LRESULT*);
    void OnRecipientItemChanged(NMHDR*, LRESULT*);
    void OnPhoneBookDblClk(NMHDR*, LRESULT*);
    void OnPhoneBookRClick(NMHDR*, LRESULT*);
    void OnPhoneBookColumnClick(NMHDR*, LRESULT*);
    void OnTimer(UINT_PTR id);
    LRESULT OnHelpInfo(WPARAM, LPARAM);
    LRESULT OnDeviceMessage(WPARAM, LPARAM);
    LRESULT OnSocketMessage(WPARAM, LPARAM);
    LRESULT OnLinkFailed(WPARAM, LPARAM);
    void OnDestroy();
    void OnPaint();
    HICON OnQueryDragIcon();
    DECLARE_MESSAGE_MAP()

private:
    bool MatchesSearch(const Tag_PhoneInfo& e) const;
    void AppendEntryRow(const Tag_PhoneInfo& e, const std::u16string& groupText);
    void AppendGroupMembers(size_t groupIndex);
    void AppendUngrouped();
    void RemoveSelectedRecipients(UINT titleId);
    std::vector<int> SelectedRows(const CListCtrl& list) const;

    CQoEdit m_editFax, m_editName, m_editSearch;
    CQoButton m_btnRead, m_btnWrite, m_btnToRecipients, m_btnFromRecipients;
    CListCtrl m_listPhoneBook, m_listRecipients;
    CComboBox m_comboGroup;
    HICON m_icon = nullptr;

    bool m_groupView = false;
    bool m_paneShown = true;
    bool m_measured = false;
    int m_fullWidth = 0, m_fullHeight = 0, m_compactWidth = 0;
    std::u16string m_searchText;
    bool m_searchActive = false;
    bool m_useCover = false;
    bool m_loaded = false;
    bool m_modified = false;
    int m_topmostTicks = 0;
};

// The help context of a control of the main dialog or the cover settings dialog; fallback when none.
DWORD HelpContextForControl(int controlId, DWORD fallback);
