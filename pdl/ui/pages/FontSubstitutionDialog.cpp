/*
 * Runs the modal font substitution dialog: each TrueType face found in the Windows Fonts folder,
 * or among the vertical families, is paired with a printer-resident font or with soft-font
 * download. InitDialog loads the user's substitution file, or rebuilds the list by scanning the
 * folder and matching names against ResidentFontNames, then fills the owner-drawn list and the
 * substitute combo. Each open dialog keeps its own FontSubstitutionState behind DWLP_USER, created
 * on WM_INITDIALOG and freed on WM_DESTROY. Selection changes move the current entry; combo
 * changes rewrite its substitute; OK writes the file and ends the dialog with 1.
 */
#include "FontSubstitutionDialog.h"

#include "DriverUiContext.h"
#include "FontFamilyCache.h"
#include "PageMessages.h"
#include "PageStrings.h"
#include "Pcl6Support.h"
#include "Pcl6UiRes.h"
#include "QoWide.h"
#include "SheetPlumbing.h"
#include "TrueTypeNames.h"

#include <algorithm>
#include <cstring>
#include <new>

// Row numbers are the stored substitute values. The combo box is filled in this same order with
// row 0 shown as the localized soft-font text, so a substitute is also a combo index.
const WCHAR ResidentFontNames[kResidentFontCount][kResidentFontChars] = {
    L"Soft Fonts",
    L"Albertus Extra Bold",
    L"Albertus Medium",
    L"Antique Olive",
    L"Antique Olive Bold",
    L"Antique Olive Italic",
    L"Arial",
    L"Arial Bold",
    L"Arial Bold Italic",
    L"Arial Italic",
    L"CG Omega",
    L"CG Omega Bold",
    L"CG Omega Bold Italic",
    L"CG Omega Italic",
    L"CG Times",
    L"CG Times Bold",
    L"CG Times Bold Italic",
    L"CG Times Italic",
    L"Clarendon Condencsed",
    L"Coronet",
    L"Courier",
    L"Courier Bold",
    L"Courier Bold Italic",
    L"Courier Italic",
    L"CourierPS",
    L"CourierPS Bold",
    L"CourierPS Bold Oblique",
    L"CourierPS Oblique",
    L"Garamond",
    L"Garamond Bold",
    L"Garamond Bold Italic",
    L"Garamond Italic",
    L"Helvetica",
    L"Helvetica Bold",
    L"Helvetica Bold Oblique",
    L"Helvetica Narrow",
    L"Helvetica Narrow Bold",
    L"Helvetica Narrow Bold Oblique",
    L"Helvetica Narrow Oblique",
    L"Helvetica Oblique",
    L"HP David",
    L"HP David Bold",
    L"HP Miryam",
    L"HP Miryam Bold",
    L"HP Miryam Italic",
    L"HP Narkis Tam",
    L"HP Narkis Tam Bold",
    L"ITC Avant Garde Gothic Book",
    L"ITC Avant Garde Gothic Book Oblique",
    L"ITC Avant Garde Gothic Demi",
    L"ITC Avant Garde Gothic Demi Oblique",
    L"ITC Bookman Demi",
    L"ITC Bookman Demi Italic",
    L"ITC Bookman Light",
    L"ITC Bookman light Italic",
    L"ITC Zapf Chancery Medium Italic",
    L"ITC Zapf Dingbats",
    L"Koufi",
    L"Koufi Bold",
    L"Letter Gothic",
    L"Letter Gothic Bold",
    L"Letter Gothic Italic",
    L"Marigold",
    L"Naskh",
    L"Naskh Bold",
    L"New Century Schoolbook Bold",
    L"New Century Schoolbook Bold Italic",
    L"New Century Schoolbook Italic",
    L"New Century Schoolbook Roman",
    L"Palatino Bold",
    L"Palatino Bold Italic",
    L"Palatino Italic",
    L"Palatino Roman",
    L"Ryadh",
    L"Ryadh Bold",
    L"Symbol PS",
    L"Symbol TT",
    L"Times Bold",
    L"Times Bold Italic",
    L"Times Italic",
    L"Times New Roman",
    L"Times New Roman Bold",
    L"Times New Roman Bold Italic",
    L"Times New Roman Italic",
    L"Times Roman",
    L"Univers Bold",
    L"Univers Bold Italic",
    L"Univers Condensed",
    L"Univers Condensed Bold",
    L"Univers Condensed Bold Italic",
    L"Univers Condensed Italic",
    L"Univers Medium",
    L"Univers Medium Italic",
    L"Wingdings",
};

