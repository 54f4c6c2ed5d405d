/*
 * Builds the fax property sheets for the common property-sheet service. The document and device
 * composites each hold one child page, settings or About respectively. DoDisplay adds every page
 * that has a dialog id through pfnComPropSheet, and each page carries its owning context in
 * lParam, which WM_INITDIALOG stores in DWLP_USER. The page procedures create the child's dialog,
 * show help from a control-to-help-id map that is loaded once, and answer apply. InitAndDisplay
 * must run first, because it stores the sheet handles and headers in the printer's data.
 */
#include "PropSheet.h"
#include "FaxUIRes.h"
#include "OSInterface.h"
#include "PrinterFeatures.h"
#include "TraceLog.h"
#include "UIData.h"
#include "UIDialog.h"
#include "UIModule.h"
#include "UIResource.h"
#include "UserInterface.h"
#include "Devmode.h"
#include "QoStrSafe.h"
#include <htmlhelp.h>
#include <cstdlib>

// This one map serves every sheet in the process and is never cleared.
std::vector<UIHelpId>& CPropSheet::HelpIdsMap() {
    static std::vector<UIHelpId> map;
    return map;
}

CPropSheet::~CPropSheet() {
    if (m_actCtx)
        ReleaseActCtx(m_actCtx);
}

LONG CPropSheet::InitAndDisplay(PROPSHEETUI_INFO* info, DOCUMENTPROPERTYHEADER* docHeader,
                                DEVICEPROPERTYHEADER* devHeader, int mode) {
    // Mode 0 needs a document header and mode 1 a device header; any other combination returns -1.
    if (!info || !((mode == 0 && docHeader) || (mode == 1 && devHeader))) {
        QO_TRACE_ERROR(L"InitAndDisplay failed docPh:0x%X, devPh:0x%X, mode: %d", (unsigned)(ULONG_PTR)docHeader,
                       (unsigned)(ULONG_PTR)devHeader, mode);
        return -1;
    }
    InitPages();
    CUIData* data = m_owner->GetUIData(mode == 0 ? docHeader->hPrinter : devHeader->hPrinter);
    if (!data)
        return -1;
    // Page code later reads the service handle, the callback and the headers from the printer's
    // data.
    data->m_hComPropSheet = info->hComPropSheet;
    data->m_pfnComPropSheet = info->pfnComPropSheet;
    data->m_docHeader = docHeader;
    data->m_devHeader = devHeader;
    data->UpdatePrinterFeatures();
    LoadHelpIdMap();
    return DoDisplay(info);
}

