// Dialogs from templates (the module's own resources or the current resource source) and dialog data
// exchange.
#pragma once
#include "QoAfxWnd.h"

#pragma GCC visibility push(hidden)

// One pass of data exchange between a dialog's controls and its members.
class CDataExchange {
public:
    CDataExchange(CWnd* dialog, BOOL saveAndValidate) : m_pDlgWnd(dialog), m_bSaveAndValidate(saveAndValidate) {}
    // The control with this id (nullptr, and the pass fails, when the dialog has none).
    HWND PrepareCtrl(int id);
    // Marks the pass as failed and gives the control of the last PrepareCtrl the focus; later DDX calls of
    // the pass do nothing.
    void Fail();

    CWnd* m_pDlgWnd;
    BOOL m_bSaveAndValidate;  // TRUE: controls to members; FALSE: members to controls
    BOOL m_bFailed = FALSE;
    HWND m_hLastCtrl = nullptr;
};

// Subclasses control id as ctrl (a CWnd-derived wrapper) the first time; later passes do nothing.
void DDX_Control(CDataExchange* dx, int id, CWnd& ctrl);
// A group of radio buttons starting at id (which has WS_GROUP) up to the next WS_GROUP control: value is
// the index of the checked button, -1 when none is checked.
void DDX_Radio(CDataExchange* dx, int id, int& value);
// A check box: BST_UNCHECKED, BST_CHECKED or BST_INDETERMINATE.
void DDX_Check(CDataExchange* dx, int id, int& value);
void DDX_Text(CDataExchange* dx, int id, std::u16string& value);
// A number typed into an edit; text that is not a number fails the pass.
void DDX_Text(CDataExchange* dx, int id, int& value);
// The selected index of a combo box (-1 for none).
void DDX_CBIndex(CDataExchange* dx, int id, int& value);

class CDialog : public CWnd {
public:
    CDialog() = default;
    explicit CDialog(UINT templateId, CWnd* parent = nullptr);

    // Runs the dialog modally with this library's message loop (PreTranslateMessage works); the owner is
    // the parent or else the application's main window, disabled meanwhile. Answers EndDialog's value,
    // -1 when the dialog could not be created.
    virtual INT_PTR DoModal();
    // Creates the dialog modeless (it shows itself when its template has WS_VISIBLE).
    BOOL Create(UINT templateId, CWnd* parent = nullptr);
    BOOL CreateIndirect(LPCDLGTEMPLATEW dlgTemplate, CWnd* parent = nullptr, HINSTANCE instance = nullptr);

    // WM_INITDIALOG: the base moves the members into the controls (UpdateData(FALSE)) and answers TRUE
    // (the system then gives the first control the focus).
    virtual BOOL OnInitDialog();
    // IDOK: UpdateData(TRUE), then EndDialog(IDOK) when it succeeded. IDCANCEL: EndDialog(IDCANCEL).
    virtual void OnOK();
    virtual void OnCancel();
    // Ends a modal dialog with result (the window is destroyed when DoModal returns); a modeless dialog is
    // hidden (the system's EndDialog).
    void EndDialog(int result);
    virtual void DoDataExchange(CDataExchange*) {}
    // TRUE: controls to members; FALSE: members to controls. FALSE when a DDX call failed.
    BOOL UpdateData(BOOL saveAndValidate = TRUE);

    BOOL PreTranslateMessage(MSG* msg) override;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

    UINT m_nIDHelp = 0;
    LPCWSTR m_lpszTemplateName = nullptr;
    CWnd* m_pParentWnd = nullptr;

protected:
    DECLARE_MESSAGE_MAP()

private:
    BOOL CreateFromTemplate(LPCWSTR name, CWnd* parent);
    void OnOKCommand() { OnOK(); }
    void OnCancelCommand() { OnCancel(); }
    bool m_bModal = false;
    bool m_bContinueModal = false;
    INT_PTR m_nModalResult = -1;
};

// The extended dialog class of the original library; nothing beyond CDialog is used here.
class CDialogEx : public CDialog {
public:
    using CDialog::CDialog;
};

#pragma GCC visibility pop
