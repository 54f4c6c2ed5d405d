// The composite property sheets of the fax UI: the document sheet (fax settings page) and the device sheet
// (About page), each a container page IDD_FAX_CONTAINER in which a class-library dialog (IDD_FAX_SETTINGS or
// IDD_FAX_ABOUT) is created.
#pragma once
#include <windows.h>
#include <prsht.h>
#include <string>
#include <vector>
#include "CfgFile.h"
#include "QoPrinterUi.h"

class CUIApp;
class CDocPropSheetBaseMFC;
class CDevPropSheetAboutMFC;

class CPropSheet {
public:
    struct dialogpage {
        WORD titleId;
        WORD dialogId;
        WCHAR title[258];
        DLGPROC proc;
    };
    using _UIHELPID = UIHelpId;

    explicit CPropSheet(CUIApp* owner) : m_owner(owner) {}
    virtual BOOL Apply() { return TRUE; }
    virtual BOOL CreatePageWnd(HWND page, PROPSHEETPAGEW* psp) { return TRUE; }
    virtual void InitPages() {}
    virtual ~CPropSheet();

    // mode 0: document sheet (needs docHeader); mode 1: device sheet (needs devHeader).
    LONG InitAndDisplay(PROPSHEETUI_INFO* info, DOCUMENTPROPERTYHEADER* docHeader, DEVICEPROPERTYHEADER* devHeader,
                        int mode);
    BOOL DoDisplay(PROPSHEETUI_INFO* info);
    // Enables the sheet's Apply button for the page that holds the dialog.
    static void NotifyChanged(HWND dialog);
    void ShowContextHelp(HWND window, int ctrlId);
    BOOL LoadHelpIdMap();

    const std::vector<dialogpage>& Pages() const { return m_pages; }
    CUIApp* Owner() const { return m_owner; }

    // The process-wide help map (control id -> help id), filled once.
    static std::vector<UIHelpId>& HelpIdsMap();

protected:
    CUIApp* m_owner;
    std::vector<dialogpage> m_pages;
    HANDLE m_actCtx = nullptr;
};

class CDocPropSheetBase : public CPropSheet {
public:
    using CPropSheet::CPropSheet;
    ~CDocPropSheetBase() override;
    BOOL Apply() override;
    BOOL CreatePageWnd(HWND page, PROPSHEETPAGEW* psp) override;
    void InitPages() override;
    CDocPropSheetBaseMFC* Dialog() const { return m_dialog; }

private:
    CDocPropSheetBaseMFC* m_dialog = nullptr;
};

class CDevPropSheetAbout : public CPropSheet {
public:
    using CPropSheet::CPropSheet;
    ~CDevPropSheetAbout() override;
    BOOL CreatePageWnd(HWND page, PROPSHEETPAGEW* psp) override;
    void InitPages() override;

private:
    CDevPropSheetAboutMFC* m_dialog = nullptr;
};

// A sheet made of child sheets, one page each.
class CCompositePropSheet : public CPropSheet {
public:
    using CPropSheet::CPropSheet;
    ~CCompositePropSheet() override;
    BOOL Apply() override;
    BOOL CreatePageWnd(HWND page, PROPSHEETPAGEW* psp) override;

protected:
    void AddChild(CPropSheet* child);
    std::vector<CPropSheet*> m_children;
};

class CDocPropSheet : public CCompositePropSheet {
public:
    using CCompositePropSheet::CCompositePropSheet;
    void InitPages() override;
};

class CDevPropSheet : public CCompositePropSheet {
public:
    using CCompositePropSheet::CCompositePropSheet;
    void InitPages() override;
};

INT_PTR CALLBACK DocPageDlgProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK AboutPageDlgProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
