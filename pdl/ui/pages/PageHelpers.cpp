/*
 * Shared helpers of the property pages: message boxes built from resource strings, checks and
 * in-place edits of name and number text, combo boxes, help, bitmaps and tooltips, and a few
 * system queries. Nearly every string comes through LoadPageString from the context's resource
 * library; message boxes show nothing without that library. HandleSheetNotify is each page's
 * common answer to the sheet, committing the context on PSN_APPLY. MarkSettingsUntitled and
 * SendPageChanged are what a page calls after a user change. Text helpers edit zero-terminated
 * wide strings in place and return the same pointer, so calls can be chained.
 */
#include "PageHelpers.h"

#include "PaperTables.h"
#include "Pcl6Support.h"
#include "Pcl6UiRes.h"
#include "QoStrSafe.h"
#include "QoWide.h"
#include "SheetLinks.h"

#include <commdlg.h>
#include <prsht.h>
#include <htmlhelp.h>
#include <memory>
#include <mutex>

namespace {

constexpr UINT kCaptionWarning = IDS_WARNING;
constexpr UINT kCaptionError = IDS_ERROR;
constexpr UINT kCaptionNotice = IDS_NOTICE;
// Size, in characters, of every buffer here that receives a resource string.
constexpr int kResourceChars = 512;

// The scans stop at the terminating zero, so the zero itself is never treated as a forbidden
// character.
const WCHAR kForbiddenNameChars[] = L"<>(),;?:|\\/'.\"*";

bool IsForbidden(WCHAR c)
{
    for (const WCHAR* f = kForbiddenNameChars; *f; ++f)
        if (*f == c)
            return true;
    return false;
}

// U+0020 is the ordinary space and U+3000 the ideographic space; tabs and other whitespace do not
// count as blanks.
bool IsBlank(WCHAR c) { return c == 0x0020 || c == 0x3000; }

bool IsDigit(WCHAR c) { return c >= L'0' && c <= L'9'; }

// Replaces every occurrence, not only the first.
WCHAR* Replace(WCHAR* text, WCHAR from, WCHAR to)
{
    for (WCHAR* p = text; *p; ++p)
        if (*p == from)
            *p = to;
    return text;
}

}  // namespace

int LoadPageString(const DriverUiContext* ctx, UINT id, WCHAR* buffer, int cch)
{
    // A null context passes a null library through.
    return LoadResString(ctx ? ctx->resourceLibrary : nullptr, id, buffer, cch);
}

int ShowMessageById(HWND window, const DriverUiContext* ctx, UINT textId, UINT captionId, UINT style)
{
    // Returns 0 before loading anything, so no box with unloaded text is shown.
    if (!ctx || !ctx->resourceLibrary)
        return 0;
    WCHAR text[kResourceChars], caption[kResourceChars];
    LoadPageString(ctx, textId, text, kResourceChars);
    LoadPageString(ctx, captionId, caption, kResourceChars);
    return ShowMessageBox(window, text, caption, style);
}

void WarnById(HWND window, const DriverUiContext* ctx, UINT id)
{
    ShowMessageById(window, ctx, id, kCaptionWarning, MB_ICONWARNING);
}

void ErrorById(HWND window, const DriverUiContext* ctx, UINT id)
{
    ShowMessageById(window, ctx, id, kCaptionError, MB_ICONERROR);
}

int AskYesNoById(HWND window, const DriverUiContext* ctx, UINT id)
{
    // Every result except IDYES, including the 0 from an unshown box, becomes IDNO, so a missing
    // library counts as a refusal.
    return ShowMessageById(window, ctx, id, kCaptionWarning, MB_ICONWARNING | MB_YESNO) == IDYES ? IDYES : IDNO;
}

void ShowMediaConflictMessage(HWND window, const DriverUiContext* ctx, int mediaCode)
{
    if (!ctx || !ctx->resourceLibrary)
        return;
    // Zeroed so that an unknown media code leaves the name empty, and the message then starts with
    // the second part.
    WCHAR parts[4][kResourceChars] = {};
    // The scan does not stop at a match; with a duplicate code the last matching row's name is
    // used.
    for (const MediaTypeRow& row : MediaTypeTable)
        if (row.code == mediaCode)
            LoadPageString(ctx, row.nameId, parts[0], kResourceChars);
    LoadPageString(ctx, IDS_NOT_TWO_SIDED_PART, parts[1], kResourceChars);
    LoadPageString(ctx, IDS_CHOOSE_ONE_SIDED_PART, parts[2], kResourceChars);
    LoadPageString(ctx, IDS_ON_THIS_TYPE_PART, parts[3], kResourceChars);
    WCHAR text[260], caption[kResourceChars];
    // Joined in a fixed order: media name, then the three sentence parts.
    qo::FormatW(text, 260, L"%s%s%s%s", parts[0], parts[1], parts[2], parts[3]);
    LoadPageString(ctx, kCaptionNotice, caption, kResourceChars);
    ShowMessageBox(window, text, caption, MB_ICONWARNING);
}