namespace {

enum : int {
    kTableGroup = IDC_FONTSUB_TABLE_GROUP,
    kFontColumn = IDC_FONTSUB_FONT_COLUMN,
    kSubstituteColumn = IDC_FONTSUB_SUBSTITUTE_COLUMN,
    kSubstituteLabel = IDC_FONTSUB_SUBSTITUTE_LABEL,
    kFontList = IDC_FONTSUB_FONT_LIST,
    kSubstituteCombo = IDC_FONTSUB_SUBSTITUTE_COMBO,
    kHelpButton = IDC_DIALOG_HELP,
    kDefaults = IDC_RESTORE_DEFAULTS,
};

constexpr UINT kTitle = IDS_FONT_SUBSTITUTION;
constexpr UINT kSoftFontsText = IDS_DOWNLOAD_SOFT_FONT;
constexpr UINT kWriteFailedText = IDS_FONT_TABLE_SAVE_FAILED;
constexpr int kCornerSize = 20;
constexpr int kRowHeight = 16;

const CaptionRow kCaptions[] = {
    {kTableGroup, IDS_FONT_TABLE_GROUP}, {kFontColumn, IDS_TRUETYPE_FONT}, {kSubstituteColumn, IDS_PRINTER_FONT},
    {kSubstituteLabel, IDS_SUBSTITUTE_LABEL}, {IDOK, IDS_OK}, {IDCANCEL, IDS_CANCEL}, {kHelpButton, IDS_HELP},
    {kDefaults, IDS_RESTORE_DEFAULTS},
};

const HelpTopic kHelpTopics[] = {
    {kTableGroup, 1200}, {kFontList, 1200}, {kSubstituteLabel, 1201}, {kSubstituteCombo, 1201}, {kDefaults, 2007},
};

// One opening of the dialog: its own list, so that dialogs of two sheets never share one.
struct FontSubstitutionState {
    // Borrowed from the WM_INITDIALOG lParam; it is never freed here.
    DriverUiContext* ctx = nullptr;
    // Owned by this state; WM_DESTROY frees it with FreeFontSubstitutionList before deleting the
    // state.
    FontSubstitutionList list;
    // Index into list.entries, not a list box row; every use checks it against list.count first.
    uint32_t current = 0;
    // Consecutive clicks inside the lower-left corner; any click elsewhere resets it to 0.
    int cornerClicks = 0;
    // The localized label for substitute 0, loaded once in InitDialog and used both in the combo
    // and when drawing rows.
    WCHAR softFonts[128] = {};
};

// Null before WM_INITDIALOG has stored the state and after WM_DESTROY has cleared it.
FontSubstitutionState* StateOf(HWND dialog)
{
    return reinterpret_cast<FontSubstitutionState*>(GetWindowLongPtrW(dialog, DWLP_USER));
}

// Skips empty names and names already present, and returns whether the name was added. The
// duplicate search is linear, so building n names costs O(n²) comparisons.
bool AppendName(std::vector<std::u16string>& names, const std::u16string& name)
{
    if (name.empty() || std::find(names.begin(), names.end(), name) != names.end())
        return false;
    names.push_back(name);
    return true;
}

// Any substitute outside 1..93 is drawn as the soft-font label, so a stray value from a file still
// shows readable text.
const WCHAR* SubstituteName(const FontSubstitutionState* state, uint16_t substitute)
{
    return substitute == 0 || substitute >= kResidentFontCount ? state->softFonts : ResidentFontNames[substitute];
}

// The combo row equals the substitute value, so CB_SETCURSEL selects it directly. Invalidating the
// list repaints the substitute column, which DrawItem reads from the entries.
void SyncSubstituteCombo(HWND dialog, FontSubstitutionState* state)
{
    if (state->current >= state->list.count)
        return;
    SendDlgItemMessageW(dialog, kSubstituteCombo, CB_SETCURSEL, state->list.entries[state->current].substitute, 0);
    InvalidateRect(GetDlgItem(dialog, kFontList), nullptr, TRUE);
}

// Resets current to entry 0 even when the list is empty; SyncSubstituteCombo then does nothing
// because 0 is not below count.
void SelectFirstRow(HWND dialog, FontSubstitutionState* state)
{
    state->current = 0;
    if (state->list.count)
        SendDlgItemMessageW(dialog, kFontList, LB_SETCURSEL, 0, 0);
}

void InitDialog(HWND dialog, FontSubstitutionState* state)
{
    DriverUiContext* ctx = state->ctx;
    WCHAR title[260];
    LoadPageString(ctx, kTitle, title, 260);
    SetWindowTextW(dialog, title);
    SetControlCaptions(dialog, ctx, kCaptions, sizeof kCaptions / sizeof kCaptions[0]);
    LoadPageString(ctx, kSoftFontsText, state->softFonts, 128);

    // A missing, unreadable or empty file falls back to a fresh scan whose exact name matches are
    // preset. A file that loaded keeps its own choices untouched.
    if (!ReadFontSubstitutionFile(&state->list) || state->list.count == 0) {
        ScanFontsFolder(&state->list);
        MatchResidentFonts(&state->list);
    }
    // Runs in both cases, so every later use of a substitute as a row index stays within 0..93.
    ClampSubstitutes(&state->list);

    HWND list = GetDlgItem(dialog, kFontList);
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
    for (uint32_t i = 0; i < state->list.count; ++i) {
        // Rows are tied to entries through item data rather than by position; DrawItem and the
        // selection handler read the index back.
        const LRESULT row = SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(state->list.entries[i].faceName));
        if (row >= 0)
            SendMessageW(list, LB_SETITEMDATA, row, i);
    }
    SelectFirstRow(dialog, state);

