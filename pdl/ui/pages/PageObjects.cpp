/*
 * Creates a context's PageObjectStore when first asked for it and deletes it once; its destructor
 * frees each slot's object.
 */
#include "PageObjects.h"

void PageObjectStore::ReleaseAll()
{
    // The links are reset first, so they point at no object about to be destroyed.
    links = SheetLinks();
    for (Slot& slot : slots_) {
        if (slot.object)
            slot.destroy(slot.object);
        slot = Slot();
    }
}

PageObjectStore* PageObjectsOf(DriverUiContext* ctx, bool create)
{
    if (!ctx)
        return nullptr;
    if (!ctx->pageObjects && create)
        ctx->pageObjects = new (std::nothrow) PageObjectStore();
    return ctx->pageObjects;
}

void ReleasePageObjects(DriverUiContext* ctx)
{
    if (!ctx)
        return;
    delete ctx->pageObjects;
    ctx->pageObjects = nullptr;
}
