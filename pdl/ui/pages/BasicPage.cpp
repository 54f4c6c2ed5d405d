/*
 * Implements the Basic property page's dialog procedure by handing table-driven captions, help
 * topics, editing controls, tooltips and handlers to PageProcedure through a PageProtocol. Every
 * handler reads and writes the public DEVMODE and the private devmode held in the DriverUiContext.
 * Refresh copies those settings into the controls, and command handlers change one field, call
 * SyncProfileName so the quick settings list falls back to the untitled name, then
 * SendPageChanged. InitPage must run first: it binds the controls that Refresh uses, fills the
 * quick settings list and creates the ChangeTracker snapshot that PageActivated and Committing
 * query. The page owns the orientation bitmap and the tooltip text buffer it hands out.
 */
#include "BasicPage.h"

#include "EditText.h"
#include "PageMessages.h"
#include "PageStrings.h"
#include "PaperTables.h"
#include "Pcl6PictureRes.h"
#include "Pcl6Support.h"
#include "Pcl6UiRes.h"
#include "SettingsDamageNotice.h"
#include "UserSettingsFile.h"

#include <prsht.h>

#include <cstdlib>
#include <new>

namespace {

enum : int {
    kCollate = IDC_BASIC_COLLATE,
    kProfileCombo = IDC_BASIC_PROFILE_COMBO,
    kCopiesLabel = IDC_BASIC_COPIES_LABEL,
    kCopiesEdit = IDC_BASIC_COPIES_EDIT,
    kCopiesSpin = IDC_BASIC_COPIES_SPIN,
    kRestore = IDC_RESTORE_DEFAULTS,
    kLongEdge = IDC_BASIC_LONG_EDGE,
    kCollatePicture = IDC_BASIC_COLLATE_PICTURE,
    kSave = IDC_BASIC_SAVE,
    kDelete = IDC_BASIC_DELETE,
    kOneSided = IDC_BASIC_ONE_SIDED,
    kShortEdge = IDC_BASIC_SHORT_EDGE,
    kRes600 = IDC_BASIC_RES600,
    kRes1200 = IDC_BASIC_RES1200,
    kOpposite = IDC_BASIC_OPPOSITE,
    kQualityCheck = IDC_BASIC_QUALITY_CHECK,
    kDuplexIcon = IDC_BASIC_DUPLEX_ICON,
    kOppositeIcon = IDC_BASIC_OPPOSITE_ICON,
    kPicture = IDC_BASIC_PICTURE,
};

// Pairs of control and string, applied by SetControlCaptions in InitPage; group boxes and the
// duplex title appear here only.
const CaptionRow kCaptions[] = {
    {kSave, IDS_PROFILE_SAVE}, {kDelete, IDS_PROFILE_DELETE}, {kCopiesLabel, IDS_COPIES_LABEL},
    {kCollate, IDS_COLLATE}, {kRes600, IDS_RES600}, {kRes1200, IDS_RES1200},
    {IDC_BASIC_PROFILE_GROUP, IDS_PROFILE_GROUP}, {IDC_BASIC_COPIES_GROUP, IDS_COPIES_GROUP},
    {IDC_BASIC_RESOLUTION_GROUP, IDS_RESOLUTION}, {kOpposite, IDS_OPPOSITE}, {kOneSided, IDS_ONE_SIDED},
    {kLongEdge, IDS_TWO_SIDED_LONG_EDGE}, {kShortEdge, IDS_TWO_SIDED_SHORT_EDGE},
    {IDC_BASIC_DUPLEX_GROUP, IDS_DUPLEX_GROUP}, {kRestore, IDS_RESTORE_DEFAULTS},
    {IDC_BASIC_DUPLEX_TITLE, IDS_DUPLEX_TITLE}, {kQualityCheck, IDS_QUALITY_CHECK},
};

// Pairs of control and help topic handed to PageProcedure through the protocol; several controls
// share one topic.
const HelpTopic kHelpTopics[] = {
    {kProfileCombo, 3091}, {kSave, 3091}, {kDelete, 3091}, {kOneSided, 1109}, {kLongEdge, 1109}, {kShortEdge, 1109},
    {IDC_BASIC_DUPLEX_TITLE, 1109}, {kCopiesEdit, 1154}, {kCollate, 1154}, {kOpposite, 1154}, {kRes600, 1155},
    {kRes1200, 1155}, {kQualityCheck, 1155}, {kRestore, 2001},
};

// Every control that changes a setting or a stored quick setting, and their labels: disabled on a read-only
// sheet.
const int kEditingControls[] = {kProfileCombo, kSave,   kDelete,  kCopiesLabel, kCopiesEdit,  kCopiesSpin,
                                kCollate,      kRes600, kRes1200, kQualityCheck, kOneSided,   kLongEdge,
                                kShortEdge,    kOpposite, kRestore};

// Both accessors dereference the context's parts unchecked, so ctx must hold both the private and
// the public part.
PrivateDevmode& Private(DriverUiContext* ctx) { return *ctx->privatePart; }
DEVMODEW& Public(DriverUiContext* ctx) { return *ctx->publicPart; }

// Papers that can be printed on both sides.
bool IsTwoSidedPaper(int code)
{
    // RowOf gives a negative row for a paper the table does not list, and such a paper counts here
    // as not two-sided, while ChooseTwoSided lets an unlisted paper through.
    const PaperIndexMap map;
    const int row = map.RowOf(code);
    return row >= 0 && (PaperDuplexTable[row].longEdge == 1 || PaperDuplexTable[row].shortEdge == 1);
}

// Any dmDuplex other than long or short edge, simplex included, gets the one-sided picture, and
// any orientation other than portrait gets a landscape one.
UINT OrientationPictureId(const DEVMODEW& dm)
{
    const bool portrait = dm.dmOrientation == DMORIENT_PORTRAIT;
    switch (dm.dmDuplex) {
    case DMDUP_VERTICAL: return portrait ? IDB_DUPLEX_PORTRAIT_LONG_EDGE : IDB_DUPLEX_LANDSCAPE_LONG_EDGE;
    case DMDUP_HORIZONTAL: return portrait ? IDB_DUPLEX_PORTRAIT_SHORT_EDGE : IDB_DUPLEX_LANDSCAPE_SHORT_EDGE;
    default: return portrait ? IDB_DUPLEX_PORTRAIT_ONE_SIDED : IDB_DUPLEX_LANDSCAPE_ONE_SIDED;
    }
}

void ShowOrientationPicture(BasicPage* self, DriverUiContext* ctx)
{
    HWND picture = GetDlgItem(self->page, kPicture);
    if (!picture || !ctx->imageLibrary)
        return;
    auto bitmap = static_cast<HBITMAP>(
        LoadImageW(ctx->imageLibrary, MAKEINTRESOURCEW(OrientationPictureId(Public(ctx))), IMAGE_BITMAP, 0, 0, 0));
    if (!bitmap)
        return;
    // STM_SETIMAGE returns the image the control showed before, which may be the page's own bitmap
    // or a copy the control made of it.
    auto previous = reinterpret_cast<HBITMAP>(
        SendMessageW(picture, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap)));
    if (previous && previous != self->picture)
        DeleteObject(previous);   // a copy the control made of an earlier picture
    // The old bitmap is freed only after the control holds the new one, so the control never shows
    // a deleted bitmap; a missing control, library or failed load leaves picture unchanged.
    if (self->picture)
        DeleteObject(self->picture);
    self->picture = bitmap;
}

