// What the sheet core asks of the pages: release the page objects of a sheet that is going away, and reach
// the Basic page's change tracker at commit. The pages library defines these.
#pragma once

struct DriverUiContext;
class BasicPage;
class ChangeTracker;

// Frees the page objects this sheet created (called once, when the sheet is destroyed).
void ReleasePageObjects(DriverUiContext* ctx);
// The Basic page object of this sheet when the page was created; never creates one.
BasicPage* FindBasicPage(DriverUiContext* ctx);
// The change tracker of that page, null when it has none.
ChangeTracker* BasicPageTracker(BasicPage* page);
// BasicPage::SyncProfileName: the profile name shown follows settings the user changed.
void SyncBasicPageProfileName(BasicPage* page, DriverUiContext* ctx);
