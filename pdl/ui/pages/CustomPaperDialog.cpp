/*
 * Runs the dialog that picks, edits, saves and deletes named custom paper sizes and makes the
 * chosen one the document's paper. CustomPaperDialogProc keeps the sheet's DriverUiContext in
 * DWLP_USER and finds the CustomPaperDialog object through it; Init sets the object up, then
 * Command and the WM_NOTIFY branch send each control's events to the helpers. The helpers share
 * self->current (the record shown, sizes kept in dots) and self->unit (the unit the edits show).
 * Choosing, saving and deleting a paper write it to the document's DEVMODE at once through Apply,
 * and Cancel puts back the three paper fields Init saved. Nothing but OK, Cancel and help works
 * until the settings store opens and ready is set.
 */
#include "CustomPaperDialog.h"

#include "EditText.h"
#include "MeasuredValue.h"
#include "PageMessages.h"
#include "PageStrings.h"
#include "PaperTables.h"
#include "Pcl6Support.h"
#include "Pcl6UiRes.h"
#include "SettingsStore.h"

#include <commctrl.h>

#include <vector>

namespace {

enum : int {
    kNameCombo = IDC_CUSTOM_NAME_COMBO,
    kRestore = IDC_RESTORE_DEFAULTS,
    kMillimetres = IDC_CUSTOM_MILLIMETRES,
    kInches = IDC_CUSTOM_INCHES,
    kHelp = IDC_DIALOG_HELP,
    kWidthLabel = IDC_CUSTOM_WIDTH_LABEL,
    kWidthSpin = IDC_CUSTOM_WIDTH_SPIN,
    kLengthLabel = IDC_CUSTOM_LENGTH_LABEL,
    kLengthSpin = IDC_CUSTOM_LENGTH_SPIN,
    kWidthUnit = IDC_CUSTOM_WIDTH_UNIT,
    kLengthUnit = IDC_CUSTOM_LENGTH_UNIT,
    kWidthEdit = IDC_CUSTOM_WIDTH_EDIT,
    kDelete = IDC_CUSTOM_DELETE,
    kSave = IDC_CUSTOM_SAVE,
    kLengthEdit = IDC_CUSTOM_LENGTH_EDIT,
};

constexpr BYTE kMm = MeasuredValue::kMillimetres;
constexpr BYTE kIn = MeasuredValue::kInches;
constexpr int kNameChars = 24;       // a stored name; the record keeps 23 of them
constexpr int kSizeTextChars = 5;
constexpr UINT kSaveFailed = IDS_CUSTOM_PAPER_SAVE_FAILED;
constexpr UINT kDeleteFailed = IDS_CUSTOM_PAPER_DELETE_FAILED;

// The sizes a unit takes: the limits held by the edits let the typed boundary values pass.
struct UnitLimits {
    // Each bound lies a hair outside the real size, so that a typed boundary such as 75.0 mm
    // (above 74.9999) or 216.0 mm (below 216.0001) still passes the edit's float check.
    float minWidth, maxWidth, minLength, maxLength;
    // The smallest sizes as text, written into an edit that is left empty or that holds less than
    // the unit allows.
    const WCHAR* minWidthText;
    const WCHAR* minLengthText;
    // The sizes Restore gives a new paper.
    float largestWidth, largestLength;
    // The decimals the edits accept and the spins step by: 1 for millimetres, 2 for inches.
    int decimals;
    UINT unitName, widthLabel, lengthLabel;
};
const UnitLimits kMmLimits = {74.9999f, 216.0001f, 147.9999f, 356.0001f, L"75.0", L"148.0", 216.0f, 356.0f,
                              1, IDS_UNIT_MM, IDS_WIDTH_MM, IDS_LENGTH_MM};
const UnitLimits kInLimits = {2.9499f, 8.5001f, 5.8299f, 14.0001f, L"2.95", L"5.83", 8.5f, 14.0f,
                              2, IDS_UNIT_IN, IDS_WIDTH_IN, IDS_LENGTH_IN};

// Any unit other than inches gets the millimetre limits.
const UnitLimits& LimitsOf(BYTE unit) { return unit == kIn ? kInLimits : kMmLimits; }

// The width and length labels start with their millimetre captions; ShowUnitLabels replaces them
// whenever the unit is shown.
const CaptionRow kCaptions[] = {
    {IDOK, IDS_OK}, {IDCANCEL, IDS_CANCEL}, {kHelp, IDS_HELP}, {IDC_CUSTOM_NAME_LABEL, IDS_CUSTOM_NAME_LABEL},
    {IDC_CUSTOM_SIZE_GROUP, IDS_CUSTOM_SIZE_GROUP}, {kMillimetres, IDS_MILLIMETRES}, {kInches, IDS_INCHES},
    {kRestore, IDS_RESTORE_DEFAULTS}, {kWidthLabel, IDS_WIDTH_MM}, {kLengthLabel, IDS_LENGTH_MM},
    {IDC_CUSTOM_PAPERS_GROUP, IDS_CUSTOM_PAPERS}, {kSave, IDS_CUSTOM_SAVE}, {kDelete, IDS_CUSTOM_DELETE},
};

const HelpTopic kHelpTopics[] = {
    {kNameCombo, 1141}, {kSave, 1141}, {kDelete, 1141}, {kMillimetres, 1142}, {kInches, 1142}, {kWidthEdit, 1142},
    {kLengthEdit, 1142}, {kRestore, 2003},
};

// What changes the document's paper or the stored papers: off when the sheet is read-only.
const int kEditingControls[] = {kNameCombo, kSave, kDelete, kWidthEdit, kWidthSpin, kLengthEdit, kLengthSpin,
                                kRestore};

DriverUiContext* ContextOf(HWND dialog)
{
    return reinterpret_cast<DriverUiContext*>(GetWindowLongPtrW(dialog, DWLP_USER));
}

void EnableItem(HWND dialog, const DriverUiContext* ctx, int id, bool enable)
{
    // A read-only sheet keeps the control disabled whatever enable asks.
    if (HWND item = GetDlgItem(dialog, id))
        EnableWindow(item, enable && !ctx->readOnly);
}

int CountryUnit() { return IsMetricCountry() ? kMm : kIn; }

void SetNameText(HWND dialog, const WCHAR* text) { SetDlgItemTextW(dialog, kNameCombo, text); }

void ShowUntitledName(HWND dialog, const DriverUiContext* ctx)
{
    WCHAR untitled[kProfileNameChars];
    GetDefaultProfileName(ctx, untitled);
    SetNameText(dialog, untitled);
}

// The size of a record in dots as the edits show it in a unit; an inch length above 14 shows as 14.00.
void DotsToText(float dots, BYTE unit, bool length, WCHAR* text)
{
    // The value is rounded to the unit's decimals: 2 for inches, 1 for millimetres.
    const MeasuredValue value = {600, MeasuredValue::kDots, dots, unit == kIn ? 2 : 1};
    if (unit == kIn) {
        if (length && value.ToInches() > 14.0)
            lstrcpyW(text, L"14.00");
        else
            value.FormatInches(text);
    } else {
        value.FormatMillimetres(text);
    }
    // The decimal point becomes a comma where the locale writes decimals with a comma, as the
    // edits expect.
    if (IsDecimalComma())
        PointToComma(text);
}

float ToDots(double value, BYTE unit, int decimals)
{
    return static_cast<float>(MeasuredValue{600, unit, value, decimals}.ToDots());
}

void SetSizes(CustomPaperRecord& paper, float widthDots, float lengthDots)
{
    // The float sizes are kept for showing and comparing; the integer fields are rounded to the
    // nearest dot, so 4960.4 becomes 4960 and 4960.5 becomes 4961.
    paper.widthDots = widthDots;
    paper.lengthDots = lengthDots;
    paper.width = static_cast<uint16_t>(widthDots + 0.5f);
    paper.length = static_cast<uint16_t>(lengthDots + 0.5f);
}

// A record not yet stored, of the size given in the unit, under the untitled name and the next free id.
void MakeNewPaper(CustomPaperDialog* self, const DriverUiContext* ctx, double width, double length, BYTE unit)
{
    // The whole record is cleared first, so nothing of the paper shown before is carried over.
    CustomPaperRecord& paper = self->current;
    paper = {};
    // The sizes are converted at 2 decimals whichever unit they come in.
    SetSizes(paper, ToDots(width, unit, 2), ToDots(length, unit, 2));
    WCHAR untitled[kProfileNameChars];
    GetDefaultProfileName(ctx, untitled);
    lstrcpynW(paper.name, untitled, kNameChars + 1);
    paper.paperId = static_cast<uint16_t>(NextCustomPaperId());
    // The record takes the unit the dialog shows, not the unit argument.
    paper.unit = self->unit;
}

void ShowSizes(CustomPaperDialog* self)
{
    WCHAR text[MeasuredValue::kTextChars];
    DotsToText(self->current.widthDots, self->unit, false, text);
    SetWindowTextW(self->widthEdit.window, text);
    DotsToText(self->current.lengthDots, self->unit, true, text);
    SetWindowTextW(self->lengthEdit.window, text);
}

void ShowUnitLabels(CustomPaperDialog* self, const DriverUiContext* ctx)
{
    // The radio button, both unit captions and both size labels follow self->unit.
    const UnitLimits& limits = LimitsOf(self->unit);
    CheckRadioButton(self->dialog, kMillimetres, kInches, self->unit == kIn ? kInches : kMillimetres);
    SetControlCaption(self->dialog, ctx, kWidthUnit, limits.unitName);
    SetControlCaption(self->dialog, ctx, kLengthUnit, limits.unitName);
    SetControlCaption(self->dialog, ctx, kWidthLabel, limits.widthLabel);
    SetControlCaption(self->dialog, ctx, kLengthLabel, limits.lengthLabel);
}

void SetUnitLimits(CustomPaperDialog* self)
{
    const UnitLimits& limits = LimitsOf(self->unit);
    // The edits take the unit's limits first; each spin is attached again afterwards, so it works
    // on its edit as it is now set.
    self->widthEdit.SetLimits(limits.minWidth, limits.maxWidth, limits.decimals, kSizeTextChars);
    self->lengthEdit.SetLimits(limits.minLength, limits.maxLength, limits.decimals, kSizeTextChars);
    self->widthSpin.Attach(&self->widthEdit);
    self->lengthSpin.Attach(&self->lengthEdit);
}

// A shown size below the unit's smallest is replaced by it, with the focus and the caret at its end.
void RaiseToMinimum(DecimalEdit& edit, const WCHAR* minimumText)
{
    float value = 0;
    WCHAR text[kControlTextChars];
    GetWindowTextW(edit.window, text, kControlTextChars);
    // An empty edit, text that is not one number, or a value already at or above the edit's
    // minimum is left as it stands.
    if (!*TrimBlanks(text) || edit.GetValue(&value) != 1 || value >= edit.minimum)
        return;
    WCHAR shown[16];
    lstrcpynW(shown, minimumText, 16);
    if (IsDecimalComma())
        PointToComma(shown);
    SetWindowTextW(edit.window, shown);
    SetFocus(edit.window);
    // The caret is put after the last character, so typing goes on from the end of the replaced
    // value.
    SendMessageW(edit.window, EM_SETSEL, lstrlenW(shown), lstrlenW(shown));
}

void ChangeUnit(CustomPaperDialog* self, const DriverUiContext* ctx, BYTE unit)
{
    // Picking the unit already shown changes nothing; callers that must refresh the controls even
    // then call the steps themselves.
    if (unit == self->unit)
        return;
    // The unit is set before the labels, limits and sizes, since each of them reads self->unit;
    // the raise runs last, against the new limits.
    self->unit = unit;
    ShowUnitLabels(self, ctx);
    SetUnitLimits(self);
    ShowSizes(self);
    const UnitLimits& limits = LimitsOf(unit);
    RaiseToMinimum(self->widthEdit, limits.minWidthText);
    RaiseToMinimum(self->lengthEdit, limits.minLengthText);
}

void ShowCurrent(CustomPaperDialog* self, const DriverUiContext* ctx)
{
    // Any record unit other than inches is shown in millimetres.
    const BYTE unit = self->current.unit == kIn ? kIn : kMm;
    // ChangeUnit refreshes the sizes as well, so ShowSizes is called only when the unit stays the
    // same.
    if (unit != self->unit)
        ChangeUnit(self, ctx, unit);
    else
        ShowSizes(self);
}

// The current paper becomes the document's paper.
void Apply(CustomPaperDialog* self, DriverUiContext* ctx) { SetCustomPaper(ctx->publicPart, self->current); }

void FillList(CustomPaperDialog* self, const DriverUiContext* ctx)
{
    HWND combo = GetDlgItem(self->dialog, kNameCombo);
    // The list is rebuilt from the store on each call; each item's data is its paper id, which
    // Select and NameChosen look up.
    SendMessageW(combo, CB_RESETCONTENT, 0, 0);
    const std::vector<CustomPaperRecord> papers = LoadAllCustomPapers();
    // A freshly filled list has nothing new to save; Delete is offered only when a paper is
    // stored.
    EnableItem(self->dialog, ctx, kSave, false);
    EnableItem(self->dialog, ctx, kDelete, !papers.empty());
    if (papers.empty()) {
        // With nothing stored the combo's edit shows the untitled name instead of a stored name.
        ShowUntitledName(self->dialog, ctx);
        return;
    }
    for (const CustomPaperRecord& paper : papers) {
        const int index = static_cast<int>(SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(paper.name)));
        SendMessageW(combo, CB_SETITEMDATA, index, paper.paperId);
    }
    // The dropped list is at least 150 pixels wide.
    FitDroppedWidth(combo, 150);
}

