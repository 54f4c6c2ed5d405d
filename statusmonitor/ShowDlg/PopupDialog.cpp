/*
 * Runs the status pop-up dialog of one printer. It reads the printer's status values through
 * m_statusFile and turns them, via the status table, into a title, description, toner text and
 * picture on a skinned dialog. OnInitDialog sets the labels, button bitmaps and first status, then
 * slides the window in at the bottom-right of the work area. WM_POPUP_REFRESH and WM_POPUP_CLOSE
 * drive later refreshes or the end of the dialog. Texts are rewritten only when they change, and
 * the picture is reloaded only on a restart or a new picture id.
 */
#include "PopupDialog.h"

#include "PopupApp.h"
#include "StatusBlock.h"
#include "StatusMessages.h"
#include "StatusRes.h"

namespace {

const UINT_PTR kOverflowTimer = 2002;

// Cuts by UTF-16 code units, e.g. 300 units with maxChars 259 keep the first 259.
std::u16string Cut(std::u16string text, size_t maxChars)
{
    if (text.size() > maxChars)
        text.resize(maxChars);
    return text;
}

// Values outside a byte become 0, e.g. -1 or 300 both read as 0.
BYTE StatusByte(int value) { return value >= 0 && value <= 255 ? static_cast<BYTE>(value) : 0; }

}  // namespace

BEGIN_MESSAGE_MAP(CShowDlgDlg, CSkinnedDialog)
    ON_MESSAGE(WM_POPUP_CLOSE, &CShowDlgDlg::OnPopupClose)
    ON_MESSAGE(WM_POPUP_REFRESH, &CShowDlgDlg::OnPopupRefresh)
    ON_BN_CLICKED(IDC_POPUP_MINIMISE, &CShowDlgDlg::OnMinimise)
    ON_BN_CLICKED(IDC_POPUP_CLOSE, &CShowDlgDlg::OnCloseForGood)
    ON_BN_CLICKED(IDC_POPUP_CLOSE2, &CShowDlgDlg::OnCloseForGood)
    ON_BN_CLICKED(IDC_POPUP_NOTHING, &CShowDlgDlg::OnNothing)
    // The skin answers the dialog's own colour request as well as its controls'.
    ON_MESSAGE(WM_CTLCOLORDLG, &CShowDlgDlg::OnCtlColor)
    ON_MESSAGE(WM_QUERYDRAGICON, &CShowDlgDlg::OnQueryDragIcon)
END_MESSAGE_MAP()

CShowDlgDlg::CShowDlgDlg(const std::u16string& printer, CWnd* parent)
    : CSkinnedDialog(IDD_SHOWDLG, IDB_POPUP_BACK, parent), m_printer(Cut(printer, 259))
{
    HINSTANCE resources = AfxGetResourceHandle();
    // The icons are loaded from the language library and destroyed in the destructor.
    m_icon = static_cast<HICON>(LoadImageW(resources, MAKEINTRESOURCEW(IDR_MAINFRAME), IMAGE_ICON, 0, 0, LR_DEFAULTSIZE));
    m_smallIcon = static_cast<HICON>(LoadImageW(resources, MAKEINTRESOURCEW(IDR_MAINFRAME), IMAGE_ICON,
                                                GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0));
}

CShowDlgDlg::~CShowDlgDlg()
{
    if (m_icon)
        DestroyIcon(m_icon);
    if (m_smallIcon)
        DestroyIcon(m_smallIcon);
}

void CShowDlgDlg::DoDataExchange(CDataExchange* dx)
{
    // Subclasses the template's controls so the button, picture and link classes handle them.
    DDX_Control(dx, IDC_POPUP_MINIMISE, m_minimise);
    DDX_Control(dx, IDC_POPUP_CLOSE, m_close);
    DDX_Control(dx, IDC_POPUP_CLOSE2, m_close2);
    DDX_Control(dx, IDC_POPUP_NOTHING, m_nothing);
    DDX_Control(dx, IDC_POPUP_PICTURE, m_picture);
    DDX_Control(dx, IDC_POPUP_LINK, m_link);
}

