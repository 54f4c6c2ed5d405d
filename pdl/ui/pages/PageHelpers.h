// Helpers of the property pages and their dialogs: message boxes by string id, name and number text, combo
// boxes, owner-drawn bitmaps, tooltips with an information icon, page help, the paper source and a few
// system questions.
#pragma once
#include "DriverUiContext.h"
#include "ReadingOrder.h"

#include <commctrl.h>

// Message boxes: text and caption are strings of the context's resource library (nothing is shown without
// one); right-to-left texts are read from right to left (ShowMessageBox).
void WarnById(HWND window, const DriverUiContext* ctx, UINT id);
void ErrorById(HWND window, const DriverUiContext* ctx, UINT id);
int AskYesNoById(HWND window, const DriverUiContext* ctx, UINT id);    // IDYES or IDNO
void ShowMediaConflictMessage(HWND window, const DriverUiContext* ctx, int mediaCode);
// A paper that cannot be printed with the chosen two-sided mode: the message says which of the two gave way,
// two-sided printing (one-sided is kept) or the paper (the one chosen before is kept).
enum class DuplexConflictOutcome { OneSidedKept, PaperKept };
void ShowPaperDuplexMessage(HWND window, const DriverUiContext* ctx,
                            DuplexConflictOutcome outcome = DuplexConflictOutcome::OneSidedKept);
void ShowMessage5032(HWND window, const DriverUiContext* ctx);
// kind 1: watermarks with 22 pages per sheet (2068); kind 2: the opposite case (2067).
void ShowMessage2067or2068(HWND window, const DriverUiContext* ctx, int kind);
// Text and caption by id, with the style given (MB_ICONWARNING, ...); the result of MessageBoxW, 0 when
// nothing was shown.
int ShowMessageById(HWND window, const DriverUiContext* ctx, UINT textId, UINT captionId, UINT style);

// Names and number texts, in place on zero-terminated wide strings.
bool IsValidName(const WCHAR* text);
WCHAR* StripForbiddenChars(WCHAR* text);
WCHAR* TrimBlanks(WCHAR* text);                 // U+0020 and U+3000 at both ends
bool HasBlank(const WCHAR* text);
bool IsSignedInteger(const WCHAR* text);        // optional "-" and digits; the empty text too
bool IsDigitsOnly(const WCHAR* text);           // the empty text too
bool IsDecimalNumber(const WCHAR* text);        // digits and at most one ".", not starting with "."
int CountDecimals(const WCHAR* text, WCHAR separator);
int CountDecimals(const WCHAR* text);           // separator "," with the decimal-comma flag, else "."
WCHAR* PointToComma(WCHAR* text);
WCHAR* CommaToPoint(WCHAR* text);
bool IsDecimalPointLanguage(const DriverUiContext* ctx);
// The untitled profile name (string 5005), at most 129 characters; returns its length.
int GetDefaultProfileName(const DriverUiContext* ctx, WCHAR* buffer);
bool IsReservedName(const WCHAR* text, const DriverUiContext* ctx);
constexpr int kProfileNameChars = 130;

// What every page does after a change: the settings no longer match a stored quick setting, so the Basic
// page shows them as untitled; and the sheet hears that the page changed something (or, changed false, that
// it holds no change any more).
void MarkSettingsUntitled(DriverUiContext* ctx);
void SendPageChanged(HWND page, bool changed = true);
// The sheet's notifications every page answers alike: PSN_KILLACTIVE (the page may be left), PSN_APPLY (the
// commit), PSN_RESET and PSN_HELP (the page's help topic). false for any other.
bool HandleSheetNotify(HWND page, DriverUiContext* ctx, const NMHDR* header, UINT helpTopic);
// A read-only sheet: the controls that change settings are disabled.
void DisableControls(HWND window, const int* ids, int count);

// Help: the driver's help file at the topic. Returns 1.
int ShowPageHelp(HWND window, UINT topic, const WCHAR* driverName);
struct HelpTopic {
    int controlId;
    UINT topic;
};
// WM_HELP of a page or dialog: opens the topic of the control the help was asked for, when it has one.
void ShowControlHelp(HWND window, const HELPINFO* info, const HelpTopic* topics, int count, const WCHAR* driverName);

// Combo boxes.
struct ComboRow {
    UINT stringId;
    LPARAM data;
};
int FindComboItemByData(HWND combo, LPARAM value);
int GetComboSelectedText(HWND combo, WCHAR* buffer, int cch);
void FillComboFromTable(HWND page, const DriverUiContext* ctx, int controlId, int count, const ComboRow* rows,
                        int selection);
void MeasureComboItem(HWND page, MEASUREITEMSTRUCT* item);
// Widens a combo box's dropped list to its longest item, measured in the combo box's font (at least minimum
// pixels).
void FitDroppedWidth(HWND combo, int minimum);

// Bitmaps: the whole bitmap stretched into the rectangle. Returns 1.
int DrawBitmapInRect(HDC dc, HBITMAP bitmap, const RECT& rect);
// Draws a bitmap of the library into an owner-drawn item, centred or from its top-left corner.
void DrawItemBitmap(const DRAWITEMSTRUCT* item, HMODULE library, UINT bitmapId, bool centred);

// Information icons and their tooltips; the text comes from the page's TTN_GETDISPINFOW handler.
void CreateInfoIcon(HWND page, const DriverUiContext* ctx, int controlId);
HWND CreateTooltip(HWND page, const DriverUiContext* ctx, int controlId);
void TrackTooltip(HWND page, HWND tooltip, int controlId);
// TTN_GETDISPINFOW: the id of the control whose tooltip asks for its text.
int TooltipControlId(const NMTTDISPINFOW* info);
void ShowControl(HWND page, int controlId, bool show);
void EnableControl(HWND page, int controlId, bool enable);

// dmDefaultSource from a SourceTray value: 0 automatic (7), 1 manual (4), 2 tray 1 (1).
void SetDefaultSourceFromTray(int tray, DriverUiContext* ctx);

bool IsUserAdminUi();
// The open-file dialog; path (kOpenFilePathChars + 1 characters) holds the initial folder and receives the
// chosen file. A chosen path longer than kOpenFilePathChars is refused: 0, path unchanged.
constexpr int kOpenFilePathChars = 255;
int ShowOpenFileDialog(HWND owner, WCHAR* path, const WCHAR* filter, HANDLE activationContext = INVALID_HANDLE_VALUE);

// A resource string of the context's library; the "id:%d missing!" text when the string or library is missing.
int LoadPageString(const DriverUiContext* ctx, UINT id, WCHAR* buffer, int cch);
// Sets a control's text to a resource string when the control exists.
void SetControlCaption(HWND page, const DriverUiContext* ctx, int controlId, UINT stringId);
struct CaptionRow {
    int controlId;
    UINT stringId;
};
void SetControlCaptions(HWND page, const DriverUiContext* ctx, const CaptionRow* rows, int count);
