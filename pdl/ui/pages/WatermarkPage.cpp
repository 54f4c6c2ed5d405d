/*
 * Drives the watermark property page and the state shared by both watermark dialogs. The page
 * lists the stored watermarks by id and keeps the selection in step with the sheet's WatermarkData
 * feature. It enables New, Edit, Delete and First page only according to the current record's id.
 * New and Edit run the text or bitmap dialog, and an OK from either refills the list. The
 * soft-font options are kept in the private devmode. WatermarkDialogState supplies what the
 * dialogs share: preview redraw and drawing, the store step with its fallback for a record deleted
 * elsewhere, and the refusal under one MultipleUp value.
 */
#include "WatermarkPage.h"

#include "EditText.h"
#include "FontFamilyCache.h"
#include "ImageWatermarkDialog.h"
#include "PageMessages.h"
#include "PageStrings.h"
#include "Pcl6PictureRes.h"
#include "Pcl6Support.h"
#include "Pcl6UiRes.h"
#include "QoWide.h"
#include "SettingsStore.h"
#include "TextWatermarkDialog.h"
#include "WatermarkPreview.h"

#include <prsht.h>
#include <winspool.h>

#include <algorithm>
#include <cstring>

namespace {

enum : int {
    kList = IDC_WM_LIST,
    kNewText = IDC_WM_NEW_TEXT,
    kNewBitmap = IDC_WM_NEW_BITMAP,
    kEdit = IDC_WM_EDIT,
    kDelete = IDC_WM_DELETE,
    kFirstPageOnly = IDC_WM_FIRST_PAGE_ONLY,
    kOverlayName = IDC_WM_OVERLAY_NAME,
    kDefaults = IDC_RESTORE_DEFAULTS,
    kSoftFontGroup = IDC_WM_SOFT_FONT_GROUP,
    kSoftFont = IDC_WM_SOFT_FONT,
    kGraphics = IDC_WM_GRAPHICS,
    kBitmapSoftFont = IDC_WM_BITMAP_SOFT_FONT,
    kExtraChoice = IDC_WM_EXTRA_CHOICE,
    kExtraPercent = IDC_WM_EXTRA_PERCENT,
    kWatermarkGroup = IDC_WM_GROUP,
    kOverlayLabel = IDC_WM_OVERLAY_LABEL,
};

const CaptionRow kCaptions[] = {
    {kWatermarkGroup, IDS_WATERMARK_GROUP}, {kNewText, IDS_NEW_TEXT}, {kEdit, IDS_EDIT},
    {kDelete, IDS_WATERMARK_DELETE}, {kFirstPageOnly, IDS_FIRST_PAGE_ONLY}, {kOverlayLabel, IDS_OVERLAY_LABEL},
    {kDefaults, IDS_RESTORE_DEFAULTS},
};
const CaptionRow kSoftFontCaptions[] = {
    {kSoftFontGroup, IDS_SOFT_FONT_GROUP}, {kSoftFont, IDS_SOFT_FONT}, {kGraphics, IDS_GRAPHICS},
    {kBitmapSoftFont, IDS_BITMAP_SOFT_FONT}, {IDC_WM_EXTRA_NOTE, IDS_BLANK},
    {IDC_WM_EXTRA_CHOICE_LABEL, IDS_FACE_LABEL}, {IDC_WM_EXTRA_PERCENT_LABEL, IDS_SIZE_LABEL},
};
const HelpTopic kHelpTopics[] = {
    {kList, 1180}, {kEdit, 1180}, {kDelete, 1180}, {kFirstPageOnly, 1737}, {kNewText, 1181}, {kSoftFont, 1684},
    {kGraphics, 1685}, {kBitmapSoftFont, 1686}, {kDefaults, 2006},
};
// Both spacing rows carry 0 as data, so the choice is known only by its row, which
// InitSoftFontControls takes from ExtraChoiceIndex.
const ComboRow kExtraChoiceRows[] = {
    {IDS_NORMAL_SPACING, 0}, {IDS_NARROW_SPACING, 0},
};
// Row data is the percent; InitSoftFontControls selects row 0 only for a stored value of 0.
const ComboRow kExtraPercentRows[] = {
    {IDS_PERCENT_80, 80},   {IDS_PERCENT_90, 90},   {IDS_PERCENT_95, 95},   {IDS_PERCENT_100, 100},
    {IDS_PERCENT_105, 105}, {IDS_PERCENT_110, 110}, {IDS_PERCENT_120, 120}, {IDS_PERCENT_140, 140},
    {IDS_PERCENT_160, 160},
};

// What a read-only sheet cannot change.
const int kEditingControls[] = {kList,           kNewText, kNewBitmap, kEdit,         kDelete,
                                kFirstPageOnly,  kSoftFont, kGraphics, kBitmapSoftFont, kDefaults};

void Check(HWND page, int id, bool checked) { CheckDlgButton(page, id, checked ? BST_CHECKED : BST_UNCHECKED); }

// PSM_CHANGED tells the sheet this page holds a change, which enables Apply.
void Changed(HWND page) { SendMessageW(GetParent(page), PSM_CHANGED, reinterpret_cast<WPARAM>(page), 0); }

void RedrawPreview(HWND page, const WatermarkList* list)
{
    if (HWND preview = GetDlgItem(page, list->previewId))
        InvalidateRect(preview, nullptr, TRUE);
}

void DisableForReadOnly(HWND page, const DriverUiContext* ctx)
{
    if (ctx->readOnly)
        DisableControls(page, kEditingControls, CountOf(kEditingControls));
}

void ShowFirstPageOnly(HWND page, DriverUiContext* ctx)
{
    int16_t first = 0;
    // When the feature cannot be read, the box shows unchecked.
    if (FAILED(GetFeatureByName(ctx, "FirstPageOnly", &first, sizeof first)))
        first = 0;
    Check(page, kFirstPageOnly, first != 0);
}

void ShowOverlayName(HWND page, DriverUiContext* ctx)
{
    WCHAR path[260] = {}, shown[260];
    if (FAILED(GetFeatureByName(ctx, "OverlayFileName", path, sizeof path)))
        path[0] = 0;
    // The path is forced to end within the buffer before OverlayDisplayName drops its extension
    // for display.
    path[259] = 0;
    OverlayDisplayName(path, shown, 260);
    SetDlgItemTextW(page, kOverlayName, shown);
}

// The preview controls get their fixed sizes, keep their horizontal place and are centred on the watermark
// picture's place of the template.
void PlacePreviews(HWND page)
{
    // In right-to-left layout the group box is the reference; otherwise, the portrait preview
    // itself is. The reference's vertical centre is where both previews are centred.
    HWND reference = GetDlgItem(page, IsRightToLeft() ? kWatermarkGroup : kWatermarkPortraitPreview);
    if (!reference)
        return;
    RECT area;
    GetWindowRect(reference, &area);
    MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&area), 2);
    const int centre = (area.top + area.bottom) / 2;
    const struct {
        int id, width, height;
    } previews[] = {{kWatermarkPortraitPreview, 117, 163}, {kWatermarkLandscapePreview, 155, 119}};
    for (const auto& preview : previews) {
        HWND control = GetDlgItem(page, preview.id);
        if (!control)
            continue;
        RECT rect;
        GetWindowRect(control, &rect);
        MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&rect), 2);
        // The smaller of left and right is used, because mapping into a mirrored right-to-left
        // window can leave left greater than right.
        const int left = std::min(rect.left, rect.right);
        // For example, a reference from 40 to 240 gives a centre of 140, so the 163-pixel-high
        // portrait preview gets a top of 140 - 81 = 59.
        SetWindowPos(control, nullptr, left, centre - preview.height / 2, preview.width, preview.height,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

// A right-to-left label with Latin letters reads from the right as an embedding (ReadingOrder.cpp). A group
// box clears the room for its title in the frame line by the title's measure, which counts the embedding's
// two marks as nothing, and then draws each of them as a blank: the title ran into the line at its left end
// ("خطوط TrueType"). Two blanks at the title's end make the room as wide as what is drawn.
void FitEmbeddedGroupTitle(HWND group)
{
    constexpr WCHAR kEmbedding = 0x202B;
    WCHAR title[260];
    // At most 257 characters are read, so the two blanks still fit in the buffer after the marks
    // go.
    const int length = GetWindowTextW(group, title, 258);
    // Only a title that starts with the embedding mark and holds at least two characters is
    // changed.
    if (length < 2 || title[0] != kEmbedding)
        return;
    title[length - 1] = 0;   // the marks go; setting the title puts them back around it
    lstrcatW(title + 1, L"  ");
    SetWindowTextW(group, title + 1);
}

// Runs when the page opens and again each time it becomes active after another page, so every
// control is rebuilt from the sheet's settings.
void InitWatermarkPage(WatermarkList* self, HWND page, DriverUiContext* ctx)
{
    WCHAR title[260];
    if (ctx->resourceLibrary && LoadStringW(ctx->resourceLibrary, IDS_WATERMARK_PAGE_TITLE, title, 260) > 0)
        SetWindowTextW(page, title);
    for (const CaptionRow& row : kCaptions) {
        if (ctx->resourceLibrary && LoadStringW(ctx->resourceLibrary, row.stringId, title, 260) > 0)
            if (HWND control = GetDlgItem(page, row.controlId))
                SetWindowTextW(control, title);
    }
    self->page = page;
    self->list.Bind(page, kList);
    // The built-in names are localized before Fill reads the store for the list.
    self->LocalizeBuiltins(ctx);

    const bool portrait = WatermarkOrientation(ctx) == DMORIENT_PORTRAIT;
    ShowWindow(GetDlgItem(page, kWatermarkPortraitPreview), portrait ? SW_SHOW : SW_HIDE);
    ShowWindow(GetDlgItem(page, kWatermarkLandscapePreview), portrait ? SW_HIDE : SW_SHOW);
    self->previewId = portrait ? kWatermarkPortraitPreview : kWatermarkLandscapePreview;

    // The current record is written back as read, so the feature holds what CurrentWatermark
    // returned: BuiltinWatermark(0) after a failed read, and terminated strings otherwise.
    WatermarkRecord current = CurrentWatermark(ctx);
    SetCurrentWatermark(ctx, current);
    self->Fill();
    // When no row has both the current id and name, the no-watermark record becomes current.
    if (!self->SelectRecord(ctx, current.id)) {
        current = NoWatermarkRecord();
        SetCurrentWatermark(ctx, current);
        self->SelectRecord(ctx, current.id);
    }
    ShowFirstPageOnly(page, ctx);
    UpdateWatermarkButtons(page, ctx, current.id, ctx->privatePart->WatermarkBlocked);
    // localPrinter gates the New bitmap button in Command.
    self->localPrinter = IsLocalPrinter(ctx->hPrinter);

    int16_t overlayFlag = 0;
    GetFeatureByName(ctx, "OverlayFlag", &overlayFlag, sizeof overlayFlag);   // read, and not used
    SendDlgItemMessageW(page, kOverlayName, EM_LIMITTEXT, 127, 0);
    ShowOverlayName(page, ctx);
    RedrawPreview(page, self);
    InitSoftFontControls(page, ctx);
    for (int group : {kWatermarkGroup, kSoftFontGroup})
        FitEmbeddedGroupTitle(GetDlgItem(page, group));
    // The read-only disabling comes last, so nothing enabled above stays enabled on a read-only
    // sheet.
    DisableForReadOnly(page, ctx);
}

// Runs a watermark dialog; on OK the list shows the store again with the new current watermark.
void RunWatermarkDialog(WatermarkList* self, HWND page, DriverUiContext* ctx, bool text, bool edit,
                        bool markUnsaved = true)
{
    WatermarkDialogParam param = {BYTE(edit ? 1 : 0), ctx};
    const INT_PTR result =
        DialogBoxParamW(ctx->resourceLibrary, MAKEINTRESOURCEW(text ? IDD_TEXT_WATERMARK : IDD_BITMAP_WATERMARK), page,
                        text ? TextWatermarkDialogProc : ImageWatermarkDialogProc, reinterpret_cast<LPARAM>(&param));
    // Cancel, or a save refused by ClosesUnsaved (result 0), leaves the list untouched.
    if (result != IDOK)
        return;
    // The dialog has already set the current watermark. The list is refilled so that a new or
    // renamed record shows, and then it is reselected by that record's id.
    const WatermarkRecord current = CurrentWatermark(ctx);
    self->Fill();
    self->SelectRecord(ctx, current.id);
    UpdateWatermarkButtons(page, ctx, current.id, 0);
    RedrawPreview(page, self);
    if (markUnsaved)
        MarkProfileUnsaved(ctx);
}

int StoredCount() { return WatermarkStore().Count(); }

// The edited record is the sheet's WatermarkData, not the row's. No selection, or row 0, edits
// nothing, and type 1 picks the text dialog.
void EditCurrent(WatermarkList* self, HWND page, DriverUiContext* ctx, bool markUnsaved)
{
    const int row = static_cast<int>(SendDlgItemMessageW(page, kList, LB_GETCURSEL, 0, 0));
    WatermarkRecord current;
    if (row <= 0 || FAILED(GetFeatureByName(ctx, "WatermarkData", &current, sizeof current)))
        return;
    RunWatermarkDialog(self, page, ctx, current.type == 1, true, markUnsaved);
}

void DeleteCurrent(WatermarkList* self, HWND page, DriverUiContext* ctx)
{
    const WatermarkRecord current = CurrentWatermark(ctx);
    // Ids 0 to 2 are never deleted; UpdateWatermarkButtons also keeps Delete disabled below id 3.
    if (current.id <= 2)
        return;
    const int row = static_cast<int>(SendDlgItemMessageW(page, kList, LB_GETCURSEL, 0, 0));
    const int length = row < 0 ? -1 : static_cast<int>(SendDlgItemMessageW(page, kList, LB_GETTEXTLEN, row, 0));
    // The row's name must fit the 64-character buffer, or nothing is deleted.
    if (length <= 0 || length >= 64)
        return;
    WCHAR name[64];
    SendDlgItemMessageW(page, kList, LB_GETTEXT, row, reinterpret_cast<LPARAM>(name));
    // The row goes only with the stored record: a failed removal leaves both. Only the record shown goes, not
    // one another sheet stored under its name since.
    if (RemoveWatermark(name, current.id) != 1) {
        ErrorById(page, ctx, IDS_WATERMARK_LIST_FULL);
        return;
    }
    SendDlgItemMessageW(page, kList, LB_DELETESTRING, row, 0);
    // DeleteSelected selects row 0 and makes the no-watermark record current.
    self->DeleteSelected(ctx);
    UpdateWatermarkButtons(page, ctx, 0, 0);
    RedrawPreview(page, self);
    SetFocus(GetDlgItem(page, kNewText));
    MarkProfileUnsaved(ctx);
    Changed(page);
}

void RefreshWatermarkSelection(WatermarkList* self, HWND page, DriverUiContext* ctx)
{
    const WatermarkRecord current = CurrentWatermark(ctx);
    const int blocked = ctx->privatePart->WatermarkBlocked;
    // The current id is used as the row index. When watermarks are blocked, -1 clears the
    // selection instead.
    SendDlgItemMessageW(page, kList, LB_SETCURSEL, blocked ? WPARAM(-1) : WPARAM(current.id), 0);
    UpdateWatermarkButtons(page, ctx, current.id, blocked);
    ShowFirstPageOnly(page, ctx);
    ShowOverlayName(page, ctx);
    (void)self;
}

// Resets first page only, the watermark and the overlay flag directly in the private devmode. The
// soft-font choice is touched only when it differs from soft font on with bitmap soft font off.
void RestoreDefaults(WatermarkList* self, HWND page, DriverUiContext* ctx)
{
    PrivateDevmode& priv = *ctx->privatePart;
    priv.FirstPageOnly = 0;
    priv.WatermarkData = NoWatermarkRecord();
    priv.OverlayFlag = 0;
    RefreshWatermarkSelection(self, page, ctx);
    RedrawPreview(page, self);
    Changed(page);
    if (priv.UseSoftFont != 1 || priv.SoftFontBMP != 0) {
        priv.UseSoftFont = 1;
        priv.SoftFontBMP = 0;
        EnableControl(page, kBitmapSoftFont, true);
        Check(page, kSoftFont, true);
        Check(page, kGraphics, false);
        Check(page, kBitmapSoftFont, false);
        RedrawPreview(page, self);
        Changed(page);
    }
    SetFocus(GetDlgItem(page, kDefaults));
}

bool Command(WatermarkList* self, HWND page, DriverUiContext* ctx, int id, int code)
{
    PrivateDevmode& priv = *ctx->privatePart;
    switch (id) {
    case kList:
        if (code == LBN_SELCHANGE) {
            const int before = CurrentWatermark(ctx).id;
            const int now = self->OnSelectionChange(ctx, before);
            // A result of -1 (no matching row or record) does nothing. Any other id that differs
            // from the previous one marks the settings unsaved and refreshes the page; this
            // includes 0 after a refused choice.
            if (now >= 0 && now != before) {
                MarkProfileUnsaved(ctx);
                UpdateWatermarkButtons(page, ctx, now, 0);
                RedrawPreview(page, self);
                Changed(page);
            }
        } else if (code == LBN_DBLCLK && !ctx->readOnly) {
            // A double click edits only rows above 2 and does not mark the profile unsaved.
            if (SendDlgItemMessageW(page, kList, LB_GETCURSEL, 0, 0) > 2)
                EditCurrent(self, page, ctx, false);
        }
        return true;
    case kEdit:
        if (code == BN_CLICKED) {
            // The profile is marked unsaved only on the dialog's OK, but Changed is sent on every
            // click.
            EditCurrent(self, page, ctx, true);
            Changed(page);
        }
        return true;
    case kNewText:
    case kNewBitmap:
        if (code != BN_CLICKED)
            return true;
        // The stored count is checked against the limit before any dialog opens.
        if (StoredCount() >= kMaxStoredWatermarks) {
            WarnById(page, ctx, IDS_WATERMARK_LIST_FULL);
            return true;
        }
        // New bitmap marks name a file of this computer: a printer connection offers none.
        if (id == kNewBitmap && !self->localPrinter)
            return true;
        RunWatermarkDialog(self, page, ctx, id == kNewText, false);
        Changed(page);
        return true;
    case kDelete:
        if (code == BN_CLICKED)
            DeleteCurrent(self, page, ctx);
        return true;
    case kFirstPageOnly:
        if (code == BN_CLICKED) {
            const int16_t checked = IsDlgButtonChecked(page, kFirstPageOnly) == BST_CHECKED ? 1 : 0;
            // The feature is written only when the value differs, but every click marks the
            // profile unsaved and sends Changed.
            if (checked != priv.FirstPageOnly)
                SetFeatureByName(ctx, "FirstPageOnly", &checked, sizeof checked);
            MarkProfileUnsaved(ctx);
            Changed(page);
        }
        return true;
    case kSoftFont:
        // Only a switch away from graphics acts; clicking the option already chosen does nothing.
        if (code == BN_CLICKED && priv.UseSoftFont == 0) {
            priv.UseSoftFont = 1;
            EnableControl(page, kBitmapSoftFont, true);
            Changed(page);
        }
        return true;
    case kGraphics:
        // Choosing graphics also clears and disables the bitmap soft-font option and resets
        // SoftFontBMP.
        if (code == BN_CLICKED && priv.UseSoftFont == 1) {
            priv.UseSoftFont = 0;
            priv.SoftFontBMP = 0;
            Check(page, kBitmapSoftFont, false);
            EnableControl(page, kBitmapSoftFont, false);
            Changed(page);
        }
        return true;
    case kBitmapSoftFont:
        if (code == BN_CLICKED) {
            const int32_t checked = IsDlgButtonChecked(page, kBitmapSoftFont) == BST_CHECKED ? 1 : 0;
            if (checked != priv.SoftFontBMP) {
                priv.SoftFontBMP = checked;
                Changed(page);
            }
        }
        return true;
    case kDefaults:
        if (code == BN_CLICKED)
            RestoreDefaults(self, page, ctx);
        return true;
    default:
        return false;
    }
}

INT_PTR Notify(WatermarkList* self, HWND page, DriverUiContext* ctx, NMHDR* header)
{
    switch (header->code) {
    case PSN_SETACTIVE:
        // The page is rebuilt only when arriving from another page, so settings changed there are
        // shown.
        if (ctx->ActivePage != kWatermarkPageNumber)
            InitWatermarkPage(self, page, ctx);
        ctx->ActivePage = kWatermarkPageNumber;
        SetWindowLongPtrW(page, DWLP_MSGRESULT, 0);
        return TRUE;
    case PSN_QUERYCANCEL:
        // On cancel the font family cache is freed. A result of FALSE lets the cancel go ahead.
        FreeFontFamilyCache();
        SetWindowLongPtrW(page, DWLP_MSGRESULT, FALSE);
        return TRUE;
    default:
        // All other notifications take the sheet's common handling with this page's help topic.
        return HandleSheetNotify(page, ctx, header, 513) ? TRUE : FALSE;
    }
}

void DrawItem(WatermarkList* self, DriverUiContext* ctx, const DRAWITEMSTRUCT* item)
{
    if (static_cast<int>(item->CtlID) == self->previewId) {
        // The page preview draws the sheet's current record, whereas the dialogs draw their
        // working record.
        DrawWatermarkPreview(item->hwndItem, WatermarkOrientation(ctx), CurrentWatermark(ctx));
        return;
    }
    const WatermarkPicture pictures[] = {
    {IDC_WM_TEXT_PICTURE, IDB_WATERMARK_TEXT_PAGE}, {IDC_WM_BITMAP_PICTURE, IDB_WATERMARK_BITMAP_PAGE},
    {IDC_WM_FEED_PICTURE, IDB_FEED},
};
    for (const auto& picture : pictures)
        if (static_cast<int>(item->CtlID) == picture.control)
            DrawItemBitmap(item, ctx->imageLibrary, picture.bitmap, true);
}

bool SameName(const WCHAR* a, const WCHAR* b) { return lstrcmpW(a, b) == 0; }

void OpenWatermarkPage(WatermarkList* self, HWND page, DriverUiContext* ctx)
{
    // The previews are placed once, before the first fill. Setting ActivePage afterwards makes the
    // following PSN_SETACTIVE skip a second rebuild.
    PlacePreviews(page);
    InitWatermarkPage(self, page, ctx);
    ctx->ActivePage = kWatermarkPageNumber;
}

}  // namespace