void RedrawCollatePicture(HWND page)
{
    // The collate picture is owner-drawn, so invalidating it makes DrawItem paint it again with
    // CollatePictureId's choice.
    if (HWND picture = GetDlgItem(page, kCollatePicture))
        InvalidateRect(picture, nullptr, TRUE);
}

// Worked cases: collated with Opposite 1 gives the collated opposite picture, uncollated with
// Opposite 1 the uncollated opposite one, Opposite 0 the uncollated one, and uncollated with any
// other nonzero Opposite, such as 2, the collated picture.
UINT CollatePictureId(DriverUiContext* ctx)
{
    const int opposite = Private(ctx).Opposite;
    if (Public(ctx).dmCollate == 1)
        return opposite == 1 ? IDB_COLLATED_OPPOSITE : IDB_COLLATED;
    if (opposite == 1)
        return IDB_UNCOLLATED_OPPOSITE;
    return opposite ? IDB_COLLATED : IDB_UNCOLLATED;
}

void ApplyReadOnlyTo(HWND page, DriverUiContext* ctx)
{
    // Runs after the Enable calls in Refresh and PageActivated, so a read-only sheet ends with
    // every editing control disabled whatever those calls did.
    if (ctx->readOnly)
        DisableControls(page, kEditingControls, sizeof kEditingControls / sizeof kEditingControls[0]);
}

void ShowDuplexAvailability(BasicPage* self, bool available)
{
    self->duplexAvailable = available ? 1 : 0;
    self->duplexGroup.Enable(available);
    // The info icon shows only while two-sided printing is unavailable, so its tooltip can list
    // the reasons.
    ShowControl(self->page, kDuplexIcon, !available);
}

void ShowOppositeAvailability(BasicPage* self, DriverUiContext* ctx)
{
    // DMDUP_SIMPLEX is 1, so any dmDuplex above 1 is long- or short-edge printing, which blocks
    // printing on the opposite side.
    const bool blocked = Public(ctx).dmDuplex > 1 || Private(ctx).Duplex == kPrivateDuplex;
    self->oppositeCheck.Enable(!blocked);
    ShowControl(self->page, kOppositeIcon, blocked);
}

