/*
 * Keeps the pages of one sheet in step through the SheetLinks held in the sheet's page-object
 * store. Pages register with ListenToSheet. Each Report call either stores a value that a page
 * reads later or calls the matching LinkedPage hook on every registered page. CommitUiContext
 * first tells each page, then finishes the DEVMODE, the page's result, and the caller's copy and
 * callback. Calls that only read or tell do not create the store, so until it exists no page is
 * told and the sheet counts as one-sided.
 */
#include "SheetLinks.h"

#include "DriverUiContext.h"
#include "PageObjects.h"
#include "Pcl6Support.h"
#include "QoPrinterUi.h"

// The hooks do nothing by default, so a page overrides only what concerns it.
void LinkedPage::TwoSidedAvailabilityChanged(DriverUiContext*, bool) {}

void LinkedPage::BookletConditionsChanged(DriverUiContext*) {}

void LinkedPage::Committing(DriverUiContext*) {}

namespace {

// The links of the context's sheet when its page objects exist (created when asked).
SheetLinks* LinksOf(DriverUiContext* ctx, bool create)
{
    PageObjectStore* store = PageObjectsOf(ctx, create);
    return store ? &store->links : nullptr;
}

template <typename Tell>
void TellPages(DriverUiContext* ctx, Tell tell)
{
    // Empty slots are skipped, and pages are told in slot order.
    if (SheetLinks* links = LinksOf(ctx, false))
        for (LinkedPage* page : links->pages)
            if (page)
                tell(page);
}

}  // namespace

void ListenToSheet(DriverUiContext* ctx, LinkedPage* page)
{
    SheetLinks* links = LinksOf(ctx, true);
    if (!links)
        return;
    // A page already present is not added twice. Once all 16 slots hold pages, a new page is
    // dropped without notice.
    for (LinkedPage*& slot : links->pages) {
        if (slot == page)
            return;
        if (!slot) {
            slot = page;
            return;
        }
    }
}

void ReportOneSided(DriverUiContext* ctx, bool oneSided)
{
    if (SheetLinks* links = LinksOf(ctx, true))
        links->oneSided = oneSided;
}

bool SheetPrintsOneSided(DriverUiContext* ctx)
{
    const SheetLinks* links = LinksOf(ctx, false);
    return !links || links->oneSided;
}

void ReportTwoSidedAvailability(DriverUiContext* ctx, bool available)
{
    TellPages(ctx, [&](LinkedPage* page) { page->TwoSidedAvailabilityChanged(ctx, available); });
}

void ReportBookletConditions(DriverUiContext* ctx)
{
    TellPages(ctx, [&](LinkedPage* page) { page->BookletConditionsChanged(ctx); });
}

int CommitUiContext(HWND window, DriverUiContext* ctx)
{
    if (!ctx)
        return 0;
    // Pages hear of the commit before the DEVMODE is finished and copied, so what they write in
    // Committing goes out with it.
    TellPages(ctx, [&](LinkedPage* page) { page->Committing(ctx); });
    if (ctx->publicPart->dmDuplex == kPrivateDuplex)
        ctx->privatePart->Duplex = kPrivateDuplex;
    ctx->commitDone = 1;
    if (window) {
        // The previous result may well have been 0: only a set error tells a failure.
        SetLastError(ERROR_SUCCESS);
        if (SetWindowLongPtrW(window, DWLP_MSGRESULT, PSNRET_NOERROR) == 0 && GetLastError() != ERROR_SUCCESS)
            return 1;
        SendMessageW(GetParent(window), PSM_UNCHANGED, reinterpret_cast<WPARAM>(window), 0);
    }
    // A device sheet stops here, with no DEVMODE copy and no callback.
    if (ctx->deviceSheet)
        return 1;
    auto* header = static_cast<DOCUMENTPROPERTYHEADER*>(ctx->header);
    if (header && (header->fMode & (DM_UPDATE | DM_COPY))) {
        if (!CopyDevmodeOut(&ctx->devmode, header->pdmIn, header->pdmOut, header->cbOut)) {
            DebugPrintf("CommitUiContext: the caller's DEVMODE buffer of %lu bytes cannot take the settings\n",
                        (unsigned long)header->cbOut);
            return 0;
        }
    }
    auto callback = reinterpret_cast<PFNCOMPROPSHEET>(ctx->pfnComPropSheet);
    if (callback)
        callback(ctx->hComPropSheet, CPSFUNC_SET_RESULT, 0, CPSUI_OK);
    return 1;
}
