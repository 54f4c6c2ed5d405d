/*
 * Keeps the page's editable combo box and the user's ProfileStore in step: each list entry shows a
 * name, while the name its quick settings are stored under is that name or, for entries marked by
 * item data, the English library's name of the driver defaults. Prepare must run first, since it
 * sets page_ and reads the English name that ShownName, Entry and AddEntry depend on. Fill and
 * ShowCurrent then build the list. ComboCommand sends notifications on to Typed and Chosen. Save
 * and Delete change the store first and the list after. The sheet's FavoriteName, currentName_
 * (the text the box goes back to when emptied) and selectionMade_ carry state between these calls.
 */
#include "QuickSettingsList.h"

#include "EditText.h"
#include "PageMessages.h"
#include "PageStrings.h"
#include "PaperSize.h"
#include "PaperTables.h"
#include "Pcl6Support.h"
#include "Pcl6UiRes.h"
#include "SettingsStore.h"
#include "SheetPlumbing.h"

#include <new>

namespace {

constexpr int kCombo = IDC_BASIC_PROFILE_COMBO;
constexpr int kTextChars = QuickSettingsList::kTextChars;

// Quick settings stored under the English library's name of the driver defaults (a printer whose settings were
// first written in English keeps that name in its DEVMODE and in the user's store) are listed and shown under
// the loaded library's name; the list entry's item data marks them, and their stored name stays.
constexpr LPARAM kStoredUnderEnglishDefaults = 1;

// Both accessors dereference the context's part pointers, so the context must already have them
// set.
PrivateDevmode& Private(DriverUiContext* ctx) { return *ctx->privatePart; }
DEVMODEW& Public(DriverUiContext* ctx) { return *ctx->publicPart; }

bool Same(const WCHAR* a, const WCHAR* b) { return lstrcmpW(a, b) == 0; }

// A context of its own over a copy of the sheet's settings, for quick settings read without changing the sheet.
std::unique_ptr<DriverUiContext> ScratchContext(DriverUiContext* ctx)
{
    // Allocation failure gives null rather than throwing; every caller treats null as settings
    // that cannot be read.
    std::unique_ptr<DriverUiContext> scratch(new (std::nothrow) DriverUiContext());
    if (!scratch)
        return nullptr;
    // Both parts are copied first and the pointers are then aimed at the scratch context's own
    // copies, so a ProfileStore load into the scratch context never writes into the sheet's
    // DEVMODE.
    scratch->devmode.pub = Public(ctx);
    scratch->devmode.priv = Private(ctx);
    scratch->publicPart = &scratch->devmode.pub;
    scratch->privatePart = &scratch->devmode.priv;
    lstrcpynW(scratch->driverName, ctx->driverName, 260);
    return scratch;
}

}  // namespace

void QuickSettingsList::SetFavoriteName(DriverUiContext* ctx, const WCHAR* name)
{
    lstrcpynW(Private(ctx).FavoriteName, name, kTextChars);
}

// The combo box text, trimmed; returns its length.
int QuickSettingsList::ComboText(WCHAR (&text)[kTextChars]) const
{
    text[0] = 0;
    // GetDlgItemTextW truncates to kTextChars - 1 characters, so text is always terminated even
    // when the box holds more.
    GetDlgItemTextW(page_, kCombo, text, kTextChars);
    TrimBlanks(text);
    return lstrlenW(text);
}

bool QuickSettingsList::Shows(const WCHAR* name) const
{
    WCHAR text[kTextChars];
    ComboText(text);
    return Same(text, name);
}

void QuickSettingsList::DisableButtons()
{
    saveButton.Enable(FALSE);
    deleteButton.Enable(FALSE);
}

void QuickSettingsList::ReadEnglishDefaultsName(const DriverUiContext* ctx)
{
    englishDefaultsName_[0] = 0;
    WCHAR path[MAX_PATH];
    if (!BuildEnglishResourceDllPath(path))
        return;
    HMODULE english = LoadLibraryExW(path, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!english)
        return;
    WCHAR name[kProfileNameChars] = {};
    LoadStringW(english, IDS_DEFAULT_SETTINGS, name, kProfileNameChars);
    FreeLibrary(english);
    // The name is kept only when it differs from the loaded library's string; otherwise it stays
    // empty and StoredUnderEnglishDefaults is false for every name.
    if (name[0] && !IsPageString(ctx, name, IDS_DEFAULT_SETTINGS))
        lstrcpynW(englishDefaultsName_, name, kProfileNameChars);
}

