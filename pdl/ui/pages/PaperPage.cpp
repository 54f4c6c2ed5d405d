/*
 * Runs the Paper page of a property sheet, which sets the paper size, media type, source tray and
 * feed orientation in the context's public DEVMODE and private devmode. PaperPageProc passes
 * messages to PageProcedure with the InitPage, Command, Notify and DrawItem hooks. InitPage fills
 * the lists, icons and tooltips, then Refresh aligns the controls with the stored settings. Each
 * choice handler then applies the rules that tie the settings together: two-sided conflicts,
 * hand-fed types and papers, and the second feed orientation allowed only for A5. Each handler
 * ends with SendPageChanged. LastPaperCode is shared by every sheet in the process and records the
 * last paper written, for fallback.
 */
#include "PaperPage.h"

#include "CustomPaperDialog.h"
#include "PageMessages.h"
#include "PageStrings.h"
#include "PaperTables.h"
#include "Pcl6PictureRes.h"
#include "Pcl6Support.h"
#include "Pcl6UiRes.h"
#include "QoWide.h"
#include "SettingsStore.h"
#include "SheetLinks.h"
#include "UserSettingsFile.h"

#include <prsht.h>


// Set only when WritePaper succeeds. Refresh returns to this paper when the current one conflicts
// with the two-sided mode.
uint16_t LastPaperCode = 9;