BOOL CShowDlgDlg::OnInitDialog()
{
    CSkinnedDialog::OnInitDialog();
    SetIcon(m_icon, TRUE);
    SetIcon(m_smallIcon, FALSE);
    // The monitor finds this window by its class and this title.
    std::u16string title = m_printer + AfxLoadString(IDS_POPUP_TITLE_SUFFIX);
    // The title is cut to 259 code units, as the printer name was.
    SetWindowText(reinterpret_cast<LPCWSTR>(Cut(title, 259).c_str()));

    SetDlgItemText(IDC_POPUP_LABEL_TONER, reinterpret_cast<LPCWSTR>(AfxLoadString(IDS_POPUP_LABEL_TONER).c_str()));
    SetDlgItemText(IDC_POPUP_LABEL_PRINTER, reinterpret_cast<LPCWSTR>(AfxLoadString(IDS_POPUP_LABEL_PRINTER).c_str()));
    SetDlgItemText(IDC_POPUP_LABEL_LINK, reinterpret_cast<LPCWSTR>(AfxLoadString(IDS_POPUP_LABEL_LINK).c_str()));
    m_link.SetLinkTarget(reinterpret_cast<LPCWSTR>(AfxLoadString(IDS_HELP_LINK).c_str()));

    m_minimise.SetBitmaps(IDB_MINIMISE_NORMAL, IDB_MINIMISE_ACTIVE, IDB_MINIMISE_ACTIVE);
    m_close.SetBitmaps(IDB_CLOSE_NORMAL, IDB_CLOSE_ACTIVE, IDB_CLOSE_ACTIVE);
    m_close2.SetBitmaps(IDB_POPUP_CLOSE2_NORMAL, IDB_POPUP_CLOSE2_PRESSED, IDB_POPUP_CLOSE2_HOVER);

    // TRUE forces the first picture to load and play.
    RefreshStatus(TRUE);

    // Bottom-right corner of the work area, 2 pixels from its right edge; brought to the front once.
    RECT work = {};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    RECT r;
    GetWindowRect(&r);
    int width = r.right - r.left;
    int height = r.bottom - r.top;
    // Example: a work area ending at right 1920 and bottom 1040, with a 300x200 window, puts the
    // window at (1618, 840).
    SetWindowPos(HWND_TOPMOST, work.right - 2 - width, work.bottom - height, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
    // Topmost and then not topmost raises the window above others once without keeping it on top.
    SetWindowPos(HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    AnimateWindow(m_hWnd, 200, AW_SLIDE | AW_VER_NEGATIVE);
    // A null window redraws the desktop and all its children, so the area the slide passed over is
    // repainted.
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    return TRUE;
}

void CShowDlgDlg::SetShownText(int controlId, const std::u16string& text, std::u16string& shown)
{
    // An unchanged text is left alone, so refreshes do not flicker.
    if (text == shown)
        return;
    SetDlgItemText(controlId, reinterpret_cast<LPCWSTR>(text.c_str()));
    shown = text;
    // The control draws on a transparent background: the dialog repaints what lies under it.
    HWND control = GetDlgItemHwnd(controlId);
    RECT r;
    ::GetWindowRect(control, &r);
    // ScreenToClient converts both corners, giving the control's rectangle in dialog coordinates
    // for the redraw.
    ScreenToClient(&r);
    ::RedrawWindow(m_hWnd, &r, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

void CShowDlgDlg::RefreshStatus(BOOL restart)
{
    LPCWSTR printer = reinterpret_cast<LPCWSTR>(m_printer.c_str());
    HINSTANCE strings = AfxGetResourceHandle();
    // Each status read is kept to a byte before it indexes the status table.
    BYTE category = StatusByte(m_statusFile.ReadInt(printer, SF_STATUS));
    BYTE code = StatusByte(m_statusFile.ReadInt(printer, SF_VALUE_CODE));
    const StatusTableEntry& row = LookupStatusTable(category, code);
    std::u16string title = ComposeStatusText(row.popupTitle, code, strings);
    std::u16string description = row.popupDescription ? AfxLoadString(row.popupDescription) : std::u16string();
    UINT titleSuffix = 0;
    UINT descriptionSuffix = 0;
    // When toner is low for this status, matching suffix strings are appended to both the title
    // and the description.
    if (GetTonerLowSuffix(category, code, m_statusFile.ReadInt(printer, SF_TONER_LOW), &titleSuffix, &descriptionSuffix)) {
        title += AfxLoadString(titleSuffix);
        description += AfxLoadString(descriptionSuffix);
    }
    ShowPicture(row.popupPicture ? row.popupPicture : IDG_DEFAULT, restart);

    // Texts are cut to 127, 511 and 63 code units before they are shown.
    SetShownText(IDC_POPUP_TITLE, Cut(title, 127), m_shownTitle);
    std::u16string oldDescription = m_shownDescription;
    SetShownText(IDC_POPUP_DESCRIPTION, Cut(description, 511), m_shownDescription);
    // The overflow timer is only reconsidered when the description changes: it starts when the new
    // text overflows and stops when it no longer does.
    if (m_shownDescription != oldDescription) {
        if (TextOverflows(m_shownDescription)) {
            SetTimer(kOverflowTimer, 1800);
            m_overflowTimer = TRUE;
        } else if (m_overflowTimer) {
            KillTimer(kOverflowTimer);
            m_overflowTimer = FALSE;
        }
    }
    std::u16string toner = FormatTonerText(m_statusFile.ReadText(printer, SF_TONER_REMAIN, 64), PopupApp()->IsTurkish(),
                                           category, code, strings);
    SetShownText(IDC_POPUP_TONER, Cut(toner, 63), m_shownToner);
    SetShownText(IDC_POPUP_PRINTER, m_printer, m_shownPrinter);
}

void CShowDlgDlg::ShowPicture(UINT id, BOOL restart)
{
    // A refresh that does not restart leaves a picture that is already playing alone.
    if (!restart && id == m_pictureId && m_picture.IsLoaded())
        return;
    // The id is cleared first, so a failed load is retried on the next refresh. After a fallback
    // to IDG_DEFAULT, the requested id is recorded.
    m_pictureId = 0;
    if (!m_picture.Load(MAKEINTRESOURCEW(id), L"GIF", PopupApp()->GifLibrary()) &&
        !m_picture.Load(MAKEINTRESOURCEW(IDG_DEFAULT), L"GIF", PopupApp()->GifLibrary()))
        return;
    m_pictureId = id;
    m_picture.Draw();
}

BOOL CShowDlgDlg::TextOverflows(const std::u16string& text)
{
    HWND control = GetDlgItemHwnd(IDC_POPUP_DESCRIPTION);
    RECT r;
    ::GetClientRect(control, &r);
    int controlWidth = r.right - r.left;
    if (controlWidth <= 0)
        return FALSE;
    HDC dc = GetDC();
    HGDIOBJ old = SelectObject(dc, GetFont());
    SIZE space = {};
    GetTextExtentPoint32W(dc, L" ", 1, &space);
    int lines = 0;
    size_t start = 0;
    for (;;) {
        size_t end = text.find(u'\n', start);
        std::u16string line = text.substr(start, end == std::u16string::npos ? std::u16string::npos : end - start);
        SIZE size = {};
        GetTextExtentPoint32W(dc, reinterpret_cast<LPCWSTR>(line.c_str()), static_cast<int>(line.size()), &size);
        // Each newline-separated line counts as one line plus one per full control width it
        // exceeds; e.g. a width of 450 in a 200-wide control counts 1 + 2 = 3.
        lines += 1 + (size.cx > controlWidth ? size.cx / controlWidth : 0);
        if (end == std::u16string::npos)
            break;
        start = end + 1;
    }
    SelectObject(dc, old);
    ReleaseDC(dc);
    // Overflow means the estimated lines, each as tall as a space in the dialog's font, need more
    // height than the control has.
    return (r.bottom - r.top) < lines * space.cy;
}

LRESULT CShowDlgDlg::OnPopupClose(WPARAM wParam, LPARAM)
{
    // wParam 1 closes in any case; otherwise, with run mode 1, the dialog refreshes instead of
    // closing.
    if (wParam != 1 && m_statusFile.ReadInt(reinterpret_cast<LPCWSTR>(m_printer.c_str()), SF_RUN_MODE) == 1)
        RefreshStatus(TRUE);
    else
        EndDialog(IDCANCEL);
    return 0;
}

LRESULT CShowDlgDlg::OnPopupRefresh(WPARAM wParam, LPARAM)
{
    // wParam 1 refreshes without restarting, so a picture that is already playing is kept.
    RefreshStatus(wParam != 1);
    return 0;
}

void CShowDlgDlg::OnMinimise() { ShowWindow(SW_MINIMIZE); }

void CShowDlgDlg::OnCloseForGood()
{
    // Not again for this status: the monitor clears the value when the status changes.
    m_statusFile.WriteInt(reinterpret_cast<LPCWSTR>(m_printer.c_str()), SF_SHOW_DLG_AGAIN, 1);
    EndDialog(IDCANCEL);
}

BOOL CShowDlgDlg::PreTranslateMessage(MSG* msg)
{
    // Enter and Escape would end the modal dialog through the default OK and Cancel handling, and
    // Space would press the focused button, so all three are swallowed.
    if (msg->message == WM_KEYDOWN && (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE || msg->wParam == VK_SPACE))
        return TRUE;
    return CSkinnedDialog::PreTranslateMessage(msg);
}