void ShowPaperDuplexMessage(HWND window, const DriverUiContext* ctx, DuplexConflictOutcome outcome)
{
    // The default argument, OneSidedKept, picks the one-sided text.
    ShowMessageById(window, ctx,
                    outcome == DuplexConflictOutcome::PaperKept ? IDS_PAPER_KEPT_TWO_SIDED : IDS_PAPER_ONE_SIDED_KEPT,
                    kCaptionNotice, MB_ICONWARNING);
}

void ShowMessage5032(HWND window, const DriverUiContext* ctx)
{
    ShowMessageById(window, ctx, IDS_DUPLEX_NOT_22UP, kCaptionNotice, MB_ICONWARNING);
}

void ShowMessage2067or2068(HWND window, const DriverUiContext* ctx, int kind)
{
    // kind 1 picks the 22-up text; every other value picks the watermark text.
    ShowMessageById(window, ctx, kind == 1 ? IDS_22UP_NOT_WATERMARK : IDS_WATERMARK_NOT_22UP, kCaptionNotice, MB_ICONWARNING);
}

bool IsValidName(const WCHAR* text)
{
    // A null text counts as valid, like an empty one.
    for (const WCHAR* p = text; p && *p; ++p)
        if (IsForbidden(*p))
            return false;
    return true;
}

WCHAR* StripForbiddenChars(WCHAR* text)
{
    // out trails p and never gets ahead of it, so each character is read before it can be
    // overwritten; "a<b" becomes "ab" in the same buffer.
    WCHAR* out = text;
    for (const WCHAR* p = text; *p; ++p)
        if (!IsForbidden(*p))
            *out++ = *p;
    *out = 0;
    return text;
}

WCHAR* TrimBlanks(WCHAR* text)
{
    // Example: L"  ab " gives start 2 and end 4, so "ab" moves to the front and ends at index 2;
    // an all-blank text ends with start equal to end and becomes empty.
    int start = 0, end = lstrlenW(text);
    while (start < end && IsBlank(text[start]))
        ++start;
    while (end > start && IsBlank(text[end - 1]))
        --end;
    if (start > 0)
        memmove(text, text + start, (end - start) * sizeof(WCHAR));
    text[end - start] = 0;
    return text;
}

bool HasBlank(const WCHAR* text)
{
    for (const WCHAR* p = text; *p; ++p)
        if (IsBlank(*p))
            return true;
    return false;
}

bool IsSignedInteger(const WCHAR* text)
{
    // Only one leading minus is taken: "-12" checks "12", a lone "-" is refused and "--1" fails on
    // its second minus.
    if (text[0] == L'-') {
        if (text[1] == 0)
            return false;
        ++text;
    }
    return IsDigitsOnly(text);
}

bool IsDigitsOnly(const WCHAR* text)
{
    for (const WCHAR* p = text; *p; ++p)
        if (!IsDigit(*p))
            return false;
    return true;
}

bool IsDecimalNumber(const WCHAR* text)
{
    // Only a leading point is refused; "1." and the empty text pass, and a comma is never
    // accepted.
    if (text[0] == L'.')
        return false;
    int points = 0;
    for (const WCHAR* p = text; *p; ++p) {
        if (*p == L'.')
            ++points;
        else if (!IsDigit(*p))
            return false;
    }
    return points <= 1;
}

int CountDecimals(const WCHAR* text, WCHAR separator)
{
    // Counts every character after the first separator, digits or not: "3.25" gives 2 and "12"
    // gives 0. A separator in first place also gives 0.
    for (const WCHAR* p = text; *p; ++p)
        if (*p == separator)
            return p == text ? 0 : lstrlenW(p + 1);
    return 0;
}

int CountDecimals(const WCHAR* text) { return CountDecimals(text, IsDecimalComma() ? L',' : L'.'); }

