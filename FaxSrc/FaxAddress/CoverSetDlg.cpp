/*
 * Runs the cover page settings dialog, which keeps a live preview in step with its controls. It
 * copies the caller's CoverSettings into edit boxes, two combos and a date picker, and mirrors
 * every edit or selection into the preview's CoverContent so the preview repaints as the user
 * types. The controls are written back into the settings only by OK. LoadCoverDefaultsToControls
 * fills the controls under the m_loading flag and then refreshes once itself. Layout places every
 * control from the client size, growing the preview and remarks beyond the 840 by 520 design size.
 * CoverContentOf builds the same content without a dialog, with the same defaults for an unset
 * style, language and date.
 */
#include "CoverSetDlg.h"
#include "FaxAddressDlg.h"
#include "FaxAddressGlobals.h"
#include "FaxAddressLanguage.h"
#include "FaxAddressRes.h"
#include "MsgTipDlg.h"
#include "QoWide.h"
#include <algorithm>
#include <windowsx.h>

// Rows are in combo order, and number 10 has no row, so from row 9 on a language number and its
// row differ (number 11 sits at row 9).
const CoverLanguageRow g_coverLanguages[COVER_LANGUAGE_ROWS] = {
    {1, IDS_LANG_ZHCN, u"yyyy/MM/dd"}, {2, IDS_LANG_ZHTW, u"yyyy/MM/dd"}, {3, IDS_LANG_DE, u"dd.MM.yyyy"},
    {4, IDS_LANG_TR, u"dd.MM.yyyy"},   {5, IDS_LANG_EN, u"MM/dd/yyyy"},   {6, IDS_LANG_RU, u"dd.MM.yyyy"},
    {7, IDS_LANG_FR, u"dd/MM/yyyy"},   {8, IDS_LANG_IT, u"dd/MM/yyyy"},   {9, IDS_LANG_ES, u"dd/MM/yyyy"},
    {11, IDS_LANG_PL, u"yyyy/MM/dd"},  {12, IDS_LANG_HE, u"dd/MM/yyyy"},  {13, IDS_LANG_AR, u"dd/MM/yyyy"},
};

// Linear search; an unknown number gives row 0 instead of an error, so callers can always index
// g_coverLanguages or m_formats with the result.
int CoverLanguageRowOf(int number)
{
    for (int row = 0; row < COVER_LANGUAGE_ROWS; ++row)
        if (g_coverLanguages[row].number == number)
            return row;
    return 0;
}

namespace {

// Character limits given to the three one-line edits and to the remarks edit in OnInitDialog.
const int kCoverTextLimit = 128;
const int kCoverRemarksLimit = 750;
// Control ID of the preview window, which is created at run time and not taken from the dialog
// template.
const UINT kPreviewId = 65535;

// Row order is standard, simple, business, the order in which OnInitDialog adds the strings; any
// other row, including -1 for no selection, gives the standard style.
int StyleOfRow(int row)
{
    return row == 1 ? COVER_STYLE_SIMPLE : row == 2 ? COVER_STYLE_BUSINESS : COVER_STYLE_STANDARD;
}

// Inverse of StyleOfRow; an unknown style maps to row 0.
int RowOfStyle(int style)
{
    return style == COVER_STYLE_SIMPLE ? 1 : style == COVER_STYLE_BUSINESS ? 2 : 0;
}

}  // namespace

BEGIN_MESSAGE_MAP(CCoverSetDlg, CDialog)
    ON_EN_CHANGE(IDC_COVER_RECIPIENT, &CCoverSetDlg::OnTextChange)
    ON_EN_CHANGE(IDC_COVER_SENDER, &CCoverSetDlg::OnTextChange)
    ON_EN_CHANGE(IDC_COVER_SUBJECT, &CCoverSetDlg::OnTextChange)
    ON_EN_CHANGE(IDC_COVER_REMARKS, &CCoverSetDlg::OnTextChange)
    ON_NOTIFY(DTN_DATETIMECHANGE, IDC_COVER_DATE, &CCoverSetDlg::OnDateChange)
    ON_CBN_SELCHANGE(IDC_COVER_STYLE, &CCoverSetDlg::OnSelChange)
    ON_CBN_SELCHANGE(IDC_COVER_LANGUAGE, &CCoverSetDlg::OnSelChange)
    ON_MESSAGE(WM_SIZE, &CCoverSetDlg::OnSize)
    ON_MESSAGE(WM_GETMINMAXINFO, &CCoverSetDlg::OnGetMinMaxInfo)
    ON_MESSAGE(WM_LBUTTONDOWN, &CCoverSetDlg::OnLButtonDown)
    ON_MESSAGE(WM_HELP, &CCoverSetDlg::OnHelpInfo)