int16_t WatermarkOrientation(DriverUiContext* ctx)
{
    int16_t orientation = DMORIENT_PORTRAIT;
    // Any failure to read the orientation counts as portrait.
    if (FAILED(GetDevmodeField(ctx, DM_ORIENTATION, &orientation)))
        orientation = DMORIENT_PORTRAIT;
    return orientation;
}

void WatermarkDialogState::Redraw() const
{
    if (HWND preview = GetDlgItem(dialog, previewId))
        InvalidateRect(preview, nullptr, TRUE);
}

bool WatermarkDialogState::ClosesUnsaved(INT_PTR* result) const
{
    // Only when MultipleUp is 22 does Save close without storing. The message is shown only if the
    // resource library is loaded.
    if (ctx->privatePart->MultipleUp != 22)
        return false;
    if (ctx->resourceLibrary)
        ShowMessage2067or2068(dialog, ctx, 2);
    *result = 0;   // nothing was stored: the page keeps its watermark
    return true;
}

// An edit is first tried as an update keyed by editedName, and a nonzero result is returned as is.
// On 0, if a record with this id and the original name still exists, 0 is returned; otherwise, the
// edit falls through and is added as a new record.
int WatermarkDialogState::Store(bool replaceName)
{
    if (!isNew) {
        const int result = UpdateWatermark(record, editedName, replaceName);
        if (result != 0)
            return result;
        // Deleted in another sheet while it was edited here: the user's edit is kept as a new record.
        const std::vector<WatermarkRecord> stored = LoadAllWatermarks();
        const bool gone = std::none_of(stored.begin(), stored.end(), [&](const WatermarkRecord& r) {
            return r.id == record.id && lstrcmpW(r.name, editedName) == 0;
        });
        if (!gone)
            return 0;
    }
    int16_t id = record.id;
    const int result = AddWatermark(record, &id, replaceName);
    // After a successful add, later stores in the same dialog update this record under its new id
    // and name.
    if (result == 1) {
        record.id = id;
        isNew = false;
        lstrcpynW(editedName, record.name, 33);
    }
    return result;
}

