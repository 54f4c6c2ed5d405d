// Until the Basic page is built, a sheet has no Basic page to ask (the page objects are released by
// PageObjects.cpp).
#include "PageHooks.h"

BasicPage* FindBasicPage(DriverUiContext*) { return nullptr; }
ChangeTracker* BasicPageTracker(BasicPage*) { return nullptr; }
void SyncBasicPageProfileName(BasicPage*, DriverUiContext*) {}
