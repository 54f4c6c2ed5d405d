/*
 * Implements the dialogs shown inside the fax property pages, plus the clickable logo. CUIDialog
 * creates its window from the printer's resource library when that library has the template. It
 * widens and centres the dialog within its page, loads control texts through LoadUiString, and
 * passes F1 help to the owner's sheet. The settings dialog fills the paper combo, the orientation
 * radios and the resolution combo from the owner's printer features when it opens. It marks the
 * sheet changed on each edit and writes all three choices back in ApplyFromDialog. The About
 * dialog shows the driver name and the package version.
 */
#include "UIDialog.h"
#include "FaxUIRes.h"
#include "OSInterface.h"
#include "PrinterFeatures.h"
#include "PropSheet.h"
#include "TraceLog.h"
#include "UIData.h"
#include "UIModule.h"
#include "UserInterface.h"
#include "QoWide.h"
#include <algorithm>

#ifndef QO_FAX_SUPPORT_ADDRESS
#define QO_FAX_SUPPORT_ADDRESS L"https://www.quorel.example/support"
#endif
const WCHAR kFaxSupportAddress[] = QO_FAX_SUPPORT_ADDRESS;
const WCHAR kFaxPackageVersion[] = L"2.4.1.5";

namespace {
// Asking for the user interface creates it if needed; nullptr when there is no owner, no interface
// or no sheet.
CPropSheet* SheetOf(CUIApp* owner) {
    CUserInterface* ui = owner ? owner->GetUserInterface() : nullptr;
    return ui ? ui->Sheet() : nullptr;
}
}  // namespace

// CUIDialog

BEGIN_MESSAGE_MAP(CUIDialog, CDialogEx)
    ON_MESSAGE(WM_HELP, &CUIDialog::OnHelpInfo)
END_MESSAGE_MAP()

BOOL CUIDialog::Create(UINT templateId, CWnd* parent, HMODULE module) {
    // A resource library that lacks this template falls back to this library's module rather than
    // making Create fail.
    HMODULE source = module && FindResourceW(module, MAKEINTRESOURCEW(templateId), (LPCWSTR)RT_DIALOG)
                         ? module
                         : FaxUiModule();
    qo::afx::ResourceScope scope(source);
    // Success needs both the base Create and a window handle.
    return CDialogEx::Create(templateId, parent) && m_hWnd;
}

