/*
 * Runs the Layout property page: InitPage binds the control wrappers and fills the combo boxes
 * from the private devmode. Command sends each control notification to a handler that writes the
 * private or public devmode and mostly ends in SettingChanged. Notify refreshes the controls on
 * activation, may keep the page when it is left, and supplies tooltip text. Refresh runs only when
 * ctx->ActivePage names another page, and then sets it to this one. FeatureConflictMask and
 * SyncConflicts decide from the same devmode whether the booklet may be chosen, and DrawPreview
 * paints a bitmap picked from pages per sheet, order, frame and orientation.
 */
#include "LayoutPage.h"

#include "PageMessages.h"
#include "PageStrings.h"
#include "PaperTables.h"
#include "Pcl6Support.h"
#include "Pcl6UiRes.h"
#include "PreviewBitmap.h"
#include "QoWide.h"

#include <prsht.h>

namespace {

// Short local names for the resource control IDs, used by the tables below and by the handlers.
enum : int {
    kPortrait = IDC_LAYOUT_PORTRAIT,
    kLandscape = IDC_LAYOUT_LANDSCAPE,
    kScaleEdit = IDC_LAYOUT_SCALE_EDIT,
    kPagesLabel = IDC_LAYOUT_PAGES_LABEL,
    kPagesCombo = IDC_LAYOUT_PAGES_COMBO,
    kOrderCombo = IDC_LAYOUT_ORDER_COMBO,
    kFrameLabel = IDC_LAYOUT_FRAME_LABEL,
    kFrameCombo = IDC_LAYOUT_FRAME_COMBO,
    kDensityCombo = IDC_LAYOUT_DENSITY_COMBO,
    kOrderLabel = IDC_LAYOUT_ORDER_LABEL,
    kScaleLabel = IDC_LAYOUT_SCALE_LABEL,
    kPercentLabel = IDC_LAYOUT_PERCENT_LABEL,
    kScaleRange = IDC_LAYOUT_SCALE_RANGE,
    kTonerCheck = IDC_LAYOUT_TONER_CHECK,
    kRotateCheck = IDC_LAYOUT_ROTATE_CHECK,
    kDensityLabel = IDC_LAYOUT_DENSITY_LABEL,
    kScaleIcon = IDC_LAYOUT_SCALE_ICON,
    kBookletIcon = IDC_LAYOUT_BOOKLET_ICON,
    kBookletLabel = IDC_LAYOUT_BOOKLET_LABEL,
    kBookletCheck = IDC_LAYOUT_BOOKLET_CHECK,
    kPreview = IDC_LAYOUT_PREVIEW,
    kRestore = IDC_RESTORE_DEFAULTS,
};

// PagesPerSheetChosen and PagesIndex take combo row i as kPagesPerSheet[i], so these rows must
// keep the array's order; the static_assert keeps the counts equal.
const ComboRow kPagesRows[] = {
    {IDS_PAGES_1, kPagesPerSheet[0]}, {IDS_PAGES_2, kPagesPerSheet[1]}, {IDS_PAGES_4, kPagesPerSheet[2]},
    {IDS_PAGES_8, kPagesPerSheet[3]}, {IDS_PAGES_16, kPagesPerSheet[4]}, {IDS_PAGES_22, kPagesPerSheet[5]},
};
static_assert(sizeof kPagesRows / sizeof kPagesRows[0] == kPagesPerSheetCount);
const ComboRow kOrderTwoPortrait[] = {
    {IDS_ORDER_TOP_BOTTOM, 0}, {IDS_ORDER_BOTTOM_TOP, 0},
};   // two per sheet: the position is the order
// FillOrderList picks these instead of the portrait rows when the public devmode is landscape;
// Command takes the row position as the order.
const ComboRow kOrderTwoLandscape[] = {
    {IDS_ORDER_LEFT_RIGHT, 0}, {IDS_ORDER_RIGHT_LEFT, 0},
};
// The item data is the PageOrder value that SelectOrder searches for; 2, the first row, is the
// order FillOrderList starts for a new 4, 8 or 16 pages per sheet.
const ComboRow kOrderRows[] = {
    {IDS_ORDER_RIGHT_DOWN, 2}, {IDS_ORDER_DOWN_RIGHT, 3}, {IDS_ORDER_LEFT_DOWN, 4}, {IDS_ORDER_DOWN_LEFT, 5},
};
// The row index is the PageBorder value: Command stores the selected index directly, and Refresh
// selects row 1 only for PageBorder 1.
const ComboRow kFrameRows[] = {
    {IDS_FRAME_NONE, 0}, {IDS_FRAME_THIN_LINE, 1},
};
// The row index is the Thickness value; InitPage and Refresh show row 1 when Thickness lies
// outside 0 to 2, without changing it.
const ComboRow kDensityRows[] = {
    {IDS_DENSITY_LIGHT, 0}, {IDS_DENSITY_NORMAL, 1}, {IDS_DENSITY_DARK, 2},
};

// Pairs of control and string; SetControlCaptions loads each string at init so the page text comes
// from the page's string resources.
const CaptionRow kCaptions[] = {
    {IDC_LAYOUT_ORIENTATION_GROUP, IDS_ORIENTATION}, {kOrderLabel, IDS_PAGE_ORDER_LABEL},
    {kPagesLabel, IDS_PAGES_PER_SHEET_LABEL}, {kScaleLabel, IDS_SCALE_LABEL}, {kPercentLabel, IDS_PERCENT_SIGN},
    {kPortrait, IDS_PORTRAIT}, {kLandscape, IDS_LANDSCAPE}, {kFrameLabel, IDS_PAGE_FRAME_LABEL},
    {kRestore, IDS_RESTORE_DEFAULTS}, {kTonerCheck, IDS_TONER_SAVING}, {kRotateCheck, IDS_ROTATE_180_DEGREES},
    {kDensityLabel, IDS_PRINT_DENSITY_LABEL}, {IDC_LAYOUT_TONER_TITLE, IDS_TONER_SAVING},
    {kBookletLabel, IDS_BOOKLET},
};

// A context help topic for each control, handed to PageProcedure through the protocol.
const HelpTopic kHelpTopics[] = {
    {kPagesCombo, 1172}, {kFrameCombo, 1172}, {kOrderCombo, 1172}, {kScaleEdit, 1172}, {kBookletCheck, 1172},
    {kLandscape, 1165}, {kPortrait, 1165}, {kTonerCheck, 1736}, {kRotateCheck, 1702}, {kDensityCombo, 1456},
    {kDensityLabel, 1456}, {kRestore, 2004},
};

// Every control that changes a setting, and their labels: disabled on a read-only sheet.
const int kEditingControls[] = {kPortrait,   kLandscape,   kPagesLabel,    kPagesCombo,  kOrderLabel,
                                kOrderCombo, kFrameLabel,  kFrameCombo,    kScaleLabel,  kScaleEdit,
                                kPercentLabel, kScaleRange, kBookletCheck, kBookletLabel, kRotateCheck,
                                kTonerCheck, kDensityLabel, kDensityCombo, kRestore,     IDC_LAYOUT_FRAME_TITLE};

// Shorthand for the private devmode; ctx must carry a privatePart, because it is dereferenced
// without a check.
PrivateDevmode& Private(DriverUiContext* ctx) { return *ctx->privatePart; }

// Invalidating the owner-drawn preview makes it repaint through DrawPreview; nothing happens when
// the control is absent.
void RedrawPreview(HWND page)
{
    if (HWND preview = GetDlgItem(page, kPreview))
        InvalidateRect(preview, nullptr, TRUE);
}

// What every change on this page ends with.
void SettingChanged(HWND page, DriverUiContext* ctx)
{
    // Rotation, toner, density and the scale typed so far skip this helper: they only redraw and
    // send the change, without MarkProfileUnsaved.
    MarkProfileUnsaved(ctx);
    RedrawPreview(page);
    SendPageChanged(page);
}

void SelectCombo(HWND page, int id, int index) { SendDlgItemMessageW(page, id, CB_SETCURSEL, index, 0); }

// Returns CB_ERR (-1) when no row is selected, and every caller checks for a negative index before
// using it.
int SelectedIndex(HWND page, int id) { return static_cast<int>(SendDlgItemMessageW(page, id, CB_GETCURSEL, 0, 0)); }

// Finds the row of a pages-per-sheet value; a value not in kPagesPerSheet falls back to row 0.
int PagesIndex(int multipleUp)
{
    for (int i = 0; i < kPagesPerSheetCount; ++i)
        if (kPagesPerSheet[i] == multipleUp)
            return i;
    return 0;
}

void SelectOrder(HWND page, DriverUiContext* ctx)
{
    const PrivateDevmode& priv = Private(ctx);
    int index;
    // PageOrder 1 selects the second row, and any other value the first.
    if (priv.MultipleUp == 2)
        index = priv.PageOrder == 1 ? 1 : 0;   // both rows carry 0: the position is the order
    else
        index = FindComboItemByData(GetDlgItem(page, kOrderCombo), priv.PageOrder);
    // A negative index from the search selects row 0. For example, PageOrder 3 selects the
    // down-then-right row, which is the second.
    SelectCombo(page, kOrderCombo, index < 0 ? 0 : index);
}

// The order list for a number of pages per sheet; a new number of pages per sheet starts its own first order.
void FillOrderList(HWND page, DriverUiContext* ctx, int multipleUp, bool newPagesPerSheet)
{
    // With two per sheet the rows are top/bottom in portrait and left/right in landscape, which is
    // why OrientationChosen rebuilds this list.
    if (multipleUp == 2) {
        const bool landscape = ctx->publicPart->dmOrientation == DMORIENT_LANDSCAPE;
        FillComboFromTable(page, ctx, kOrderCombo, landscape ? kOrderTwoLandscape : kOrderTwoPortrait, 0);
    } else {
        FillComboFromTable(page, ctx, kOrderCombo, kOrderRows, 0);
        // Only a newly chosen 4, 8 or 16 moves PageOrder to 2, the data of the first row; with
        // other counts the order is left as the caller set it.
        if (newPagesPerSheet && (multipleUp == 4 || multipleUp == 8 || multipleUp == 16))
            Private(ctx).PageOrder = 2;
    }
    SelectOrder(page, ctx);
    ShowWindow(GetDlgItem(page, kOrderCombo), SW_SHOW);
}

// Enables or disables the scale edit together with its label, range, spin and extra control. While
// scaling is disabled, the info icon is shown and the edit text returns to 100; priv.Scale is not
// written here.
void SwitchScaling(LayoutPage* self, HWND page, bool enable)
{
    self->scaleEdit.Enable(enable);
    for (int id : {int(kScaleLabel), int(kScaleRange), IDC_LAYOUT_SCALE_SPIN, IDC_LAYOUT_SCALE_OTHER})
        EnableControl(page, id, enable);
    ShowControl(page, kScaleIcon, !enable);
    if (!enable)
        self->scaleEdit.SetValue(100);
}

// Pages per sheet from 2 to 20 enable order and frame and turn scaling off; 1 and 22 disable them
// and select no frame, and only 1 enables scaling. For example, 4 turns order on and scaling off,
// while 22 turns both off. Booklet and Negative are not considered here, so Refresh and Restore
// apply SwitchScaling again afterwards.
void SwitchPerSheet(LayoutPage* self, HWND page, int multipleUp)
{
    EnableControl(page, kPagesLabel, true);
    EnableControl(page, kPagesCombo, true);
    const bool several = multipleUp >= 2 && multipleUp <= 20;
    for (int id : {kOrderCombo, kFrameLabel, kFrameCombo, kOrderLabel})
        EnableControl(page, id, several);
    if (several) {
        SwitchScaling(self, page, false);
    } else {
        SelectCombo(page, kFrameCombo, 0);
        SwitchScaling(self, page, multipleUp != 22);
    }
}

// Two-sided printing follows the booklet: short edge while it is on, one-sided when it is turned off.
void SetBookletTwoSided(HWND page, DriverUiContext* ctx, bool booklet)
{
    DEVMODEW& dm = *ctx->publicPart;
    const short before = dm.dmDuplex;
    // Acts only when the booklet is turned on while another duplex setting is active; turning it
    // on while short-edge printing is already set changes nothing.
    if (booklet && dm.dmDuplex != DMDUP_HORIZONTAL) {
        const PaperIndexMap map;
        const int row = map.RowOf(dm.dmPaperSize);
        // A paper whose table row denies short-edge two-sided printing gets a message and
        // one-sided printing; a paper outside the table goes on as if it were allowed.
        if (row >= 0 && PaperDuplexTable[row].shortEdge != 1) {
            ShowPaperDuplexMessage(page, ctx);
            dm.dmDuplex = DMDUP_SIMPLEX;
        } else {
            // Media type 1 is the value that FeatureConflictMask treats as plain paper, so it
            // raises no media-type conflict.
            dm.dmMediaType = 1;
            // Twenty-two per sheet falls back to one-sided printing, the same rule that
            // PagesPerSheetChosen enforces from the other side.
            if (Private(ctx).MultipleUp == 22) {
                ShowMessage5032(page, ctx);
                dm.dmDuplex = DMDUP_SIMPLEX;
            } else {
                dm.dmDuplex = DMDUP_HORIZONTAL;
            }
        }
    } else if (!booklet) {
        dm.dmDuplex = DMDUP_SIMPLEX;
    }
    // Only a changed duplex setting is reported; a changed media type on its own is not.
    if (dm.dmDuplex != before) {
        MarkProfileUnsaved(ctx);
        SendPageChanged(page);
    }
}

// Rewrites every control from the devmode when the page becomes active, so that changes made on
// other pages show up.
void Refresh(LayoutPage* self, HWND page, DriverUiContext* ctx)
{
    PrivateDevmode& priv = Private(ctx);
    const int pagesIndex = PagesIndex(priv.MultipleUp);
    SelectCombo(page, kPagesCombo, pagesIndex);
    FillOrderList(page, ctx, priv.MultipleUp, false);
    SelectCombo(page, kFrameCombo, priv.PageBorder == 1 ? 1 : 0);
    // Order and frame first follow the pages row, where row 0 disables them; SwitchPerSheet below
    // decides again from the value.
    EnableControl(page, kOrderCombo, pagesIndex > 0);
    EnableControl(page, kFrameCombo, pagesIndex > 0);

    self->scaleEdit.SetValue(priv.Scale);
    self->orientationGroup.SelectById(ctx->publicPart->dmOrientation == DMORIENT_LANDSCAPE ? kLandscape : kPortrait);
    self->rotateCheck.SetChecked(priv.Rotate180 != 0);
    self->tonerCheck.SetChecked(priv.TonerSavingMode != 0);
    SelectCombo(page, kDensityCombo, priv.Thickness >= 0 && priv.Thickness <= 2 ? priv.Thickness : 1);
    EnableControl(page, kDensityCombo, priv.TonerSavingMode == 0);
    self->bookletCheck.SetChecked(priv.SimpleBookle == 1);

    SwitchPerSheet(self, page, priv.MultipleUp);
    // This call comes after SwitchPerSheet so that Negative also disables scaling, which overrides
    // SwitchPerSheet's choice for one per sheet.
    SwitchScaling(self, page, !(priv.Negative != 0 || priv.MultipleUp > 1));
    // Marks this page as active, so later PSN_SETACTIVE notifications skip Refresh until
    // ActivePage names another page.
    ctx->ActivePage = kLayoutPageNumber;
    // SyncConflicts may clear SimpleBookle first, so the check below locks pages per sheet and
    // scaling only for a booklet that is still allowed.
    self->SyncConflicts(ctx);
    if (priv.SimpleBookle == 1) {
        EnableControl(page, kPagesLabel, false);
        EnableControl(page, kPagesCombo, false);
        SwitchScaling(self, page, false);
    }
}

// Binds the control wrappers, fills the combos and sets orientation, scale and the info icons.
// Check states, per-sheet enabling and booklet conflicts come from Refresh on PSN_SETACTIVE.
void InitPage(LayoutPage* self, HWND page, DriverUiContext* ctx)
{
    WCHAR title[260];
    LoadPageString(ctx, IDS_LAYOUT_TITLE, title, 260);
    SetWindowTextW(page, title);
    SetControlCaptions(page, ctx, kCaptions, sizeof kCaptions / sizeof kCaptions[0]);
    // The page window is stored before anything can call SyncConflicts, which does nothing while
    // page is null.
    self->page = page;
    ListenToSheet(ctx, self);
    self->scaleEdit.Bind(page, kScaleEdit);
    self->scaleEdit.SetLimits(24.99999f, 400.0f, 0, 3);
    self->landscape.Bind(page, kLandscape);
    self->portrait.Bind(page, kPortrait);
    // Cleared so that a second init does not add the two radios twice.
    self->orientationGroup.members.clear();
    self->orientationGroup.Add(&self->landscape);
    self->orientationGroup.Add(&self->portrait);
    self->orientationGroup.SelectById(kPortrait);
    self->rotateCheck.Bind(page, kRotateCheck);
    self->tonerCheck.Bind(page, kTonerCheck);
    self->bookletCheck.Bind(page, kBookletCheck);

    PrivateDevmode& priv = Private(ctx);
    FillComboFromTable(page, ctx, kPagesCombo, kPagesRows, PagesIndex(priv.MultipleUp));
    FillOrderList(page, ctx, priv.MultipleUp, false);
    FillComboFromTable(page, ctx, kFrameCombo, kFrameRows, priv.PageBorder == 1 ? 1 : 0);
    FillComboFromTable(page, ctx, kDensityCombo, kDensityRows,
                       priv.Thickness >= 0 && priv.Thickness <= 2 ? priv.Thickness : 1);
    self->scaleEdit.SetValue(priv.Scale);
    self->orientationGroup.SelectById(ctx->publicPart->dmOrientation == DMORIENT_LANDSCAPE ? kLandscape : kPortrait);
    CreateInfoIcon(page, ctx, kScaleIcon);
    self->scaleTip = CreateTooltip(page, ctx, kScaleIcon);
    // Scaling starts disabled when Negative is set or when more than one page per sheet is chosen.
    SwitchScaling(self, page, !(priv.Negative != 0 || priv.MultipleUp > 1));
    CreateInfoIcon(page, ctx, kBookletIcon);
    self->bookletTip = CreateTooltip(page, ctx, kBookletIcon);
}

// Applies a new pages-per-sheet choice. A refused choice puts the combo back on the current value
// and leaves the devmode untouched.
void PagesPerSheetChosen(LayoutPage* self, HWND page, DriverUiContext* ctx)
{
    PrivateDevmode& priv = Private(ctx);
    const int index = SelectedIndex(page, kPagesCombo);
    // Ignores CB_ERR and any index past the table.
    if (index < 0 || index >= kPagesPerSheetCount)
        return;
    const int value = kPagesPerSheet[index];
    const int current = priv.MultipleUp;
    auto refuse = [&] { SelectCombo(page, kPagesCombo, PagesIndex(current)); };
    if (value == 22) {
        const short duplex = ctx->publicPart->dmDuplex;
        // Twenty-two per sheet with two-sided printing (DMDUP_VERTICAL, DMDUP_HORIZONTAL or the
        // private duplex value) is not simply refused. The sheet falls back to one per sheet with
        // no frame and the first order, and the change is reported even when 1 was already set.
        if (duplex == 2 || duplex == 3 || duplex == kPrivateDuplex || priv.Duplex == kPrivateDuplex) {
            ShowMessage5032(page, ctx);
            priv.MultipleUp = 1;
            SelectCombo(page, kPagesCombo, 0);
            priv.PageBorder = 0;
            priv.PageOrder = 0;
            FillOrderList(page, ctx, 1, true);
            SwitchPerSheet(self, page, 1);
            SelectCombo(page, kOrderCombo, 0);
            SelectCombo(page, kFrameCombo, priv.PageBorder);
            self->SyncConflicts(ctx);
            SettingChanged(page, ctx);
            return;
        }
        // A watermark with an id above 0 blocks 22 per sheet, and the combo returns to the current
        // value.
        if (priv.WatermarkData.id > 0) {
            ShowMessage2067or2068(page, ctx, 1);
            refuse();
            return;
        }
    }
    // Any count other than 1 needs 100 % scale. For example, with Scale 150, choosing 4 shows the
    // warning and keeps the current count. This test runs after the 22-per-sheet checks.
    if (priv.Scale != 100 && value != 1) {
        ShowMessageById(page, ctx, value == 22 ? IDS_SCALE_100_FOR_22UP : IDS_SCALE_100_FOR_NUP, IDS_NOTICE, MB_ICONWARNING);
        refuse();
        return;
    }
    if (value != current) {
        priv.MultipleUp = static_cast<int16_t>(value);
        // One and 22 per sheet cannot have a frame, so the border is cleared together with its
        // combo.
        if (value == 1 || value == 22) {
            priv.PageBorder = 0;
            SelectCombo(page, kFrameCombo, 0);
        }
        // PageOrder 0 lets FillOrderList start the new count's own first order.
        priv.PageOrder = 0;
        FillOrderList(page, ctx, value, true);
        SwitchPerSheet(self, page, value);
    }
    // Conflicts are synced and the change is reported even when the same count is chosen again.
    self->SyncConflicts(ctx);
    SettingChanged(page, ctx);
}

void OrientationChosen(LayoutPage* self, HWND page, DriverUiContext* ctx, int id)
{
    const int16_t wanted = id == kLandscape ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
    int16_t orientation = DMORIENT_PORTRAIT;
    // If the field cannot be read, the orientation stays portrait.
    GetDevmodeField(ctx, DM_ORIENTATION, &orientation);
    // The radio is updated before the early return, so clicking the current choice still leaves
    // the group consistent.
    self->orientationGroup.SelectById(id);
    if (orientation == wanted)
        return;
    SetDevmodeField(ctx, DM_ORIENTATION, &wanted);
    // The two-per-sheet order labels depend on orientation, so that list is rebuilt and its order
    // reset to the first row.
    if (Private(ctx).MultipleUp == 2) {
        Private(ctx).PageOrder = 0;
        FillOrderList(page, ctx, 2, true);
    }
    for (int redraw : {kOrderCombo, kPreview, kPagesCombo})
        InvalidateRect(GetDlgItem(page, redraw), nullptr, TRUE);
    SettingChanged(page, ctx);
}

// While typing, only a whole number from 25 to 400 that differs from Scale is stored, without
// marking the profile unsaved. When the edit loses focus, the value is clamped, stored if it
// changed and written back, and the booklet conflicts are synced.
void ScaleTyped(LayoutPage* self, HWND page, DriverUiContext* ctx, bool leaving)
{
    PrivateDevmode& priv = Private(ctx);
    int value = 0;
    if (!leaving) {
        // Incomplete or invalid text is ignored here and left for the kill-focus pass.
        if (self->scaleEdit.CheckTyping() != 1 || self->scaleEdit.GetValue(&value) != 1)
            return;
        if (value < 25 || value > 400 || value == priv.Scale)
            return;
        priv.Scale = static_cast<int16_t>(value);
        RedrawPreview(page);
        SendPageChanged(page);
        return;
    }
    // Unreadable text counts as 0, which the clamp turns into 25; for example, 500 becomes 400 and
    // 10 becomes 25.
    if (self->scaleEdit.GetValue(&value) != 1)
        value = 0;
    value = value < 25 ? 25 : value > 400 ? 400 : value;
    if (value != priv.Scale) {
        priv.Scale = static_cast<int16_t>(value);
        SettingChanged(page, ctx);
    }
    self->scaleEdit.SetValue(value);
    // A scale other than 100 forbids the booklet, so the conflicts are checked again once the edit
    // has been left.
    self->SyncConflicts(ctx);
}

void BookletClicked(LayoutPage* self, HWND page, DriverUiContext* ctx)
{
    PrivateDevmode& priv = Private(ctx);
    // SimpleBookle is toggled here, while the duplex setting and the enabling follow the check
    // box's own state.
    priv.SimpleBookle = priv.SimpleBookle ? 0 : 1;
    const bool booklet = self->bookletCheck.IsChecked();
    SetBookletTwoSided(page, ctx, booklet);
    EnableControl(page, kPagesCombo, !booklet);
    EnableControl(page, kPagesLabel, !booklet);
    // Scaling comes back only when the booklet is off, one page per sheet is set and Negative is
    // zero.
    SwitchScaling(self, page, !booklet && priv.MultipleUp <= 1 && priv.Negative == 0);
    RedrawPreview(page);
}

void TonerClicked(HWND page, DriverUiContext* ctx)
{
    PrivateDevmode& priv = Private(ctx);
    priv.TonerSavingMode = priv.TonerSavingMode ? 0 : 1;
    // Toner saving forces Light (row 0) and locks the density combo; turning it off restores
    // Normal (1), not the earlier choice.
    priv.Thickness = priv.TonerSavingMode ? 0 : 1;
    EnableControl(page, kDensityCombo, priv.TonerSavingMode == 0);
    SelectCombo(page, kDensityCombo, priv.Thickness);
    RedrawPreview(page);
    SendPageChanged(page);
}

// Returns the page's settings to their defaults: one per sheet, first order, no frame, portrait,
// 100 % scale, no rotation, normal density, toner saving off and booklet off. Duplex and Negative
// are left as they are.
void Restore(LayoutPage* self, HWND page, DriverUiContext* ctx)
{
    PrivateDevmode& priv = Private(ctx);
    SelectCombo(page, kPagesCombo, 0);
    priv.MultipleUp = 1;
    priv.PageOrder = 0;
    priv.PageBorder = 0;
    FillOrderList(page, ctx, 1, true);
    SelectCombo(page, kFrameCombo, 0);
    self->orientationGroup.SelectById(kPortrait);
    // Written directly into the public devmode, whereas OrientationChosen goes through
    // SetDevmodeField.
    ctx->publicPart->dmOrientation = DMORIENT_PORTRAIT;
    priv.Scale = 100;
    self->scaleEdit.SetValue(100);
    priv.Rotate180 = 0;
    self->rotateCheck.SetChecked(false);
    priv.Thickness = 1;
    priv.TonerSavingMode = 0;
    self->tonerCheck.SetChecked(false);
    EnableControl(page, kDensityCombo, true);
    SelectCombo(page, kDensityCombo, 1);
    priv.SimpleBookle = 0;
    self->bookletCheck.SetChecked(false);
    SwitchPerSheet(self, page, 1);
    // Scaling stays locked while Negative is set.
    SwitchScaling(self, page, priv.Negative == 0);
    self->SyncConflicts(ctx);
    SettingChanged(page, ctx);
    SetFocus(GetDlgItem(page, kRestore));
}

// Handles the notifications of the page's own controls and returns true for each of them whatever
// the code; any other ID returns false.
bool Command(LayoutPage* self, HWND page, DriverUiContext* ctx, int id, int code)
{
    switch (id) {
    case kPagesCombo:
        if (code == CBN_SELCHANGE)
            PagesPerSheetChosen(self, page, ctx);
        return true;
    case kOrderCombo:
        if (code == CBN_SELCHANGE) {
            const int index = SelectedIndex(page, kOrderCombo);
            if (index < 0)
                return true;
            // With two per sheet both rows carry 0, so the row position is the order; otherwise
            // the row's item data is.
            const int16_t order = static_cast<int16_t>(
                Private(ctx).MultipleUp == 2 ? index : SendDlgItemMessageW(page, kOrderCombo, CB_GETITEMDATA, index, 0));
            if (order != Private(ctx).PageOrder) {
                SetFeatureByName(ctx, "PageOrder", &order, sizeof order);
                SettingChanged(page, ctx);
            }
        }
        return true;
    case kFrameCombo:
        if (code == CBN_SELCHANGE) {
            const int index = SelectedIndex(page, kFrameCombo);
            // The frame row index is the PageBorder value.
            if (index >= 0 && index != Private(ctx).PageBorder) {
                Private(ctx).PageBorder = static_cast<int16_t>(index);
                SettingChanged(page, ctx);
            }
        }
        return true;
    case kDensityCombo:
        if (code == CBN_SELCHANGE) {
            const int index = SelectedIndex(page, kDensityCombo);
            if (index >= 0) {
                // The density row index is the Thickness value.
                Private(ctx).Thickness = static_cast<int16_t>(index);
                RedrawPreview(page);
                SendPageChanged(page);
            }
        }
        return true;
    case kLandscape:
    case kPortrait:
        if (code == BN_CLICKED)
            OrientationChosen(self, page, ctx, id);
        return true;
    case kScaleEdit:
        if (code == EN_CHANGE || code == EN_KILLFOCUS)
            ScaleTyped(self, page, ctx, code == EN_KILLFOCUS);
        return true;
    case kRotateCheck:
        if (code == BN_CLICKED) {
            Private(ctx).Rotate180 = Private(ctx).Rotate180 ? 0 : 1;
            RedrawPreview(page);
            SendPageChanged(page);
        }
        return true;
    case kTonerCheck:
        if (code == BN_CLICKED)
            TonerClicked(page, ctx);
        return true;
    case kBookletCheck:
        if (code == BN_CLICKED)
            BookletClicked(self, page, ctx);
        return true;
    case kRestore:
        if (code == BN_CLICKED)
            Restore(self, page, ctx);
        return true;
    default:
        return false;
    }
}

// Leaving the page: a custom scaling value must lie within 25 to 400 %.
bool KeepPageForScale(LayoutPage* self, HWND page, DriverUiContext* ctx)
{
    PrivateDevmode& priv = Private(ctx);
    if (priv.MultipleUp > 1 || priv.ScaleFlag != 2)
        return false;
    WCHAR text[16] = {};
    GetDlgItemTextW(page, kScaleEdit, text, 16);
    BOOL ok = FALSE;
    // GetDlgItemInt with TRUE reads a signed number, so a typed negative value also fails the
    // range test.
    int value = static_cast<int>(GetDlgItemInt(page, kScaleEdit, &ok, TRUE));
    if (!text[0] || !ok || value < 25 || value > 400)
        return true;
    if (value != priv.ScaleRadio) {
        const int32_t scale = value;
        SetFeatureByName(ctx, "ScaleRadio", &scale, sizeof scale);
        SendPageChanged(page);
        self->scaleEdit.SetValue(value);
    }
    return false;
}

// Answers the tooltip request for the two info icons; any other control, and an icon with nothing
// to say, gets the static empty string.
void TooltipText(LayoutPage* self, DriverUiContext* ctx, NMTTDISPINFOW* info)
{
    static WCHAR empty[1];
    info->lpszText = empty;
    const int id = TooltipControlId(info);
    const PrivateDevmode& priv = Private(ctx);
    if (id == kScaleIcon) {
        UINT text = 0;
        // The booklet note takes precedence, and a scale locked only by Negative gets no text.
        if (priv.SimpleBookle == 1)
            text = IDS_NOTE_NO_SCALING_BOOKLET;
        else if (priv.MultipleUp != 1 && priv.Negative == 0)
            text = IDS_SCALING_1UP_ONLY;
        if (text) {
            LoadPageString(ctx, text, self->tipText, LayoutPage::kTipChars);
            info->lpszText = self->tipText;
        }
    } else if (id == kBookletIcon) {
        const int mask = FeatureConflictMask(ctx);
        // The buffer is emptied, then one line for each set conflict bit is appended in the
        // table's order, each bounded by the room left. For example, mask 0x24 gives the
        // plain-paper line followed by the one-per-sheet line.
        self->tipText[0] = 0;
        const struct {
            int bit;
            UINT text;
        } reasons[] = {{kBookletOpposite, IDS_NOTE_NOT_OPPOSITE},
                       {kBookletPaperSize, IDS_NOTE_NOT_SIZE},
                       {kBookletMediaType, IDS_NOTE_PLAIN_ONLY},
                       {kBookletMultipleUp, IDS_NOTE_1UP_ONLY},
                       {kBookletScale, IDS_NOTE_SCALE_100_ONLY}};
        for (const auto& reason : reasons) {
            if (!(mask & reason.bit))
                continue;
            WCHAR line[512];
            LoadPageString(ctx, reason.text, line, 512);
            const int used = lstrlenW(self->tipText);
            qo::FormatW(self->tipText + used, LayoutPage::kTipChars - used, L"%s\r\n", line);
        }
        info->lpszText = self->tipText;
    }
}

void DrawPreview(LayoutPage*, DriverUiContext* ctx, const DRAWITEMSTRUCT* item)
{
    // Owner-drawn combo items and every control except the preview are left alone.
    if (item->CtlType == ODT_COMBOBOX || item->CtlID != kPreview)
        return;
    const PrivateDevmode& priv = Private(ctx);
    int16_t order = 0, border = 0, orientation = DMORIENT_PORTRAIT;
    // Order and frame are read through the feature calls and fall back to 0 when a read fails.
    if (FAILED(GetFeatureByName(ctx, "PageOrder", &order, sizeof order)))
        order = 0;
    if (FAILED(GetFeatureByName(ctx, "PageBorder", &border, sizeof border)))
        border = 0;
    GetDevmodeField(ctx, DM_ORIENTATION, &orientation);
    const UINT id = LayoutPreviewBitmapId(priv.MultipleUp, order, border, orientation);
    // The bitmap is loaded from the image library on every paint and deleted after drawing;
    // without a library nothing is drawn.
    HBITMAP bitmap = ctx->imageLibrary ? static_cast<HBITMAP>(LoadImageW(ctx->imageLibrary, MAKEINTRESOURCEW(id),
                                                                        IMAGE_BITMAP, 0, 0, 0))
                                       : nullptr;
    BITMAP info;
    if (!bitmap || !GetObjectW(bitmap, sizeof info, &info)) {
        if (bitmap)
            DeleteObject(bitmap);
        return;
    }
    // The bitmap is drawn at its own size from the item's top-left corner, not stretched to fit
    // the control.
    const RECT rect = {item->rcItem.left, item->rcItem.top, item->rcItem.left + info.bmWidth,
                       item->rcItem.top + info.bmHeight};
    // With toner saving on, the preview uses density 0 whatever Thickness holds.
    const int density = priv.TonerSavingMode ? 0 : priv.Thickness;
    DrawPreviewBitmap(item->hDC, bitmap, rect, density, priv.Rotate180, priv.Scale);
    DeleteObject(bitmap);
}

INT_PTR Notify(LayoutPage* self, HWND page, DriverUiContext* ctx, NMHDR* header)
{
    switch (header->code) {
    case PSN_SETACTIVE:
        if (ctx->ActivePage != kLayoutPageNumber)
            Refresh(self, page, ctx);
        // A result of 0 accepts the activation.
        SetWindowLongPtrW(page, DWLP_MSGRESULT, 0);
        return TRUE;
    case PSN_KILLACTIVE:
        // TRUE keeps the page active until the scale text is valid.
        SetWindowLongPtrW(page, DWLP_MSGRESULT, KeepPageForScale(self, page, ctx) ? TRUE : FALSE);
        return TRUE;
    case TTN_GETDISPINFOW:
        TooltipText(self, ctx, reinterpret_cast<NMTTDISPINFOW*>(header));
        return TRUE;
    default:
        return HandleSheetNotify(page, ctx, header, 506) ? TRUE : FALSE;
    }
}

}  // namespace