WCHAR* PointToComma(WCHAR* text) { return Replace(text, L'.', L','); }

WCHAR* CommaToPoint(WCHAR* text) { return Replace(text, L',', L'.'); }

// The language counts as using a decimal point unless the IDS_LETTER string contains a comma.
bool IsDecimalPointLanguage(const DriverUiContext* ctx)
{
    WCHAR letter[kResourceChars];
    LoadPageString(ctx, IDS_LETTER, letter, kResourceChars);
    for (const WCHAR* p = letter; *p; ++p)
        if (*p == L',')
            return false;
    return true;
}

void MarkSettingsUntitled(DriverUiContext* ctx)
{
    WCHAR name[kProfileNameChars];
    GetDefaultProfileName(ctx, name);
    // A count of 24 keeps at most 23 characters plus the terminator, so a longer untitled name is
    // cut.
    lstrcpynW(ctx->privatePart->FavoriteName, name, 24);
}

void SendPageChanged(HWND page, bool changed)
{
    // The sheet is the page's parent; PSM_CHANGED names this page as changed, and PSM_UNCHANGED
    // withdraws just this page's mark.
    SendMessageW(GetParent(page), changed ? PSM_CHANGED : PSM_UNCHANGED, reinterpret_cast<WPARAM>(page), 0);
}

bool HandleSheetNotify(HWND page, DriverUiContext* ctx, const NMHDR* header, UINT helpTopic)
{
    switch (header->code) {
    case PSN_KILLACTIVE:
        // FALSE lets the sheet leave the page; no check of the page's values happens here.
        SetWindowLongPtrW(page, DWLP_MSGRESULT, FALSE);
        return true;
    case PSN_APPLY:
        // PSNRET_NOERROR is stored before the commit runs, so the sheet sees success whatever
        // CommitUiContext does.
        SetWindowLongPtrW(page, DWLP_MSGRESULT, PSNRET_NOERROR);
        CommitUiContext(page, ctx);
        return true;
    case PSN_RESET:
        ctx->commitDone = 0;
        return true;
    case PSN_HELP:
        ShowPageHelp(page, helpTopic, ctx->driverName);
        return true;
    default:
        // false leaves the notification to the caller's own handling.
        return false;
    }
}

void DisableControls(HWND window, const int* ids, int count)
{
    for (int i = 0; i < count; ++i)
        if (HWND control = GetDlgItem(window, ids[i]))
            EnableWindow(control, FALSE);
}

int GetDefaultProfileName(const DriverUiContext* ctx, WCHAR* buffer)
{
    WCHAR text[kResourceChars];
    LoadPageString(ctx, IDS_UNTITLED, text, kResourceChars);
    // buffer must hold kProfileNameChars characters; at most 129 are copied plus the terminator.
    lstrcpynW(buffer, text, kProfileNameChars);
    return lstrlenW(buffer);
}

bool IsReservedName(const WCHAR* text, const DriverUiContext* ctx)
{
    WCHAR reserved[32];
    // A reserved string longer than 31 characters is cut before the exact, case-sensitive
    // comparison.
    LoadPageString(ctx, IDS_NEW_ENTRY, reserved, 32);
    return lstrcmpW(text, reserved) == 0;
}

int ShowPageHelp(HWND window, UINT topic, const WCHAR* driverName)
{
    WCHAR path[MAX_PATH];
    BuildHelpFilePath(driverName, path);
    // HtmlHelpW's result is ignored.
    HtmlHelpW(window, path, HH_HELP_CONTEXT, topic);
    return 1;
}

void ShowControlHelp(HWND window, const HELPINFO* info, const HelpTopic* topics, int count, const WCHAR* driverName)
{
    if (!info)
        return;
    // The first row with the control's id wins; a control without a row opens no help.
    for (int i = 0; i < count; ++i)
        if (topics[i].controlId == info->iCtrlId) {
            ShowPageHelp(window, topics[i].topic, driverName);
            return;
        }
}