void CUIDialog::FitToPage(HWND page) {
    RECT pageRect, dialogRect;
    ::GetClientRect(page, &pageRect);
    ::GetWindowRect(m_hWnd, &dialogRect);
    // The first fit records the unfitted size; later fits reuse it, so the dialog never grows from
    // its own earlier fitted size.
    if (m_templateWidth < 0) {
        m_templateWidth = dialogRect.right - dialogRect.left;
        m_templateHeight = dialogRect.bottom - dialogRect.top;
    }
    // The page may still change size after the dialog is made (the sheet fits it to the tab's area): the
    // controls move by the change of the centring shift, so that fitting again is harmless.
    int shift = (std::max)(0, (int)((pageRect.right - pageRect.left) - m_templateWidth) / 2);
    // Example: a template 300 wide in a page 400 wide gives a shift of 50; if the page then
    // becomes 420, the shift is 60 and each control moves a further 10.
    if (shift != m_shift) {
        for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
            // Child rectangles come in screen coordinates and are mapped into the dialog's client
            // area before the controls are moved.
            RECT r;
            ::GetWindowRect(child, &r);
            ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&r), 2);
            ::SetWindowPos(child, nullptr, r.left + shift - m_shift, r.top, 0, 0,
                           SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
        m_shift = shift;
    }
    // The dialog is never made smaller than its template: a page 250 wide with a 300-wide template
    // gives shift 0 and width 300.
    int height = (std::max)((int)(pageRect.bottom - pageRect.top), m_templateHeight);
    int width = (std::max)((int)(pageRect.right - pageRect.left), m_templateWidth);
    SetWindowPos(nullptr, 0, 0, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

void CUIDialog::FitToPageOf(HWND page) {
    // The dialog must be the page's first child; a window with no permanent class-library object,
    // or one that is not a CUIDialog, is left alone.
    CWnd* wnd = CWnd::FromHandlePermanent(::GetWindow(page, GW_CHILD));
    if (auto* dialog = dynamic_cast<CUIDialog*>(wnd))
        dialog->FitToPage(page);
}

HMODULE CUIDialog::ResourceModule() {
    // GetUIData without a printer returns the data already attached and does not attach it again.
    CUIData* data = m_owner ? m_owner->GetUIData() : nullptr;
    return data ? data->ResourceModule() : FaxUiModule();
}

void CUIDialog::SetControlTexts(const UINT (*pairs)[2], size_t count) {
    HMODULE module = ResourceModule();
    for (size_t i = 0; i < count; ++i) {
        WCHAR text[256];
        // Each pair is {control id, string id}; a string found in neither module leaves the
        // template's own text on the control.
        if (LoadUiString(module, pairs[i][1], text, 256))
            SetDlgItemText(pairs[i][0], text);
    }
}

LRESULT CUIDialog::OnHelpInfo(WPARAM, LPARAM lParam) {
    auto* info = reinterpret_cast<HELPINFO*>(lParam);
    if (CPropSheet* sheet = SheetOf(m_owner))
        sheet->ShowContextHelp(m_hWnd, info ? info->iCtrlId : 0);
    // Default still runs after the sheet has shown its help.
    return Default();
}

// CLogoCtrl

BEGIN_MESSAGE_MAP(CLogoCtrl, CStatic)
    ON_CONTROL_REFLECT(STN_CLICKED, &CLogoCtrl::OnClicked)
END_MESSAGE_MAP()

CLogoCtrl::~CLogoCtrl() {
    // The bitmap loaded in PreSubclassWindow belongs to this control and is deleted here.
    if (m_picture)
        DeleteObject(m_picture);
}

void CLogoCtrl::PreSubclassWindow() {
    // The logo is looked up first in the module that owns the control's window, then in this
    // library's module.
    HINSTANCE instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(m_hWnd, GWLP_HINSTANCE));
    m_picture = static_cast<HBITMAP>(LoadImageW(instance, MAKEINTRESOURCEW(IDB_LOGO), IMAGE_BITMAP, 0, 0, 0));
    if (!m_picture)
        m_picture = static_cast<HBITMAP>(LoadImageW(FaxUiModule(), MAKEINTRESOURCEW(IDB_LOGO), IMAGE_BITMAP, 0, 0, 0));
    if (m_picture)
        SetBitmap(m_picture);
}

void CLogoCtrl::OnClicked() {
    // An empty address makes a click do nothing.
    if (!m_address.empty())
        OpenWebPage(qo::W(m_address));
}

// CDocPropSheetBaseMFC: paper, orientation and resolution of the fax.

BEGIN_MESSAGE_MAP(CDocPropSheetBaseMFC, CPropDlg)
    ON_BN_CLICKED(IDC_PORTRAIT, &CDocPropSheetBaseMFC::OnPortrait)
    ON_BN_CLICKED(IDC_LANDSCAPE, &CDocPropSheetBaseMFC::OnLandscape)
    ON_CBN_SELCHANGE(IDC_PAPER_COMBO, &CDocPropSheetBaseMFC::OnPageControlChanged)
    ON_CBN_SELCHANGE(IDC_RES_COMBO, &CDocPropSheetBaseMFC::OnPageControlChanged)
END_MESSAGE_MAP()

CDocPropSheetBaseMFC::CDocPropSheetBaseMFC(CUIApp* owner)
    : CPropDlg(IDD_FAX_SETTINGS, owner), m_logo(kFaxSupportAddress) {}