void WatermarkDialogState::DrawItem(const DRAWITEMSTRUCT* item, const WatermarkPicture* pictures, int count) const
{
    if (static_cast<int>(item->CtlID) == previewId) {
        DrawWatermarkPreview(item->hwndItem, WatermarkOrientation(ctx), record);
        return;
    }
    for (int i = 0; i < count; ++i)
        if (static_cast<int>(item->CtlID) == pictures[i].control)
            DrawItemBitmap(item, ctx->imageLibrary, pictures[i].bitmap, false);
}

int ShowWatermarkPreviewControl(HWND dialog, DriverUiContext* ctx)
{
    const bool portrait = WatermarkOrientation(ctx) == DMORIENT_PORTRAIT;
    const int shown = portrait ? kWatermarkPortraitPreview : kWatermarkLandscapePreview;
    const int hidden = portrait ? kWatermarkLandscapePreview : kWatermarkPortraitPreview;
    ShowWindow(GetDlgItem(dialog, shown), SW_SHOW);
    ShowWindow(GetDlgItem(dialog, hidden), SW_HIDE);
    // The hidden preview is also disabled, so it takes no input.
    EnableWindow(GetDlgItem(dialog, hidden), FALSE);
    return shown;
}

WatermarkRecord NoWatermarkRecord()
{
    // Prefers the stored record with id 0, and falls back to the built-in one.
    for (const WatermarkRecord& record : LoadAllWatermarks())
        if (record.id == 0)
            return record;
    return BuiltinWatermark(0);
}