bool TwoSidedAllowed(DriverUiContext* ctx)
{
    const DEVMODEW& dm = Public(ctx);
    const PrivateDevmode& priv = Private(ctx);
    // All five must hold: media type 1, a negative conflict for long-edge printing on this paper,
    // Opposite off, not 22 pages per sheet and SimpleBookle not 1.
    return dm.dmMediaType == 1 && GetDuplexConflict(dm.dmPaperSize, DMDUP_VERTICAL) < 0 && priv.Opposite == 0 &&
           priv.MultipleUp != 22 && priv.SimpleBookle != 1;
}

// The controls from the DEVMODE.
void Refresh(BasicPage* self, DriverUiContext* ctx)
{
    HWND page = self->page;
    DEVMODEW& dm = Public(ctx);
    PrivateDevmode& priv = Private(ctx);
    self->quickSettings.ShowCurrent(ctx);

    // Refresh also repairs the DEVMODE: a copies count of 0 or less is written back as 1 before it
    // is shown.
    if (dm.dmCopies < 1)
        dm.dmCopies = 1;
    self->copiesEdit.SetValue(dm.dmCopies);
    // Any quality other than 1200, including 0, shows as 600 without changing dmPrintQuality.
    self->resolutionGroup.SelectById(dm.dmPrintQuality == 1200 ? kRes1200 : kRes600);
    if (IsPageString(ctx, priv.FavoriteName, IDS_PRINTER_DEFAULTS)) {
        self->duplexGroup.Enable(TRUE);
        ShowControl(page, kDuplexIcon, false);
        ShowControl(page, kOppositeIcon, false);
    }
    self->collateCheck.SetChecked(dm.dmCollate == 1);
    self->collateCheck.Enable(TRUE);
    self->oppositeCheck.SetChecked(priv.Opposite != 0);
    self->qualityCheck.SetChecked(priv.QualityCheck != 0);

    // A conflict of 1 or more forces one-sided printing into the DEVMODE; a lower value leaves
    // availability to the media, Opposite, pages per sheet and booklet checks.
    if (GetDuplexConflict(dm.dmPaperSize, DMDUP_VERTICAL) < 1) {
        self->duplexAvailable = priv.Opposite == 0 && dm.dmMediaType == 1 && priv.MultipleUp != 22 &&
                                priv.SimpleBookle != 1;
    } else {
        dm.dmDuplex = DMDUP_SIMPLEX;
        self->duplexAvailable = 0;
    }
    ShowOrientationPicture(self, ctx);
    // ReportOneSided receives true for every duplex value except long and short edge.
    ReportOneSided(ctx, dm.dmDuplex != DMDUP_VERTICAL && dm.dmDuplex != DMDUP_HORIZONTAL);
    self->duplexGroup.SelectById(dm.dmDuplex == DMDUP_VERTICAL ? kLongEdge
                                 : dm.dmDuplex == DMDUP_HORIZONTAL ? kShortEdge
                                                                   : kOneSided);
    ShowDuplexAvailability(self, self->duplexAvailable != 0);
    ShowOppositeAvailability(self, ctx);
    SetDefaultSourceFromTray(priv.SourceTray, ctx);
    RedrawCollatePicture(page);
    // Kept last so the Enable calls above cannot leave an editing control active on a read-only
    // sheet.
    ApplyReadOnlyTo(page, ctx);
}

// One-sided printing chosen.
void ChooseOneSided(BasicPage* self, DriverUiContext* ctx)
{
    DEVMODEW& dm = Public(ctx);
    // Already one-sided means no change, so a repeated click does not mark the page changed.
    if (dm.dmDuplex == DMDUP_SIMPLEX)
        return;
    self->duplexGroup.SelectById(kOneSided);
    dm.dmDuplex = DMDUP_SIMPLEX;
    self->SyncProfileName(ctx);
    SendPageChanged(self->page);
    ReportOneSided(ctx, true);
    // One-sided printing no longer blocks the opposite side, so its check box and icon come back.
    self->oppositeCheck.Enable(TRUE);
    ShowControl(self->page, kOppositeIcon, false);
    ShowOrientationPicture(self, ctx);
}

