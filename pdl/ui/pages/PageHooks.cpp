/*
 * Lets the sheet core reach the Basic page object already created, its change tracker and its
 * profile-name sync; a null page or context yields null or does nothing.
 */
#include "PageHooks.h"

#include "BasicPage.h"

BasicPage* FindBasicPage(DriverUiContext* ctx) { return FindPageObject<BasicPage>(ctx); }

ChangeTracker* BasicPageTracker(BasicPage* page) { return page ? page->tracker.get() : nullptr; }

void SyncBasicPageProfileName(BasicPage* page, DriverUiContext* ctx)
{
    if (page && ctx)
        page->SyncProfileName(ctx);
}
