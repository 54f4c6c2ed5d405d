// The state objects of one property sheet's pages and dialogs, and the links through which its pages hear of
// each other's changes. They belong to the sheet's DriverUiContext, so that two sheets on one thread never
// share them, and are freed together when the sheet is destroyed.
#pragma once
#include "ComboBoxes.h"
#include "DriverUiContext.h"
#include "PageControls.h"
#include "ReadingOrder.h"
#include "SheetLinks.h"
#include "SheetPages.h"
#include "SheetPlumbing.h"

#include <new>
#include <prsht.h>

// Slots of the objects of one sheet; a page or dialog class names its own as kPageSlot. The store frees
// them in this order.
enum PageSlot : int {
    kBasicPageSlot,
    kPaperPageSlot,
    kLayoutPageSlot,
    kWatermarkListSlot,
    kCustomPaperDialogSlot,
    kTextWatermarkDialogSlot,
    kImageWatermarkDialogSlot,
    kSecurePrintPageSlot,
    kDeviceSettingsPageSlot,
    kPageSlotCount,
};

class PageObjectStore {
public:
    PageObjectStore() = default;
    PageObjectStore(const PageObjectStore&) = delete;
    PageObjectStore& operator=(const PageObjectStore&) = delete;
    ~PageObjectStore() { ReleaseAll(); }

    // The object of T's slot, created on first use (null when it cannot be allocated).
    template <typename T>
    T* Get()
    {
        Slot& slot = slots_[T::kPageSlot];
        if (!slot.object) {
            T* object = new (std::nothrow) T();
            if (!object)
                return nullptr;
            slot.object = object;
            slot.destroy = [](void* p) { delete static_cast<T*>(p); };
        }
        return static_cast<T*>(slot.object);
    }
    // The object of T's slot, or null; never creates one.
    template <typename T>
    T* Find() const
    {
        return static_cast<T*>(slots_[T::kPageSlot].object);
    }
    // Destroys the objects in slot order; the links forget them.
    void ReleaseAll();

    SheetLinks links;

private:
    struct Slot {
        void* object = nullptr;
        void (*destroy)(void*) = nullptr;
    };
    Slot slots_[kPageSlotCount];
};

// The context's store, created on first use when create is true (null otherwise, or when it cannot be
// allocated).
PageObjectStore* PageObjectsOf(DriverUiContext* ctx, bool create = true);

template <typename T>
T* GetPageObject(DriverUiContext* ctx)
{
    PageObjectStore* store = PageObjectsOf(ctx);
    return store ? store->Get<T>() : nullptr;
}

template <typename T>
T* FindPageObject(DriverUiContext* ctx)
{
    PageObjectStore* store = PageObjectsOf(ctx, false);
    return store ? store->Find<T>() : nullptr;
}

// WM_INITDIALOG of a page: keeps the sheet's context (the PROPSHEETPAGEW's lParam) in DWLP_USER, where *ctx
// receives it too, and returns the page's object, created on first use; null without a context.
template <typename T>
T* AttachPageObject(HWND page, LPARAM initParam, DriverUiContext** ctx)
{
    auto* sheetPage = reinterpret_cast<const PROPSHEETPAGEW*>(initParam);
    *ctx = sheetPage ? reinterpret_cast<DriverUiContext*>(sheetPage->lParam) : nullptr;
    SetWindowLongPtrW(page, DWLP_USER, reinterpret_cast<LONG_PTR>(*ctx));
    return GetPageObject<T>(*ctx);
}

// Every later message of a page: its object when it was set up for this window, else null; *ctx receives the
// sheet's context.
template <typename T>
T* PageObjectOf(HWND page, DriverUiContext** ctx)
{
    *ctx = reinterpret_cast<DriverUiContext*>(GetWindowLongPtrW(page, DWLP_USER));
    T* object = *ctx ? FindPageObject<T>(*ctx) : nullptr;
    return object && object->page == page ? object : nullptr;
}

template <typename T, size_t N>
constexpr int CountOf(const T (&)[N])
{
    return static_cast<int>(N);
}

// A constant table and its number of rows, taken from an array.
template <typename Row>
struct TableRows {
    constexpr TableRows() = default;
    template <size_t N>
    constexpr TableRows(const Row (&table)[N]) : rows(table), count(static_cast<int>(N))
    {
    }

