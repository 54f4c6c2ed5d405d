/*
 * Runs dialogs from templates, either modeless through Create and CreateIndirect or modal through
 * DoModal's own message loop. Creation calls CreateDialogIndirectParamW inside a CreationHook, so
 * the CDialog object subclasses the new window from its first message. OnWndMsg then turns
 * WM_INITDIALOG into OnInitDialog. Data moves through UpdateData and DoDataExchange: OnInitDialog
 * fills the controls, and OnOK reads them and ends the dialog only when that succeeds. In modal
 * mode, EndDialog just stores the result and stops the loop; DoModal then re-enables the owner and
 * destroys the window.
 */
#include "AfxState.h"

namespace {

// Every message goes through the dialog object (its window is subclassed while it is created); the
// dialog procedure only keeps the system's dialog manager running.
INT_PTR CALLBACK AfxDlgProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

// Only keyboard and mouse input goes to IsDialogMessageW, which handles Tab, arrow keys and the
// default button.
bool IsInputMessage(UINT message)
{
    return (message >= WM_KEYFIRST && message <= WM_KEYLAST) || (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST);
}

}  // namespace

// The template id doubles as the help id.
CDialog::CDialog(UINT templateId, CWnd* parent)
    : m_nIDHelp(templateId), m_lpszTemplateName(MAKEINTRESOURCEW(templateId)), m_pParentWnd(parent)
{
}

BOOL CDialog::CreateIndirect(LPCDLGTEMPLATEW dlgTemplate, CWnd* parent, HINSTANCE instance)
{
    // A null template, as CreateFromTemplate passes after a failed resource load, yields FALSE, as
    // does an object that already has a window.
    if (m_hWnd || !dlgTemplate)
        return FALSE;
    if (parent)
        m_pParentWnd = parent;
    HWND owner = m_pParentWnd ? m_pParentWnd->m_hWnd : nullptr;
    // A modal dialog without a parent is owned by the main window, unless this dialog is the main
    // window itself.
    if (m_bModal && !owner) {
        CWnd* main = AfxGetMainWnd();
        if (main && main != this && main->m_hWnd)
            owner = main->m_hWnd;
    }
    // A modal owner must be a top-level window, so a child is replaced by its root.
    if (m_bModal && owner)
        owner = GetAncestor(owner, GA_ROOT);
    HWND hWnd;
    {
        // The hook lives only for this call, so it is removed before the dialog runs. It
        // subclasses only the first window created, which is the dialog and not its controls.
        qo::afx::CreationHook hook(this);
        hWnd = CreateDialogIndirectParamW(instance ? instance : AfxGetInstanceHandle(), dlgTemplate, owner, AfxDlgProc, 0);
    }
    if (!hWnd)
        return FALSE;
    // Marks the window as created by this object, which ~CWnd uses to choose between destroying
    // and only unsubclassing.
    m_bCreated = true;
    return TRUE;
}

BOOL CDialog::CreateFromTemplate(LPCWSTR name, CWnd* parent)
{
    if (!name)
        return FALSE;
    // The module that holds the template is also passed on as the instance for creation.
    HINSTANCE module = qo::afx::FindResourceModule(name, RT_DIALOG);
    if (!module)
        return FALSE;
    HRSRC resource = FindResourceW(module, name, RT_DIALOG);
    // Each failed step yields null, and CreateIndirect rejects a null template.
    HGLOBAL loaded = resource ? LoadResource(module, resource) : nullptr;
    auto* dlgTemplate = loaded ? static_cast<LPCDLGTEMPLATEW>(LockResource(loaded)) : nullptr;
    return CreateIndirect(dlgTemplate, parent, module);
}

BOOL CDialog::Create(UINT templateId, CWnd* parent)
{
    m_nIDHelp = templateId;
    m_lpszTemplateName = MAKEINTRESOURCEW(templateId);
    return CreateFromTemplate(m_lpszTemplateName, parent);
}

