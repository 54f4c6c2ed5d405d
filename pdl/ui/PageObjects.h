// The state objects of one property sheet's pages and dialogs. They belong to the sheet's DriverUiContext,
// so that two sheets on one thread never share them, and are freed together when the sheet is destroyed.
#pragma once
#include "DriverUiContext.h"

#include <new>
#include <prsht.h>

// Slots of the objects; a page or dialog class names its own as kPageSlot.
enum PageSlot : int {
    kBasicPageSlot = 0,
    kPaperPageSlot = 1,
    kLayoutPageSlot = 2,
    kWatermarkListSlot = 3,
    kCustomPaperDialogSlot = 4,
    kTextWatermarkDialogSlot = 6,
    kImageWatermarkDialogSlot = 7,
    kSecurePrintPageSlot = 9,
    kDeviceSettingsPageSlot = 10,
    kPageSlotCount = 16,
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
    // Destroys the objects in slot order.
    void ReleaseAll();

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

// Frees every page and dialog object of the sheet; called when the sheet is destroyed.
void ReleasePageObjects(DriverUiContext* ctx);