    HWND combo = GetDlgItem(dialog, kSubstituteCombo);
    SendMessageW(combo, CB_RESETCONTENT, 0, 0);
    // Combo row 0 is the localized soft-font label in place of ResidentFontNames[0], keeping combo
    // rows aligned with substitute values.
    SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(state->softFonts));
    for (int row = 1; row < kResidentFontCount; ++row)
        SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(ResidentFontNames[row]));
    SendMessageW(combo, CB_SETCURSEL, 0, 0);
    SyncSubstituteCombo(dialog, state);

    HDC dc = GetDC(dialog);
    // Row height for 12 points at the screen's vertical DPI. At 96 DPI it is 96*12/72 = 16, equal
    // to kRowHeight, so nothing changes; at 120 DPI it is 20 and the list is resized.
    const int height = MulDiv(GetDeviceCaps(dc, LOGPIXELSY), 12, 72);
    ReleaseDC(dialog, dc);
    if (height != kRowHeight)
        SendMessageW(list, LB_SETITEMHEIGHT, 0, height);
}

// Paints one owner-drawn row in two columns: the face name on the left and its substitute's name
// on the right.
void DrawItem(HWND dialog, FontSubstitutionState* state, const DRAWITEMSTRUCT* item)
{
    // An itemID of -1 is sent for an empty list box, where there is no row to paint.
    if (item->itemID == static_cast<UINT>(-1))
        return;
    const uint32_t index = static_cast<uint32_t>(item->itemData);
    if (index >= state->list.count)
        return;
    const FontSubstitutionEntry& entry = state->list.entries[index];
    const bool selected = (item->itemState & ODS_SELECTED) != 0;
    const bool disabled = (item->itemState & ODS_DISABLED) != 0;
    HDC dc = item->hDC;
    FillRect(dc, &item->rcItem, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(disabled ? COLOR_GRAYTEXT : selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    // The second column starts where the heading of the substitutes starts. A right-to-left dialog mirrors the
    // list with it, so the same heading marks the column there too.
    RECT column = {};
    HWND heading = GetDlgItem(dialog, kSubstituteColumn);
    // Half the row width is used when the heading is absent or its rectangle cannot be read.
    int second = (item->rcItem.right - item->rcItem.left) / 2;
    if (heading && GetWindowRect(heading, &column)) {
        MapWindowPoints(nullptr, item->hwndItem, reinterpret_cast<POINT*>(&column), 2);
        // In a mirrored dialog the mapped rectangle can come back with left greater than right, so
        // the smaller edge is taken as the column start.
        second = std::min(column.left, column.right);
    }
    RECT first = item->rcItem;
    first.left += 2;
    // Leaves a 2-pixel gap on each side of the face name, so its ellipsis stops before the second
    // column.
    first.right = item->rcItem.left + second - 2;
    DrawNameOrLabel(dc, entry.faceName, &first, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    RECT substitute = item->rcItem;
    substitute.left = item->rcItem.left + second;
    DrawNameOrLabel(dc, SubstituteName(state, entry.substitute), &substitute,
                    DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    if (item->itemState & ODS_FOCUS)
        DrawFocusRect(dc, &item->rcItem);
}

void RestoreDefaults(HWND dialog, FontSubstitutionState* state)
{
    if (!state->list.count)
        return;
    // Every entry is first reset to soft fonts, so a face with no exact resident match ends on 0.
    // Faces that do match get their row back from MatchResidentFonts.
    for (uint32_t i = 0; i < state->list.count; ++i)
        state->list.entries[i].substitute = 0;
    // Matching runs every time: a font set to soft fonts gets its printer font back too.
    MatchResidentFonts(&state->list);
    SelectFirstRow(dialog, state);
    SyncSubstituteCombo(dialog, state);
    // Keeps keyboard focus on the button that was pressed.
    SetFocus(GetDlgItem(dialog, kDefaults));
}

void Save(HWND dialog, FontSubstitutionState* state)
{
    if (!WriteFontSubstitutionFile(&state->list)) {
        DebugPrintf("FontSubstitutionDlgProc: the font substitution file was not written\n");
        ShowMessageById(dialog, state->ctx, kWriteFailedText, kTitle, MB_ICONWARNING);
        // The list stays in memory unchanged, so pressing OK again retries the write.
        return;   // the dialog stays open with the user's choices
    }
    EndDialog(dialog, 1);
}

void Command(HWND dialog, FontSubstitutionState* state, int id, int code)
{
    switch (id) {
    case kFontList:
        if (code == LBN_SELCHANGE) {
            // A negative result (LB_ERR) means no row is selected, so current keeps its value.
            const LRESULT row = SendDlgItemMessageW(dialog, kFontList, LB_GETCURSEL, 0, 0);
            if (row < 0)
                return;
            const auto index = static_cast<uint32_t>(SendDlgItemMessageW(dialog, kFontList, LB_GETITEMDATA, row, 0));
            if (index < state->list.count) {
                state->current = index;
                SyncSubstituteCombo(dialog, state);
            }
        }
        return;
    case kSubstituteCombo:
        if (code == CBN_SELCHANGE && state->current < state->list.count) {
            const LRESULT index = SendDlgItemMessageW(dialog, kSubstituteCombo, CB_GETCURSEL, 0, 0);
            FontSubstitutionEntry& entry = state->list.entries[state->current];
            // Rejects out-of-range and unchanged selections, so only a real change rewrites the
            // entry and repaints.
            if (index >= 0 && index < kResidentFontCount && index != entry.substitute) {
                entry.substitute = static_cast<uint16_t>(index);
                SyncSubstituteCombo(dialog, state);
            }
        }
        return;
    case kDefaults:
        if (code == BN_CLICKED)
            RestoreDefaults(dialog, state);
        return;
    case kHelpButton:
        if (code == BN_CLICKED)
            ShowPageHelp(dialog, 6100, state->ctx ? state->ctx->driverName : L"");
        return;
    case IDOK:
        if (code == BN_CLICKED)
            Save(dialog, state);
        return;
    case IDCANCEL:
        if (code == BN_CLICKED)
            EndDialog(dialog, 0);
        return;
    default:
        return;
    }
}

// Three clicks in a row in the lower-left corner give every font the first font's substitute.
void CornerClick(HWND dialog, FontSubstitutionState* state, LPARAM lParam)
{
    // Client coordinates are signed 16-bit values; casting through short keeps positions left of
    // or above the client origin negative.
    POINT at = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    ClientToScreen(dialog, &at);
    RECT window;
    GetWindowRect(dialog, &window);
    // The 20-by-20 pixel square at the lower-left of the whole window, frame included, with the
    // test made in screen coordinates.
    const bool inCorner = at.x >= window.left && at.x < window.left + kCornerSize && at.y >= window.bottom - kCornerSize &&
                          at.y < window.bottom;
    if (!inCorner || !state->list.count) {
        state->cornerClicks = 0;
        return;
    }
    if (++state->cornerClicks < 3)
        return;
    state->cornerClicks = 0;
    // For example, with three entries whose substitutes are 5, 0 and 12, the third click makes all
    // three 5. Entry 0 is unchanged.
    const uint16_t first = state->list.entries[0].substitute;
    for (uint32_t i = 1; i < state->list.count; ++i)
        state->list.entries[i].substitute = first;
    SyncSubstituteCombo(dialog, state);
}

}  // namespace

// Keeps each '@' family name once, in the order TrueTypeFamilyNames returns them.
std::vector<std::u16string> VerticalTrueTypeFamilies()
{
    // Copies taken under the shared cache's lock: another sheet may free the cache once they are made.
    std::vector<std::u16string> vertical;
    for (const std::u16string& name : TrueTypeFamilyNames())
        if (!name.empty() && name[0] == u'@')
            AppendName(vertical, name);
    return vertical;
}

int ScanFontFolder(FontSubstitutionList* list, const WCHAR* folder, const std::vector<std::u16string>& verticalNames)
{
    // The names grow as they come: a font file may change while the folder is read.
    std::vector<std::u16string> names;
    // Each vertical family contributes both its '@' name and the same name without the '@', ahead
    // of the folder's own fonts.
    for (const std::u16string& vertical : verticalNames) {
        AppendName(names, vertical);
        AppendName(names, vertical.substr(1));
    }
    const std::u16string base = qo::U16(folder);
    WIN32_FIND_DATAW found;
    // Lists every file in the folder. Files for which ReadTrueTypeFaceName returns zero or less
    // are skipped, and a file with several fonts adds each face name.
    HANDLE search = FindFirstFileW(qo::W(base + u"*.*"), &found);
    if (search != INVALID_HANDLE_VALUE) {
        TrueTypeFaceNames faces;
        do {
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                continue;
            if (ReadTrueTypeFaceName(qo::W(base + qo::U16(found.cFileName)), &faces) <= 0)
                continue;
            for (const FaceNameSlot& slot : faces.fonts)
                AppendName(names, qo::U16(slot.name));
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }
    // std::u16string sorts by UTF-16 code unit, so the order is case-sensitive and does not depend
    // on the locale.
    std::sort(names.begin(), names.end());

    // The old list is freed before the new one is allocated, so a failed allocation leaves the
    // list empty while the function still returns 1.
    FreeFontSubstitutionList(list);
    if (names.empty())
        return 1;
    // HEAP_ZERO_MEMORY gives every new entry substitute 0, which is soft-font download.
    auto* entries = static_cast<FontSubstitutionEntry*>(
        HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, names.size() * sizeof(FontSubstitutionEntry)));
    if (!entries)
        return 1;
    for (size_t i = 0; i < names.size(); ++i)
        lstrcpynW(entries[i].faceName, qo::W(names[i]), kFaceNameChars);
    list->entries = entries;
    list->count = static_cast<uint32_t>(names.size());
    return 1;
}

int ScanFontsFolder(FontSubstitutionList* list)
{
    WCHAR folder[MAX_PATH];
    const UINT length = GetWindowsDirectoryW(folder, MAX_PATH);
    // The 8 covers the 7 characters of "\Fonts\" and the terminator. For example, "C:\Windows" has
    // length 10, which gives 18 < MAX_PATH. A failure leaves an empty list.
    if (length == 0 || length + 8 >= MAX_PATH) {
        FreeFontSubstitutionList(list);
        return 1;
    }
    lstrcatW(folder, L"\\Fonts\\");
    return ScanFontFolder(list, folder, VerticalTrueTypeFamilies());
}

void MatchResidentFonts(FontSubstitutionList* list)
{
    // The comparison is exact and case-sensitive with lstrcmpW. Row 0 is skipped, so only printer
    // fonts can match. Entries without a match keep their current substitute.
    for (uint32_t i = 0; list && i < list->count; ++i)
        for (int row = 1; row < kResidentFontCount; ++row)
            if (lstrcmpW(list->entries[i].faceName, ResidentFontNames[row]) == 0)
                list->entries[i].substitute = static_cast<uint16_t>(row);
}

void ClampSubstitutes(FontSubstitutionList* list)
{
    for (uint32_t i = 0; list && i < list->count; ++i)
        if (list->entries[i].substitute >= kResidentFontCount)
            list->entries[i].substitute = 0;
}

INT_PTR CALLBACK FontSubstitutionDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        ApplyReadingOrder(dialog);
        // If the state cannot be allocated, the dialog ends with 0, as Cancel does, and DWLP_USER
        // stays null.
        auto* state = new (std::nothrow) FontSubstitutionState;
        if (!state) {
            EndDialog(dialog, 0);
            return TRUE;
        }
        state->ctx = reinterpret_cast<DriverUiContext*>(lParam);
        SetWindowLongPtrW(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(state));
        InitDialog(dialog, state);
        return TRUE;
    }
    // Handled before the state lookup because the owner-drawn list's WM_MEASUREITEM arrives before
    // WM_INITDIALOG has stored the state.
    if (message == WM_MEASUREITEM) {
        auto* item = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        if (item->CtlID == kFontList) {
            item->itemHeight = kRowHeight;
            return TRUE;
        }
        return FALSE;
    }
    FontSubstitutionState* state = StateOf(dialog);
    if (!state)
        return FALSE;
    switch (message) {
    case WM_COMMAND:
        Command(dialog, state, LOWORD(wParam), HIWORD(wParam));
        return TRUE;
    case WM_DRAWITEM: {
        auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (item->CtlID != kFontList)
            return FALSE;
        DrawItem(dialog, state, item);
        return TRUE;
    }
    case WM_LBUTTONDOWN:
        CornerClick(dialog, state, lParam);
        // Returns FALSE so the dialog manager's default handling of the click still runs.
        return FALSE;
    case WM_HELP:
        ShowControlHelp(dialog, reinterpret_cast<HELPINFO*>(lParam), kHelpTopics,
                        sizeof kHelpTopics / sizeof kHelpTopics[0], state->ctx ? state->ctx->driverName : L"");
        return TRUE;
    case WM_CLOSE:
        EndDialog(dialog, 0);
        return TRUE;
    case WM_DESTROY:
        // Cleared before freeing, so any message after this one finds no state and returns FALSE.
        SetWindowLongPtrW(dialog, DWLP_USER, 0);
        FreeFontSubstitutionList(&state->list);
        delete state;
        return FALSE;
    default:
        return FALSE;
    }
}