// Long-edge (mode 2) or short-edge (mode 3) printing chosen: only for papers that allow it, and never with 22
// pages per sheet.
void ChooseTwoSided(BasicPage* self, DriverUiContext* ctx, int mode)
{
    DEVMODEW& dm = Public(ctx);
    // Choosing the mode already set does nothing, which also keeps SetDuplexAvailable from
    // repeating the change.
    if (dm.dmDuplex == mode)
        return;
    HWND page = self->page;
    const PaperIndexMap map;
    const int row = map.RowOf(dm.dmPaperSize);
    // An unlisted paper (negative row) is allowed; a listed one needs 1 in the column for the
    // chosen edge, long for mode 2 and short for mode 3.
    const bool allowed =
        row < 0 || (mode == DMDUP_VERTICAL ? PaperDuplexTable[row].longEdge : PaperDuplexTable[row].shortEdge) == 1;
    // Undoes the choice: one-sided selected and written, reported, the name made untitled, the
    // opposite check and picture updated, the page marked changed.
    auto keepOneSided = [&] {
        self->duplexGroup.SelectById(kOneSided);
        dm.dmDuplex = DMDUP_SIMPLEX;
        ReportOneSided(ctx, true);
        self->SyncProfileName(ctx);
        ShowOppositeAvailability(self, ctx);
        ShowOrientationPicture(self, ctx);
        SendPageChanged(page);
    };
    if (!allowed) {
        ShowPaperDuplexMessage(page, ctx);
        keepOneSided();
        return;
    }
    // Media type 1 is written before the 22-per-sheet check, so it stays 1 even when that check
    // refuses two-sided printing.
    dm.dmMediaType = 1;
    ReportOneSided(ctx, false);
    self->SyncProfileName(ctx);
    if (Private(ctx).MultipleUp == 22) {
        ShowMessage5032(page, ctx);
        keepOneSided();
        return;
    }
    // Two-sided printing blocks printing on the opposite side, matching ShowOppositeAvailability.
    self->oppositeCheck.Enable(FALSE);
    ShowControl(page, kOppositeIcon, true);
    self->duplexGroup.SelectById(mode == DMDUP_VERTICAL ? kLongEdge : kShortEdge);
    dm.dmDuplex = static_cast<short>(mode);
    self->SyncProfileName(ctx);
    ShowOrientationPicture(self, ctx);
    SendPageChanged(page);
}

// A check box that toggles a 0/1 setting; true when it changed.
template <typename Field>
bool Toggle(CheckControl& check, Field& field)
{
    // Changes only when field and box agree: field 1 and box checked become 0 and unchecked; field
    // not 1 (0 or 2, say) and box unchecked become 1 and checked; a disagreeing pair is left as it
    // is and gives false.
    if (field == 1 && check.IsChecked()) {
        check.SetChecked(false);
        field = 0;
        return true;
    }
    if (field != 1 && !check.IsChecked()) {
        check.SetChecked(true);
        field = 1;
        return true;
    }
    return false;
}

void OppositeClicked(BasicPage* self, DriverUiContext* ctx)
{
    PrivateDevmode& priv = Private(ctx);
    const DEVMODEW& dm = Public(ctx);
    // Uses Toggle's agreement rule by hand, because turning the opposite side on or off also
    // changes whether two-sided printing is offered.
    if (priv.Opposite == 0 && !self->oppositeCheck.IsChecked()) {
        self->oppositeCheck.SetChecked(true);
        priv.Opposite = 1;
        ShowDuplexAvailability(self, false);
    } else if (priv.Opposite != 0 && self->oppositeCheck.IsChecked()) {
        self->oppositeCheck.SetChecked(false);
        priv.Opposite = 0;
        // Turning it off offers two-sided printing again only for media type 1, not 22 per sheet
        // and a paper without conflict.
        ShowDuplexAvailability(self, dm.dmMediaType == 1 && priv.MultipleUp != 22 &&
                                         GetDuplexConflict(dm.dmPaperSize, DMDUP_VERTICAL) == kNoConflict);
    } else {
        return;
    }
    ReportBookletConditions(ctx);
    self->SyncProfileName(ctx);
    SendPageChanged(self->page);
}

void CopiesLeft(BasicPage* self, DriverUiContext* ctx)
{
    int value = 0;
    // Text that does not parse counts as 0, and 0 or less becomes 1; typing 0 leaves the box
    // showing 1.
    if (self->copiesEdit.GetValue(&value) != 1)
        value = 0;
    if (value <= 0)
        value = 1;
    self->copiesEdit.SetValue(value);
    // The normalized value is shown even when it equals the DEVMODE's, but only a different value
    // moves the spin and is stored.
    if (value == Public(ctx).dmCopies)
        return;
    SendDlgItemMessageW(self->page, kCopiesSpin, UDM_SETPOS, 0, value);
    const int16_t copies = static_cast<int16_t>(value);
    SetDevmodeField(ctx, DM_COPIES, &copies);
    self->collateCheck.Enable(TRUE);
    self->SyncProfileName(ctx);
    SendPageChanged(self->page);
}