int FindComboItemByData(HWND combo, LPARAM value)
{
    // A linear scan; -1 for no match, which equals CB_ERR.
    const int count = static_cast<int>(SendMessageW(combo, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i)
        if (SendMessageW(combo, CB_GETITEMDATA, i, 0) == value)
            return i;
    return -1;
}

int GetComboSelectedText(HWND combo, WCHAR* buffer, int cch)
{
    // Emptied first, so the buffer is empty on every -1 return.
    buffer[0] = 0;
    const int selected = static_cast<int>(SendMessageW(combo, CB_GETCURSEL, 0, 0));
    if (selected < 0)
        return -1;
    const int length = static_cast<int>(SendMessageW(combo, CB_GETLBTEXTLEN, selected, 0));
    // Leaves room for the terminator: with cch 64, an item of 63 characters is read and one of 64
    // returns -1.
    if (length < 0 || length >= cch)
        return -1;
    return static_cast<int>(SendMessageW(combo, CB_GETLBTEXT, selected, reinterpret_cast<LPARAM>(buffer)));
}

void FillComboFromTable(HWND page, const DriverUiContext* ctx, int controlId, int count, const ComboRow* rows,
                        int selection)
{
    HWND combo = GetDlgItem(page, controlId);
    if (!combo)
        return;
    // Emptied first, so a repeated fill does not duplicate items; CB_INSERTSTRING at index i keeps
    // table order even in a sorted combo box, so item i matches rows[i].
    SendMessageW(combo, CB_RESETCONTENT, 0, 0);
    for (int i = 0; i < count; ++i) {
        WCHAR text[256];
        LoadPageString(ctx, rows[i].stringId, text, 256);
        SendMessageW(combo, CB_INSERTSTRING, i, reinterpret_cast<LPARAM>(text));
        SendMessageW(combo, CB_SETITEMDATA, i, rows[i].data);
    }
    // selection is an index into rows, not a data value; -1 leaves nothing selected.
    SendMessageW(combo, CB_SETCURSEL, selection, 0);
}

void MeasureComboItem(HWND page, MEASUREITEMSTRUCT* item)
{
    HWND control = GetDlgItem(page, item->CtlID);
    HDC dc = GetDC(control);
    // Twelve points in pixels: 96 dpi gives 96 * 12 / 72 = 16 and 120 dpi gives 20; 16 is also the
    // floor and the fallback without a DC.
    int height = dc ? GetDeviceCaps(dc, LOGPIXELSY) * 12 / 72 : 16;
    if (dc)
        ReleaseDC(control, dc);
    item->itemHeight = height < 16 ? 16 : height;
}

void FitDroppedWidth(HWND combo, int minimum)
{
    if (!combo)
        return;
    HDC dc = GetDC(combo);
    if (!dc)
        return;
    // The combo box's own font is selected so the measured widths match the drawn text; the old
    // font goes back before the DC is released.
    HGDIOBJ oldFont = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(combo, WM_GETFONT, 0, 0)));
    int widest = 0;
    const int count = static_cast<int>(SendMessageW(combo, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        WCHAR text[kResourceChars];
        const int length = static_cast<int>(SendMessageW(combo, CB_GETLBTEXTLEN, i, 0));
        // Items too long for the buffer are skipped, not measured.
        if (length < 0 || length >= kResourceChars)
            continue;
        SendMessageW(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
        SIZE size = {};
        if (GetTextExtentPoint32W(dc, text, length, &size) && size.cx > widest)
            widest = size.cx;
    }
    SelectObject(dc, oldFont);
    ReleaseDC(combo, dc);
    // Room for the list's scroll bar and four edges; with widest 150, scroll bar 17 and edge 2,
    // the width is 175 unless minimum is larger.
    const int margin = GetSystemMetrics(SM_CXVSCROLL) + 4 * GetSystemMetrics(SM_CXEDGE);
    SendMessageW(combo, CB_SETDROPPEDWIDTH, widest + margin > minimum ? widest + margin : minimum, 0);
}

int DrawBitmapInRect(HDC dc, HBITMAP bitmap, const RECT& rect)
{
    BITMAP info;
    // Returns 1 whether or not anything was drawn.
    if (!bitmap || !GetObjectW(bitmap, sizeof info, &info))
        return 1;
    HDC source = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(source, bitmap);
    SetBkColor(dc, RGB(255, 255, 255));
    SetTextColor(dc, RGB(0, 0, 0));
    int previous = SetStretchBltMode(dc, COLORONCOLOR);
    // A mirrored (right-to-left) device context shows the picture shifted by its last column: take two more.
    const int sourceWidth = info.bmWidth + (IsRightToLeft() ? 2 : 0);
    StretchBlt(dc, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, source, 0, 0, sourceWidth,
               info.bmHeight, SRCCOPY);
    SetStretchBltMode(dc, previous);
    SelectObject(source, old);
    DeleteDC(source);
    return 1;
}

void DrawItemBitmap(const DRAWITEMSTRUCT* item, HMODULE library, UINT bitmapId, bool centred)
{
    if (!library)
        return;
    HBITMAP bitmap = static_cast<HBITMAP>(LoadImageW(library, MAKEINTRESOURCEW(bitmapId), IMAGE_BITMAP, 0, 0, 0));
    BITMAP info;
    if (!bitmap || !GetObjectW(bitmap, sizeof info, &info)) {
        if (bitmap)
            DeleteObject(bitmap);
        return;
    }
    RECT rect = item->rcItem;
    if (centred) {
        // Half the spare space on each axis; a bitmap larger than the item gives a negative
        // offset.
        rect.left += (rect.right - rect.left - info.bmWidth) / 2;
        rect.top += (rect.bottom - rect.top - info.bmHeight) / 2;
    }
    rect.right = rect.left + info.bmWidth;
    rect.bottom = rect.top + info.bmHeight;
    DrawBitmapInRect(item->hDC, bitmap, rect);
    DeleteObject(bitmap);
}

namespace {
std::mutex g_iconLock;
HICON g_infoIcon;
}  // namespace

void CreateInfoIcon(HWND page, const DriverUiContext* ctx, int controlId)
{
    HICON icon;
    {
        // The lazy load happens under the lock; when it fails, the next call with a library
        // retries it.
        std::lock_guard<std::mutex> guard(g_iconLock);
        if (!g_infoIcon && ctx && ctx->resourceLibrary)
            g_infoIcon = static_cast<HICON>(
                LoadImageW(ctx->resourceLibrary, MAKEINTRESOURCEW(IDI_PAGE_INFO), IMAGE_ICON, 18, 18, LR_DEFAULTCOLOR));
        icon = g_infoIcon;
    }
    HWND control = GetDlgItem(page, controlId);
    if (!control)
        return;
    SendMessageW(control, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);
    ShowWindow(control, SW_HIDE);
}

HWND CreateTooltip(HWND page, const DriverUiContext* ctx, int controlId)
{
    INITCOMMONCONTROLSEX classes = {sizeof classes, 0xFF};
    InitCommonControlsEx(&classes);
    HINSTANCE instance = ctx ? ctx->resourceLibrary : nullptr;
    // A tooltip is a pop-up: it does not take the page's right-to-left layout unless it is given it.
    const DWORD exStyle = WS_EX_TOPMOST | (IsRightToLeft() ? WS_EX_LAYOUTRTL : 0);
    HWND tooltip = CreateWindowExW(exStyle, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP,
                                   CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, page, nullptr, instance,
                                   nullptr);
    if (!tooltip)
        return nullptr;
    SetWindowPos(tooltip, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE);
    ApplyTooltipReadingOrder(tooltip);
    TOOLINFOW tool = {};
    tool.cbSize = sizeof tool;
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = page;
    tool.uId = reinterpret_cast<UINT_PTR>(GetDlgItem(page, controlId));
    tool.hinst = instance;
    tool.lpszText = LPSTR_TEXTCALLBACKW;
    // The page supplies the text later through TTN_GETDISPINFOW.
    SendMessageW(tooltip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    SendMessageW(tooltip, TTM_SETMAXTIPWIDTH, 0, 300);
    SendMessageW(tooltip, TTM_SETTIPBKCOLOR, 0xD8F6FF, 0);
    return tooltip;
}

int TooltipControlId(const NMTTDISPINFOW* info)
{
    return (info->uFlags & TTF_IDISHWND) ? GetDlgCtrlID(reinterpret_cast<HWND>(info->hdr.idFrom))
                                         : static_cast<int>(info->hdr.idFrom);
}

void TrackTooltip(HWND page, HWND tooltip, int controlId)
{
    HWND control = GetDlgItem(page, controlId);
    // A disabled control keeps the tool's previous rectangle.
    if (!tooltip || !control || !IsWindowEnabled(control))
        return;
    RECT rect;
    GetWindowRect(control, &rect);
    MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&rect), 2);
    TOOLINFOW tool = {};
    tool.cbSize = sizeof tool;
    tool.hwnd = page;
    tool.uId = reinterpret_cast<UINT_PTR>(control);
    tool.rect = rect;
    SendMessageW(tooltip, TTM_ACTIVATE, FALSE, 0);
    SendMessageW(tooltip, TTM_NEWTOOLRECTW, 0, reinterpret_cast<LPARAM>(&tool));
    SendMessageW(tooltip, TTM_ACTIVATE, TRUE, 0);
}