WatermarkRecord CurrentWatermark(DriverUiContext* ctx)
{
    WatermarkRecord record;
    // A failed read gives BuiltinWatermark(0). Otherwise, the record passes through
    // TerminateWatermarkStrings before use.
    if (FAILED(GetFeatureByName(ctx, "WatermarkData", &record, sizeof record)))
        return BuiltinWatermark(0);
    TerminateWatermarkStrings(&record);
    return record;
}

void SetCurrentWatermark(DriverUiContext* ctx, const WatermarkRecord& record)
{
    SetFeatureByName(ctx, "WatermarkData", &record, sizeof record);
}

void WatermarkList::LocalizeBuiltins(const DriverUiContext* ctx)
{
    WCHAR noWatermark[32] = {}, newLabel[32] = {};
    // Without a resource library both labels stay empty when they are passed to
    // LocalizeBuiltinWatermarks.
    if (ctx->resourceLibrary) {
        LoadStringW(ctx->resourceLibrary, IDS_NO_WATERMARK, noWatermark, 32);
        LoadStringW(ctx->resourceLibrary, IDS_NEW_ENTRY, newLabel, 32);
    }
    LocalizeBuiltinWatermarks(noWatermark, newLabel);
}

int WatermarkList::Fill()
{
    const std::vector<WatermarkRecord> loaded = LoadAllWatermarks();
    std::vector<WatermarkRecord> sorted = loaded;
    // Stable sorting keeps records with equal ids in store order. Each row's item data is the
    // record's id.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const WatermarkRecord& a, const WatermarkRecord& b) { return a.id < b.id; });
    SendMessageW(list.window, LB_RESETCONTENT, 0, 0);
    for (const WatermarkRecord& record : sorted) {
        const LRESULT row = SendMessageW(list.window, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(record.name));
        if (row >= 0)
            SendMessageW(list.window, LB_SETITEMDATA, row, record.id);
    }
    // When the store itself was not in id order (by a byte comparison of the loaded and sorted
    // arrays), it is sorted in place as well. Fill always returns 1.
    if (!loaded.empty() && memcmp(loaded.data(), sorted.data(), loaded.size() * sizeof(WatermarkRecord)) != 0)
        WatermarkStore().SortById();
    return 1;
}