void CDocPropSheetBaseMFC::DoDataExchange(CDataExchange* dx) {
    CPropDlg::DoDataExchange(dx);
    DDX_Control(dx, IDC_PAPER_COMBO, m_paperCombo);
    DDX_Control(dx, IDC_RES_COMBO, m_resolutionCombo);
    DDX_Control(dx, IDC_LOGO, m_logo);
    // DDX_Radio maps the radio group that starts at IDC_PORTRAIT to a 0-based index: portrait 0,
    // landscape 1.
    DDX_Radio(dx, IDC_PORTRAIT, m_orientation);
}

BOOL CDocPropSheetBaseMFC::OnInitDialog() {
    CPropDlg::OnInitDialog();
    static const UINT texts[][2] = {{IDC_PAPER_GROUP, IDS_PAPER_GROUP}, {IDC_QUALITY_GROUP, IDS_QUALITY_GROUP},
                                    {IDC_SIZE_LABEL, IDS_SIZE_LABEL},   {IDC_RES_LABEL, IDS_RES_LABEL},
                                    {IDC_LANDSCAPE, IDS_LANDSCAPE},     {IDC_PORTRAIT, IDS_PORTRAIT}};
    SetControlTexts(texts, sizeof(texts) / sizeof(texts[0]));
    // The combos and the radios are filled after the control texts are set.
    FillPaperCombo();
    InitOrientation();
    FillResolutionCombo();
    return TRUE;
}

void CDocPropSheetBaseMFC::FillPaperCombo() {
    CUIData* data = m_owner->GetUIData();
    CPrinterFeatures* features = data ? data->Features() : nullptr;
    if (!features || !features->Paper()) {
        QO_TRACE_WARNING(L"Get paper list falied!");
        return;
    }
    CPaperValue papers;
    // A local copy takes the names, so the feature's own list is not changed; the names come from
    // ResourceLibrary itself, which may be NULL, not from ResourceModule's fallback.
    papers.CopyFrom(features->Paper()->m_value);
    papers.LoadPaperNames(data->ResourceLibrary());
    for (int i = 0; i < papers.Count(); ++i)
        m_paperCombo.InsertString(i, papers.At(i).name);
    // The combo's item indices match the feature's list, so the stored index selects the right
    // item.
    m_paperCombo.SetCurSel(features->Paper()->m_selected);
}

void CDocPropSheetBaseMFC::ShowOrientationPicture(int orientation) {
    ::ShowWindow(GetDlgItemHwnd(IDC_PORTRAIT_PIC), orientation == 1 ? SW_HIDE : SW_SHOW);
    ::ShowWindow(GetDlgItemHwnd(IDC_LANDSCAPE_PIC), orientation == 1 ? SW_SHOW : SW_HIDE);
}

void CDocPropSheetBaseMFC::InitOrientation() {
    CUIData* data = m_owner->GetUIData();
    CPrinterFeatures* features = data ? data->Features() : nullptr;
    // With no orientation feature the dialog starts at 0, portrait.
    m_orientation = features && features->Orientation() ? features->Orientation()->m_selected : 0;
    UpdateData(FALSE);
    ShowOrientationPicture(m_orientation);
}

void CDocPropSheetBaseMFC::FillResolutionCombo() {
    CUIData* data = m_owner->GetUIData();
    CPrinterFeatures* features = data ? data->Features() : nullptr;
    if (!features || !features->Resolution()) {
        QO_TRACE_WARNING(L"Get resolution list falied!");
        return;
    }
    HMODULE module = ResourceModule();
    const CResolutionValue& list = features->Resolution()->m_value;
    for (int i = 0; i < list.Count(); ++i) {
        SIZE r = list.At(i);
        // The string is chosen by vertical dpi alone: {200,200} gives IDS_RES_200, whatever cx is.
        UINT id = r.cy == 100 ? IDS_RES_100 : r.cy == 200 ? IDS_RES_200 : r.cy == 400 ? IDS_RES_400
                  : r.cy == 300 ? IDS_RES_300 : 0;
        WCHAR text[256] = {};
        if (!id) {
            QO_TRACE_ERROR(L"Init Resolution error value:%d", (int)r.cy);
        }
        // An unknown dpi, or a missing string, falls back to a formatted text: {300,150} gives
        // "300 x 150 dpi".
        if (!id || !LoadUiString(module, id, text, 256))
            wsprintfW(text, L"%d x %d dpi", (int)r.cx, (int)r.cy);
        m_resolutionCombo.InsertString(i, text);
    }
    // The items were inserted in list order, so the feature's selected index matches the combo
    // index.
    m_resolutionCombo.SetCurSel(features->Resolution()->m_selected);
}

