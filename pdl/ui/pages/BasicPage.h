// The Basic page: copies and collation, resolution, one- or two-sided printing, printing on the opposite
// side and the quality check, and the quick settings list (QuickSettingsList).
#pragma once
#include "DlgControls.h"
#include "DriverUiContext.h"
#include "PageObjects.h"
#include "QuickSettingsList.h"
#include "SettingsSnapshot.h"
#include "SheetLinks.h"

#include <memory>

class BasicPage final : public LinkedPage, public QuickSettingsList::Host {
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

    // What the quick settings list asks of the page.
    void ShowSettings(DriverUiContext* ctx) override;
    void ApplyReadOnly(DriverUiContext* ctx) override;
    void RefreshSnapshot(DriverUiContext* ctx) override;

    IntegerSpin copiesSpin;
    IntegerEdit copiesEdit;
    QuickSettingsList quickSettings;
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
    HWND page = nullptr;
    std::unique_ptr<ChangeTracker> tracker;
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