bool QuickSettingsList::StoredUnderEnglishDefaults(const WCHAR* stored) const
{
    return englishDefaultsName_[0] && Same(stored, englishDefaultsName_);
}

// The name the page shows for quick settings stored under that name.
void QuickSettingsList::ShownName(const DriverUiContext* ctx, const WCHAR* stored, WCHAR (&shown)[kTextChars]) const
{
    if (StoredUnderEnglishDefaults(stored))
        LoadPageString(ctx, IDS_DEFAULT_SETTINGS, shown, kTextChars);
    else
        lstrcpynW(shown, stored, kTextChars);
}

void QuickSettingsList::ShowName(const DriverUiContext* ctx, const WCHAR* stored) const
{
    WCHAR shown[kTextChars];
    ShownName(ctx, stored, shown);
    SetDlgItemTextW(page_, kCombo, shown);
}

// The text of list entry index (empty when there is none) and, in stored, the name its quick settings are
// stored under.
void QuickSettingsList::Entry(int index, WCHAR (&shown)[kTextChars], WCHAR (&stored)[kTextChars]) const
{
    HWND list = GetDlgItem(page_, kCombo);
    shown[0] = 0;
    // The length check keeps CB_GETLBTEXT from writing past shown; an entry of kTextChars
    // characters or more reads as empty.
    if (index >= 0 && SendMessageW(list, CB_GETLBTEXTLEN, index, 0) < kTextChars)
        SendMessageW(list, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(shown));
    // A marked entry shows the loaded library's name but hands back the English stored name, so
    // store lookups use what the store actually holds.
    if (index >= 0 && SendMessageW(list, CB_GETITEMDATA, index, 0) == kStoredUnderEnglishDefaults)
        lstrcpynW(stored, englishDefaultsName_, kTextChars);
    else
        lstrcpynW(stored, shown, kTextChars);
}

// The list entry of the quick settings stored under that name, or -1; like the list's own search, letter case
// does not count.
int QuickSettingsList::FindEntry(const WCHAR* stored) const
{
    const int count = static_cast<int>(SendDlgItemMessageW(page_, kCombo, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        WCHAR shown[kTextChars], name[kTextChars];
        Entry(i, shown, name);
        // The comparison uses stored names, so a marked entry is found by its English name and not
        // by the text it shows.
        if (lstrcmpiW(name, stored) == 0)
            return i;
    }
    return -1;
}

int QuickSettingsList::AddEntry(const DriverUiContext* ctx, const WCHAR* stored) const
{
    WCHAR shown[kTextChars];
    ShownName(ctx, stored, shown);
    HWND list = GetDlgItem(page_, kCombo);
    const int index = static_cast<int>(SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(shown)));
    // The mark is set only when CB_ADDSTRING succeeded; a negative index is returned to the caller
    // unchanged.
    if (index >= 0 && StoredUnderEnglishDefaults(stored))
        SendMessageW(list, CB_SETITEMDATA, index, kStoredUnderEnglishDefaults);
    return index;
}

// The stored name of the quick settings the combo box names: the chosen entry's while the box shows its text,
// else the text itself; returns its length.
int QuickSettingsList::ComboName(WCHAR (&stored)[kTextChars]) const
{
    WCHAR text[kTextChars], shown[kTextChars];
    ComboText(text);
    Entry(static_cast<int>(SendDlgItemMessageW(page_, kCombo, CB_GETCURSEL, 0, 0)), shown, stored);
    // When the user has edited the text away from the chosen entry, the typed text wins. For
    // example, with "Draft" chosen and the box edited to "Draft2", the result is "Draft2".
    if (!shown[0] || !Same(text, shown))
        lstrcpynW(stored, text, kTextChars);
    return lstrlenW(stored);
}

