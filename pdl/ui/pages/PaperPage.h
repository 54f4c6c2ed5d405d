// The Paper page: paper size (the standard papers, then the stored custom papers), paper type, paper source
// and, for A5, the feed orientation; it opens the custom paper dialog. It keeps the paper, its type and its
// source consistent with two-sided printing: two-sided needs plain paper and a paper that allows it, and
// envelopes, labels and every type other than plain or recycled paper are fed by hand.
#pragma once
#include "DlgControls.h"
#include "DriverUiContext.h"
#include "PageObjects.h"

class PaperPage {
public:
    static constexpr int kPageSlot = kPaperPageSlot;

    HWND page = nullptr;
    RadioGroup feedGroup;
    CheckControl feedFirst;   // FeedOrient 1
    CheckControl feedSecond;  // FeedOrient 2
    int32_t sourceChoosable = 1;  // the source list is enabled
    HWND typeTip = nullptr;
    HWND sourceTip = nullptr;
    HWND feedTip = nullptr;

    static constexpr int kTipChars = 1024;
    WCHAR tipText[kTipChars] = {};   // the tooltip text handed out lives as long as the page
};

// The paper code chosen last in a paper size list (A4 until one is chosen).
extern uint16_t LastPaperCode;

// The text of a custom paper in the size list: its name directly followed by its size, "(210.0 × 297.0 mm)"
// or "(8.27 × 11.69 in)" by the unit it was entered in.
void FormatCustomPaperEntry(const DriverUiContext* ctx, const CustomPaperRecord& paper, WCHAR* text, int cch);

INT_PTR CALLBACK PaperPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
