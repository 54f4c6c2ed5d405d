// A program with an application object. "-false": InitInstance answers FALSE and the exit code is
// ExitInstance's (7). "-run": a modeless main dialog that closes itself; Run ends when it is destroyed
// and the exit code is ExitInstance's (20 + the quit code).
#include "QoAfx.h"
#include "AfxTestRes.h"

namespace {

class CClosingDlg : public CDialog {
public:
    CClosingDlg() : CDialog(IDD_MODAL) {}
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        PostMessage(WM_CLOSE);
        return TRUE;
    }
    void OnCancel() override { DestroyWindow(); }
};

class CTestProgramApp : public CWinApp {
public:
    BOOL InitInstance() override
    {
        if (lstrcmpW(m_lpCmdLine, L"-run") != 0)
            return FALSE;
        m_pMainWnd = &m_dialog;
        m_running = m_dialog.Create(IDD_MODAL);
        return m_running;
    }
    int ExitInstance() override { return m_running ? 20 + CWinApp::ExitInstance() : 7; }

private:
    CClosingDlg m_dialog;
    bool m_running = false;
};

CTestProgramApp theApp;

}  // namespace