// Builds the booklet conflict bits from the public and private devmode; a mask of 0 allows the
// booklet.
int FeatureConflictMask(DriverUiContext* ctx)
{
    const DEVMODEW& dm = *ctx->publicPart;
    const PrivateDevmode& priv = *ctx->privatePart;
    int mask = 0;
    if (priv.Opposite == 1)
        mask |= kBookletOpposite;
    const PaperIndexMap map;
    const int row = map.RowOf(dm.dmPaperSize);
    // A paper outside the table that is not custom raises no paper-size bit, while a table row
    // with shortEdge 0 does.
    if (IsCustomPaperId(dm.dmPaperSize) || (row >= 0 && PaperDuplexTable[row].shortEdge == 0))
        mask |= kBookletPaperSize;
    if (dm.dmMediaType != 1)
        mask |= kBookletMediaType;
    if (priv.MultipleUp != 1)
        mask |= kBookletMultipleUp;
    if (priv.Scale != 100)
        mask |= kBookletScale;
    DebugPrintf("-------[TEST]  mutexFlag:%d", mask);
    return mask;
}

void LayoutPage::SyncConflicts(DriverUiContext* ctx)
{
    // Does nothing until InitPage has stored the page window.
    if (!page)
        return;
    const bool forbidden = FeatureConflictMask(ctx) != 0;
    bookletCheck.Enable(!forbidden);
    EnableControl(page, kBookletLabel, !forbidden);
    // Turning the booklet off here leaves dmDuplex as SetBookletTwoSided last set it.
    if (forbidden) {
        bookletCheck.SetChecked(false);
        ctx->privatePart->SimpleBookle = 0;   // what cannot be chosen is not printed either
    }
    ShowControl(page, kBookletIcon, forbidden);
}

// The protocol tables are built once, and PageProcedure routes each message to the matching
// callback; each tooltip row pairs a member handle with its icon control.
INT_PTR CALLBACK LayoutPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam)
{
    static const PageTooltip<LayoutPage> tooltips[] = {{&LayoutPage::scaleTip, kScaleIcon},
                                                       {&LayoutPage::bookletTip, kBookletIcon}};
    static const PageProtocol<LayoutPage> protocol = {
        .init = InitPage,
        .command = Command,
        .notify = Notify,
        .helpTopics = kHelpTopics,
        .editingControls = kEditingControls,
        .drawItem = DrawPreview,
        .tooltips = tooltips,
    };
    return PageProcedure(protocol, page, message, wParam, lParam);
}