END_MESSAGE_MAP()

CCoverSetDlg::CCoverSetDlg(CoverSettings& settings, CWnd* parent)
    : CDialog(IDD_COVERSET, parent), m_settings(settings)
{
}

void CCoverSetDlg::DoDataExchange(CDataExchange* dx)
{
    DDX_Control(dx, IDC_COVER_RECIPIENT, m_editRecipient);
    DDX_Control(dx, IDC_COVER_SENDER, m_editSender);
    DDX_Control(dx, IDC_COVER_SUBJECT, m_editSubject);
    DDX_Control(dx, IDC_COVER_REMARKS, m_editRemarks);
    DDX_Control(dx, IDC_COVER_STYLE, m_comboStyle);
    DDX_Control(dx, IDC_COVER_LANGUAGE, m_comboLanguage);
    DDX_Control(dx, IDC_COVER_DATE, m_date);
}

BOOL CCoverSetDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // Created before anything else is laid out: Layout does nothing while m_preview has no window.
    m_preview.Create(this, kPreviewId, g_faxAddr.PaperIndex, g_faxAddr.ResolutionIndex);
    // The preview lies inside the preview frame: above it in the drawing order, and the frame never paints
    // over it.
    m_preview.SetWindowPos(HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    ::SetWindowLongW(GetDlgItemHwnd(IDC_COVER_PREVIEW_FRAME), GWL_STYLE,
                     ::GetWindowLongW(GetDlgItemHwnd(IDC_COVER_PREVIEW_FRAME), GWL_STYLE) | WS_CLIPSIBLINGS);

    // This string order must stay the same as the row order in StyleOfRow and RowOfStyle.
    for (UINT id : {IDS_STYLE_STANDARD, IDS_STYLE_SIMPLE, IDS_STYLE_BUSINESS})
        m_comboStyle.AddString(qo::W(LoadResString(id)));
    m_comboStyle.SetCurSel(0);
    for (int row = 0; row < COVER_LANGUAGE_ROWS; ++row) {
        m_comboLanguage.AddString(qo::W(LoadResString(g_coverLanguages[row].nameId)));
        // m_formats keeps each row's picker format so that a row index found later can pick the
        // format directly.
        m_formats[row] = g_coverLanguages[row].pickerFormat;
    }
    m_comboLanguage.SetCurSel(0);

    // Runs after both combos are filled, so the SetCurSel calls inside it find their rows.
    LoadCoverDefaultsToControls();

    for (CQoEdit* edit : {&m_editRecipient, &m_editSender, &m_editSubject}) {
        edit->SetTipText(LoadResString(IDS_TIP_COVER_TEXT));
        edit->SetMaxLength(kCoverTextLimit);
    }
    m_editRemarks.SetTipText(LoadResString(IDS_TIP_COVER_REMARKS));
    m_editRemarks.SetMaxLength(kCoverRemarksLimit);

    // Maximizing already resizes the dialog; the explicit Layout then places everything for the
    // resulting client size.
    ShowWindow(SW_MAXIMIZE);
    RECT client;
    GetClientRect(&client);
    Layout(client.right, client.bottom);
    return TRUE;
}