// A row matches only when its item data equals id and its text equals the current record's name;
// rows whose text does not fit 63 characters are skipped. It returns 1 after selecting the row, or
// 0 with the selection unchanged.
int WatermarkList::SelectRecord(DriverUiContext* ctx, int id)
{
    const WatermarkRecord current = CurrentWatermark(ctx);
    const int rows = static_cast<int>(SendMessageW(list.window, LB_GETCOUNT, 0, 0));
    for (int row = 0; row < rows; ++row) {
        if (static_cast<int>(SendMessageW(list.window, LB_GETITEMDATA, row, 0)) != id)
            continue;
        const int length = static_cast<int>(SendMessageW(list.window, LB_GETTEXTLEN, row, 0));
        WCHAR name[64] = {};
        if (length <= 0 || length >= 64)
            continue;
        SendMessageW(list.window, LB_GETTEXT, row, reinterpret_cast<LPARAM>(name));
        if (SameName(name, current.name)) {
            SendMessageW(list.window, LB_SETCURSEL, row, 0);
            return 1;
        }
    }
    return 0;
}

int WatermarkList::DeleteSelected(DriverUiContext* ctx)
{
    // Always returns 0, after selecting row 0 and setting the no-watermark record as current.
    SendMessageW(list.window, LB_SETCURSEL, 0, 0);
    SetCurrentWatermark(ctx, NoWatermarkRecord());
    return 0;
}