// Result and UserData are set before any page is added. One page buffer is cleared and refilled
// for each page. The first add that fails sets Result to 0, stops the loop and makes the function
// return FALSE.
BOOL CPropSheet::DoDisplay(PROPSHEETUI_INFO* info) {
    info->Result = TRUE;
    info->UserData = reinterpret_cast<ULONG_PTR>(m_owner);
    PROPSHEETPAGEW* psp = static_cast<PROPSHEETPAGEW*>(calloc(1, sizeof(PROPSHEETPAGEW)));
    if (!psp) {
        QO_TRACE_ERROR(L"malloc mem failed!");
        return FALSE;
    }
    CUIData* data = m_owner->GetUIData();
    HMODULE module = data ? data->ResourceModule() : FaxUiModule();
    BOOL result = TRUE;
    int added = 0;
    for (dialogpage& page : m_pages) {
        // Pages without a dialog id are skipped.
        if (!page.dialogId)
            continue;
        // The template comes from the resource module when it contains the dialog; otherwise it
        // comes from this library.
        HMODULE instance =
            FindResourceW(module, MAKEINTRESOURCEW(page.dialogId), (LPCWSTR)RT_DIALOG) ? module : FaxUiModule();
        LoadUiString(module, page.titleId, page.title, 256);
        memset(psp, 0, sizeof(*psp));
        psp->dwSize = sizeof(PROPSHEETPAGEW);
        psp->dwFlags = PSP_HASHELP | PSP_USETITLE;
        psp->hInstance = instance;
        psp->pszTemplate = MAKEINTRESOURCEW(page.dialogId);
        psp->pszTitle = page.title;
        psp->pfnDlgProc = page.proc;
        psp->lParam = reinterpret_cast<LPARAM>(m_owner);
        // The activation context is built once, from the manifest resource with id 2 in the first
        // page's module. It is reused for later pages and released in the destructor.
        if (!m_actCtx) {
            ACTCTXW actCtx = {sizeof(ACTCTXW)};
            actCtx.dwFlags = ACTCTX_FLAG_HMODULE_VALID | ACTCTX_FLAG_RESOURCE_NAME_VALID;
            actCtx.hModule = instance;
            actCtx.lpResourceName = MAKEINTRESOURCEW(2);
            WCHAR path[MAX_PATH] = {};
            GetModuleFileNameW(instance, path, MAX_PATH);
            actCtx.lpSource = path;
            HANDLE handle = CreateActCtxW(&actCtx);
            // A failed creation is stored as null, so the next page tries again.
            m_actCtx = handle == INVALID_HANDLE_VALUE ? nullptr : handle;
        }
        if (m_actCtx) {
            psp->dwFlags |= PSP_USEFUSIONCONTEXT;
            psp->hActCtx = m_actCtx;
        }
        if (!info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_ADD_PROPSHEETPAGEW, reinterpret_cast<LPARAM>(psp), 0)) {
            QO_TRACE_WARNING(L"pfnComPropSheet(ADD_PROPSHEETPAGE) returned NULL Handle\n");
            info->Result = 0;
            result = FALSE;
            break;
        }
        ++added;
    }
    free(psp);
    QO_TRACE(L"DoDisplay return %ld. Add all %d pages", (long)result, added);
    return result;
}

// The parent chain runs dialog, then page, then sheet; PSM_CHANGED marks that page as changed.
void CPropSheet::NotifyChanged(HWND dialog) {
    HWND page = GetParent(dialog);
    HWND sheet = page ? GetParent(page) : nullptr;
    if (sheet)
        SendMessageW(sheet, PSM_CHANGED, reinterpret_cast<WPARAM>(page), 0);
}

// The map is loaded only while it is empty, so a failed load is retried on the next sheet. A
// record with its own configuration path uses that file.
BOOL CPropSheet::LoadHelpIdMap() {
    if (!HelpIdsMap().empty())
        return TRUE;
    CUIData* data = m_owner->GetUIData();
    std::u16string driver = data ? data->GetDriverName() : std::u16string();
    CDevmode* devmode = data ? data->Devmode() : nullptr;
    std::unique_ptr<CUserInterfaceCfg> cfg(devmode && !devmode->CfgPath().empty()
                                               ? new CUserInterfaceCfg(driver, devmode->CfgPath())
                                               : new CUserInterfaceCfg(driver));
    if (!cfg->GetCtrlIdsMap(&HelpIdsMap())) {
        QO_TRACE_ERROR(L"GetCtrlIdsMap failed!");
        return FALSE;
    }
    return TRUE;
}

void CPropSheet::ShowContextHelp(HWND window, int ctrlId) {
    const std::vector<UIHelpId>& map = HelpIdsMap();
    if (map.empty()) {
        QO_TRACE_WARNING(L"HelpIdsMap is Empty!");
        return;
    }
    // The first entry's help id is the default, and the loop has no break, so the last matching
    // pair wins. For example, with the map {(100,5),(200,7)}, control 300 gets 5 and control 200
    // gets 7.
    int helpId = map.front().helpId;
    for (const UIHelpId& pair : map)
        if (pair.ctrlId == ctrlId)
            helpId = pair.helpId;
    CUIData* data = m_owner->GetUIData();
    WCHAR path[MAX_PATH + 16] = {};
    // Help is shown only when the printer's data has a resource library and a help file path.
    if (data && data->ResourceLibrary() && GetHelpFilePath(path, data->Printer())) {
        HtmlHelpW(window, path, HH_HELP_CONTEXT, (DWORD_PTR)helpId);
        QO_TRACE(L"ctrID:%d, helpID:%d, helpFile:%s", ctrlId, helpId, path);
    } else {
        QO_TRACE_WARNING(L"Failed to GetHelpFilePath() = %s ", path);
    }
}