namespace {

// Local names for the page's control ids; the combo comments say what each item's data holds.
enum : int {
    kPaperGroup = IDC_PAPER_GROUP,
    kSizeLabel = IDC_PAPER_SIZE_LABEL,
    kSourceLabel = IDC_PAPER_SOURCE_LABEL,
    kTypeLabel = IDC_PAPER_TYPE_LABEL,
    kSizeCombo = IDC_PAPER_SIZE_COMBO,       // item data: paper code
    kCustomButton = IDC_PAPER_CUSTOM_BUTTON,
    kTypeCombo = IDC_PAPER_TYPE_COMBO,       // item data: dmMediaType
    kSourceCombo = IDC_PAPER_SOURCE_COMBO,   // item data: SourceTray
    kFeedGroup = IDC_PAPER_FEED_GROUP,
    kFeedFirst = IDC_PAPER_FEED_FIRST,
    kFeedSecond = IDC_PAPER_FEED_SECOND,
    kTypeIcon = IDC_PAPER_TYPE_ICON,
    kSourceIcon = IDC_PAPER_SOURCE_ICON,
    kFeedIcon = IDC_PAPER_FEED_ICON,
    kRestore = IDC_RESTORE_DEFAULTS,
    kPaperPicture = IDC_PAPER_PICTURE,
    kAdjustPicture = IDC_PAPER_ADJUST_PICTURE,
    kFeedPicture = IDC_PAPER_FEED_PICTURE,
};

// The one paper code that allows the second feed orientation; it is compared with dmPaperSize.
constexpr int kA5 = 11;
// This is both the tray value and its list index, because kSourceRows holds values 0, 1 and 2 in
// that order.
constexpr int kManualTray = 1;
constexpr int kMinDroppedWidth = 180;

// Row order must match the values, because index and value are used interchangeably (SelectCombo
// with kManualTray or 0).
const ComboRow kSourceRows[] = {
    {IDS_BIN_AUTO, 0}, {IDS_BIN_MANUAL, 1}, {IDS_BIN_TRAY1, 2},
};

const CaptionRow kCaptions[] = {
    {kSizeLabel, IDS_PAPER_SIZE_LABEL}, {kPaperGroup, IDS_PAPER_GROUP},
    {IDC_PAPER_TYPE_TITLE, IDS_PAPER_TYPE_TITLE}, {kSourceLabel, IDS_PAPER_SOURCE_LABEL},
    {kTypeLabel, IDS_PAPER_TYPE_LABEL}, {kFeedGroup, IDS_FEED_ORIENTATION}, {kFeedFirst, IDS_SHORT_EDGE_FIRST},
    {kFeedSecond, IDS_LONG_EDGE_FIRST}, {kCustomButton, IDS_CUSTOM_PAPER_BUTTON}, {kRestore, IDS_RESTORE_DEFAULTS},
};

const HelpTopic kHelpTopics[] = {
    {kSizeCombo, 1157}, {kTypeCombo, 1157}, {kCustomButton, 1157}, {kSourceCombo, 1158}, {kFeedFirst, 1158},
    {kFeedSecond, 1158}, {kRestore, 2002},
};

// Every control that changes the paper settings or the stored custom papers: off on a read-only sheet.
const int kEditingControls[] = {kSizeLabel, kSizeCombo, kCustomButton, kTypeLabel, kTypeCombo, kSourceLabel,
                                kSourceCombo, kFeedFirst, kFeedSecond, kRestore};

// Papers fed by hand, named by the source tooltip; the second list leaves out 241, which any source feeds.
constexpr int kHandFedPapers[] = {20, 27, 28, 31, 37, 43, 241, 242, 276, 277, 278, 279, 280};

// For example, IsHandFedPaper(241, true) is true, IsHandFedPaper(241, false) is false and
// IsHandFedPaper(20, false) is true; codes not in the list are false.
bool IsHandFedPaper(int code, bool with241)
{
    for (int hand : kHandFedPapers)
        if (hand == code)
            return with241 || code != 241;
    return false;
}

// Only these two types let the tray be chosen; every other type is fed by hand.
bool IsAutoFedType(int mediaType) { return mediaType == 1 || mediaType == 264; }

// Types refused by TypeChosen while dmDuplex is above simplex.
bool IsSingleSidedType(int mediaType)
{
    return mediaType == 2 || mediaType == 257 || mediaType == 258 || mediaType == 259 || mediaType == 263;
}

// Neither checks for null, so the context and both of its parts must exist.
DEVMODEW& Public(DriverUiContext* ctx) { return *ctx->publicPart; }
PrivateDevmode& Private(DriverUiContext* ctx) { return *ctx->privatePart; }

// Enables an item, never on a read-only sheet.
void EnableItem(HWND page, DriverUiContext* ctx, int id, bool enable)
{
    if (HWND item = GetDlgItem(page, id))
        EnableWindow(item, enable && !ctx->readOnly);
}

// An index of -1 clears the combo's selection, which Refresh relies on when no entry is found.
void SelectCombo(HWND page, int id, int index) { SendDlgItemMessageW(page, id, CB_SETCURSEL, index, 0); }

int SelectedIndex(HWND page, int id) { return static_cast<int>(SendDlgItemMessageW(page, id, CB_GETCURSEL, 0, 0)); }

// Callers check SelectedIndex first, because with nothing selected the index passed is -1.
LPARAM SelectedData(HWND page, int id)
{
    return SendDlgItemMessageW(page, id, CB_GETITEMDATA, SelectedIndex(page, id), 0);
}

// The index of the item whose data equals data; callers treat a negative result as not found.
int EntryOf(HWND page, int id, LPARAM data) { return FindComboItemByData(GetDlgItem(page, id), data); }

void SetSourceTray(DriverUiContext* ctx, int tray)
{
    // The private tray is stored first, and SetDefaultSourceFromTray then derives the default
    // source from it.
    Private(ctx).SourceTray = static_cast<int16_t>(tray);
    SetDefaultSourceFromTray(tray, ctx);
}

// The paper and its type decide whether the source may be chosen; otherwise the paper is fed by hand.
void ApplySourceRule(PaperPage* self, HWND page, DriverUiContext* ctx, int paperCode)
{
    // For example, a paper that feeds from any source with type 1 can have its tray chosen; type
    // 2, or a paper that is not fed from any source, forces the manual tray.
    const bool choosable = PaperFeedsFromAnySource(paperCode) && IsAutoFedType(Public(ctx).dmMediaType);
    if (choosable) {
        // A stored tray that is not in the list falls back to the first row, and its value 0 is
        // stored, so the list and the setting stay in step.
        const int entry = EntryOf(page, kSourceCombo, Private(ctx).SourceTray);
        SelectCombo(page, kSourceCombo, entry < 0 ? 0 : entry);
        if (entry < 0)
            SetSourceTray(ctx, 0);
    } else {
        SetSourceTray(ctx, kManualTray);
        SelectCombo(page, kSourceCombo, kManualTray);
    }
    EnableItem(page, ctx, kSourceCombo, choosable);
    ShowControl(page, kSourceIcon, !choosable);
    // Records the same state for later handlers and the tooltip.
    self->sourceChoosable = choosable ? 1 : 0;
}

void SetFeedOrient(DriverUiContext* ctx, int16_t orient) { SetFeatureByName(ctx, "FeedOrient", &orient, sizeof orient); }

// Only A5 may be fed in the second orientation.
void ApplyFeedOrientation(PaperPage* self, HWND page, DriverUiContext* ctx)
{
    const bool a5 = Public(ctx).dmPaperSize == kA5;
    // Any paper but A5 forces orientation 1, so a stored 2 does not outlive a change away from A5.
    if (!a5 && Private(ctx).FeedOrient != 1)
        SetFeedOrient(ctx, 1);
    self->feedGroup.SelectById(Private(ctx).FeedOrient == 1 ? kFeedFirst : kFeedSecond);
    self->feedFirst.Enable(a5 && !ctx->readOnly);
    self->feedSecond.Enable(a5 && !ctx->readOnly);
    ShowControl(page, kFeedIcon, !a5);
}

// Writes a paper of the size list; a custom paper whose record is gone leaves the DEVMODE as it was.
bool WritePaper(DriverUiContext* ctx, int code)
{
    // Codes below kFirstCustomPaperId are standard papers; codes at or above it are looked up as
    // custom records by id.
    if (code < kFirstCustomPaperId)
        return SetStandardPaper(&Public(ctx), code);
    CustomPaperRecord paper = {};
    // A record that is gone returns false, so PaperChosen leaves LastPaperCode unchanged.
    if (!FindCustomPaperById(code, &paper))
        return false;
    SetCustomPaper(&Public(ctx), paper);
    return true;
}

// Fills the size list: the standard papers, then the stored custom papers; the dropped list is wide enough
// for the longest entry.
void FillSizeList(HWND page, DriverUiContext* ctx)
{
    HWND combo = GetDlgItem(page, kSizeCombo);
    if (!combo)
        return;
    // Cleared first because the list is rebuilt after the custom paper dialog.
    SendMessageW(combo, CB_RESETCONTENT, 0, 0);
    for (int row = 0; row < kPaperNameRows; ++row) {
        WCHAR name[512];
        LoadPageString(ctx, PaperNameIdAt(row), name, 512);
        const int index = static_cast<int>(SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name)));
        // Data is set at the index CB_ADDSTRING returned, which stays correct even if the combo
        // sorts its items; EntryOf later finds entries by this paper code.
        SendMessageW(combo, CB_SETITEMDATA, index, PaperCodeAt(row));
    }
    for (const CustomPaperRecord& paper : LoadAllCustomPapers()) {
        WCHAR text[160];
        FormatCustomPaperEntry(ctx, paper, text, 160);
        const int index = static_cast<int>(SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text)));
        // Custom entries carry their record id, which WritePaper tells apart from standard codes
        // by kFirstCustomPaperId.
        SendMessageW(combo, CB_SETITEMDATA, index, paper.paperId);
    }
    FitDroppedWidth(combo, kMinDroppedWidth);
}

