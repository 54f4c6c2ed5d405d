// The Basic page: copies and collation, resolution, one- or two-sided printing, printing on the opposite
// side and the quality check, and the quick settings: named copies of all settings, kept in the user's
// settings file and chosen from an editable list.
#pragma once
#include "DlgControls.h"
#include "DriverUiContext.h"
#include "PageObjects.h"
#include "SettingsSnapshot.h"
#include "SheetLinks.h"

#include <memory>

class BasicPage final : public LinkedPage {
public:
    static constexpr int kPageSlot = kBasicPageSlot;

    // The Paper page decided whether two-sided printing may be chosen.
    void TwoSidedAvailabilityChanged(DriverUiContext* ctx, bool available) override;
    // The commit: settings changed since the page's snapshot make the profile name untitled.
    void Committing(DriverUiContext* ctx) override;

    // The settings no longer match a stored quick setting: the list shows, and FavoriteName takes, the
    // untitled name.
    void SyncProfileName(DriverUiContext* ctx);
    // Allows two-sided printing (one-sided chosen) or imposes it (short edge chosen, the choice disabled).
    void SetDuplexAvailable(DriverUiContext* ctx, bool available);

    IntegerSpin copiesSpin;
    IntegerEdit copiesEdit;
    DlgControl profileCombo;
    RadioGroup duplexGroup;
    CheckControl oneSidedButton;
    CheckControl longEdgeButton;
    CheckControl shortEdgeButton;
    RadioGroup resolutionGroup;
    CheckControl res1200;
    CheckControl res600;
    CheckControl collateCheck;
    CheckControl oppositeCheck;
    CheckControl qualityCheck;
    DlgControl saveButton;
    DlgControl deleteButton;
    HWND page = nullptr;
    std::unique_ptr<ChangeTracker> tracker;
    WCHAR currentName[260] = {};
    // The English library's name of the driver defaults when the loaded library names them otherwise (empty
    // when both agree): quick settings stored under it are listed under the loaded library's name.
    WCHAR englishDefaultsName[130] = {};
    bool selectionMade = false;
    int duplexAvailable = 1;
    HWND duplexTip = nullptr;
    HWND oppositeTip = nullptr;
    HBITMAP picture = nullptr;   // the orientation picture shown, owned by the page

    static constexpr int kTipChars = 4096;
    WCHAR tipText[kTipChars] = {};   // the tooltip text handed out lives as long as the page

    BasicPage() = default;
    BasicPage(const BasicPage&) = delete;
    BasicPage& operator=(const BasicPage&) = delete;
    ~BasicPage();
};

INT_PTR CALLBACK BasicPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
