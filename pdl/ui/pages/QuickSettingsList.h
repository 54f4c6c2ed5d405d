// The Basic page's quick settings: named copies of all settings, kept in the user's settings file
// (ProfileStore) and chosen, typed, saved and deleted through the page's editable combo box and its Save and
// Delete buttons. The private part's FavoriteName names the quick settings the sheet holds; the untitled name
// stands for settings that match none.
#pragma once
#include "DlgControls.h"
#include "DriverUiContext.h"

#include <memory>

class QuickSettingsList {
public:
    // What the list asks of the page that shows it.
    class Host {
    public:
        // The page's controls from the settings, the list's ShowCurrent among them.
        virtual void ShowSettings(DriverUiContext* ctx) = 0;
        // Stored settings were taken into the sheet: a read-only sheet's controls are disabled again.
        virtual void ApplyReadOnly(DriverUiContext* ctx) = 0;
        // The settings as they are now are what later changes are told against.
        virtual void RefreshSnapshot(DriverUiContext* ctx) = 0;

    protected:
        ~Host() = default;
    };

    static constexpr int kTextChars = 256;   // a name in the combo box, with its terminator

    // Before the page's controls are bound: reads the English name of the driver defaults and makes sure the
    // quick settings of the driver defaults and of the current name are stored.
    void Prepare(HWND page, DriverUiContext* ctx);
    // Binds the combo box (at most 16 characters typed) and the Save and Delete buttons.
    void Bind();
    // The stored names into the list, the first stored from the current settings when there is none; both
    // buttons disabled. false when the settings file could not be had.
    bool Fill(DriverUiContext* ctx);
    // The name of the settings in the combo box: FavoriteName when it is listed (Delete enabled for any entry
    // but the first), else the untitled name, which FavoriteName takes.
    void ShowCurrent(DriverUiContext* ctx);
    // What the combo box shows now is the name it goes back to when it is left empty.
    void RememberShownName();
    // The settings no longer match stored quick settings: FavoriteName, and the combo box, take the untitled
    // name.
    void ShowUntitled(DriverUiContext* ctx);

    // A notification of the combo box, and the Save and Delete buttons clicked.
    void ComboCommand(Host* host, DriverUiContext* ctx, int code);
    void Save(DriverUiContext* ctx);
    void Delete(Host* host, DriverUiContext* ctx);

    // The stored quick settings of the driver defaults (named by string 202, which name receives), read into a
    // context of their own over a copy of the sheet's settings; null when they cannot be read.
    std::unique_ptr<DriverUiContext> LoadDriverDefaults(DriverUiContext* ctx, WCHAR (&name)[kTextChars]) const;
    // The combo box's text, trimmed, is name.
    bool Shows(const WCHAR* name) const;
    void DisableButtons();

    // FavoriteName set to name, at most kTextChars - 1 characters.
    static void SetFavoriteName(DriverUiContext* ctx, const WCHAR* name);

    DlgControl combo;
    DlgControl saveButton;
    DlgControl deleteButton;

private:
    int ComboText(WCHAR (&text)[kTextChars]) const;
    void ReadEnglishDefaultsName(const DriverUiContext* ctx);
    bool StoredUnderEnglishDefaults(const WCHAR* stored) const;
    void ShownName(const DriverUiContext* ctx, const WCHAR* stored, WCHAR (&shown)[kTextChars]) const;
    void ShowName(const DriverUiContext* ctx, const WCHAR* stored) const;
    void Entry(int index, WCHAR (&shown)[kTextChars], WCHAR (&stored)[kTextChars]) const;
    int FindEntry(const WCHAR* stored) const;
    int AddEntry(const DriverUiContext* ctx, const WCHAR* stored) const;
    int ComboName(WCHAR (&stored)[kTextChars]) const;
    void EnsureStartProfiles(DriverUiContext* ctx) const;
    void Chosen(Host* host, DriverUiContext* ctx);
    void Typed(Host* host, DriverUiContext* ctx);

    HWND page_ = nullptr;
    WCHAR currentName_[260] = {};
    // The English library's name of the driver defaults when the loaded library names them otherwise (empty
    // when both agree): quick settings stored under it are listed under the loaded library's name.
    WCHAR englishDefaultsName_[130] = {};
    bool selectionMade_ = false;
};