std::unique_ptr<DriverUiContext> QuickSettingsList::LoadDriverDefaults(DriverUiContext* ctx,
                                                                       WCHAR (&name)[kTextChars]) const
{
    LoadPageString(ctx, IDS_DEFAULT_SETTINGS, name, kTextChars);
    std::unique_ptr<DriverUiContext> scratch = ScratchContext(ctx);
    ProfileStore store;
    if (!scratch || !store.Load(name, scratch.get()))
        return nullptr;
    return scratch;
}

bool QuickSettingsList::Fill(DriverUiContext* ctx)
{
    ProfileStore store;
    bool filled = false;
    if (store.Init()) {
        // An empty store first gets the current settings under FavoriteName, but only when that
        // name fits the store's name limit. This way the list never starts empty.
        if (store.Count() == 0 && lstrlenW(Private(ctx).FavoriteName) <= SettingsStore::kMaxNameChars) {
            store.Save(Private(ctx).FavoriteName, ctx);
            store.SaveCurrent(Private(ctx).FavoriteName, ctx);
        }
        NameList names;
        const int count = store.List(&names, NameList::kSlots);
        SendDlgItemMessageW(page_, kCombo, CB_RESETCONTENT, 0, 0);
        for (int i = 0; i < count; ++i)
            AddEntry(ctx, names.names[i]);
        // No entry is left selected after filling; ShowCurrent selects one later.
        SendDlgItemMessageW(page_, kCombo, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
        filled = true;
    }
    DisableButtons();
    selectionMade_ = false;
    return filled;
}

// The stored quick settings of the driver defaults and of the current name exist before the list is shown.
void QuickSettingsList::EnsureStartProfiles(DriverUiContext* ctx) const
{
    std::unique_ptr<DriverUiContext> defaults(new (std::nothrow) DriverUiContext());
    if (!defaults || !CopyDriverDefaultContext(defaults.get()))
        return;
    WCHAR initialName[kTextChars];
    lstrcpynW(initialName, defaults->privatePart->FavoriteName, kTextChars);
    WCHAR untitled[kProfileNameChars];
    GetDefaultProfileName(ctx, untitled);
    const DEVMODEW& dm = Public(ctx);
    // The English name of the driver defaults names them too.
    const bool defaultsName =
        Same(Private(ctx).FavoriteName, initialName) || StoredUnderEnglishDefaults(Private(ctx).FavoriteName);
    // A defaults name counts as truthful only while paper, duplex and source still equal the
    // country default paper, simplex and automatic source. Any difference renames the sheet's
    // settings to the untitled name.
    if (defaultsName &&
        !(dm.dmPaperSize == CountryDefaultPaper() && dm.dmDuplex == DMDUP_SIMPLEX && dm.dmDefaultSource == DMBIN_AUTO))
        SetFavoriteName(ctx, untitled);

    ProfileStore store;
    std::unique_ptr<DriverUiContext> scratch = ScratchContext(ctx);
    if (!scratch || !store.Init())
        return;
    // Made only where missing: what another sheet stored meanwhile under the name stays.
    if (!store.Load(initialName, scratch.get()))
        store.Save(initialName, defaults.get(), false);
    const WCHAR* favorite = Private(ctx).FavoriteName;
    // The untitled name is never stored, since it stands for settings that match no quick
    // settings.
    if (!store.Load(favorite, scratch.get()) && !Same(favorite, untitled))
        store.Save(favorite, ctx, false);
}

void QuickSettingsList::Prepare(HWND page, DriverUiContext* ctx)
{
    page_ = page;
    ReadEnglishDefaultsName(ctx);
    EnsureStartProfiles(ctx);
}

void QuickSettingsList::Bind()
{
    saveButton.Bind(page_, IDC_BASIC_SAVE);
    deleteButton.Bind(page_, IDC_BASIC_DELETE);
    // CB_LIMITTEXT is sent only when the combo box was found.
    if (combo.Bind(page_, kCombo))
        SendMessageW(combo.window, CB_LIMITTEXT, 16, 0);
}

void QuickSettingsList::ShowCurrent(DriverUiContext* ctx)
{
    WCHAR untitled[kProfileNameChars];
    GetDefaultProfileName(ctx, untitled);
    const int index = FindEntry(Private(ctx).FavoriteName);
    // An unlisted FavoriteName is replaced by the untitled name. Index -1 then clears the
    // selection, and the box shows the untitled text.
    if (index < 0)
        SetFavoriteName(ctx, untitled);
    SendDlgItemMessageW(page_, kCombo, CB_SETCURSEL, index, 0);
    ShowName(ctx, Private(ctx).FavoriteName);
    // Entry 0 is never deletable; Delete protects it as well.
    deleteButton.Enable(index > 0);
}

void QuickSettingsList::RememberShownName()
{
    WCHAR text[kTextChars];
    ComboText(text);
    lstrcpynW(currentName_, text, 260);
}

void QuickSettingsList::ShowUntitled(DriverUiContext* ctx)
{
    WCHAR untitled[kProfileNameChars];
    GetDefaultProfileName(ctx, untitled);
    SetFavoriteName(ctx, untitled);
    // Before Prepare has set page_, only FavoriteName changes.
    if (!page_)
        return;
    WCHAR text[kTextChars] = {};
    GetDlgItemTextW(page_, kCombo, text, kTextChars);
    // Returning early here keeps the user's selection and caret when the box already shows the
    // untitled name.
    if (Same(text, untitled))
        return;
    DisableButtons();
    SendDlgItemMessageW(page_, kCombo, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    SetDlgItemTextW(page_, kCombo, untitled);
    lstrcpynW(currentName_, untitled, 260);
    // The whole untitled text is selected, so typing replaces it.
    SendDlgItemMessageW(page_, kCombo, CB_SETEDITSEL, 0, MAKELPARAM(0, lstrlenW(untitled)));
}

void QuickSettingsList::Chosen(Host* host, DriverUiContext* ctx)
{
    HWND page = page_;
    // Setting this flag stops CBN_CLOSEUP from writing FavoriteName back over the new choice.
    selectionMade_ = true;
    const int index = static_cast<int>(SendDlgItemMessageW(page, kCombo, CB_GETCURSEL, 0, 0));
    if (index < 0) {
        saveButton.Enable(FALSE);
        return;
    }
    WCHAR shown[kTextChars], name[kTextChars];
    Entry(index, shown, name);
    TrimBlanks(name);
    if (!name[0]) {
        ShowMessageById(page, ctx, IDS_PROFILE_CHOOSE, IDS_PROFILES_CAPTION, MB_ICONWARNING);
        return;
    }
    if (Same(Private(ctx).FavoriteName, name)) {
        saveButton.Enable(FALSE);
        deleteButton.Enable(Same(currentName_, shown) && index > 0);
        lstrcpynW(currentName_, shown, 260);
    }
    ProfileStore store;
    // The stored settings are loaded straight into the sheet's context. On failure FavoriteName is
    // left as it was, although settings may already have changed.
    if (!store.Load(name, ctx)) {
        ShowMessageById(page, ctx, IDS_PROFILES_UNREADABLE, IDS_PROFILES_CAPTION, MB_ICONWARNING);
        return;
    }
    SetFavoriteName(ctx, name);
    DEVMODEW& dm = Public(ctx);
    if (dm.dmPaperSize >= kFirstCustomPaper) {
        // The profile's custom paper may have been deleted since it was stored.
        bool found = false;
        const std::vector<CustomPaperRecord> papers = LoadAllCustomPapers();
        // Only the first 16 custom paper records are compared; an id not among them falls back to
        // the country default paper.
        for (size_t i = 0; i < papers.size() && i < 16 && !found; ++i)
            found = papers[i].paperId == dm.dmPaperSize;
        if (!found)
            SetStandardPaper(&dm, CountryDefaultPaper());
    }
    const std::vector<WatermarkRecord> watermarks = LoadAllWatermarks();
    bool watermarkFound = false;
    for (const WatermarkRecord& record : watermarks)
        watermarkFound = watermarkFound || record.id == Private(ctx).WatermarkData.id;
    // A watermark id that matches no stored record is replaced by the first record. With no
    // records at all, the id is kept.
    if (!watermarkFound && !watermarks.empty())
        SetFeatureByName(ctx, "WatermarkData", &watermarks.front(), sizeof(WatermarkRecord));
    host->ShowSettings(ctx);
    lstrcpynW(currentName_, shown, 260);
    // Printer defaults always take the country default paper, whatever was stored, and cannot be
    // deleted.
    if (IsPageString(ctx, name, IDS_PRINTER_DEFAULTS)) {
        SetStandardPaper(&dm, CountryDefaultPaper());
        deleteButton.Enable(FALSE);
    }
    saveButton.Enable(FALSE);
    host->ApplyReadOnly(ctx);
    // The page is marked changed before the snapshot is refreshed, so later edits are measured
    // against the loaded settings.
    SendPageChanged(page);
    host->RefreshSnapshot(ctx);
}

void QuickSettingsList::Save(DriverUiContext* ctx)
{
    HWND page = page_;
    WCHAR name[kTextChars];
    if (ComboText(name) == 0) {
        ShowMessageById(page, ctx, IDS_PROFILE_NAME_NEEDED, IDS_WARNING, MB_OK);
        return;
    }
    ProfileStore store;
    int count = store.Count();
    // A full store rejects every save, including a replacement of an existing name.
    if (count >= store.MaxEntries()) {
        ShowMessageById(page, ctx, IDS_PROFILES_FULL, IDS_WARNING, MB_ICONWARNING);
        return;
    }
    NameList names;
    bool replacing = false;
    if (count > 0 && store.List(&names, NameList::kSlots) > 0 && names.Contains(name)) {
        if (ShowMessageById(page, ctx, IDS_PROFILE_REPLACE, IDS_WARNING, MB_ICONWARNING | MB_YESNO) != IDYES)
            return;
        replacing = true;
    }
    // The record carries its own name; the sheet keeps its former one when the record cannot be stored.
    PrivateDevmode& priv = Private(ctx);
    WCHAR previous[kTextChars];
    lstrcpynW(previous, priv.FavoriteName, kTextChars);
    // The name is cut to the store's limit before saving, so the list entry and FavoriteName carry
    // the shortened name.
    lstrcpynW(priv.FavoriteName, name, SettingsStore::kMaxNameChars);
    // Quick settings of this name stored in another sheet since the list was read are replaced only when the
    // user says so.
    int saved = store.Save(priv.FavoriteName, ctx, replacing);
    if (saved == kStoreNameTaken &&
        ShowMessageById(page, ctx, IDS_PROFILE_REPLACE, IDS_WARNING, MB_ICONWARNING | MB_YESNO) == IDYES) {
        replacing = true;
        saved = store.Save(priv.FavoriteName, ctx, true);
    }
    // Any result other than 1 restores the former name. A declined replacement leaves
    // kStoreNameTaken and returns silently; other failures are reported.
    if (saved != 1) {
        SetFavoriteName(ctx, previous);
        if (saved != kStoreNameTaken)
            ShowMessageById(page, ctx, IDS_PROFILES_UNREADABLE, IDS_PROFILES_CAPTION, MB_ICONWARNING);
        return;
    }
    if (replacing) {
        // The old entry is removed before the new one is added, so a replaced name appears only
        // once.
        const int old = FindEntry(priv.FavoriteName);
        if (old >= 0)
            SendDlgItemMessageW(page, kCombo, CB_DELETESTRING, old, 0);
    }
    const int added = AddEntry(ctx, priv.FavoriteName);
    SendDlgItemMessageW(page, kCombo, CB_SETCURSEL, added, 0);
    WCHAR shown[kTextChars];
    ShownName(ctx, priv.FavoriteName, shown);
    lstrcpynW(currentName_, shown, 260);
    saveButton.Enable(FALSE);
    // Delete is enabled only when the new entry did not land at index 0.
    deleteButton.Enable(added > 0);
    SendPageChanged(page);
}

void QuickSettingsList::Delete(Host* host, DriverUiContext* ctx)
{
    HWND page = page_;
    WCHAR name[kTextChars];
    if (ComboName(name) == 0)
        return;
    ProfileStore store;
    NameList names;
    // When the name is the first entry the store is not listed and count stays 0, so the check
    // below reports that the default settings cannot be deleted. A name elsewhere takes the
    // store's count instead.
    const int count = FindEntry(name) == 0 ? 0 : store.List(&names, NameList::kSlots);
    if (count < 0 || (count == 0 && FindEntry(name) != 0)) {
        ShowMessageBox(page, L"Get setting error", L"Error", MB_OK);
        return;
    }
    // A store holding one quick setting or fewer keeps it.
    if (count <= 1) {
        ShowMessageBox(page, L"The default settings can not be deleted", L"Error", MB_OK);
        return;
    }
    // A name that was typed but never stored deletes nothing.
    if (!names.Contains(name))
        return;
    if (!store.Remove(name)) {
        ShowMessageById(page, ctx, IDS_PROFILES_UNREADABLE, IDS_PROFILES_CAPTION, MB_ICONWARNING);
        return;
    }
    const int index = FindEntry(name);
    if (index >= 0)
        SendDlgItemMessageW(page, kCombo, CB_DELETESTRING, index, 0);
    // The host redraws the page's controls, and ShowCurrent among them moves FavoriteName to the
    // untitled name if it named the deleted entry.
    host->ShowSettings(ctx);
    SendPageChanged(page);
}

void QuickSettingsList::Typed(Host* host, DriverUiContext* ctx)
{
    HWND page = page_;
    WCHAR text[kTextChars];
    if (ComboText(text) > 0) {
        // Forbidden characters are removed at once and the caret goes to the end. Save stays as it
        // was until valid text is typed.
        if (!IsValidName(text)) {
            StripForbiddenChars(text);
            SetDlgItemTextW(page, kCombo, text);
            const int end = lstrlenW(text);
            SendDlgItemMessageW(page, kCombo, CB_SETEDITSEL, 0, MAKELPARAM(end, end));
            return;
        }
        WCHAR untitled[kProfileNameChars];
        GetDefaultProfileName(ctx, untitled);
        // The printer defaults name and the untitled name are never offered for saving.
        const bool storable = !IsPageString(ctx, text, IDS_PRINTER_DEFAULTS) && !Same(text, untitled);
        saveButton.Enable(storable);
        if (storable)
            lstrcpynW(currentName_, text, 260);
        deleteButton.Enable(FALSE);
    }
    host->RefreshSnapshot(ctx);
}

void QuickSettingsList::ComboCommand(Host* host, DriverUiContext* ctx, int code)
{
    HWND page = page_;
    switch (code) {
    case CBN_EDITCHANGE:
        Typed(host, ctx);
        break;
    case CBN_KILLFOCUS: {
        WCHAR text[kTextChars];
        // A box left empty gets back the last remembered name, fully selected, and that name is
        // then checked in place of the empty text.
        if (ComboText(text) == 0) {
            SetDlgItemTextW(page, kCombo, currentName_);
            SendDlgItemMessageW(page, kCombo, CB_SETEDITSEL, 0, MAKELPARAM(0, -1));
            lstrcpynW(text, currentName_, kTextChars);
        }
        WCHAR untitled[kProfileNameChars];
        GetDefaultProfileName(ctx, untitled);
        if (Same(text, untitled))
            saveButton.Enable(FALSE);
        break;
    }
    case CBN_DROPDOWN:
        selectionMade_ = false;
        break;
    case CBN_CLOSEUP:
        // Closing the list without a choice puts FavoriteName's shown name back in place of any
        // text that browsing the list left in the box.
        if (!selectionMade_) {
            ShowName(ctx, Private(ctx).FavoriteName);
            InvalidateRect(GetDlgItem(page, kCombo), nullptr, TRUE);
        }
        break;
    case CBN_SELENDCANCEL: {
        const int index = static_cast<int>(SendDlgItemMessageW(page, kCombo, CB_GETCURSEL, 0, 0));
        WCHAR name[kTextChars] = {};
        if (index >= 0 && SendDlgItemMessageW(page, kCombo, CB_GETLBTEXTLEN, index, 0) < kTextChars)
            SendDlgItemMessageW(page, kCombo, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(name));
        // Cancelling on the driver defaults entry leaves both buttons disabled.
        if (IsPageString(ctx, name, IDS_DEFAULT_SETTINGS))
            DisableButtons();
        break;
    }
    case CBN_SELCHANGE:
        Chosen(host, ctx);
        break;
    default:
        break;
    }
}
