// Until the pages keep objects of their own, a sheet has none to release and no Basic page to ask.
#include "PageHooks.h"

void ReleasePageObjects(DriverUiContext*) {}
BasicPage* FindBasicPage(DriverUiContext*) { return nullptr; }
ChangeTracker* BasicPageTracker(BasicPage*) { return nullptr; }
void SyncBasicPageProfileName(BasicPage*, DriverUiContext*) {}