void Restore(BasicPage* self, DriverUiContext* ctx)
{
    WCHAR defaultName[QuickSettingsList::kTextChars];
    // LoadDriverDefaults gives a separate context holding the driver defaults and fills
    // defaultName; without it the page keeps its settings.
    std::unique_ptr<DriverUiContext> scratch = self->quickSettings.LoadDriverDefaults(ctx, defaultName);
    if (!scratch)
        return;
    DEVMODEW& dm = Public(ctx);
    PrivateDevmode& priv = Private(ctx);
    const DEVMODEW& loaded = *scratch->publicPart;
    QuickSettingsList::SetFavoriteName(ctx, defaultName);
    // Only copies, duplex, collation, resolution, quality check and opposite side are copied from
    // the defaults; every other setting is kept.
    dm.dmCopies = loaded.dmCopies;
    dm.dmDuplex = loaded.dmDuplex;
    priv.Duplex = loaded.dmDuplex;
    dm.dmCollate = loaded.dmCollate;
    dm.dmPrintQuality = loaded.dmPrintQuality;
    priv.QualityCheck = scratch->privatePart->QualityCheck;
    priv.Opposite = scratch->privatePart->Opposite;
    // SetDuplexAvailable chooses one-sided printing, or short edge when SimpleBookle is 1, so the
    // duplex copied above is replaced when they differ.
    self->SetDuplexAvailable(ctx, priv.SimpleBookle != 1);
    // When the defaults' name is not among the listed quick settings, the untitled name from
    // GetDefaultProfileName is stored instead.
    if (!self->quickSettings.Shows(defaultName)) {
        WCHAR untitled[kProfileNameChars];
        GetDefaultProfileName(ctx, untitled);
        QuickSettingsList::SetFavoriteName(ctx, untitled);
    }
    self->quickSettings.DisableButtons();
    // Refresh runs after every field is set, so the controls and pictures show the restored values
    // together.
    Refresh(self, ctx);
}

void InitPage(BasicPage* self, HWND page, DriverUiContext* ctx)
{
    WCHAR title[260];
    LoadPageString(ctx, IDS_BASIC_TITLE, title, 260);
    SetWindowTextW(page, title);
    SetControlCaptions(page, ctx, kCaptions, sizeof kCaptions / sizeof kCaptions[0]);
    self->page = page;
    // Sheet notifications such as TwoSidedAvailabilityChanged reach this page after this call.
    ListenToSheet(ctx, self);
    self->quickSettings.Prepare(page, ctx);

    CreateInfoIcon(page, ctx, kDuplexIcon);
    self->duplexTip = CreateTooltip(page, ctx, kDuplexIcon);
    CreateInfoIcon(page, ctx, kOppositeIcon);
    self->oppositeTip = CreateTooltip(page, ctx, kOppositeIcon);
    self->copiesSpin.Bind(page, kCopiesSpin);
    self->copiesEdit.Bind(page, kCopiesEdit);
    self->copiesEdit.SetLimits(0.9999f, 999.0001f, 0, 3);
    self->copiesSpin.Attach(&self->copiesEdit);
    self->quickSettings.Bind();
    self->oneSidedButton.Bind(page, kOneSided);
    self->longEdgeButton.Bind(page, kLongEdge);
    self->shortEdgeButton.Bind(page, kShortEdge);
    // Members are cleared before adding, so running InitPage again does not add the buttons twice.
    self->duplexGroup.members.clear();
    self->duplexGroup.Add(&self->oneSidedButton);
    self->duplexGroup.Add(&self->longEdgeButton);
    self->duplexGroup.Add(&self->shortEdgeButton);
    self->res1200.Bind(page, kRes1200);
    self->res600.Bind(page, kRes600);
    self->resolutionGroup.members.clear();
    self->resolutionGroup.Add(&self->res1200);
    self->resolutionGroup.Add(&self->res600);
    self->collateCheck.Bind(page, kCollate);
    self->oppositeCheck.Bind(page, kOpposite);
    self->qualityCheck.Bind(page, kQualityCheck);

    // Fill's result is kept for the damage notice at the end; Refresh needs the controls bound
    // above.
    const bool listed = self->quickSettings.Fill(ctx);
    Refresh(self, ctx);
    // Called after Refresh, which may have shown the untitled name.
    self->quickSettings.RememberShownName();

    // Created once with nothrow; if that fails the tracker stays null and every later use checks
    // for it.
    if (!self->tracker)
        self->tracker.reset(new (std::nothrow) ChangeTracker());
    if (self->tracker) {
        // A second init refreshes the existing snapshot instead of replacing it, so changes are
        // measured from the settings just shown.
        if (self->tracker->snapshot)
            self->tracker->snapshot->Refresh(ctx);
        else
            self->tracker->snapshot.reset(new (std::nothrow) SettingsSnapshot(ctx));
        self->tracker->page = kBasicPageNumber;
    }
    // Marks this page active so the PSN_SETACTIVE that follows does not refresh it again.
    ctx->ActivePage = kBasicPageNumber;
    // GCLP_HCURSOR belongs to the window class, so this clears the cursor for every window of the
    // page's class.
    SetClassLongPtrW(page, GCLP_HCURSOR, 0);
    // True only when the quick settings list could not be filled and another program holds the
    // settings file.
    PostSettingsDamageNotice(page, !listed && SettingsFileHeld());
}

