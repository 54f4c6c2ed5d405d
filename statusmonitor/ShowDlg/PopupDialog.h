// The pop-up dialog (IDD_SHOWDLG, class "ShowDlg"): title, description, printer, toner and the animated
// picture of one printer's state, read from the status file, on the pop-up's skin (IDB_POPUP_BACK). Messages
// from the monitor refresh or close it.
#pragma once
#include "HyperlinkStatic.h"
#include "PictureButton.h"
#include "PictureEx.h"
#include "SkinnedDialog.h"
#include "StatusFile.h"

#include <string>

class CShowDlgDlg : public CSkinnedDialog {
public:
    explicit CShowDlgDlg(const std::u16string& printer, CWnd* parent = nullptr);
    ~CShowDlgDlg() override;

    BOOL PreTranslateMessage(MSG* msg) override;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;

    LRESULT OnPopupClose(WPARAM wParam, LPARAM);
    LRESULT OnPopupRefresh(WPARAM wParam, LPARAM);
    void OnMinimise();
    void OnCloseForGood();
    void OnNothing() {}
    HICON OnQueryDragIcon() { return m_icon; }
    DECLARE_MESSAGE_MAP()

private:
    // Shows what the status file says of the printer; restart: start the picture's animation anew.
    void RefreshStatus(BOOL restart);
    void ShowPicture(UINT id, BOOL restart);
    void SetShownText(int controlId, const std::u16string& text, std::u16string& shown);
    // The description does not fit control IDC_POPUP_DESCRIPTION (lines, wrapped by the control's width,
    // times the height of one line).
    BOOL TextOverflows(const std::u16string& text);

    HICON m_icon = nullptr;
    HICON m_smallIcon = nullptr;
    CPictureButton m_minimise;
    CPictureButton m_close;
    CPictureButton m_close2;
    CPictureButton m_nothing;
    CPictureEx m_picture;
    CHyperlinkStatic m_link;
    std::u16string m_printer;
    StatusFile m_statusFile;
    std::u16string m_shownTitle;
    std::u16string m_shownDescription;
    std::u16string m_shownToner;
    std::u16string m_shownPrinter;
    BOOL m_overflowTimer = FALSE;
    UINT m_pictureId = 0;
};
