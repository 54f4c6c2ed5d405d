// The class-library dialogs inside the fax pages.
#pragma once
#include "QoAfx.h"
#include "FaxUIRes.h"
#include <string>
#include "QoWide.h"

class CUIApp;

class CUIDialog : public CDialogEx {
public:
    CUIDialog(UINT templateId, CUIApp* owner) : CDialogEx(templateId), m_owner(owner) {}
    // Creates the dialog from the module's template when it holds one, else from this library's own.
    BOOL Create(UINT templateId, CWnd* parent, HMODULE module);
    // Covers the whole page that holds the dialog, its controls kept centred across the page's width.
    void FitToPage(HWND page);
    // The same for the dialog inside page, once the page has its final size.
    static void FitToPageOf(HWND page);

protected:
    // Sets control texts from the resource module's strings (else this library's).
    void SetControlTexts(const UINT (*pairs)[2], size_t count);
    HMODULE ResourceModule();
    LRESULT OnHelpInfo(WPARAM wParam, LPARAM lParam);
    CUIApp* m_owner;
    DECLARE_MESSAGE_MAP()

private:
    int m_templateWidth = -1, m_templateHeight = -1;  // the dialog's own size, before fitting
    int m_shift = 0;                                  // how far its controls were moved right
};

class CPropDlg : public CUIDialog {
public:
    using CUIDialog::CUIDialog;
};

// The logo: a click opens the maker's support page.
class CLogoCtrl : public CStatic {
public:
    explicit CLogoCtrl(const WCHAR* address) : m_address(qo::U16(address)) {}
    ~CLogoCtrl() override;

protected:
    void PreSubclassWindow() override;
    void OnClicked();
    std::u16string m_address;
    HBITMAP m_picture = nullptr;
    DECLARE_MESSAGE_MAP()
};

class CDocPropSheetBaseMFC : public CPropDlg {
public:
    explicit CDocPropSheetBaseMFC(CUIApp* owner);
    // Reads the controls; commits paper, orientation and resolution together, or nothing (FALSE).
    BOOL ApplyFromDialog();

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnPortrait();
    void OnLandscape();
    void OnPageControlChanged();
    void FillPaperCombo();
    void InitOrientation();
    void FillResolutionCombo();
    void ShowOrientationPicture(int orientation);

    CComboBox m_paperCombo;
    CComboBox m_resolutionCombo;
    CLogoCtrl m_logo;
    int m_orientation = 0;
    DECLARE_MESSAGE_MAP()
};

class CDevPropSheetAboutMFC : public CPropDlg {
public:
    explicit CDevPropSheetAboutMFC(CUIApp* owner) : CPropDlg(IDD_FAX_ABOUT, owner) {}

protected:
    BOOL OnInitDialog() override;
    void OnSupport();
    DECLARE_MESSAGE_MAP()
};

// The maker's support web page (a setting of the build).
extern const WCHAR kFaxSupportAddress[];
// The fax package version shown on the About page.
extern const WCHAR kFaxPackageVersion[];