void ChooseCurrent(CustomPaperDialog* self, const DriverUiContext* ctx)
{
    const int code = ctx->publicPart->dmPaperSize;
    CustomPaperRecord paper = {};
    // The order is the document's paper if its code is a stored custom paper, then the first
    // stored paper, then a new paper of 210 by 297 mm.
    if (code >= kFirstCustomPaperId && FindCustomPaperById(code, &paper)) {
        self->current = paper;
        return;
    }
    const std::vector<CustomPaperRecord> papers = LoadAllCustomPapers();
    if (!papers.empty()) {
        self->current = papers.front();
        return;
    }
    MakeNewPaper(self, ctx, 210, 297, kMm);
}

void Select(CustomPaperDialog* self, const DriverUiContext* ctx)
{
    HWND combo = GetDlgItem(self->dialog, kNameCombo);
    // The item whose data is the document's paper code is selected, or the first item when none
    // matches.
    const int entry = FindComboItemByData(combo, ctx->publicPart->dmPaperSize);
    const int count = static_cast<int>(SendMessageW(combo, CB_GETCOUNT, 0, 0));
    SendMessageW(combo, CB_SETCURSEL, entry >= 0 ? entry : 0, 0);
    // Delete stays enabled whenever the list holds any item.
    EnableItem(self->dialog, ctx, kDelete, entry >= 0 || count > 0);
    if (count == 0)
        ShowUntitledName(self->dialog, ctx);
    EnableItem(self->dialog, ctx, kSave, false);
}