int WatermarkList::OnSelectionChange(DriverUiContext* ctx, int currentId)
{
    // The stored record is found by the row's name, not its item data. It returns -1 when the row
    // or the name cannot be matched, and the current id when the choice is unchanged.
    const int row = static_cast<int>(SendMessageW(list.window, LB_GETCURSEL, 0, 0));
    const int length = row < 0 ? 0 : static_cast<int>(SendMessageW(list.window, LB_GETTEXTLEN, row, 0));
    if (length <= 0 || length >= 64)
        return -1;
    WCHAR name[64] = {};
    SendMessageW(list.window, LB_GETTEXT, row, reinterpret_cast<LPARAM>(name));
    const std::vector<WatermarkRecord> stored = LoadAllWatermarks();
    const auto chosen = std::find_if(stored.begin(), stored.end(),
                                     [&](const WatermarkRecord& record) { return SameName(record.name, name); });
    if (chosen == stored.end())
        return -1;
    if (chosen->id == currentId)
        return chosen->id;
    // Under MultipleUp 22 any positive id is refused. The message is shown, the selection goes
    // back to row 0, the no-watermark record becomes current, and 0 is returned.
    if (chosen->id > 0 && ctx->privatePart->MultipleUp == 22) {
        if (ctx->resourceLibrary)
            ShowMessage2067or2068(page, ctx, 2);
        SendMessageW(list.window, LB_SETCURSEL, 0, 0);
        SetCurrentWatermark(ctx, NoWatermarkRecord());
        return 0;
    }
    SetCurrentWatermark(ctx, *chosen);
    return chosen->id;
}