void ShowControl(HWND page, int controlId, bool show)
{
    if (HWND control = GetDlgItem(page, controlId))
        ShowWindow(control, show ? SW_SHOW : SW_HIDE);
}

void EnableControl(HWND page, int controlId, bool enable)
{
    if (HWND control = GetDlgItem(page, controlId))
        EnableWindow(control, enable);
}

void SetDefaultSourceFromTray(int tray, DriverUiContext* ctx)
{
    static const short kBins[] = {DMBIN_AUTO, DMBIN_MANUAL, DMBIN_UPPER};
    // tray indexes kBins directly; an out-of-range tray or a missing public part leaves
    // dmDefaultSource unchanged.
    if (ctx && ctx->publicPart && tray >= 0 && tray <= 2)
        ctx->publicPart->dmDefaultSource = kBins[tray];
}

bool IsUserAdminUi()
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return false;
    bool admin = false;
    DWORD size = 0;
    // This call only reports the needed size; its failure is expected.
    GetTokenInformation(token, TokenGroups, nullptr, 0, &size);
    BYTE sidBuffer[SECURITY_MAX_SID_SIZE];
    DWORD sidSize = sizeof sidBuffer;
    // A size of zero means the query failed, and no group list is read.
    if (size > 0 && CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, sidBuffer, &sidSize)) {
        std::unique_ptr<BYTE[]> buffer(new BYTE[size]);
        auto* groups = reinterpret_cast<TOKEN_GROUPS*>(buffer.get());
        if (GetTokenInformation(token, TokenGroups, groups, size, &size)) {
            // When GetOsVersionClass is non-zero, the Administrators group counts only if it is
            // enabled in the token; with 0, membership alone is enough.
            const bool needEnabled = GetOsVersionClass() != 0;
            // The loop stops at the first matching group.
            for (DWORD i = 0; i < groups->GroupCount && !admin; ++i)
                if (EqualSid(groups->Groups[i].Sid, sidBuffer))
                    admin = !needEnabled || (groups->Groups[i].Attributes & SE_GROUP_ENABLED);
        }
    }
    // Every path past OpenProcessToken closes the token.
    CloseHandle(token);
    return admin;
}