int ComboText(HWND dialog, WCHAR* text)
{
    GetDlgItemTextW(dialog, kNameCombo, text, kControlTextChars);
    // The length counts the name with its blanks trimmed, so a name of only blanks counts as
    // empty.
    return lstrlenW(TrimBlanks(text));
}

// Whether the name is a standard paper's, as its name stands before an opening parenthesis.
bool IsStandardPaperName(const DriverUiContext* ctx, const WCHAR* name)
{
    // Each standard name is cut at its first opening parenthesis and trimmed before the exact
    // comparison, so "A4 (210 x 297 mm)" is matched by "A4".
    for (int row = 0; row < kPaperNameRows; ++row) {
        WCHAR paper[512];
        LoadPageString(ctx, PaperNameIdAt(row), paper, 512);
        for (WCHAR* p = paper; *p; ++p)
            if (*p == L'(') {
                *p = 0;
                break;
            }
        if (lstrcmpW(TrimBlanks(paper), name) == 0)
            return true;
    }
    return false;
}

void NameTyped(CustomPaperDialog* self, const DriverUiContext* ctx)
{
    HWND dialog = self->dialog;
    WCHAR typed[kControlTextChars], name[kControlTextChars], untitled[kProfileNameChars];
    // The raw text is kept for the character check and for writing back; the trimmed copy is used
    // for every comparison.
    GetDlgItemTextW(dialog, kNameCombo, typed, kControlTextChars);
    lstrcpyW(name, typed);
    TrimBlanks(name);
    GetDefaultProfileName(ctx, untitled);
    // The first matching case decides: an empty name turns off Save and Delete; the untitled name
    // turns off Save only; forbidden characters are stripped with the buttons left as they are; a
    // standard paper's name turns off both; any other name can be saved.
    if (!name[0]) {
        EnableItem(dialog, ctx, kSave, false);
        EnableItem(dialog, ctx, kDelete, false);
    } else if (lstrcmpW(name, untitled) == 0) {
        EnableItem(dialog, ctx, kSave, false);
    } else if (!IsValidName(typed)) {
        StripForbiddenChars(typed);
        // The cleaned text replaces what was typed and the caret goes to its end, so the user goes
        // on typing after it.
        SetNameText(dialog, typed);
        const int end = lstrlenW(typed);
        SendDlgItemMessageW(dialog, kNameCombo, CB_SETEDITSEL, 0, MAKELPARAM(end, end));
    } else if (IsStandardPaperName(ctx, name)) {
        EnableItem(dialog, ctx, kSave, false);
        EnableItem(dialog, ctx, kDelete, false);
    } else {
        EnableItem(dialog, ctx, kSave, true);
        EnableItem(dialog, ctx, kDelete, false);
    }
}