// Every control on the page answers true whatever the code, so the protocol's default handling
// sees only other ids.
bool Command(BasicPage* self, HWND page, DriverUiContext* ctx, int id, int code)
{
    DEVMODEW& dm = Public(ctx);
    switch (id) {
    case kCopiesEdit:
        // Typing is checked only; the value is taken when the box loses focus.
        if (code == EN_CHANGE)
            self->copiesEdit.CheckTyping();
        else if (code == EN_KILLFOCUS)
            CopiesLeft(self, ctx);
        return true;
    case kCollate:
        if (code == BN_CLICKED && Toggle(self->collateCheck, dm.dmCollate)) {
            self->SyncProfileName(ctx);
            SendPageChanged(page);
            RedrawCollatePicture(page);
        }
        return true;
    case kQualityCheck:
        if (code == BN_CLICKED && Toggle(self->qualityCheck, Private(ctx).QualityCheck)) {
            self->SyncProfileName(ctx);
            SendPageChanged(page);
        }
        return true;
    case kOpposite:
        if (code == BN_CLICKED) {
            OppositeClicked(self, ctx);
            RedrawCollatePicture(page);
        }
        return true;
    case kRes600:
    case kRes1200:
        if (code == BN_CLICKED) {
            // The quality is written on every click; the group is reselected, the name made
            // untitled and the page marked changed only when the clicked button is not shown
            // checked.
            dm.dmPrintQuality = id == kRes1200 ? 1200 : 600;
            if (IsDlgButtonChecked(page, id) != BST_CHECKED) {
                self->resolutionGroup.SelectById(id);
                self->SyncProfileName(ctx);
                SendPageChanged(page);
            }
        }
        return true;
    case kOneSided:
        if (code == BN_CLICKED)
            ChooseOneSided(self, ctx);
        return true;
    case kLongEdge:
    case kShortEdge:
        if (code == BN_CLICKED)
            ChooseTwoSided(self, ctx, id == kLongEdge ? DMDUP_VERTICAL : DMDUP_HORIZONTAL);
        return true;
    case kRestore:
        if (code == BN_CLICKED) {
            Restore(self, ctx);
            RedrawCollatePicture(page);
            SendPageChanged(page);
            // Refresh and the redraw may move focus, so it goes back to the Restore button.
            SetFocus(GetDlgItem(page, kRestore));
        }
        return true;
    case kSave:
        if (code == BN_CLICKED)
            self->quickSettings.Save(ctx);
        return true;
    case kDelete:
        if (code == BN_CLICKED)
            self->quickSettings.Delete(self, ctx);
        return true;
    case kProfileCombo:
        // Every notification code goes to the list; only a selection change can alter what the
        // collate picture shows.
        self->quickSettings.ComboCommand(self, ctx, code);
        if (code == CBN_SELCHANGE)
            RedrawCollatePicture(page);
        return true;
    default:
        return false;
    }
}

// Leaving the page: the copies box must hold a number of copies.
bool KeepPageForCopies(BasicPage* self, DriverUiContext* ctx)
{
    HWND page = self->page;
    DEVMODEW& dm = Public(ctx);
    // True keeps the sheet on this page, false lets it leave.
    if (!self->copiesEdit.window)
        return false;   // a template without the copies box
    char text[256] = {};
    GetDlgItemTextA(page, kCopiesEdit, text, sizeof text);
    // An empty box shows the stored copies again, warns and holds the user on the page.
    if (!text[0]) {
        self->copiesEdit.SetValue(dm.dmCopies);
        ShowMessageById(page, ctx, IDS_COPIES_RANGE, IDS_WARNING, MB_ICONWARNING);
        return true;
    }
    BOOL ok = FALSE;
    // GetDlgItemInt fails on text with trailing characters; atoi then takes the leading digits, so
    // "12x" gives 12.
    int value = static_cast<int>(GetDlgItemInt(page, kCopiesEdit, &ok, TRUE));
    if (!ok)
        value = atoi(text);
    // A value outside 1 to 999, such as 1000, silently shows the stored copies again and lets the
    // page go.
    if (value <= 0 || value >= 1000) {
        self->copiesEdit.SetValue(dm.dmCopies);
    } else if (value != dm.dmCopies) {
        self->copiesEdit.SetValue(value);
        const int16_t copies = static_cast<int16_t>(value);
        SetDevmodeField(ctx, DM_COPIES, &copies);
        SendPageChanged(page);
    }
    return false;
}