// Composite sheets.

CCompositePropSheet::~CCompositePropSheet() {
    // The composite owns its children and deletes them.
    for (CPropSheet* child : m_children)
        delete child;
}

// A null child, such as a failed nothrow allocation, adds nothing. Only a child's first page joins
// the composite.
void CCompositePropSheet::AddChild(CPropSheet* child) {
    if (!child)
        return;
    m_children.push_back(child);
    child->InitPages();
    if (!child->Pages().empty())
        m_pages.push_back(child->Pages().front());
}

// The first child that refuses stops the apply and refuses it.
BOOL CCompositePropSheet::Apply() {
    for (CPropSheet* child : m_children)
        if (!child->Apply())
            return FALSE;
    return TRUE;
}

// The page is matched by the template id in the low word of pszTemplate. Every child whose first
// page has that id gets the call.
BOOL CCompositePropSheet::CreatePageWnd(HWND page, PROPSHEETPAGEW* psp) {
    WORD templateId = psp ? LOWORD(reinterpret_cast<ULONG_PTR>(psp->pszTemplate)) : 0;
    for (CPropSheet* child : m_children) {
        if (!child->Pages().empty() && child->Pages().front().dialogId == templateId) {
            if (!child->CreatePageWnd(page, psp))
                return FALSE;
        }
    }
    return TRUE;
}

// The child is added only once, so repeated InitPages calls add no pages.
void CDocPropSheet::InitPages() {
    if (m_children.empty())
        AddChild(new (std::nothrow) CDocPropSheetBase(m_owner));
}

void CDevPropSheet::InitPages() {
    if (m_children.empty())
        AddChild(new (std::nothrow) CDevPropSheetAbout(m_owner));
}

// The fax settings page.

CDocPropSheetBase::~CDocPropSheetBase() {
    // The dialog window is destroyed before its object is deleted.
    if (m_dialog) {
        m_dialog->DestroyWindow();
        delete m_dialog;
    }
}

void CDocPropSheetBase::InitPages() {
    // The page uses the container template; the settings dialog is created inside it when the page
    // window is made.
    dialogpage page{IDS_SETTINGS_TITLE, IDD_FAX_CONTAINER, {}, DocPageDlgProc};
    m_pages.push_back(page);
}

// Before the dialog exists, apply succeeds.
BOOL CDocPropSheetBase::Apply() { return m_dialog ? m_dialog->ApplyFromDialog() : TRUE; }

BOOL CDocPropSheetBase::CreatePageWnd(HWND page, PROPSHEETPAGEW*) {
    if (!page) {
        QO_TRACE_WARNING(L"CreateDocMFC pParent is NULL");
        return FALSE;
    }
    // The dialog is created once per sheet, and later calls succeed without creating another.
    if (m_dialog)
        return TRUE;
    m_dialog = new (std::nothrow) CDocPropSheetBaseMFC(m_owner);
    if (!m_dialog)
        return FALSE;
    CUIData* data = m_owner->GetUIData();
    // The dialog comes from the printer's resource library when there is one.
    m_dialog->Create(IDD_FAX_SETTINGS, CWnd::FromHandle(page), data ? data->ResourceLibrary() : nullptr);
    m_dialog->FitToPage(page);
    m_dialog->ShowWindow(SW_SHOW);
    return TRUE;
}

// The About page.

CDevPropSheetAbout::~CDevPropSheetAbout() {
    if (m_dialog) {
        m_dialog->DestroyWindow();
        delete m_dialog;
    }
}

void CDevPropSheetAbout::InitPages() {
    dialogpage page{IDS_ABOUT_TITLE, IDD_FAX_CONTAINER, {}, AboutPageDlgProc};
    m_pages.push_back(page);
}