// Aligns every control with the settings; called from InitPage, on PSN_SETACTIVE after another
// page was active, and after the custom paper dialog.
void Refresh(PaperPage* self, HWND page, DriverUiContext* ctx)
{
    DEVMODEW& dm = Public(ctx);
    // A paper that cannot be printed with the two-sided mode gives way to the paper chosen before it, or to
    // the country's paper when that one cannot be printed either.
    if (GetDuplexConflict(dm.dmPaperSize, dm.dmDuplex) != kNoConflict) {
        // If the last paper also conflicts or cannot be written, the country's paper is set, and
        // it is not checked for a conflict again.
        if (GetDuplexConflict(LastPaperCode, dm.dmDuplex) != kNoConflict || !WritePaper(ctx, LastPaperCode))
            SetStandardPaper(&dm, CountryDefaultPaper());
        SelectCombo(page, kSizeCombo, EntryOf(page, kSizeCombo, dm.dmPaperSize));
        ShowPaperDuplexMessage(page, ctx, DuplexConflictOutcome::PaperKept);
    }
    // A paper missing from the list, such as a custom paper deleted in the dialog, is replaced by
    // the country's paper. If that paper is not listed either, entry stays negative and the combo
    // shows no selection.
    int entry = EntryOf(page, kSizeCombo, dm.dmPaperSize);
    if (entry < 0) {
        SetStandardPaper(&dm, CountryDefaultPaper());
        entry = EntryOf(page, kSizeCombo, dm.dmPaperSize);
    }
    SelectCombo(page, kSizeCombo, entry);

    // Runs on the paper settled by the fallbacks above.
    ApplySourceRule(self, page, ctx, dm.dmPaperSize);

    SelectCombo(page, kTypeCombo, EntryOf(page, kTypeCombo, dm.dmMediaType));
    // Two-sided printing, chosen on the Basic page, holds the paper type.
    const bool oneSided = SheetPrintsOneSided(ctx);
    EnableItem(page, ctx, kTypeCombo, oneSided);
    ShowControl(page, kTypeIcon, !oneSided);

    ApplyFeedOrientation(self, page, ctx);
}