// Why two-sided printing cannot be chosen, one reason a line.
void DuplexTipText(BasicPage* self, DriverUiContext* ctx)
{
    const DEVMODEW& dm = Public(ctx);
    const PrivateDevmode& priv = Private(ctx);
    // Room for six reasons, one more than the five checks below can add.
    UINT reasons[6];
    int count = 0;
    const bool twoSidedPaper = IsTwoSidedPaper(dm.dmPaperSize);
    // Two-sided printing here needs media type 1 and a paper whose table row allows either edge.
    if (dm.dmMediaType != 1)
        reasons[count++] = IDS_DUPLEX_NEEDS_PLAIN;
    if (!twoSidedPaper)
        reasons[count++] = IDS_DUPLEX_NEEDS_SIZE;
    if (priv.MultipleUp == 22)
        reasons[count++] = IDS_DUPLEX_NOT_22UP_NOTE;
    if (priv.Opposite != 0)
        reasons[count++] = IDS_DUPLEX_NOT_OPPOSITE;
    if (priv.SimpleBookle == 1)
        reasons[count++] = IDS_NOTE_DUPLEX_BY_BOOKLET;
    WCHAR separator[10];
    LoadPageString(ctx, IDS_LINE_BREAK, separator, 10);
    WCHAR* out = self->tipText;
    int left = BasicPage::kTipChars;
    // Each reason after the first is preceded by the separator, so two reasons give line,
    // separator, line.
    for (int i = 0; i < count && left > 1; ++i) {
        WCHAR line[1024];
        LoadPageString(ctx, reasons[i], line, 1024);
        const WCHAR* parts[2] = {i ? separator : L"", line};
        for (const WCHAR* part : parts) {
            // lstrcpynW copies at most left-1 characters plus the terminator, and the loop stops
            // once only the terminator's room is left, so the text is cut at kTipChars.
            lstrcpynW(out, part, left);
            const int used = lstrlenW(out);
            out += used;
            left -= used;
        }
    }
}

void TooltipText(BasicPage* self, DriverUiContext* ctx, NMTTDISPINFOW* info)
{
    // Emptied first, so a control without a reason gets an empty tip; with no reason DuplexTipText
    // writes nothing.
    self->tipText[0] = 0;
    info->lpszText = self->tipText;
    const int id = TooltipControlId(info);
    if (id == kDuplexIcon)
        DuplexTipText(self, ctx);
    else if (id == kOppositeIcon && Public(ctx).dmDuplex != DMDUP_SIMPLEX)
        LoadPageString(ctx, IDS_OPPOSITE_NOT_DUPLEX, self->tipText, BasicPage::kTipChars);
}

void PageActivated(BasicPage* self, DriverUiContext* ctx)
{
    // Work is needed only when another page was active; a page reached from itself only updates
    // availability and the picture.
    if (ctx->ActivePage != kBasicPageNumber) {
        if (self->tracker) {
            self->tracker->page = kBasicPageNumber;
            // When another page changed settings the tracker compares, the name turns untitled and
            // the snapshot is taken again.
            if (ChangeTracker::Query(self->tracker.get(), ctx->ActivePage, ctx) == kOtherPageDiffers) {
                self->SyncProfileName(ctx);
                self->RefreshSnapshot(ctx);
            }
        }
        // Another page may have changed what this one shows.
        if (ctx->ActivePage != 0)
            Refresh(self, ctx);
    }
    ctx->ActivePage = kBasicPageNumber;
    // Availability is worked out again, as the Paper page may have changed media, paper or pages
    // per sheet.
    ShowDuplexAvailability(self, TwoSidedAllowed(ctx));
    ShowOrientationPicture(self, ctx);
    ApplyReadOnlyTo(self->page, ctx);
}