void NameChosen(CustomPaperDialog* self, DriverUiContext* ctx)
{
    HWND combo = GetDlgItem(self->dialog, kNameCombo);
    WCHAR name[kControlTextChars];
    // An item that cannot be read or holds only blanks is ignored.
    if (GetComboSelectedText(combo, name, kControlTextChars) < 0 || !*TrimBlanks(name))
        return;
    const int selected = static_cast<int>(SendMessageW(combo, CB_GETCURSEL, 0, 0));
    CustomPaperRecord paper = {};
    // An item whose id the store no longer holds leaves the shown paper and the document as they
    // were.
    if (!FindCustomPaperById(static_cast<int>(SendMessageW(combo, CB_GETITEMDATA, selected, 0)), &paper))
        return;
    self->current = paper;
    ShowCurrent(self, ctx);
    // The chosen paper becomes the document's paper at once, before OK.
    Apply(self, ctx);
    EnableItem(self->dialog, ctx, kDelete, true);
    EnableItem(self->dialog, ctx, kSave, false);
}

// Both edits into the current paper when both hold numbers; the sizes are then a new, untitled paper.
void SizesEdited(CustomPaperDialog* self, const DriverUiContext* ctx)
{
    float width = 0, length = 0;
    // Nothing changes while either edit does not hold exactly one number.
    if (self->widthEdit.GetValue(&width) != 1 || self->lengthEdit.GetValue(&length) != 1)
        return;
    // The edited sizes are converted at 1 decimal.
    SetSizes(self->current, ToDots(width, self->unit, 1), ToDots(length, self->unit, 1));
    EnableItem(self->dialog, ctx, kSave, false);
    EnableItem(self->dialog, ctx, kDelete, false);
    // A paper whose size changed is no longer the stored paper it came from: it shows as untitled,
    // and Save comes back only through NameTyped once a name is typed.
    ShowUntitledName(self->dialog, ctx);
}