void InitPage(PaperPage* self, HWND page, DriverUiContext* ctx)
{
    WCHAR title[260];
    LoadPageString(ctx, IDS_PAPER_TITLE, title, 260);
    SetWindowTextW(page, title);
    SetControlCaptions(page, ctx, kCaptions, sizeof kCaptions / sizeof kCaptions[0]);
    // Without the custom paper store the page stops here, before self->page is set to this window,
    // and PageObjectOf matches later messages on that field.
    if (!CustomPaperStore().Init()) {
        ShowMessageBox(page, L"Initialize paper error.", L"Paper", MB_ICONERROR);
        return;
    }
    SetClassLongPtrW(page, GCLP_HCURSOR, 0);
    // Set before the Refresh below, so the first PSN_SETACTIVE does not refresh a second time.
    ctx->ActivePage = kPaperPageNumber;
    // Ties the object to this window; PageObjectOf checks this on every later message.
    self->page = page;
    FillSizeList(page, ctx);
    // Each type item's data is its media code, so EntryOf can find it by dmMediaType.
    ComboRow typeRows[kMediaTypeRows];
    for (int i = 0; i < kMediaTypeRows; ++i)
        typeRows[i] = {MediaTypeTable[i].nameId, MediaTypeTable[i].code};
    FillComboFromTable(page, ctx, kTypeCombo, typeRows, 0);
    FillComboFromTable(page, ctx, kSourceCombo, kSourceRows, 0);
    self->feedFirst.Bind(page, kFeedFirst);
    self->feedSecond.Bind(page, kFeedSecond);
    // Cleared so that a second initialization does not add the buttons twice.
    self->feedGroup.members.clear();
    self->feedGroup.Add(&self->feedFirst);
    self->feedGroup.Add(&self->feedSecond);
    self->feedGroup.SelectById(kFeedFirst);
    // Starts disabled; ApplyFeedOrientation in Refresh enables both buttons for A5 on an editable
    // sheet.
    self->feedGroup.Enable(FALSE);
    for (int icon : {kTypeIcon, kSourceIcon, kFeedIcon})
        CreateInfoIcon(page, ctx, icon);
    // Stored in the fields named by PaperPageProc's tooltips table, which WM_MOUSEMOVE uses to
    // track the tooltips.
    self->typeTip = CreateTooltip(page, ctx, kTypeIcon);
    self->sourceTip = CreateTooltip(page, ctx, kSourceIcon);
    self->feedTip = CreateTooltip(page, ctx, kFeedIcon);
    Refresh(self, page, ctx);
}

