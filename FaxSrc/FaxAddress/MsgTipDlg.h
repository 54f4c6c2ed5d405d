// The address book's only message box (template 135): a message with OK or OK and Cancel, or the progress
// box of a device transfer. ShowTip is how every part of the program asks or tells the user something.
#pragma once
#include "QoAfx.h"
#include <string>

enum TipOutcome { TIP_SUCCESS = 17, TIP_FAILURE = 18, TIP_TIMEOUT = 19 };
enum TipResult { TIP_OK = 1, TIP_CANCEL = 2 };

// Geometry of the box for a text: lines L, longest line M (characters), width W in pixels.
struct TipLayout {
    int lines = 1;
    int longest = 0;
    int width = 255;
};
// textExtentCx: the width of the whole text in the dialog's font. An empty text gets the minimum width.
TipLayout ComputeTipLayout(const std::u16string& text, int textExtentCx);

class CMsgTipDlg : public CDialog {
public:
    // messageMode: TRUE for a message box, FALSE for a progress box.
    CMsgTipDlg(const std::u16string& text, const std::u16string& title, BOOL messageMode, BOOL twoButtons,
               CWnd* parent = nullptr);
    ~CMsgTipDlg() override;

    // The progress box that is up, if any (device replies report to it).
    static CMsgTipDlg* Current() { return s_current; }
    // Replaces the text by string textId and shows the outcome: success fills the bar and closes the box
    // after a second; failure and time-out hide the bar and show OK.
    void SetTipResult(UINT textId, int outcome);
    void SetTipResultText(const std::u16string& text, int outcome);
    int Result() const { return m_result; }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override;
    void OnOkButton();
    void OnCancelButton();
    void OnTimer(UINT_PTR id);
    BOOL OnHelpInfo();
    void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    void Layout();

    std::u16string m_text;
    std::u16string m_title;
    int m_progress = 1;
    BOOL m_messageMode;
    BOOL m_twoButtons;
    int m_result = TIP_CANCEL;
    HDC m_measureDC = nullptr;
    CProgressCtrl m_progressBar;
    static CMsgTipDlg* s_current;
};

// Loads text and title from the current resources and asks; 1 (OK) or 2 (Cancel, Esc).
int ShowTip(UINT textId, UINT titleId, BOOL twoButtons, CWnd* parent = nullptr);
// The same with a text that is not a string resource.
int ShowTipText(const std::u16string& text, UINT titleId, BOOL twoButtons, CWnd* parent = nullptr);
// Opens the help file at a context (HH_HELP_CONTEXT).
void ShowHelpContext(HWND owner, DWORD context);