void SizeLeft(CustomPaperDialog* self, const DriverUiContext* ctx, DecimalEdit& edit, bool length)
{
    WCHAR text[kControlTextChars];
    GetWindowTextW(edit.window, text, kControlTextChars);
    // An edit left empty gets the unit's smallest size as text before it is committed.
    if (!*TrimBlanks(text)) {
        const UnitLimits& limits = LimitsOf(self->unit);
        lstrcpynW(text, length ? limits.minLengthText : limits.minWidthText, 16);
        if (IsDecimalComma())
            PointToComma(text);
        SetWindowTextW(edit.window, text);
    }
    float value = 0;
    // Nothing more happens when the edit does not take its text as a value; otherwise the value is
    // written back through SetValue.
    if (edit.Commit() != 1 || edit.GetValue(&value) != 1)
        return;
    edit.SetValue(value);
    // The value left in the edit is compared with the record's size at 1 decimal, so leaving an
    // edit without a real change keeps the stored paper and its name.
    const MeasuredValue shown = {600, self->unit, value, 1};
    const MeasuredValue stored = {600, MeasuredValue::kDots, length ? self->current.lengthDots : self->current.widthDots, 1};
    if (!shown.Matches(stored))
        SizesEdited(self, ctx);
}

void Spun(CustomPaperDialog* self, const DriverUiContext* ctx, const NMUPDOWN* change)
{
    // The notification's control id picks which spin steps.
    SpinControl& spin = change->hdr.idFrom == kWidthSpin ? static_cast<SpinControl&>(self->widthSpin)
                                                        : static_cast<SpinControl&>(self->lengthSpin);
    SetFocus(spin.window);
    // Step is told whether the delta is negative; a step it reports as taken turns the paper into
    // a new untitled one, as an edit does.
    if (spin.Step(change->iDelta < 0))
        SizesEdited(self, ctx);
}

