// How the pages of one sheet stay in step without knowing each other. A page reports what it changed to the
// sheet's context; the sheet's links tell the pages that show something depending on it: an open page at
// once, or they keep what a page reads when it is next shown. The sheet's commit goes the same way.
#pragma once
#include <windows.h>

struct DriverUiContext;

// What an open page hears from the others; each page answers what concerns it and ignores the rest.
class LinkedPage {
public:
    // The paper and its type decide whether two-sided printing may be chosen.
    virtual void TwoSidedAvailabilityChanged(DriverUiContext* ctx, bool available);
    // A setting the booklet depends on changed (printing on the opposite side, the paper, its type).
    virtual void BookletConditionsChanged(DriverUiContext* ctx);
    // The sheet commits its settings (Apply, OK, or the release of a sheet that was applied).
    virtual void Committing(DriverUiContext* ctx);

protected:
    ~LinkedPage() = default;
};

// The pages listening to one sheet and what they read when shown; kept with the sheet's page objects.
struct SheetLinks {
    static constexpr int kMaxPages = 16;
    LinkedPage* pages[kMaxPages] = {};
    bool oneSided = true;
};

// The page hears what the other pages report from now on, until the sheet's page objects are released; a
// page initialised again is not added twice.
void ListenToSheet(DriverUiContext* ctx, LinkedPage* page);

// The Basic page's two-sided choice. The Paper page offers paper types only while printing is one-sided and
// reads it when it is next shown (one-sided until the Basic page says otherwise).
void ReportOneSided(DriverUiContext* ctx, bool oneSided);
bool SheetPrintsOneSided(DriverUiContext* ctx);
// The Paper page's paper or type allows two-sided printing, or not: the Basic page hears at once.
void ReportTwoSidedAvailability(DriverUiContext* ctx, bool available);
// The Basic or Paper page changed a setting the booklet depends on: the Layout page hears at once.
void ReportBookletConditions(DriverUiContext* ctx);

// The commit the pages call on Apply (window = the page) and the sheet calls at its result (window null): the
// pages hear of it, the DEVMODE is copied to the caller and the sheet's callback hears OK. Returns 1; 0 for a
// null context or when the caller's buffer cannot take the DEVMODE (nothing copied then).
int CommitUiContext(HWND window, DriverUiContext* ctx);
