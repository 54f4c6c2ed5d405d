// The Layout page: orientation, pages per sheet with their order and frame, scale, booklet, rotation, toner
// saving and print density, with a preview of the result; and the rule that decides whether the booklet may
// be chosen, which the page applies again when the Basic or Paper page reports a change it depends on.
#pragma once
#include "DlgControls.h"
#include "DriverUiContext.h"
#include "PageObjects.h"
#include "SheetLinks.h"

class LayoutPage final : public LinkedPage {
public:
    static constexpr int kPageSlot = kLayoutPageSlot;

    // Enables the booklet when no other setting forbids it; a forbidden booklet is also turned off.
    void SyncConflicts(DriverUiContext* ctx);
    // Another page changed a setting the booklet depends on.
    void BookletConditionsChanged(DriverUiContext* ctx) override { SyncConflicts(ctx); }

    HWND bookletTip = nullptr;
    IntegerEdit scaleEdit;
    RadioGroup orientationGroup;
    CheckControl landscape;
    CheckControl portrait;
    CheckControl rotateCheck;
    CheckControl tonerCheck;
    CheckControl bookletCheck;
    HWND page = nullptr;
    HWND scaleTip = nullptr;

    static constexpr int kTipChars = 2048;
    WCHAR tipText[kTipChars] = {};   // the tooltip text handed out lives as long as the page
};

// Why the booklet cannot be chosen, one bit per reason; 0 when it can.
enum BookletConflict : int {
    kBookletOpposite = 0x01,     // printing on the opposite side
    kBookletPaperSize = 0x02,    // a custom paper, or one that cannot be printed two-sided on its short edge
    kBookletMediaType = 0x04,    // not plain paper
    kBookletScale = 0x10,        // a scale other than 100 %
    kBookletMultipleUp = 0x20,   // more than one page per sheet
};

int FeatureConflictMask(DriverUiContext* ctx);

INT_PTR CALLBACK LayoutPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