// Stores the current paper under the name typed; true when it was stored.
bool Save(CustomPaperDialog* self, DriverUiContext* ctx)
{
    HWND dialog = self->dialog;
    WCHAR name[kControlTextChars];
    const int length = ComboText(dialog, name);
    // An empty name puts the focus on the name box and saves nothing.
    if (length == 0) {
        SetFocus(GetDlgItem(dialog, kNameCombo));
        return false;
    }
    // A name longer than 24 characters is refused without a message.
    if (length > kNameChars)
        return false;
    CustomPaperStore store;
    // The store is treated as full at 16 papers, checked before the name is looked up.
    if (LoadAllCustomPapers().size() >= 16) {
        WarnById(dialog, ctx, IDS_CUSTOM_PAPERS_FULL);
        return false;
    }
    NameList names;
    store.List(&names, NameList::kSlots);
    // A name already stored is replaced only after the user says yes.
    const bool replace = names.Contains(name);
    if (replace && AskYesNoById(dialog, ctx, IDS_NAME_REPLACE) != IDYES)
        return false;
    self->current.unit = self->unit;
    // The name field is zeroed before the copy, and lstrcpynW writes at most 23 characters and the
    // terminating zero.
    memset(self->current.name, 0, sizeof self->current.name);
    lstrcpynW(self->current.name, name, kNameChars);
    // The id is given as the paper is stored (a paper replaced keeps its own); a paper of this name stored in
    // another sheet since it was asked is replaced only when the user says so.
    int saved = SaveCustomPaper(&self->current, replace);
    if (saved == kStoreNameTaken && AskYesNoById(dialog, ctx, IDS_NAME_REPLACE) == IDYES)
        saved = SaveCustomPaper(&self->current, true);
    // A success returns 1, a full store gets the warning and 0 gets the error; any other result,
    // such as a name still taken after the user said no, returns false without a further message.
    if (saved == kStoreFull)
        WarnById(dialog, ctx, IDS_CUSTOM_PAPERS_FULL);
    else if (saved == 0)
        ErrorById(dialog, ctx, kSaveFailed);
    if (saved != 1)
        return false;
    // A stored paper becomes the document's paper, and the list is rebuilt and selects it by the
    // document's paper code.
    Apply(self, ctx);
    FillList(self, ctx);
    Select(self, ctx);
    return true;
}

void Delete(CustomPaperDialog* self, DriverUiContext* ctx)
{
    HWND dialog = self->dialog;
    WCHAR name[kControlTextChars];
    if (ComboText(dialog, name) == 0)
        return;
    CustomPaperStore store;
    CustomPaperRecord gone = {};
    // The record is read before it is removed, so its id is still known afterwards.
    const bool known = store.Load(name, &gone) == 1;
    if (!store.Remove(name)) {
        ErrorById(dialog, ctx, kDeleteFailed);
        return;
    }
    // Deleting the paper the document had when the dialog opened is remembered, so Cancel cannot
    // put back a paper that no longer exists.
    if (known && gone.paperId == static_cast<uint16_t>(self->savedPaper))
        self->currentDeleted = 1;
    FillList(self, ctx);
    const std::vector<CustomPaperRecord> papers = LoadAllCustomPapers();
    if (!papers.empty()) {
        // With papers left, the document moves to the first stored one and the dialog shows and
        // applies it.
        ctx->publicPart->dmPaperSize = static_cast<short>(papers.front().paperId);
        ChooseCurrent(self, ctx);
        Select(self, ctx);
        ShowCurrent(self, ctx);
        Apply(self, ctx);
    } else {
        // With no paper left, the document gets the country's default standard paper, and
        // ChooseCurrent then shows a new 210 by 297 mm paper.
        SetStandardPaper(ctx->publicPart, CountryDefaultPaper());
        ChooseCurrent(self, ctx);
        ShowCurrent(self, ctx);
    }
}

