// The Watermark page: the document's watermark chosen from the user's stored watermarks, new text and bitmap
// watermarks, editing and deleting the user's own, first page only, a preview of the page with the mark, the
// overlay file's name and the TrueType soft-font options.
#pragma once
#include "DlgControls.h"
#include "DriverUiContext.h"
#include "PageObjects.h"
#include "Pcl6UiRes.h"

#include <vector>

// The page's list of stored watermarks (list box IDC_WM_LIST): each row shows a record's name, its item data is the
// record's id. Also what the page and its dialogs share for the sheet: the preview control in use and
// whether the printer is a local one.
class WatermarkList {
public:
    static constexpr int kPageSlot = kWatermarkListSlot;

    // The "[No Watermark]" and "<New>" labels of the built-in records in the sheet's language.
    void LocalizeBuiltins(const DriverUiContext* ctx);
    // Lists the stored records in id order; a store out of order is put in order with one save. Returns 1.
    int Fill();
    // Selects the row of the record with that id when it is stored under the name of the current watermark;
    // returns 1 then, else 0 with the selection left.
    int SelectRecord(DriverUiContext* ctx, int id);
    // Selects row 0 and makes the no-watermark record current (the selected row is already removed from the
    // store). Returns 0.
    int DeleteSelected(DriverUiContext* ctx);
    // The id now current after the user chose a row; -1 when no stored record has the row's name.
    int OnSelectionChange(DriverUiContext* ctx, int currentId);

    HWND page = nullptr;
    DlgControl list;
    int previewId = 0;            // the portrait or the landscape preview
    bool localPrinter = true;
};

// The record with id 0 of the store, or the built-in one when the store has none.
WatermarkRecord NoWatermarkRecord();
// The current watermark of the sheet (the no-watermark record when it cannot be read).
WatermarkRecord CurrentWatermark(DriverUiContext* ctx);
void SetCurrentWatermark(DriverUiContext* ctx, const WatermarkRecord& record);

// The controls of the page for a watermark id; blocked nonzero (a merged DEVMODE's) locks the choice.
void UpdateWatermarkButtons(HWND page, DriverUiContext* ctx, int id, int blocked);
void InitSoftFontControls(HWND page, DriverUiContext* ctx);
// An overlay file's name as shown: without the extension of its last component.
void OverlayDisplayName(const WCHAR* path, WCHAR* out, int cch);
// The text of the percentage display (tenths of a percent), "%d.%d" or with a decimal comma.
void FormatPercentTenths(int tenths, bool decimalPoint, WCHAR* out, int cch);

INT_PTR CALLBACK WatermarkPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);

// A picture control of the Watermark page or its dialogs and the bitmap drawn in it.
struct WatermarkPicture {
    int control;
    UINT bitmap;
};

// The parameter of the watermark dialogs.
struct WatermarkDialogParam {
    BYTE edit;                    // 1 edits the current watermark, 0 makes a new one
    DriverUiContext* ctx;
};

// The orientation of the sheet's document (portrait when it cannot be read).
int16_t WatermarkOrientation(DriverUiContext* ctx);
// Shows the preview control of the orientation in a watermark dialog, hides and disables the other; returns
// the id of the one shown.
int ShowWatermarkPreviewControl(HWND dialog, DriverUiContext* ctx);

// The record an open watermark dialog edits; each dialog object holds its own.
using WatermarkWorkRecord = WatermarkRecord;

// What both watermark dialogs keep: the record they edit, whether it is a new one, their window, the sheet and
// the preview control shown.
class WatermarkDialogState {
public:
    // Draws the preview again after the record changed.
    void Redraw() const;
    // With 22 pages per sheet no watermark is printed: OK says so (IDS_WATERMARK_NOT_22UP) and closes with
    // result 0, storing nothing. True when that is the case.
    bool ClosesUnsaved(INT_PTR* result) const;
    // Stores record: a new one (its id given by the store, replacing a record of its name only with
    // replaceName), or the edited one in its place; an edited record another sheet deleted meanwhile is
    // stored as a new one. What AddWatermark or UpdateWatermark answer (1 stored).
    int Store(bool replaceName = false);
    // WM_DRAWITEM: the preview of the record, or one of the pictures {control, bitmap} from its top-left corner.
    void DrawItem(const DRAWITEMSTRUCT* item, const WatermarkPicture* pictures, int count) const;

    WatermarkWorkRecord record = {};
    // The name the edited record was stored under when the dialog opened: with its id it tells the store
    // which record the edit replaces.
    WCHAR editedName[33] = {};
    bool isNew = false;
    HWND dialog = nullptr;
    DriverUiContext* ctx = nullptr;
    int previewId = 0;
};