void PaperChosen(PaperPage* self, HWND page, DriverUiContext* ctx)
{
    DEVMODEW& dm = Public(ctx);
    const int previous = EntryOf(page, kSizeCombo, dm.dmPaperSize);
    const int selected = SelectedIndex(page, kSizeCombo);
    // Ignored when nothing is selected, when the selection did not change, or when the current
    // paper is not in the list.
    if (selected < 0 || selected == previous || previous < 0)
        return;
    MarkProfileUnsaved(ctx);
    const int code = static_cast<int>(SelectedData(page, kSizeCombo));
    if (GetDuplexConflict(code, dm.dmDuplex) != kNoConflict) {
        // The paper chosen before is selected again first: the message then says what the page shows.
        SelectCombo(page, kSizeCombo, previous);
        ShowPaperDuplexMessage(page, ctx, DuplexConflictOutcome::PaperKept);
        return;
    }
    // A positive conflict with vertical two-sided printing forces simplex and reports two-sided
    // printing as unavailable; otherwise it is reported as available.
    if (GetDuplexConflict(code, DMDUP_VERTICAL) >= 1) {
        dm.dmDuplex = DMDUP_SIMPLEX;
        ReportTwoSidedAvailability(ctx, false);
    } else {
        ReportTwoSidedAvailability(ctx, true);
    }
    // Runs before the write, so it is given the new code instead of reading dmPaperSize.
    ApplySourceRule(self, page, ctx, code);
    if (WritePaper(ctx, code))
        LastPaperCode = static_cast<uint16_t>(code);
    // Runs after the write because it reads dmPaperSize.
    ApplyFeedOrientation(self, page, ctx);
    ReportBookletConditions(ctx);
    SendPageChanged(page);
}

void TypeChosen(PaperPage* self, HWND page, DriverUiContext* ctx)
{
    DEVMODEW& dm = Public(ctx);
    int16_t current = 0;
    // The current type is read through GetDevmodeField, and the handler gives up if that read
    // fails.
    if (SelectedIndex(page, kTypeCombo) < 0 || FAILED(GetDevmodeField(ctx, DM_MEDIATYPE, &current)))
        return;
    const int code = static_cast<int>(SelectedData(page, kTypeCombo));
    const int previous = EntryOf(page, kTypeCombo, current);
    // Nothing to do when the type is unchanged or the current type is not in the list.
    if (code == current || previous < 0)
        return;
    MarkProfileUnsaved(ctx);
    SendPageChanged(page);
    // While two-sided printing is on, a single-sided type is refused: the message names it, the
    // old type is selected again and the list is locked.
    if (dm.dmDuplex > DMDUP_SIMPLEX && IsSingleSidedType(code)) {
        ShowMediaConflictMessage(page, ctx, code);
        SelectCombo(page, kTypeCombo, previous);
        EnableItem(page, ctx, kTypeCombo, false);
        return;
    }
    bool duplexAvailable;
    // Only type 1 keeps two-sided printing, and only when the paper allows vertical duplex. Any
    // other type, including type 264, which is fed automatically, forces simplex.
    if (code == 1) {
        duplexAvailable = GetDuplexConflict(dm.dmPaperSize, DMDUP_VERTICAL) == kNoConflict;
    } else {
        dm.dmDuplex = DMDUP_SIMPLEX;
        duplexAvailable = false;
    }
    // A hand-fed type forces the manual tray and locks the source list whatever the paper.
    if (!IsAutoFedType(code)) {
        SelectCombo(page, kSourceCombo, kManualTray);
        EnableItem(page, ctx, kSourceCombo, false);
        ShowControl(page, kSourceIcon, true);
        SetSourceTray(ctx, kManualTray);
        duplexAvailable = false;
        self->sourceChoosable = 0;
    } else if (PaperFeedsFromAnySource(dm.dmPaperSize)) {
        EnableItem(page, ctx, kSourceCombo, true);
        ShowControl(page, kSourceIcon, false);
        self->sourceChoosable = 1;
    }
    ReportTwoSidedAvailability(ctx, duplexAvailable);
    // Written after the two-sided report, so ReportBookletConditions sees the new type.
    dm.dmMediaType = static_cast<DWORD>(code);
    ReportBookletConditions(ctx);
    SendPageChanged(page);
}