// The largest paper of the country's unit, untitled and not stored.
void Restore(CustomPaperDialog* self, const DriverUiContext* ctx)
{
    // The unit is changed first; the labels, limits and sizes are shown again after the new paper
    // is made, since ChangeUnit does nothing when the unit is already the country's.
    ChangeUnit(self, ctx, static_cast<BYTE>(CountryUnit()));
    const UnitLimits& limits = LimitsOf(self->unit);
    // The new paper is not applied to the document.
    MakeNewPaper(self, ctx, limits.largestWidth, limits.largestLength, self->unit);
    ShowUnitLabels(self, ctx);
    SetUnitLimits(self);
    ShowSizes(self);
    ShowUntitledName(self->dialog, ctx);
    EnableItem(self->dialog, ctx, kSave, false);
    EnableItem(self->dialog, ctx, kDelete, false);
}

void Cancel(CustomPaperDialog* self, DriverUiContext* ctx)
{
    DEVMODEW& dm = *ctx->publicPart;
    // A deleted original paper gives way to the country's default standard paper; otherwise the
    // width, length and size code saved by Init are written back.
    if (self->currentDeleted) {
        SetStandardPaper(&dm, CountryDefaultPaper());
    } else {
        dm.dmPaperWidth = self->savedWidth;
        dm.dmPaperLength = self->savedLength;
        dm.dmPaperSize = self->savedPaper;
    }
}

void Init(CustomPaperDialog* self, HWND dialog, DriverUiContext* ctx)
{
    const DEVMODEW& dm = *ctx->publicPart;
    // What Cancel puts back is taken before anything else can fail.
    self->savedWidth = dm.dmPaperWidth;
    self->savedLength = dm.dmPaperLength;
    self->savedPaper = dm.dmPaperSize;
    // ready stays false until the settings store opens, so a failure below leaves a dialog that
    // only closes.
    self->currentDeleted = 0;
    self->ready = false;
    self->dialog = dialog;

    WCHAR title[260];
    LoadPageString(ctx, IDS_CUSTOM_PAPER_TITLE, title, 260);
    SetWindowTextW(dialog, title);
    SetControlCaptions(dialog, ctx, kCaptions, sizeof kCaptions / sizeof kCaptions[0]);
    // Each size edit holds at most 6 characters.
    SendDlgItemMessageW(dialog, kWidthEdit, EM_LIMITTEXT, 6, 0);
    SendDlgItemMessageW(dialog, kLengthEdit, EM_LIMITTEXT, 6, 0);
    // When the store cannot be initialised the message is shown and Init returns, and Command then
    // only handles OK, Cancel and help.
    if (!CustomPaperStore().Init()) {
        ShowMessageBox(dialog, L"Initialize paper error.", L"Paper", MB_ICONERROR);
        return;
    }
    self->widthSpin.Bind(dialog, kWidthSpin);
    self->lengthSpin.Bind(dialog, kLengthSpin);
    self->widthEdit.Bind(dialog, kWidthEdit);
    self->lengthEdit.Bind(dialog, kLengthEdit);
    self->ready = true;

    CustomPaperRecord paper = {};
    // A document whose paper is a stored custom paper opens in that paper's unit, any other in the
    // country's unit.
    if (dm.dmPaperSize >= kFirstCustomPaperId && FindCustomPaperById(dm.dmPaperSize, &paper))
        self->unit = paper.unit == kMm ? kMm : kIn;
    else
        self->unit = static_cast<BYTE>(CountryUnit());
    SetUnitLimits(self);

    self->nameCombo.Bind(dialog, kNameCombo);
    // The name box takes at most 16 characters.
    SendDlgItemMessageW(dialog, kNameCombo, CB_LIMITTEXT, 16, 0);
    // The list is filled before the current paper is chosen and selected, since Select looks up
    // the document's paper code among the combo's items.
    FillList(self, ctx);
    ShowUnitLabels(self, ctx);
    ChooseCurrent(self, ctx);
    ShowCurrent(self, ctx);
    Select(self, ctx);
    if (ctx->readOnly)
        DisableControls(dialog, kEditingControls, sizeof kEditingControls / sizeof kEditingControls[0]);
}