void CCoverSetDlg::LoadCoverDefaultsToControls()
{
    // The flag makes OnTextChange ignore the EN_CHANGE sent by each SetWindowText below, so
    // content is not read from half-filled controls. A zero style or language in the settings
    // means it was never chosen.
    m_loading = true;
    CoverContent& c = m_preview.m_content;
    c.style = m_settings.style ? m_settings.style : COVER_STYLE_STANDARD;
    c.language = m_settings.language ? m_settings.language : LanguageNumberFromName(g_faxAddr.LanguageName);

    m_editRecipient.SetWindowText(qo::W(m_settings.recipient));
    m_editSender.SetWindowText(qo::W(m_settings.sender));
    m_editSubject.SetWindowText(qo::W(m_settings.subject));
    m_editRemarks.SetWindowText(qo::W(m_settings.remarks));

    m_comboStyle.SetCurSel(RowOfStyle(c.style));
    m_comboLanguage.SetCurSel(CoverLanguageRowOf(c.language));

    // The picker shows dates the way the system's language writes them.
    m_currentFormat = m_formats[CoverLanguageRowOf(LanguageNumberFromName(LanguageFromSystem()))];
    m_date.SetFormat(qo::W(m_currentFormat));
    // A date never chosen stays today's.
    if (m_settings.date.wYear != 0)
        m_date.SetTime(&m_settings.date);

    CheckDlgButton(IDC_COVER_SAVE_DEFAULT, m_settings.saveAsDefault ? BST_CHECKED : BST_UNCHECKED);
    EnableRemarks();
    m_loading = false;
    // The single refresh made once loading is over: it reads all texts and the date into the
    // preview.
    OnTextChange();
}

void CCoverSetDlg::EnableRemarks()
{
    // The simple style has no remarks, so the edit is disabled while that style is selected; its
    // text is kept.
    m_editRemarks.EnableWindow(m_preview.m_content.style != COVER_STYLE_SIMPLE);
}

// Writes the date into the preview in the cover language's form. An invalid picker time or an
// empty result leaves the previous date text in place.
void CCoverSetDlg::RebuildDateText()
{
    SYSTEMTIME date{};
    if (m_date.GetTime(&date) != GDT_VALID)
        return;
    std::u16string text = CoverDateText(date, m_preview.m_content.language);
    if (!text.empty())
        m_preview.m_content.date = text;
}

void CCoverSetDlg::ReadTexts()
{
    CoverContent& c = m_preview.m_content;
    c.recipient = m_editRecipient.GetWindowText();
    c.sender = m_editSender.GetWindowText();
    c.subject = m_editSubject.GetWindowText();
    c.remarks = m_editRemarks.GetWindowText();
}

// Shared by all four edits and the date picker. It copies the texts, rebuilds the date and
// repaints without erasing the background.
void CCoverSetDlg::OnTextChange()
{
    if (m_loading)
        return;
    ReadTexts();
    RebuildDateText();
    m_preview.Invalidate(FALSE);
}

void CCoverSetDlg::OnDateChange(NMHDR*, LRESULT* result)
{
    OnTextChange();
    *result = 0;
}

// Both combos share this handler, so a change to either rereads both. A language row outside the
// table, such as -1, falls back to row 0. The repaint erases the background, unlike a text change.
void CCoverSetDlg::OnSelChange()
{
    CoverContent& c = m_preview.m_content;
    c.style = StyleOfRow(m_comboStyle.GetCurSel());
    int row = m_comboLanguage.GetCurSel();
    c.language = g_coverLanguages[row >= 0 && row < COVER_LANGUAGE_ROWS ? row : 0].number;
    EnableRemarks();
    RebuildDateText();
    m_preview.Invalidate(TRUE);
}

// The texts come from the edits and not from the preview content. The date is stored only when the
// picker holds a valid time, so otherwise the previous date stays.
void CCoverSetDlg::OnOK()
{
    const CoverContent& c = m_preview.m_content;
    m_settings.style = c.style;
    m_settings.language = c.language;
    m_settings.recipient = m_editRecipient.GetWindowText();
    m_settings.sender = m_editSender.GetWindowText();
    m_settings.subject = m_editSubject.GetWindowText();
    m_settings.remarks = m_editRemarks.GetWindowText();
    SYSTEMTIME date{};
    if (m_date.GetTime(&date) == GDT_VALID)
        m_settings.date = date;
    m_settings.saveAsDefault = IsDlgButtonChecked(IDC_COVER_SAVE_DEFAULT) == BST_CHECKED;
    EndDialog(IDOK);
}