BOOL CDevPropSheetAbout::CreatePageWnd(HWND page, PROPSHEETPAGEW*) {
    if (!page) {
        QO_TRACE_WARNING(L"CreateDevMFC pParent is NULL");
        return FALSE;
    }
    if (m_dialog)
        return TRUE;
    m_dialog = new (std::nothrow) CDevPropSheetAboutMFC(m_owner);
    if (!m_dialog)
        return FALSE;
    CUIData* data = m_owner->GetUIData();
    m_dialog->Create(IDD_FAX_ABOUT, CWnd::FromHandle(page), data ? data->ResourceLibrary() : nullptr);
    m_dialog->FitToPage(page);
    m_dialog->ShowWindow(SW_SHOW);
    return TRUE;
}

// Page procedures of the container pages.

namespace {

// This reads the context that CreatePage stored when the page was initialised.
CUIApp* PageContext(HWND page) {
    CUIApp* context = reinterpret_cast<CUIApp*>(GetWindowLongPtrW(page, DWLP_USER));
    if (!context)
        QO_TRACE_ERROR(L"POINTER ERR!");
    return context;
}

// At WM_INITDIALOG, lParam is the page's PROPSHEETPAGEW, whose lParam DoDisplay set to the
// context.
BOOL CreatePage(HWND page, LPARAM lParam) {
    auto* psp = reinterpret_cast<PROPSHEETPAGEW*>(lParam);
    CUIApp* context = psp ? reinterpret_cast<CUIApp*>(psp->lParam) : nullptr;
    if (!context) {
        QO_TRACE_ERROR(L"POINTER ERR!");
        return FALSE;
    }
    SetWindowLongPtrW(page, DWLP_USER, reinterpret_cast<LONG_PTR>(context));
    CUserInterface* ui = context->GetUserInterface();
    // The call fails when the context has no user interface or sheet.
    return ui && ui->Sheet() && ui->Sheet()->CreatePageWnd(page, psp);
}

}  // namespace

INT_PTR CALLBACK DocPageDlgProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        if (!CreatePage(page, lParam))
            QO_TRACE_ERROR(L"CreateDocMFC failed!");
        // A failed page creation is only traced; the procedure still returns 0.
        return 0;
    }
    if (message == WM_SIZE) {  // the sheet fits the page to its tab's area
        CUIDialog::FitToPageOf(page);
        return 0;
    }
    if (message != WM_NOTIFY)
        return 0;
    auto* hdr = reinterpret_cast<NMHDR*>(lParam);
    if (hdr->code != PSN_HELP && hdr->code != PSN_APPLY)
        return 0;
    CUIApp* context = PageContext(page);
    if (!context)
        return 0;
    CUserInterface* ui = context->GetUserInterface();
    if (hdr->code == PSN_HELP) {
        if (ui && ui->Sheet())
            ui->Sheet()->ShowContextHelp(page, IDD_FAX_SETTINGS);
        return 1;
    }
    // A refused apply keeps the sheet open on this page.
    BOOL applied = ui && ui->ApplyResult();
    // DWLP_MSGRESULT carries the answer, and returning 1 tells the sheet to read it.
    SetWindowLongPtrW(page, DWLP_MSGRESULT, applied ? PSNRET_NOERROR : PSNRET_INVALID_NOCHANGEPAGE);
    return 1;
}

INT_PTR CALLBACK AboutPageDlgProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        if (!CreatePage(page, lParam))
            QO_TRACE_ERROR(L"CreateDevMFC failed!");
        return 0;
    }
    if (message == WM_SIZE) {  // the sheet fits the page to its tab's area
        CUIDialog::FitToPageOf(page);
        return 0;
    }
    if (message != WM_NOTIFY)
        return 0;
    auto* hdr = reinterpret_cast<NMHDR*>(lParam);
    if (hdr->code == PSN_HELP) {
        if (CUIApp* context = PageContext(page)) {
            CUserInterface* ui = context->GetUserInterface();
            if (ui && ui->Sheet())
                ui->Sheet()->ShowContextHelp(page, IDD_FAX_ABOUT);
        }
        // Help on the About page returns 0. Apply returns 1 without setting DWLP_MSGRESULT, and
        // the About page has no apply work of its own.
        return 0;
    }
    return hdr->code == PSN_APPLY ? 1 : 0;
}
