// The Watermark page: the document's watermark chosen from the user's stored watermarks, new text and bitmap
// watermarks, editing and deleting the user's own, first page only, a preview of the page with the mark, the
// overlay file's name and the TrueType soft-font options.
#pragma once
#include "DlgControls.h"
#include "DriverUiContext.h"
#include "PageObjects.h"

#include <vector>

// The page's list of stored watermarks (list box 1145): each row shows a record's name, its item data is the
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
    int previewId = 0;            // 1193 portrait or 1350 landscape
    bool localPrinter = true;
};

// The record with id 0 of the store, or the built-in one when the store has none.
WatermarkRecord NoWatermarkRecord();
// The current watermark of the sheet (the no-watermark record when it cannot be read).
WatermarkRecord CurrentWatermark(DriverUiContext* ctx);
void SetCurrentWatermark(DriverUiContext* ctx, const WatermarkRecord& record);

// The controls of the page for a watermark id; blocked nonzero (a merged DEVMODE's) locks the choice.
void UpdateWatermarkButtons(HWND page, DriverUiContext* ctx, int id, int blocked);
// The settings no longer match a stored quick setting: the Basic page shows them as untitled.
void MarkProfileUnsaved(DriverUiContext* ctx);
void InitSoftFontControls(HWND page, DriverUiContext* ctx);
// Whether the sheet's printer is local, not a connection to a print server.
bool IsLocalPrinter(DriverUiContext* ctx);
// An overlay file's name as shown: without the extension of its last component.
void OverlayDisplayName(const WCHAR* path, WCHAR* out, int cch);
// The text of the percentage display (tenths of a percent), "%d.%d" or with a decimal comma.
void FormatPercentTenths(int tenths, bool decimalPoint, WCHAR* out, int cch);

INT_PTR CALLBACK WatermarkPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);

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

constexpr int kWatermarkPageNumber = 4;
constexpr int kWatermarkPortraitPreview = 1193;
constexpr int kWatermarkLandscapePreview = 1350;
constexpr int kMaxStoredWatermarks = 16;