// e and s are how far the client exceeds the design size (the height gets 25 extra). For a 1000 by
// 700 client, e = 160 and s = 205, so the preview frame is 531 by 665 and the right column starts
// at x = 573. Smaller clients clamp both to 0.
void CCoverSetDlg::Layout(int cx, int cy)
{
    if (!m_preview.m_hWnd)
        return;  // the first size of the window comes before its controls
    int e = std::max(cx - 840, 0);
    int s = std::max(cy - 520 + 25, 0);
    auto place = [this](int id, int x, int y, int w, int h) {
        if (HWND item = GetDlgItemHwnd(id))
            ::MoveWindow(item, x, y, w, h, TRUE);
    };
    place(IDC_COVER_PREVIEW_FRAME, 21, 11, e + 371, s + 460);
    place(IDC_COVER_STYLE_GROUP, e + 413, 11, 390, 86);
    place(IDC_COVER_BASIC_GROUP, e + 413, 114, 390, s + 328);
    place(IDC_COVER_STYLE_LABEL, e + 420, 33, 80, 23);
    place(IDC_COVER_LANGUAGE_LABEL, e + 420, 64, 80, 23);
    place(IDC_COVER_STYLE, e + 504, 29, 293, 21);
    place(IDC_COVER_LANGUAGE, e + 504, 60, 293, 21);
    const int labels[] = {IDC_COVER_RECIPIENT_LABEL, IDC_COVER_SENDER_LABEL, IDC_COVER_SUBJECT_LABEL,
                          IDC_COVER_DATE_LABEL, IDC_COVER_REMARKS_LABEL};
    // The labels step down by 31 from y = 138 and the fields by 31 from y = 133. The remarks edit
    // starts at 257, one step after the date field, and takes all the extra height.
    for (int i = 0; i < 5; ++i)
        place(labels[i], e + 420, 138 + 31 * i, 80, 23);
    const int fields[] = {IDC_COVER_RECIPIENT, IDC_COVER_SENDER, IDC_COVER_SUBJECT, IDC_COVER_DATE};
    for (int i = 0; i < 4; ++i)
        place(fields[i], e + 504, 133 + 31 * i, 293, 23);
    place(IDC_COVER_REMARKS, e + 504, 257, 293, s + 141);
    place(IDC_COVER_SAVE_DEFAULT, e + 427, s + 421, 360, 16);
    place(IDOK, e + 607, s + 449, 85, 25);
    place(IDCANCEL, e + 712, s + 449, 85, 25);

    // The same rectangle as the frame placed above, in client coordinates. OnLButtonDown hit-tests
    // against it and the preview is fitted into it.
    m_previewFrame = {21, 11, 21 + e + 371, 11 + s + 460};
    m_preview.FitPreview(m_previewFrame);
}

LRESULT CCoverSetDlg::OnSize(WPARAM, LPARAM lParam)
{
    Layout(LOWORD(lParam), HIWORD(lParam));
    return 0;
}

void CCoverSetDlg::OnGetMinMaxInfo(MINMAXINFO* info)
{
    // Dragging cannot make the dialog smaller than m_minTrackSize, the 840 by 520 design size.
    info->ptMinTrackSize.x = m_minTrackSize.cx;
    info->ptMinTrackSize.y = m_minTrackSize.cy;
}

LRESULT CCoverSetDlg::OnLButtonDown(WPARAM, LPARAM lParam)
{
    // A click anywhere inside the preview frame gives the preview the keyboard focus; Default then
    // carries on with normal handling.
    POINT p = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    if (PtInRect(&m_previewFrame, p))
        m_preview.SetFocus();
    return Default();
}

BOOL CCoverSetDlg::OnHelpInfo(HELPINFO* info)
{
    // The help context is looked up from the control ID of the request, or 0 when there is no
    // HELPINFO, with 500 passed as well.
    ShowHelpContext(m_hWnd, HelpContextForControl(info ? info->iCtrlId : 0, 500));
    return TRUE;
}

bool RunCoverSettingsDialog(CWnd* owner, CoverSettings& settings)
{
    CCoverSetDlg dlg(settings, owner);
    return dlg.DoModal() == IDOK;
}

// Applies the same defaults as LoadCoverDefaultsToControls, except that an unset language comes
// from uiLanguageName. A zero year means no date was chosen, so today's local date is used.
CoverContent CoverContentOf(const CoverSettings& settings, const std::u16string& uiLanguageName)
{
    CoverContent c;
    c.style = settings.style ? settings.style : COVER_STYLE_STANDARD;
    c.language = settings.language ? settings.language : LanguageNumberFromName(uiLanguageName);
    c.recipient = settings.recipient;
    c.sender = settings.sender;
    c.subject = settings.subject;
    c.remarks = settings.remarks;
    SYSTEMTIME date = settings.date;
    if (date.wYear == 0)
        GetLocalTime(&date);
    c.date = CoverDateText(date, c.language);
    return c;
}