int ShowOpenFileDialog(HWND owner, WCHAR* path, const WCHAR* filter, HANDLE activationContext)
{
    // Receives up to 520 characters, but only a result of at most kOpenFilePathChars is copied
    // back, so path needs kOpenFilePathChars + 1.
    WCHAR file[520] = {};
    OPENFILENAMEW dialog = {};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = owner;
    dialog.lpstrFilter = filter;
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = file;
    dialog.nMaxFile = 520;
    dialog.lpstrInitialDir = path;
    dialog.Flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_NOLONGNAMES;
    ULONG_PTR cookie = 0;
    // Both the default INVALID_HANDLE_VALUE and a null handle skip activation; an activated
    // context is deactivated as soon as the dialog returns, whatever its result.
    const bool activated = activationContext != INVALID_HANDLE_VALUE && activationContext &&
                           ActivateActCtx(activationContext, &cookie);
    BOOL chosen = GetOpenFileNameW(&dialog);
    if (activated)
        DeactivateActCtx(0, cookie);
    // Cancel, a failure or a too-long path returns 0 and leaves path as it was.
    if (!chosen || lstrlenW(file) > kOpenFilePathChars)
        return 0;
    lstrcpynW(path, file, kOpenFilePathChars + 1);
    return 1;
}

void SetControlCaption(HWND page, const DriverUiContext* ctx, int controlId, UINT stringId)
{
    HWND control = GetDlgItem(page, controlId);
    if (!control)
        return;
    WCHAR text[kResourceChars];
    LoadPageString(ctx, stringId, text, kResourceChars);
    SetWindowTextW(control, text);
}

void SetControlCaptions(HWND page, const DriverUiContext* ctx, const CaptionRow* rows, int count)
{
    // Rows are applied in order, so a later row for the same control overwrites an earlier one.
    for (int i = 0; i < count; ++i)
        SetControlCaption(page, ctx, rows[i].controlId, rows[i].stringId);
}