    const Row* rows = nullptr;
    int count = 0;
};

// A combo box filled with every row of its table.
inline void FillComboFromTable(HWND page, const DriverUiContext* ctx, int controlId, TableRows<ComboRow> table,
                               int selection)
{
    FillComboFromTable(page, ctx, controlId, table.count, table.rows, selection);
}

// A tooltip of a page and the information icon it explains.
template <typename T>
struct PageTooltip {
    HWND T::*tooltip;
    int iconId;
};

// What one page's dialog procedure does on its own; PageProcedure does the rest of the sheet's protocol.
// Every hook is called with the page's object, its window and the sheet's context.
template <typename T>
struct PageProtocol {
    // WM_INITDIALOG, once the page's object is attached.
    void (*init)(T* self, HWND page, DriverUiContext* ctx);
    // WM_COMMAND: true when the command was handled.
    bool (*command)(T* self, HWND page, DriverUiContext* ctx, int id, int code);
    // WM_NOTIFY: the dialog procedure's result.
    INT_PTR (*notify)(T* self, HWND page, DriverUiContext* ctx, NMHDR* header);
    // WM_HELP: the topics of the page's controls.
    TableRows<HelpTopic> helpTopics;
    // WM_SHOWWINDOW on a read-only sheet: the controls disabled when the page is shown.
    TableRows<int> editingControls;
    // WM_DRAWITEM (answered TRUE) when the page draws owner-drawn controls.
    void (*drawItem)(T* self, DriverUiContext* ctx, const DRAWITEMSTRUCT* item) = nullptr;
    // WM_MOUSEMOVE: the page's tooltips follow the mouse over their icons.
    TableRows<PageTooltip<T>> tooltips;
    // Every other message, and WM_MOUSEMOVE after the tooltips; FALSE without it.
    INT_PTR (*other)(T* self, HWND page, DriverUiContext* ctx, UINT message, WPARAM wParam, LPARAM lParam) = nullptr;
};

// The dialog procedure of a page: its object is attached on WM_INITDIALOG and found again for every later
// message of the same window; messages before that, or of a page without an object, are not handled.
template <typename T>
INT_PTR PageProcedure(const PageProtocol<T>& protocol, HWND page, UINT message, WPARAM wParam, LPARAM lParam)
{
    DriverUiContext* ctx = nullptr;
    if (message == WM_INITDIALOG) {
        ApplyReadingOrder(page);
        if (T* self = AttachPageObject<T>(page, lParam, &ctx))
            protocol.init(self, page, ctx);
        return TRUE;
    }
    T* self = PageObjectOf<T>(page, &ctx);
    if (!self)
        return FALSE;
    switch (message) {
    case WM_COMMAND:
        return protocol.command(self, page, ctx, LOWORD(wParam), HIWORD(wParam)) ? TRUE : FALSE;
    case WM_NOTIFY:
        return protocol.notify(self, page, ctx, reinterpret_cast<NMHDR*>(lParam));
    case WM_HELP:
        ShowControlHelp(page, reinterpret_cast<HELPINFO*>(lParam), protocol.helpTopics.rows,
                        protocol.helpTopics.count, ctx->driverName);
        return TRUE;
    case WM_SHOWWINDOW:
        if (wParam && ctx->readOnly)
            DisableControls(page, protocol.editingControls.rows, protocol.editingControls.count);
        return FALSE;
    case WM_DRAWITEM:
        if (!protocol.drawItem)
            break;
        protocol.drawItem(self, ctx, reinterpret_cast<DRAWITEMSTRUCT*>(lParam));
        return TRUE;
    case WM_MOUSEMOVE:
        for (int i = 0; i < protocol.tooltips.count; ++i)
            TrackTooltip(page, self->*protocol.tooltips.rows[i].tooltip, protocol.tooltips.rows[i].iconId);
        break;
    default:
        break;
    }
    return protocol.other ? protocol.other(self, page, ctx, message, wParam, lParam) : FALSE;
}

// Frees every page and dialog object of the sheet; called when the sheet is destroyed.
void ReleasePageObjects(DriverUiContext* ctx);