void SourceChosen(HWND page, DriverUiContext* ctx)
{
    if (SelectedIndex(page, kSourceCombo) < 0)
        return;
    const int value = static_cast<int>(SelectedData(page, kSourceCombo));
    if (value == Private(ctx).SourceTray)
        return;
    MarkProfileUnsaved(ctx);
    SetSourceTray(ctx, value);
    // Repaints the closed box so it shows the new choice.
    InvalidateRect(GetDlgItem(page, kSourceCombo), nullptr, TRUE);
    SendPageChanged(page);
}

void FeedChosen(PaperPage* self, HWND page, DriverUiContext* ctx, int id)
{
    // The first button is orientation 1 and the second is 2, the values ApplyFeedOrientation
    // tests.
    const int16_t orient = id == kFeedFirst ? 1 : 2;
    if (Private(ctx).FeedOrient == orient)
        return;
    MarkProfileUnsaved(ctx);
    self->feedGroup.SelectById(id);
    SetFeedOrient(ctx, orient);
    SendPageChanged(page);
}

void OpenCustomPaperDialog(PaperPage* self, HWND page, DriverUiContext* ctx)
{
    MarkProfileUnsaved(ctx);
    // The modal dialog may add or delete custom papers, so afterwards the list is rebuilt and
    // Refresh selects again, falling back to the country's paper if the chosen custom paper is
    // gone.
    DialogBoxParamW(ctx->resourceLibrary, MAKEINTRESOURCEW(IDD_CUSTOM_PAPER), page, CustomPaperDialogProc,
                    reinterpret_cast<LPARAM>(ctx));
    FillSizeList(page, ctx);
    Refresh(self, page, ctx);
    ReportBookletConditions(ctx);
    SendPageChanged(page);
}

void Restore(PaperPage* self, HWND page, DriverUiContext* ctx)
{
    DEVMODEW& dm = Public(ctx);
    PrivateDevmode& priv = Private(ctx);
    const int country = CountryDefaultPaper();
    // Nothing to do when tray 0, type 1, orientation 1 and the country's paper are already set.
    if (priv.SourceTray == 0 && dm.dmMediaType == 1 && priv.FeedOrient == 1 && dm.dmPaperSize == country)
        return;
    MarkProfileUnsaved(ctx);
    SelectCombo(page, kTypeCombo, 0);
    const int16_t plain = 1;
    SetDevmodeField(ctx, DM_MEDIATYPE, &plain);
    SendPageChanged(page);
    // The combo and the DEVMODE both take the country's code; EntryOf works on the list, not the
    // DEVMODE, so the order does not matter.
    SelectCombo(page, kSizeCombo, EntryOf(page, kSizeCombo, country));
    SetStandardPaper(&dm, country);
    SendPageChanged(page);
    SelectCombo(page, kSourceCombo, 0);
    EnableItem(page, ctx, kSourceCombo, true);
    ShowControl(page, kSourceIcon, false);
    SetSourceTray(ctx, 0);
    self->sourceChoosable = 1;
    SendPageChanged(page);
    // Runs after the paper is set because it reads dmPaperSize.
    ApplyFeedOrientation(self, page, ctx);
    SendPageChanged(page);
    ReportTwoSidedAvailability(ctx, true);
    ReportBookletConditions(ctx);
    SetFocus(GetDlgItem(page, kRestore));
}

bool Command(PaperPage* self, HWND page, DriverUiContext* ctx, int id, int code)
{
    // Each page control returns true whatever its notification, and only selection changes and
    // clicks act. Other ids return false, which PageProcedure returns as unhandled.
    switch (id) {
    case kSizeCombo:
        if (code == CBN_SELCHANGE)
            PaperChosen(self, page, ctx);
        return true;
    case kTypeCombo:
        if (code == CBN_SELCHANGE)
            TypeChosen(self, page, ctx);
        return true;
    case kSourceCombo:
        if (code == CBN_SELCHANGE)
            SourceChosen(page, ctx);
        return true;
    case kFeedFirst:
    case kFeedSecond:
        if (code == BN_CLICKED)
            FeedChosen(self, page, ctx, id);
        return true;
    case kCustomButton:
        if (code == BN_CLICKED)
            OpenCustomPaperDialog(self, page, ctx);
        return true;
    case kRestore:
        if (code == BN_CLICKED)
            Restore(self, page, ctx);
        return true;
    default:
        return false;
    }
}