void UpdateWatermarkButtons(HWND page, DriverUiContext* ctx, int id, int blocked)
{
    // A block disables the list, New, Edit and Delete, and clears and disables First page only.
    // Otherwise, ids 1 and 2 allow First page only but not Edit or Delete, ids from 3 up allow all
    // three, and an id of 0 or less allows none of them.
    if (blocked) {
        for (int control : {kList, kNewText, kNewBitmap, kEdit, kDelete})
            EnableControl(page, control, false);
        Check(page, kFirstPageOnly, false);
        EnableControl(page, kFirstPageOnly, false);
    } else {
        for (int control : {kList, kNewText, kNewBitmap})
            EnableControl(page, control, true);
        if (id > 0) {
            EnableControl(page, kFirstPageOnly, true);
            EnableControl(page, kEdit, id >= 3);
            EnableControl(page, kDelete, id >= 3);
        } else {
            EnableControl(page, kEdit, false);
            EnableControl(page, kDelete, false);
            Check(page, kFirstPageOnly, false);
            EnableControl(page, kFirstPageOnly, false);
        }
    }
    // ctx may be null, and then the read-only state is not applied.
    if (ctx)
        DisableForReadOnly(page, ctx);
}

void FormatPercentTenths(int tenths, bool decimalPoint, WCHAR* out, int cch)
{
    // For example, 1050 gives "105", and 955 gives "95.5" or "95,5" depending on the decimal
    // style. For -15 the fraction's sign is dropped, giving "-1.5".
    if (tenths % 10 == 0)
        qo::FormatW(out, cch, L"%d", tenths / 10);
    else
        qo::FormatW(out, cch, decimalPoint ? L"%d.%d" : L"%d,%d", tenths / 10, std::abs(tenths % 10));
}