INT_PTR Notify(BasicPage* self, HWND page, DriverUiContext* ctx, NMHDR* header)
{
    switch (header->code) {
    case PSN_SETACTIVE:
        PageActivated(self, ctx);
        // A zero result accepts the activation.
        SetWindowLongPtrW(page, DWLP_MSGRESULT, 0);
        return TRUE;
    case PSN_KILLACTIVE:
        if (self->tracker)
            self->tracker->page = 0;
        // A TRUE result for PSN_KILLACTIVE keeps the sheet on this page while the copies box holds
        // no number.
        SetWindowLongPtrW(page, DWLP_MSGRESULT, KeepPageForCopies(self, ctx) ? TRUE : FALSE);
        return TRUE;
    case UDN_DELTAPOS:
        // Step gets whether the arrow goes down; the copies are stored only when Step reports a
        // change and the box holds a valid value.
        if (header->idFrom == kCopiesSpin && self->copiesSpin.Step(reinterpret_cast<NMUPDOWN*>(header)->iDelta < 0)) {
            int value = 1;
            if (self->copiesEdit.GetValue(&value) == 1) {
                // The name is made untitled before dmCopies is written directly, without
                // SetDevmodeField as CopiesLeft uses.
                self->SyncProfileName(ctx);
                Public(ctx).dmCopies = static_cast<short>(value);
                SendPageChanged(page);
            }
        }
        return TRUE;
    case TTN_GETDISPINFOW:
        TooltipText(self, ctx, reinterpret_cast<NMTTDISPINFOW*>(header));
        return TRUE;
    default:
        // Notifications the page does not handle go to the sheet's common handler.
        return HandleSheetNotify(page, ctx, header, 500) ? TRUE : FALSE;
    }
}

void DrawItem(BasicPage*, DriverUiContext* ctx, const DRAWITEMSTRUCT* item)
{
    // Only the collate picture is drawn here; owner-drawn combo items are skipped.
    if (item->CtlType != ODT_COMBOBOX && item->CtlID == kCollatePicture)
        DrawItemBitmap(item, ctx->imageLibrary, CollatePictureId(ctx), true);
}

INT_PTR OtherMessage(BasicPage*, HWND page, DriverUiContext* ctx, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The settings damage notice message is offered first, before any other handling.
    if (HandleSettingsDamageNotice(page, ctx, message, wParam))
        return TRUE;
    // WM_MEASUREITEM is answered for every control, though only the profile combo gets a height.
    if (message == WM_MEASUREITEM) {
        auto* item = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        if (item->CtlID == kProfileCombo)
            MeasureComboItem(page, item);
        return TRUE;
    }
    return FALSE;
}

}  // namespace

BasicPage::~BasicPage()
{
    // Frees the page's own bitmap; copies the control made were freed in ShowOrientationPicture.
    if (picture)
        DeleteObject(picture);
}

void BasicPage::SyncProfileName(DriverUiContext* ctx) { quickSettings.ShowUntitled(ctx); }

void BasicPage::ShowSettings(DriverUiContext* ctx) { Refresh(this, ctx); }

void BasicPage::ApplyReadOnly(DriverUiContext* ctx) { ApplyReadOnlyTo(page, ctx); }

void BasicPage::RefreshSnapshot(DriverUiContext* ctx)
{
    // Both the tracker and its snapshot may be absent after a failed allocation.
    if (tracker && tracker->snapshot)
        tracker->snapshot->Refresh(ctx);
}

void BasicPage::SetDuplexAvailable(DriverUiContext* ctx, bool available)
{
    // The button is selected before the choice so the group shows it; ChooseOneSided returns at
    // once when one-sided printing is already set.
    if (available) {
        duplexGroup.SelectById(kOneSided);
        ChooseOneSided(this, ctx);
    } else {
        duplexGroup.SelectById(kShortEdge);
        ChooseTwoSided(this, ctx, DMDUP_HORIZONTAL);
    }
    // When ChooseTwoSided refuses the short edge (paper or 22 per sheet), one-sided printing stays
    // chosen and the group is still disabled.
    duplexGroup.Enable(available);
    duplexAvailable = available ? 1 : 0;
}

void BasicPage::TwoSidedAvailabilityChanged(DriverUiContext*, bool available)
{
    // Records the flag only; no control changes here.
    duplexAvailable = available ? 1 : 0;
}

void BasicPage::Committing(DriverUiContext* ctx)
{
    if (!tracker)
        return;
    tracker->page = ctx->ActivePage;
    // Only kSettingsChanged makes the name untitled and takes a new snapshot, so a later commit
    // measures from the settings just committed.
    if (ChangeTracker::Query(tracker.get(), ctx->ActivePage, ctx) == kSettingsChanged) {
        SyncProfileName(ctx);
        tracker->snapshot->Refresh(ctx);
    }
}

INT_PTR CALLBACK BasicPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Static tables, built once and shared by every Basic page window, tell PageProcedure which
    // handler and table serves each message.
    static const PageTooltip<BasicPage> tooltips[] = {{&BasicPage::duplexTip, kDuplexIcon},
                                                      {&BasicPage::oppositeTip, kOppositeIcon}};
    static const PageProtocol<BasicPage> protocol = {
        .init = InitPage,
        .command = Command,
        .notify = Notify,
        .helpTopics = kHelpTopics,
        .editingControls = kEditingControls,
        .drawItem = DrawItem,
        .tooltips = tooltips,
        .other = OtherMessage,
    };
    return PageProcedure(protocol, page, message, wParam, lParam);
}