void TooltipText(PaperPage* self, DriverUiContext* ctx, NMTTDISPINFOW* info)
{
    // Static, so the pointer stays valid after the notification returns; icons with no text, and
    // unknown ids, show this empty string.
    static WCHAR empty[1];
    info->lpszText = empty;
    const int id = TooltipControlId(info);
    const DEVMODEW& dm = Public(ctx);
    // The page object's buffer also outlives the call, which lpszText needs.
    WCHAR* text = self->tipText;
    text[0] = 0;
    if (id == kTypeIcon) {
        // The icon is shown while two-sided printing holds the paper type.
        LoadPageString(ctx, IDS_TYPE_ONE_SIDED_ONLY, text, PaperPage::kTipChars);
    } else if (id == kSourceIcon) {
        // With an automatically fed type, the tip only names a hand-fed paper, 241 included.
        // Otherwise the type's line comes first, and the paper's line follows when the paper is
        // hand-fed and is not 241.
        if (IsAutoFedType(dm.dmMediaType)) {
            if (IsHandFedPaper(dm.dmPaperSize, true))
                LoadPageString(ctx, IDS_PAPER_FED_BY_HAND, text, PaperPage::kTipChars);
        } else {
            LoadPageString(ctx, IDS_TYPE_FED_BY_HAND, text, PaperPage::kTipChars);
            if (IsHandFedPaper(dm.dmPaperSize, false)) {
                WCHAR separator[16], paper[512];
                LoadPageString(ctx, IDS_LINE_BREAK, separator, 16);
                LoadPageString(ctx, IDS_PAPER_FED_BY_HAND, paper, 512);
                const int used = lstrlenW(text);
                // Appends after the loaded text, limited to the characters left in the buffer.
                qo::FormatW(text + used, PaperPage::kTipChars - used, L"%s%s", separator, paper);
            }
        }
    } else if (id == kFeedIcon) {
        // The feed tip is empty for A5, when the icon is hidden.
        if (dm.dmPaperSize != kA5)
            LoadPageString(ctx, IDS_FEED_A5_ONLY, text, PaperPage::kTipChars);
    } else {
        return;
    }
    info->lpszText = text;
}

INT_PTR Notify(PaperPage* self, HWND page, DriverUiContext* ctx, NMHDR* header)
{
    switch (header->code) {
    case PSN_SETACTIVE:
        // Refresh runs only when another page was active, since that page may have changed the
        // two-sided mode; InitPage already marked this page active.
        if (ctx->ActivePage != kPaperPageNumber) {
            ctx->ActivePage = kPaperPageNumber;
            Refresh(self, page, ctx);
        }
        // 0 lets the page become active.
        SetWindowLongPtrW(page, DWLP_MSGRESULT, 0);
        return TRUE;
    case TTN_GETDISPINFOW:
        TooltipText(self, ctx, reinterpret_cast<NMTTDISPINFOW*>(header));
        return TRUE;
    default:
        return HandleSheetNotify(page, ctx, header, 512) ? TRUE : FALSE;
    }
}

void DrawItem(PaperPage*, DriverUiContext* ctx, const DRAWITEMSTRUCT* item)
{
    // Combo items are left alone; only the three pictures are drawn here.
    if (item->CtlType == ODT_COMBOBOX)
        return;
    switch (item->CtlID) {
    case kPaperPicture:
        DrawItemBitmap(item, ctx->imageLibrary, IDB_PAPER, false);
        break;
    case kAdjustPicture: {
        int16_t type[2] = {}, mode = 0;
        // The adjusted picture is skipped only when both features read and ImageAdjustMode is
        // nonzero; if either read fails, the picture is still drawn.
        if (SUCCEEDED(GetFeatureByName(ctx, "ImageType", type, sizeof type)) &&
            SUCCEEDED(GetFeatureByName(ctx, "ImageAdjustMode", &mode, sizeof mode)) && mode != 0)
            break;
        DrawItemBitmap(item, ctx->imageLibrary, IDB_PAPER_ADJUSTED, false);
        break;
    }
    case kFeedPicture:
        DrawItemBitmap(item, ctx->imageLibrary, IDB_FEED, false);
        break;
    default:
        break;
    }
}

}  // namespace