void InitSoftFontControls(HWND page, DriverUiContext* ctx)
{
    WCHAR text[260];
    for (const CaptionRow& row : kSoftFontCaptions)
        if (ctx->resourceLibrary && LoadStringW(ctx->resourceLibrary, row.stringId, text, 260) > 0)
            if (HWND control = GetDlgItem(page, row.controlId))
                SetWindowTextW(control, text);
    const PrivateDevmode& priv = *ctx->privatePart;
    HWND percent = GetDlgItem(page, kExtraPercent);
    // The first row stands for 0; any other value is shown as text, with no row chosen.
    FillComboFromTable(page, ctx, kExtraPercent, kExtraPercentRows, priv.ExtraPercentTenths == 0 ? 0 : -1);
    if (priv.ExtraPercentTenths != 0) {
        FormatPercentTenths(priv.ExtraPercentTenths, IsDecimalPointLanguage(ctx), text, 260);
        SetWindowTextW(percent, text);
    }
    // The percent box accepts at most 4 typed characters.
    SendMessageW(percent, CB_LIMITTEXT, 4, 0);
    FillComboFromTable(page, ctx, kExtraChoice, kExtraChoiceRows, priv.ExtraChoiceIndex);
    const bool softFont = priv.UseSoftFont != 0;
    Check(page, kSoftFont, softFont);
    Check(page, kGraphics, !softFont);
    if (!softFont)
        Check(page, kBitmapSoftFont, false);
    EnableControl(page, kBitmapSoftFont, softFont);
    if (priv.SoftFontBMP)
        Check(page, kBitmapSoftFont, true);
}

void OverlayDisplayName(const WCHAR* path, WCHAR* out, int cch)
{
    lstrcpynW(out, path, cch);
    WCHAR* dot = nullptr;
    // Only a dot in the last path component counts, because a backslash after a dot forgets it.
    // For example, "C:\a.b\form" stays whole and "form.ovl" becomes "form".
    for (WCHAR* p = out; *p; ++p) {
        if (*p == L'.')
            dot = p;
        else if (*p == L'\\')
            dot = nullptr;
    }
    if (dot)
        *dot = 0;
}

INT_PTR CALLBACK WatermarkPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Connects the page's open, command, notify, help and draw handlers to the shared
    // PageProcedure.
    static const PageProtocol<WatermarkList> protocol = {
        .init = OpenWatermarkPage,
        .command = Command,
        .notify = Notify,
        .helpTopics = kHelpTopics,
        .drawItem = DrawItem,
    };
    return PageProcedure(protocol, page, message, wParam, lParam);
}