bool Command(CustomPaperDialog* self, HWND dialog, DriverUiContext* ctx, int id, int code)
{
    // Cancel always puts back the document's paper, whether or not the dialog was set up.
    if (id == IDCANCEL) {
        Cancel(self, ctx);
        self->ready = false;
        EndDialog(dialog, FALSE);
        return true;
    }
    if (id == kHelp) {
        if (code == BN_CLICKED)
            ShowPageHelp(dialog, 5100, ctx->driverName);
        return true;
    }
    if (!self->ready) {
        if (id == IDOK)
            EndDialog(dialog, TRUE);   // nothing was set up, nothing to save
        return id == IDOK;
    }
    switch (id) {
    case IDOK:
        // With Save enabled the named, unsaved paper is saved first; a failed save keeps the
        // dialog open.
        if (IsWindowEnabled(GetDlgItem(dialog, kSave)) && !Save(self, ctx))
            return true;
        self->ready = false;
        EndDialog(dialog, TRUE);
        return true;
    case kNameCombo:
        if (code == CBN_EDITCHANGE)
            NameTyped(self, ctx);
        else if (code == CBN_SELCHANGE)
            NameChosen(self, ctx);
        return true;
    case kWidthEdit:
    case kLengthEdit: {
        DecimalEdit& edit = id == kWidthEdit ? self->widthEdit : self->lengthEdit;
        // Each change is checked as it is typed; the value is committed only when the edit loses
        // the focus.
        if (code == EN_CHANGE)
            edit.CheckTyping();
        else if (code == EN_KILLFOCUS)
            SizeLeft(self, ctx, edit, id == kLengthEdit);
        return true;
    }
    case kMillimetres:
    case kInches:
        if (code == BN_CLICKED)
            ChangeUnit(self, ctx, id == kInches ? kIn : kMm);
        return true;
    case kSave:
        if (code == BN_CLICKED)
            Save(self, ctx);
        return true;
    case kDelete:
        if (code == BN_CLICKED)
            Delete(self, ctx);
        return true;
    case kRestore:
        if (code == BN_CLICKED)
            Restore(self, ctx);
        return true;
    default:
        return false;
    }
}

}  // namespace

INT_PTR CALLBACK CustomPaperDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The context arrives as the dialog's parameter and is kept in DWLP_USER for every later
    // message; TRUE lets the dialog set the default focus.
    if (message == WM_INITDIALOG) {
        ApplyReadingOrder(dialog);
        auto* ctx = reinterpret_cast<DriverUiContext*>(lParam);
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        if (CustomPaperDialog* self = ctx ? GetCustomPaperDialog(ctx) : nullptr)
            Init(self, dialog, ctx);
        return TRUE;
    }
    DriverUiContext* ctx = ContextOf(dialog);
    // The object is looked up again on each message; when there is none, or it belongs to another
    // dialog window, OK and Cancel still close the dialog.
    CustomPaperDialog* self = ctx ? FindPageObject<CustomPaperDialog>(ctx) : nullptr;
    if (!self || self->dialog != dialog) {
        if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
            EndDialog(dialog, LOWORD(wParam) == IDOK);
            return TRUE;
        }
        return FALSE;
    }
    switch (message) {
    case WM_COMMAND:
        return Command(self, dialog, ctx, LOWORD(wParam), HIWORD(wParam)) ? TRUE : FALSE;
    case WM_NOTIFY: {
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        // Spin steps are handled only once the dialog is set up.
        if (self->ready && header->code == UDN_DELTAPOS &&
            (header->idFrom == kWidthSpin || header->idFrom == kLengthSpin)) {
            Spun(self, ctx, reinterpret_cast<NMUPDOWN*>(lParam));
            SetWindowLongPtrW(dialog, DWLP_MSGRESULT, TRUE);   // the edit holds the value, not the spin
            return TRUE;
        }
        return FALSE;
    }
    case WM_HELP:
        // The help topic for a control comes from kHelpTopics.
        ShowControlHelp(dialog, reinterpret_cast<HELPINFO*>(lParam), kHelpTopics,
                        sizeof kHelpTopics / sizeof kHelpTopics[0], ctx->driverName);
        return TRUE;
    default:
        return FALSE;
    }
}