void FormatCustomPaperEntry(const DriverUiContext* ctx, const CustomPaperRecord& paper, WCHAR* text, int cch)
{
    WCHAR unitName[100];
    const bool inches = paper.unit == 2;
    LoadPageString(ctx, inches ? IDS_UNIT_IN : IDS_UNIT_MM, unitName, 100);
    const bool comma = IsDecimalComma();
    int width, length, scale;
    // Sizes are stored at 600 per inch. In inches, width 5100 gives 850, shown as 8.50; a length
    // of 8409 or more is taken as 8402, which gives 1400, shown as 14.00.
    if (inches) {
        // Hundredths of an inch; the longest length the dialog takes is shown as 14.00.
        const int dots = paper.length >= 8409 ? 8402 : paper.length;
        width = static_cast<int>(paper.width * 100 / 600.0 + 0.5);
        length = static_cast<int>(dots * 100 / 600.0 + 0.5);
        scale = 100;
    } else {
        // In millimetres the value is in tenths: width 4960 gives 49600 × 25.4 / 600 = 2099.7,
        // rounded to 2100 and shown as 210.0.
        width = static_cast<int>(paper.width * 10 * 25.4 / 600 + 0.5);
        length = static_cast<int>(paper.length * 10 * 25.4 / 600 + 0.5);
        scale = 10;
    }
    // A decimal comma in the user's locale picks the comma forms; inches get two fraction digits
    // and millimetres one.
    const WCHAR* format = inches ? (comma ? L"%s(%d,%02d \x00D7 %d,%02d %s)" : L"%s(%d.%02d \x00D7 %d.%02d %s)")
                                 : (comma ? L"%s(%d,%01d \x00D7 %d,%01d %s)" : L"%s(%d.%01d \x00D7 %d.%01d %s)");
    // Each size is split by scale into a whole part and a fraction, for example 850 into 8 and 50.
    qo::FormatW(text, cch, format, paper.name, width / scale, width % scale, length / scale, length % scale,
                unitName);
}

namespace {

// The size list, dropped down on a right-to-left page: its rows start at its right edge as the closed box's
// text does. The list itself is not mirrored (Wine then takes no click on its scroll bar, which must stay at
// the right); only the DC it draws its rows on is, whenever it asks for its colours.
void AlignSizeListRows(HWND page, HDC dc, HWND list)
{
    COMBOBOXINFO info = {sizeof info};
    // Only the list of this page's size combo is affected, and a DC that is already mirrored is
    // left as it is.
    if (IsRightToLeft() && GetComboBoxInfo(GetDlgItem(page, kSizeCombo), &info) && info.hwndList == list &&
        !(GetLayout(dc) & LAYOUT_RTL))
        SetLayout(dc, LAYOUT_RTL);
}

}  // namespace

INT_PTR CALLBACK PaperPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Handled before PageProcedure because the protocol has no hook for this message, and the list
    // asks for its colours each time it draws.
    if (message == WM_CTLCOLORLISTBOX)
        AlignSizeListRows(page, reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam));
    // Static tables are built once and shared by every sheet's Paper page; they hold member
    // pointers and ids, not windows.
    static const PageTooltip<PaperPage> tooltips[] = {
        {&PaperPage::typeTip, kTypeIcon}, {&PaperPage::sourceTip, kSourceIcon}, {&PaperPage::feedTip, kFeedIcon}};
    static const PageProtocol<PaperPage> protocol = {
        .init = InitPage,
        .command = Command,
        .notify = Notify,
        .helpTopics = kHelpTopics,
        .editingControls = kEditingControls,
        .drawItem = DrawItem,
        .tooltips = tooltips,
    };
    return PageProcedure(protocol, page, message, wParam, lParam);
}