INT_PTR CDialog::DoModal()
{
    if (m_hWnd)
        return -1;
    m_bModal = true;
    m_bContinueModal = true;
    // The result stays -1 when the loop ends without EndDialog, such as on WM_QUIT or when the
    // window is destroyed.
    m_nModalResult = -1;
    // The owner is disabled before the dialog exists, as the system's modal dialogs do.
    HWND owner = m_pParentWnd ? m_pParentWnd->m_hWnd : nullptr;
    if (!owner && AfxGetMainWnd() != this && AfxGetMainWnd())
        owner = AfxGetMainWnd()->m_hWnd;
    if (owner)
        owner = GetAncestor(owner, GA_ROOT);
    bool enabledOwner = false;
    // Only an owner that was enabled is disabled and later re-enabled, so an owner already
    // disabled by an outer modal dialog stays disabled.
    if (owner && owner != GetDesktopWindow() && ::IsWindowEnabled(owner)) {
        ::EnableWindow(owner, FALSE);
        enabledOwner = true;
    }
    if (CreateFromTemplate(m_lpszTemplateName, nullptr)) {
        // OnInitDialog may already have ended the dialog, and then it is never shown.
        if (m_bContinueModal && !::IsWindowVisible(m_hWnd))
            ShowWindow(SW_SHOWNORMAL);
        MSG msg;
        while (m_bContinueModal && m_hWnd && ::IsWindow(m_hWnd)) {
            BOOL got = GetMessageW(&msg, nullptr, 0, 0);
            if (got == 0) {  // WM_QUIT ends the dialog and goes on to the outer loop
                // The quit is posted again so that the outer message loop also ends.
                PostQuitMessage(static_cast<int>(msg.wParam));
                break;
            }
            if (got < 0)
                break;
            // AfxPreTranslateMessage gives the target window, its parents and the application a
            // chance to consume the message first.
            if (!AfxPreTranslateMessage(&msg)) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
        }
    }
    // The owner is enabled again before the dialog is destroyed, so activation can return to it.
    if (enabledOwner)
        ::EnableWindow(owner, TRUE);
    if (m_hWnd) {
        if (owner && GetActiveWindow() == m_hWnd)
            SetActiveWindow(owner);
        ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0,
                       SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOZORDER);
        // Destroying the window brings WM_NCDESTROY, where Dispatch detaches this object from the
        // handle.
        DestroyWindow();
    }
    m_bModal = false;
    m_bContinueModal = false;
    return m_nModalResult;
}

void CDialog::EndDialog(int result)
{
    // A modal dialog stops its own loop; a modeless one created by the system's dialog manager is
    // ended by ::EndDialog.
    if (m_bModal) {
        m_nModalResult = result;
        if (m_bContinueModal) {
            m_bContinueModal = false;
            // Wakes the modal loop when this runs inside a sent message (e.g. from another thread).
            if (m_hWnd)
                ::PostMessageW(m_hWnd, WM_NULL, 0, 0);
        }
    } else if (m_hWnd) {
        ::EndDialog(m_hWnd, result);
    }
}

BOOL CDialog::OnInitDialog()
{
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK()
{
    // If reading fails, the dialog stays open with focus on the rejected control.
    if (UpdateData(TRUE))
        EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

BOOL CDialog::UpdateData(BOOL saveAndValidate)
{
    CDataExchange dx(this, saveAndValidate);
    DoDataExchange(&dx);
    // TRUE unless some exchange in DoDataExchange called Fail or found no control.
    return !dx.m_bFailed;
}

BOOL CDialog::PreTranslateMessage(MSG* msg)
{
    // A child dialog (a page inside another window) leaves the keyboard to its top-level dialog.
    if (!m_hWnd || (GetStyle() & WS_CHILD) || !IsInputMessage(msg->message))
        return FALSE;
    return IsDialogMessageW(m_hWnd, msg);
}

BOOL CDialog::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    // OnInitDialog's TRUE tells the system to set focus to the first control.
    if (message == WM_INITDIALOG) {
        *result = OnInitDialog();
        return TRUE;
    }
    return CWnd::OnWndMsg(message, wParam, lParam, result);
}

BEGIN_MESSAGE_MAP(CDialog, CWnd)
    ON_COMMAND(IDOK, &CDialog::OnOKCommand)
    ON_COMMAND(IDCANCEL, &CDialog::OnCancelCommand)
END_MESSAGE_MAP()