// The object of a watermark dialog (T) at WM_INITDIALOG: the parameter kept, the sheet's object found or made;
// null, and the dialog ended, when there is none.
template <typename T>
T* StartWatermarkDialog(HWND dialog, LPARAM lParam)
{
    auto* param = reinterpret_cast<WatermarkDialogParam*>(lParam);
    SetWindowLongPtrW(dialog, DWLP_USER, lParam);
    T* self = param && param->ctx ? GetPageObject<T>(param->ctx) : nullptr;
    if (!self)
        EndDialog(dialog, 0);
    return self;
}
// The object of an open watermark dialog, or null.
template <typename T>
T* WatermarkDialogOf(HWND dialog)
{
    auto* param = reinterpret_cast<WatermarkDialogParam*>(GetWindowLongPtrW(dialog, DWLP_USER));
    T* self = param && param->ctx ? FindPageObject<T>(param->ctx) : nullptr;
    return self && self->dialog == dialog ? self : nullptr;
}

// The help button of the watermark dialogs.
constexpr int kWatermarkDialogHelp = IDC_DIALOG_HELP;

// What one watermark dialog does on its own; WatermarkDialogProcedure does the rest.
template <typename T>
struct WatermarkDialogProtocol {
    // WM_INITDIALOG; edit is the parameter's.
    void (*init)(T* self, HWND dialog, DriverUiContext* ctx, bool edit);
    // What WM_INITDIALOG answers: FALSE where init set the focus itself.
    INT_PTR initResult;
    // WM_COMMAND of the dialog's own controls: true when the command was handled. OK (the object's Save),
    // Cancel and the help button (kWatermarkDialogHelp, with the topic of a new or an edited watermark) are
    // handled alike.
    bool (*command)(T* self, int id, int code);
    UINT newHelpTopic;
    UINT editHelpTopic;
    // WM_HELP: the topics of the controls, of a new watermark and of an edited one.
    TableRows<HelpTopic> newHelp;
    TableRows<HelpTopic> editHelp;
    // WM_DRAWITEM: the pictures beside the preview.
    TableRows<WatermarkPicture> pictures;
    // WM_NOTIFY (FALSE without it).
    INT_PTR (*notify)(T* self, const NMHDR* header) = nullptr;
    // WM_DESTROY: what the dialog frees before its window is gone.
    void (*release)(T* self) = nullptr;
};

template <typename T>
INT_PTR WatermarkDialogProcedure(const WatermarkDialogProtocol<T>& protocol, HWND dialog, UINT message,
                                 WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        ApplyReadingOrder(dialog);
        T* self = StartWatermarkDialog<T>(dialog, lParam);
        if (!self)
            return TRUE;
        auto* param = reinterpret_cast<WatermarkDialogParam*>(lParam);
        protocol.init(self, dialog, param->ctx, param->edit != 0);
        return protocol.initResult;
    }
    T* self = WatermarkDialogOf<T>(dialog);
    if (!self)
        return FALSE;
    switch (message) {
    case WM_COMMAND: {
        const int id = LOWORD(wParam);
        const bool clicked = HIWORD(wParam) == BN_CLICKED;
        INT_PTR result = IDOK;
        switch (id) {
        case IDOK:
            if (clicked && self->Save(&result))
                EndDialog(dialog, result);
            return TRUE;
        case IDCANCEL:
            if (clicked)
                EndDialog(dialog, 0);
            return TRUE;
        case kWatermarkDialogHelp:
            if (clicked)
                ShowPageHelp(dialog, self->isNew ? protocol.newHelpTopic : protocol.editHelpTopic,
                             self->ctx->driverName);
            return TRUE;
        default:
            return protocol.command(self, id, HIWORD(wParam)) ? TRUE : FALSE;
        }
    }
    case WM_NOTIFY:
        return protocol.notify ? protocol.notify(self, reinterpret_cast<NMHDR*>(lParam)) : FALSE;
    case WM_DRAWITEM:
        self->DrawItem(reinterpret_cast<DRAWITEMSTRUCT*>(lParam), protocol.pictures.rows, protocol.pictures.count);
        return TRUE;
    case WM_HELP: {
        const TableRows<HelpTopic>& topics = self->isNew ? protocol.newHelp : protocol.editHelp;
        ShowControlHelp(dialog, reinterpret_cast<HELPINFO*>(lParam), topics.rows, topics.count, self->ctx->driverName);
        return TRUE;
    }
    case WM_DESTROY:
        if (protocol.release)
            protocol.release(self);
        self->dialog = nullptr;
        return FALSE;
    default:
        return FALSE;
    }
}

constexpr int kWatermarkPortraitPreview = IDC_WM_PORTRAIT_PREVIEW;
constexpr int kWatermarkLandscapePreview = IDC_WM_LANDSCAPE_PREVIEW;
constexpr int kMaxStoredWatermarks = 16;