void CDocPropSheetBaseMFC::OnPortrait() {
    // m_orientation still holds the previous choice, because UpdateData(TRUE) runs after the
    // check; only a change from landscape notifies the sheet.
    if (m_orientation != 1)
        return;
    ShowOrientationPicture(0);
    CPropSheet::NotifyChanged(m_hWnd);
    UpdateData(TRUE);
}

void CDocPropSheetBaseMFC::OnLandscape() {
    // Mirrors OnPortrait: only a change from portrait swaps the picture and enables Apply.
    if (m_orientation == 1)
        return;
    ShowOrientationPicture(1);
    CPropSheet::NotifyChanged(m_hWnd);
    UpdateData(TRUE);
}

void CDocPropSheetBaseMFC::OnPageControlChanged() { CPropSheet::NotifyChanged(m_hWnd); }

BOOL CDocPropSheetBaseMFC::ApplyFromDialog() {
    // Reads the radio state into m_orientation before it is checked.
    UpdateData(TRUE);
    CUIData* data = m_owner->GetUIData();
    CPrinterFeatures* features = data ? data->Features() : nullptr;
    if (!features || !features->Paper() || !features->Orientation() || !features->Resolution())
        return FALSE;
    int paper = m_paperCombo.GetCurSel();
    int resolution = m_resolutionCombo.GetCurSel();
    // All three indices are checked before any is stored, so on FALSE the features keep their
    // earlier choices.
    if (!features->Paper()->IsValidIndex(paper) || !features->Orientation()->IsValidIndex(m_orientation) ||
        !features->Resolution()->IsValidIndex(resolution))
        return FALSE;
    features->Paper()->m_selected = paper;
    features->Orientation()->m_selected = m_orientation;
    features->Resolution()->m_selected = resolution;
    return TRUE;
}

// CDevPropSheetAboutMFC

BEGIN_MESSAGE_MAP(CDevPropSheetAboutMFC, CPropDlg)
    ON_BN_CLICKED(IDC_SUPPORT, &CDevPropSheetAboutMFC::OnSupport)
END_MESSAGE_MAP()

BOOL CDevPropSheetAboutMFC::OnInitDialog() {
    CPropDlg::OnInitDialog();
    static const UINT texts[][2] = {{IDC_LEGAL, IDS_LEGAL}, {IDC_SUPPORT, IDS_SUPPORT}};
    SetControlTexts(texts, sizeof(texts) / sizeof(texts[0]));
    CUIData* data = m_owner->GetUIData();
    // Falls back to the printer name when no driver name is found; the field is left empty when
    // neither is known.
    std::u16string name = data ? data->GetDriverName() : std::u16string();
    if (name.empty()) {
        QO_TRACE_WARNING(L"GetDriverName failed! use printer name.");
        if (data)
            name = data->PrinterName();
    }
    SetDlgItemText(IDC_DRIVER_NAME, qo::W(name));
    SetDlgItemText(IDC_VERSION, kFaxPackageVersion);
    return TRUE;
}

void CDevPropSheetAboutMFC::OnSupport() {
    if (!OpenWebPage(kFaxSupportAddress))
        QO_TRACE_WARNING(L"Open Quorel Web failed!");
}
