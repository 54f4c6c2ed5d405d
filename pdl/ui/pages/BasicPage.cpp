#include "BasicPage.h"

#include "PageHelpers.h"
#include "PaperTables.h"
#include "Pcl6PictureRes.h"
#include "Pcl6Support.h"
#include "Pcl6UiRes.h"
#include "SettingsDamageNotice.h"
#include "SettingsStore.h"
#include "UserSettingsFile.h"

#include <prsht.h>

#include <cstdlib>
#include <new>

namespace {

enum : int {
    kCollate = IDC_BASIC_COLLATE,
    kProfileCombo = IDC_BASIC_PROFILE_COMBO,
    kCopiesLabel = IDC_BASIC_COPIES_LABEL,
    kCopiesEdit = IDC_BASIC_COPIES_EDIT,
    kCopiesSpin = IDC_BASIC_COPIES_SPIN,
    kRestore = IDC_RESTORE_DEFAULTS,
    kLongEdge = IDC_BASIC_LONG_EDGE,
    kCollatePicture = IDC_BASIC_COLLATE_PICTURE,
    kSave = IDC_BASIC_SAVE,
    kDelete = IDC_BASIC_DELETE,
    kOneSided = IDC_BASIC_ONE_SIDED,
    kShortEdge = IDC_BASIC_SHORT_EDGE,
    kRes600 = IDC_BASIC_RES600,
    kRes1200 = IDC_BASIC_RES1200,
    kOpposite = IDC_BASIC_OPPOSITE,
    kQualityCheck = IDC_BASIC_QUALITY_CHECK,
    kDuplexIcon = IDC_BASIC_DUPLEX_ICON,
    kOppositeIcon = IDC_BASIC_OPPOSITE_ICON,
    kPicture = IDC_BASIC_PICTURE,
};

enum : UINT {
    kDefaultProfileString = IDS_DEFAULT_SETTINGS,
    kPrinterDefaultsString = IDS_PRINTER_DEFAULTS,
    kWarningCaption = IDS_WARNING,
    kProfilesCaption = IDS_PROFILES_CAPTION,
    kNameNeededMessage = IDS_PROFILE_NAME_NEEDED,
};

constexpr int kFavoriteNameChars = 256;     // FavoriteName with its terminator
constexpr int kComboTextChars = 256;

const CaptionRow kCaptions[] = {
    {kSave, IDS_PROFILE_SAVE}, {kDelete, IDS_PROFILE_DELETE}, {kCopiesLabel, IDS_COPIES_LABEL},
    {kCollate, IDS_COLLATE}, {kRes600, IDS_RES600}, {kRes1200, IDS_RES1200},
    {IDC_BASIC_PROFILE_GROUP, IDS_PROFILE_GROUP}, {IDC_BASIC_COPIES_GROUP, IDS_COPIES_GROUP},
    {IDC_BASIC_RESOLUTION_GROUP, IDS_RESOLUTION}, {kOpposite, IDS_OPPOSITE}, {kOneSided, IDS_ONE_SIDED},
    {kLongEdge, IDS_TWO_SIDED_LONG_EDGE}, {kShortEdge, IDS_TWO_SIDED_SHORT_EDGE},
    {IDC_BASIC_DUPLEX_GROUP, IDS_DUPLEX_GROUP}, {kRestore, IDS_RESTORE_DEFAULTS},
    {IDC_BASIC_DUPLEX_TITLE, IDS_DUPLEX_TITLE}, {kQualityCheck, IDS_QUALITY_CHECK},
};

const HelpTopic kHelpTopics[] = {
    {kProfileCombo, 3091}, {kSave, 3091}, {kDelete, 3091}, {kOneSided, 1109}, {kLongEdge, 1109}, {kShortEdge, 1109},
    {IDC_BASIC_DUPLEX_TITLE, 1109}, {kCopiesEdit, 1154}, {kCollate, 1154}, {kOpposite, 1154}, {kRes600, 1155},
    {kRes1200, 1155}, {kQualityCheck, 1155}, {kRestore, 2001},
};

// Every control that changes a setting or a stored quick setting, and their labels: disabled on a read-only
// sheet.
const int kEditingControls[] = {kProfileCombo, kSave,   kDelete,  kCopiesLabel, kCopiesEdit,  kCopiesSpin,
                                kCollate,      kRes600, kRes1200, kQualityCheck, kOneSided,   kLongEdge,
                                kShortEdge,    kOpposite, kRestore};

PrivateDevmode& Private(DriverUiContext* ctx) { return *ctx->privatePart; }
DEVMODEW& Public(DriverUiContext* ctx) { return *ctx->publicPart; }

bool Same(const WCHAR* a, const WCHAR* b) { return lstrcmpW(a, b) == 0; }

bool IsPageString(const DriverUiContext* ctx, const WCHAR* text, UINT id)
{
    WCHAR name[kComboTextChars];
    LoadPageString(ctx, id, name, kComboTextChars);
    return Same(text, name);
}

void SetFavoriteName(DriverUiContext* ctx, const WCHAR* name)
{
    lstrcpynW(Private(ctx).FavoriteName, name, kFavoriteNameChars);
}

// The combo box text, trimmed; returns its length.
int ComboText(HWND page, WCHAR (&text)[kComboTextChars])
{
    text[0] = 0;
    GetDlgItemTextW(page, kProfileCombo, text, kComboTextChars);
    TrimBlanks(text);
    return lstrlenW(text);
}

// Quick settings stored under the English library's name of the driver defaults (a printer whose settings were
// first written in English keeps that name in its DEVMODE and in the user's store) are listed and shown under
// the loaded library's name; the list entry's item data marks them, and their stored name stays.
constexpr LPARAM kStoredUnderEnglishDefaults = 1;

void ReadEnglishDefaultsName(BasicPage* self, const DriverUiContext* ctx)
{
    self->englishDefaultsName[0] = 0;
    WCHAR path[MAX_PATH];
    if (!BuildEnglishResourceDllPath(path))
        return;
    HMODULE english = LoadLibraryExW(path, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!english)
        return;
    WCHAR name[kProfileNameChars] = {};
    LoadStringW(english, kDefaultProfileString, name, kProfileNameChars);
    FreeLibrary(english);
    if (name[0] && !IsPageString(ctx, name, kDefaultProfileString))
        lstrcpynW(self->englishDefaultsName, name, kProfileNameChars);
}

bool StoredUnderEnglishDefaults(const BasicPage* self, const WCHAR* stored)
{
    return self->englishDefaultsName[0] && Same(stored, self->englishDefaultsName);
}

// The name the page shows for quick settings stored under that name.
void ShownProfileName(const BasicPage* self, const DriverUiContext* ctx, const WCHAR* stored,
                      WCHAR (&shown)[kComboTextChars])
{
    if (StoredUnderEnglishDefaults(self, stored))
        LoadPageString(ctx, kDefaultProfileString, shown, kComboTextChars);
    else
        lstrcpynW(shown, stored, kComboTextChars);
}

void ShowProfileName(const BasicPage* self, const DriverUiContext* ctx, const WCHAR* stored)
{
    WCHAR shown[kComboTextChars];
    ShownProfileName(self, ctx, stored, shown);
    SetDlgItemTextW(self->page, kProfileCombo, shown);
}

// The text of list entry index (empty when there is none) and, in stored, the name its quick settings are
// stored under.
void ProfileEntry(const BasicPage* self, int index, WCHAR (&shown)[kComboTextChars], WCHAR (&stored)[kComboTextChars])
{
    HWND combo = GetDlgItem(self->page, kProfileCombo);
    shown[0] = 0;
    if (index >= 0 && SendMessageW(combo, CB_GETLBTEXTLEN, index, 0) < kComboTextChars)
        SendMessageW(combo, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(shown));
    if (index >= 0 && SendMessageW(combo, CB_GETITEMDATA, index, 0) == kStoredUnderEnglishDefaults)
        lstrcpynW(stored, self->englishDefaultsName, kComboTextChars);
    else
        lstrcpynW(stored, shown, kComboTextChars);
}

// The list entry of the quick settings stored under that name, or -1; like the list's own search, letter case
// does not count.
int FindProfileEntry(const BasicPage* self, const WCHAR* stored)
{
    const int count = static_cast<int>(SendDlgItemMessageW(self->page, kProfileCombo, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        WCHAR shown[kComboTextChars], name[kComboTextChars];
        ProfileEntry(self, i, shown, name);
        if (lstrcmpiW(name, stored) == 0)
            return i;
    }
    return -1;
}

int AddProfileEntry(const BasicPage* self, const DriverUiContext* ctx, const WCHAR* stored)
{
    WCHAR shown[kComboTextChars];
    ShownProfileName(self, ctx, stored, shown);
    HWND combo = GetDlgItem(self->page, kProfileCombo);
    const int index = static_cast<int>(SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(shown)));
    if (index >= 0 && StoredUnderEnglishDefaults(self, stored))
        SendMessageW(combo, CB_SETITEMDATA, index, kStoredUnderEnglishDefaults);
    return index;
}

// The stored name of the quick settings the combo box names: the chosen entry's while the box shows its text,
// else the text itself; returns its length.
int ComboProfileName(const BasicPage* self, WCHAR (&stored)[kComboTextChars])
{
    WCHAR text[kComboTextChars], shown[kComboTextChars];
    ComboText(self->page, text);
    ProfileEntry(self, static_cast<int>(SendDlgItemMessageW(self->page, kProfileCombo, CB_GETCURSEL, 0, 0)), shown,
                 stored);
    if (!shown[0] || !Same(text, shown))
        lstrcpynW(stored, text, kComboTextChars);
    return lstrlenW(stored);
}

// A context of its own over a copy of the sheet's settings, for quick settings read without changing the sheet.
std::unique_ptr<DriverUiContext> ScratchContext(DriverUiContext* ctx)
{
    std::unique_ptr<DriverUiContext> scratch(new (std::nothrow) DriverUiContext());
    if (!scratch)
        return nullptr;
    scratch->devmode.pub = Public(ctx);
    scratch->devmode.priv = Private(ctx);
    scratch->publicPart = &scratch->devmode.pub;
    scratch->privatePart = &scratch->devmode.priv;
    lstrcpynW(scratch->driverName, ctx->driverName, 260);
    return scratch;
}

// Papers that can be printed on both sides.
bool IsTwoSidedPaper(int code)
{
    const PaperIndexMap map;
    const int row = map.RowOf(code);
    return row >= 0 && (PaperDuplexTable[row].longEdge == 1 || PaperDuplexTable[row].shortEdge == 1);
}

UINT OrientationPictureId(const DEVMODEW& dm)
{
    const bool portrait = dm.dmOrientation == DMORIENT_PORTRAIT;
    switch (dm.dmDuplex) {
    case DMDUP_VERTICAL: return portrait ? IDB_DUPLEX_PORTRAIT_LONG_EDGE : IDB_DUPLEX_LANDSCAPE_LONG_EDGE;
    case DMDUP_HORIZONTAL: return portrait ? IDB_DUPLEX_PORTRAIT_SHORT_EDGE : IDB_DUPLEX_LANDSCAPE_SHORT_EDGE;
    default: return portrait ? IDB_DUPLEX_PORTRAIT_ONE_SIDED : IDB_DUPLEX_LANDSCAPE_ONE_SIDED;
    }
}

void ShowOrientationPicture(BasicPage* self, DriverUiContext* ctx)
{
    HWND picture = GetDlgItem(self->page, kPicture);
    if (!picture || !ctx->imageLibrary)
        return;
    auto bitmap = static_cast<HBITMAP>(
        LoadImageW(ctx->imageLibrary, MAKEINTRESOURCEW(OrientationPictureId(Public(ctx))), IMAGE_BITMAP, 0, 0, 0));
    if (!bitmap)
        return;
    auto previous = reinterpret_cast<HBITMAP>(
        SendMessageW(picture, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap)));
    if (previous && previous != self->picture)
        DeleteObject(previous);   // a copy the control made of an earlier picture
    if (self->picture)
        DeleteObject(self->picture);
    self->picture = bitmap;
}

void RedrawCollatePicture(HWND page)
{
    if (HWND picture = GetDlgItem(page, kCollatePicture))
        InvalidateRect(picture, nullptr, TRUE);
}

UINT CollatePictureId(DriverUiContext* ctx)
{
    const int opposite = Private(ctx).Opposite;
    if (Public(ctx).dmCollate == 1)
        return opposite == 1 ? IDB_COLLATED_OPPOSITE : IDB_COLLATED;
    if (opposite == 1)
        return IDB_UNCOLLATED_OPPOSITE;
    return opposite ? IDB_COLLATED : IDB_UNCOLLATED;
}

void ApplyReadOnly(HWND page, DriverUiContext* ctx)
{
    if (ctx->readOnly)
        DisableControls(page, kEditingControls, sizeof kEditingControls / sizeof kEditingControls[0]);
}

void ShowDuplexAvailability(BasicPage* self, bool available)
{
    self->duplexAvailable = available ? 1 : 0;
    self->duplexGroup.Enable(available);
    ShowControl(self->page, kDuplexIcon, !available);
}

void ShowOppositeAvailability(BasicPage* self, DriverUiContext* ctx)
{
    const bool blocked = Public(ctx).dmDuplex > 1 || Private(ctx).Duplex == kPrivateDuplex;
    self->oppositeCheck.Enable(!blocked);
    ShowControl(self->page, kOppositeIcon, blocked);
}

bool TwoSidedAllowed(DriverUiContext* ctx)
{
    const DEVMODEW& dm = Public(ctx);
    const PrivateDevmode& priv = Private(ctx);
    return dm.dmMediaType == 1 && GetDuplexConflict(dm.dmPaperSize, DMDUP_VERTICAL) < 0 && priv.Opposite == 0 &&
           priv.MultipleUp != 22 && priv.SimpleBookle != 1;
}

// The controls from the DEVMODE.
void Refresh(BasicPage* self, DriverUiContext* ctx)
{
    HWND page = self->page;
    DEVMODEW& dm = Public(ctx);
    PrivateDevmode& priv = Private(ctx);
    WCHAR untitled[kProfileNameChars];
    GetDefaultProfileName(ctx, untitled);

    const int index = FindProfileEntry(self, priv.FavoriteName);
    if (index < 0)
        SetFavoriteName(ctx, untitled);
    SendDlgItemMessageW(page, kProfileCombo, CB_SETCURSEL, index, 0);
    ShowProfileName(self, ctx, priv.FavoriteName);
    self->deleteButton.Enable(index > 0);

    if (dm.dmCopies < 1)
        dm.dmCopies = 1;
    self->copiesEdit.SetValue(dm.dmCopies);
    self->resolutionGroup.SelectById(dm.dmPrintQuality == 1200 ? kRes1200 : kRes600);
    if (IsPageString(ctx, priv.FavoriteName, kPrinterDefaultsString)) {
        self->duplexGroup.Enable(TRUE);
        ShowControl(page, kDuplexIcon, false);
        ShowControl(page, kOppositeIcon, false);
    }
    self->collateCheck.SetChecked(dm.dmCollate == 1);
    self->collateCheck.Enable(TRUE);
    self->oppositeCheck.SetChecked(priv.Opposite != 0);
    self->qualityCheck.SetChecked(priv.QualityCheck != 0);

    if (GetDuplexConflict(dm.dmPaperSize, DMDUP_VERTICAL) < 1) {
        self->duplexAvailable = priv.Opposite == 0 && dm.dmMediaType == 1 && priv.MultipleUp != 22 &&
                                priv.SimpleBookle != 1;
    } else {
        dm.dmDuplex = DMDUP_SIMPLEX;
        self->duplexAvailable = 0;
    }
    ShowOrientationPicture(self, ctx);
    ReportOneSided(ctx, dm.dmDuplex != DMDUP_VERTICAL && dm.dmDuplex != DMDUP_HORIZONTAL);
    self->duplexGroup.SelectById(dm.dmDuplex == DMDUP_VERTICAL ? kLongEdge
                                 : dm.dmDuplex == DMDUP_HORIZONTAL ? kShortEdge
                                                                   : kOneSided);
    ShowDuplexAvailability(self, self->duplexAvailable != 0);
    ShowOppositeAvailability(self, ctx);
    SetDefaultSourceFromTray(priv.SourceTray, ctx);
    RedrawCollatePicture(page);
    ApplyReadOnly(page, ctx);
}

// One-sided printing chosen.
void ChooseOneSided(BasicPage* self, DriverUiContext* ctx)
{
    DEVMODEW& dm = Public(ctx);
    if (dm.dmDuplex == DMDUP_SIMPLEX)
        return;
    self->duplexGroup.SelectById(kOneSided);
    dm.dmDuplex = DMDUP_SIMPLEX;
    self->SyncProfileName(ctx);
    SendPageChanged(self->page);
    ReportOneSided(ctx, true);
    self->oppositeCheck.Enable(TRUE);
    ShowControl(self->page, kOppositeIcon, false);
    ShowOrientationPicture(self, ctx);
}

// Long-edge (mode 2) or short-edge (mode 3) printing chosen: only for papers that allow it, and never with 22
// pages per sheet.
void ChooseTwoSided(BasicPage* self, DriverUiContext* ctx, int mode)
{
    DEVMODEW& dm = Public(ctx);
    if (dm.dmDuplex == mode)
        return;
    HWND page = self->page;
    const PaperIndexMap map;
    const int row = map.RowOf(dm.dmPaperSize);
    const bool allowed =
        row < 0 || (mode == DMDUP_VERTICAL ? PaperDuplexTable[row].longEdge : PaperDuplexTable[row].shortEdge) == 1;
    auto keepOneSided = [&] {
        self->duplexGroup.SelectById(kOneSided);
        dm.dmDuplex = DMDUP_SIMPLEX;
        ReportOneSided(ctx, true);
        self->SyncProfileName(ctx);
        ShowOppositeAvailability(self, ctx);
        ShowOrientationPicture(self, ctx);
        SendPageChanged(page);
    };
    if (!allowed) {
        ShowPaperDuplexMessage(page, ctx);
        keepOneSided();
        return;
    }
    dm.dmMediaType = 1;
    ReportOneSided(ctx, false);
    self->SyncProfileName(ctx);
    if (Private(ctx).MultipleUp == 22) {
        ShowMessage5032(page, ctx);
        keepOneSided();
        return;
    }
    self->oppositeCheck.Enable(FALSE);
    ShowControl(page, kOppositeIcon, true);
    self->duplexGroup.SelectById(mode == DMDUP_VERTICAL ? kLongEdge : kShortEdge);
    dm.dmDuplex = static_cast<short>(mode);
    self->SyncProfileName(ctx);
    ShowOrientationPicture(self, ctx);
    SendPageChanged(page);
}

// A check box that toggles a 0/1 setting; true when it changed.
template <typename Field>
bool Toggle(CheckControl& check, Field& field)
{
    if (field == 1 && check.IsChecked()) {
        check.SetChecked(false);
        field = 0;
        return true;
    }
    if (field != 1 && !check.IsChecked()) {
        check.SetChecked(true);
        field = 1;
        return true;
    }
    return false;
}

void OppositeClicked(BasicPage* self, DriverUiContext* ctx)
{
    PrivateDevmode& priv = Private(ctx);
    const DEVMODEW& dm = Public(ctx);
    if (priv.Opposite == 0 && !self->oppositeCheck.IsChecked()) {
        self->oppositeCheck.SetChecked(true);
        priv.Opposite = 1;
        ShowDuplexAvailability(self, false);
    } else if (priv.Opposite != 0 && self->oppositeCheck.IsChecked()) {
        self->oppositeCheck.SetChecked(false);
        priv.Opposite = 0;
        ShowDuplexAvailability(self, dm.dmMediaType == 1 && priv.MultipleUp != 22 &&
                                         GetDuplexConflict(dm.dmPaperSize, DMDUP_VERTICAL) == kNoConflict);
    } else {
        return;
    }
    ReportBookletConditions(ctx);
    self->SyncProfileName(ctx);
    SendPageChanged(self->page);
}

void CopiesLeft(BasicPage* self, DriverUiContext* ctx)
{
    int value = 0;
    if (self->copiesEdit.GetValue(&value) != 1)
        value = 0;
    if (value <= 0)
        value = 1;
    self->copiesEdit.SetValue(value);
    if (value == Public(ctx).dmCopies)
        return;
    SendDlgItemMessageW(self->page, kCopiesSpin, UDM_SETPOS, 0, value);
    const int16_t copies = static_cast<int16_t>(value);
    SetDevmodeField(ctx, DM_COPIES, &copies);
    self->collateCheck.Enable(TRUE);
    self->SyncProfileName(ctx);
    SendPageChanged(self->page);
}

void Restore(BasicPage* self, DriverUiContext* ctx)
{
    WCHAR defaultName[kComboTextChars];
    LoadPageString(ctx, kDefaultProfileString, defaultName, kComboTextChars);
    std::unique_ptr<DriverUiContext> scratch = ScratchContext(ctx);
    ProfileStore store;
    if (!scratch || !store.Load(defaultName, scratch.get()))
        return;
    DEVMODEW& dm = Public(ctx);
    PrivateDevmode& priv = Private(ctx);
    const DEVMODEW& loaded = *scratch->publicPart;
    SetFavoriteName(ctx, defaultName);
    dm.dmCopies = loaded.dmCopies;
    dm.dmDuplex = loaded.dmDuplex;
    priv.Duplex = loaded.dmDuplex;
    dm.dmCollate = loaded.dmCollate;
    dm.dmPrintQuality = loaded.dmPrintQuality;
    priv.QualityCheck = scratch->privatePart->QualityCheck;
    priv.Opposite = scratch->privatePart->Opposite;
    self->SetDuplexAvailable(ctx, priv.SimpleBookle != 1);
    WCHAR text[kComboTextChars];
    ComboText(self->page, text);
    if (!Same(text, defaultName)) {
        WCHAR untitled[kProfileNameChars];
        GetDefaultProfileName(ctx, untitled);
        SetFavoriteName(ctx, untitled);
    }
    self->saveButton.Enable(FALSE);
    self->deleteButton.Enable(FALSE);
    Refresh(self, ctx);
}

// The quick settings' names into the list, the first stored from the current settings when there is none;
// false when the file could not be had.
bool FillProfileList(BasicPage* self, DriverUiContext* ctx)
{
    ProfileStore store;
    if (!store.Init())
        return false;
    if (store.Count() == 0 && lstrlenW(Private(ctx).FavoriteName) <= SettingsStore::kMaxNameChars) {
        store.Save(Private(ctx).FavoriteName, ctx);
        store.SaveCurrent(Private(ctx).FavoriteName, ctx);
    }
    NameList names;
    const int count = store.List(&names, NameList::kSlots);
    SendDlgItemMessageW(self->page, kProfileCombo, CB_RESETCONTENT, 0, 0);
    for (int i = 0; i < count; ++i)
        AddProfileEntry(self, ctx, names.names[i]);
    SendDlgItemMessageW(self->page, kProfileCombo, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    return true;
}

// The stored quick settings of the driver defaults and of the current name exist before the list is shown.
void EnsureStartProfiles(const BasicPage* self, DriverUiContext* ctx)
{
    std::unique_ptr<DriverUiContext> defaults(new (std::nothrow) DriverUiContext());
    if (!defaults || !CopyDriverDefaultContext(defaults.get()))
        return;
    WCHAR initialName[kFavoriteNameChars];
    lstrcpynW(initialName, defaults->privatePart->FavoriteName, kFavoriteNameChars);
    WCHAR untitled[kProfileNameChars];
    GetDefaultProfileName(ctx, untitled);
    const DEVMODEW& dm = Public(ctx);
    // The English name of the driver defaults names them too.
    const bool defaultsName =
        Same(Private(ctx).FavoriteName, initialName) || StoredUnderEnglishDefaults(self, Private(ctx).FavoriteName);
    if (defaultsName &&
        !(dm.dmPaperSize == CountryDefaultPaper() && dm.dmDuplex == DMDUP_SIMPLEX && dm.dmDefaultSource == DMBIN_AUTO))
        SetFavoriteName(ctx, untitled);

    ProfileStore store;
    std::unique_ptr<DriverUiContext> scratch = ScratchContext(ctx);
    if (!scratch || !store.Init())
        return;
    if (!store.Load(initialName, scratch.get()))
        store.Save(initialName, defaults.get());
    const WCHAR* favorite = Private(ctx).FavoriteName;
    if (!store.Load(favorite, scratch.get()) && !Same(favorite, untitled))
        store.Save(favorite, ctx);
}

void InitPage(BasicPage* self, HWND page, DriverUiContext* ctx)
{
    WCHAR title[260];
    LoadPageString(ctx, IDS_BASIC_TITLE, title, 260);
    SetWindowTextW(page, title);
    SetControlCaptions(page, ctx, kCaptions, sizeof kCaptions / sizeof kCaptions[0]);
    self->page = page;
    ListenToSheet(ctx, self);
    ReadEnglishDefaultsName(self, ctx);
    EnsureStartProfiles(self, ctx);

    CreateInfoIcon(page, ctx, kDuplexIcon);
    self->duplexTip = CreateTooltip(page, ctx, kDuplexIcon);
    CreateInfoIcon(page, ctx, kOppositeIcon);
    self->oppositeTip = CreateTooltip(page, ctx, kOppositeIcon);
    self->copiesSpin.Bind(page, kCopiesSpin);
    self->copiesEdit.Bind(page, kCopiesEdit);
    self->copiesEdit.SetLimits(0.9999f, 999.0001f, 0, 3);
    self->copiesSpin.Attach(&self->copiesEdit);
    self->saveButton.Bind(page, kSave);
    self->deleteButton.Bind(page, kDelete);
    if (self->profileCombo.Bind(page, kProfileCombo))
        SendMessageW(self->profileCombo.window, CB_LIMITTEXT, 16, 0);
    self->oneSidedButton.Bind(page, kOneSided);
    self->longEdgeButton.Bind(page, kLongEdge);
    self->shortEdgeButton.Bind(page, kShortEdge);
    self->duplexGroup.members.clear();
    self->duplexGroup.Add(&self->oneSidedButton);
    self->duplexGroup.Add(&self->longEdgeButton);
    self->duplexGroup.Add(&self->shortEdgeButton);
    self->res1200.Bind(page, kRes1200);
    self->res600.Bind(page, kRes600);
    self->resolutionGroup.members.clear();
    self->resolutionGroup.Add(&self->res1200);
    self->resolutionGroup.Add(&self->res600);
    self->collateCheck.Bind(page, kCollate);
    self->oppositeCheck.Bind(page, kOpposite);
    self->qualityCheck.Bind(page, kQualityCheck);

    const bool listed = FillProfileList(self, ctx);
    self->saveButton.Enable(FALSE);
    self->deleteButton.Enable(FALSE);
    self->selectionMade = false;
    Refresh(self, ctx);
    WCHAR text[kComboTextChars];
    ComboText(page, text);
    lstrcpynW(self->currentName, text, 260);

    if (!self->tracker)
        self->tracker.reset(new (std::nothrow) ChangeTracker());
    if (self->tracker) {
        if (self->tracker->snapshot)
            self->tracker->snapshot->Refresh(ctx);
        else
            self->tracker->snapshot.reset(new (std::nothrow) SettingsSnapshot(ctx));
        self->tracker->page = kBasicPageNumber;
    }
    ctx->ActivePage = kBasicPageNumber;
    SetClassLongPtrW(page, GCLP_HCURSOR, 0);
    PostSettingsDamageNotice(page, !listed && SettingsFileHeld());
}

void RefreshSnapshot(BasicPage* self, DriverUiContext* ctx)
{
    if (self->tracker && self->tracker->snapshot)
        self->tracker->snapshot->Refresh(ctx);
}

void ProfileChosen(BasicPage* self, DriverUiContext* ctx)
{
    HWND page = self->page;
    self->selectionMade = true;
    const int index = static_cast<int>(SendDlgItemMessageW(page, kProfileCombo, CB_GETCURSEL, 0, 0));
    if (index < 0) {
        self->saveButton.Enable(FALSE);
        return;
    }
    WCHAR shown[kComboTextChars], name[kComboTextChars];
    ProfileEntry(self, index, shown, name);
    TrimBlanks(name);
    if (!name[0]) {
        ShowMessageById(page, ctx, IDS_PROFILE_CHOOSE, kProfilesCaption, MB_ICONWARNING);
        return;
    }
    if (Same(Private(ctx).FavoriteName, name)) {
        self->saveButton.Enable(FALSE);
        self->deleteButton.Enable(Same(self->currentName, shown) && index > 0);
        lstrcpynW(self->currentName, shown, 260);
    }
    ProfileStore store;
    if (!store.Load(name, ctx)) {
        ShowMessageById(page, ctx, IDS_PROFILES_UNREADABLE, kProfilesCaption, MB_ICONWARNING);
        return;
    }
    SetFavoriteName(ctx, name);
    DEVMODEW& dm = Public(ctx);
    if (dm.dmPaperSize >= kFirstCustomPaper) {
        // The profile's custom paper may have been deleted since it was stored.
        bool found = false;
        const std::vector<CustomPaperRecord> papers = LoadAllCustomPapers();
        for (size_t i = 0; i < papers.size() && i < 16 && !found; ++i)
            found = papers[i].paperId == dm.dmPaperSize;
        if (!found)
            SetStandardPaper(&dm, CountryDefaultPaper());
    }
    const std::vector<WatermarkRecord> watermarks = LoadAllWatermarks();
    bool watermarkFound = false;
    for (const WatermarkRecord& record : watermarks)
        watermarkFound = watermarkFound || record.id == Private(ctx).WatermarkData.id;
    if (!watermarkFound && !watermarks.empty())
        SetFeatureByName(ctx, "WatermarkData", &watermarks.front(), sizeof(WatermarkRecord));
    Refresh(self, ctx);
    lstrcpynW(self->currentName, shown, 260);
    if (IsPageString(ctx, name, kPrinterDefaultsString)) {
        SetStandardPaper(&dm, CountryDefaultPaper());
        self->deleteButton.Enable(FALSE);
    }
    self->saveButton.Enable(FALSE);
    ApplyReadOnly(page, ctx);
    SendPageChanged(page);
    RefreshSnapshot(self, ctx);
}

void SaveProfile(BasicPage* self, DriverUiContext* ctx)
{
    HWND page = self->page;
    WCHAR name[kComboTextChars];
    if (ComboText(page, name) == 0) {
        ShowMessageById(page, ctx, kNameNeededMessage, kWarningCaption, MB_OK);
        return;
    }
    ProfileStore store;
    int count = store.Count();
    if (count >= store.MaxEntries()) {
        ShowMessageById(page, ctx, IDS_PROFILES_FULL, kWarningCaption, MB_ICONWARNING);
        return;
    }
    NameList names;
    bool replacing = false;
    if (count > 0 && store.List(&names, NameList::kSlots) > 0 && names.Contains(name)) {
        if (ShowMessageById(page, ctx, IDS_PROFILE_REPLACE, kWarningCaption, MB_ICONWARNING | MB_YESNO) != IDYES)
            return;
        replacing = true;
    }
    // The record carries its own name; the sheet keeps its former one when the record cannot be stored.
    PrivateDevmode& priv = Private(ctx);
    WCHAR previous[kFavoriteNameChars];
    lstrcpynW(previous, priv.FavoriteName, kFavoriteNameChars);
    lstrcpynW(priv.FavoriteName, name, SettingsStore::kMaxNameChars);
    if (!store.Save(priv.FavoriteName, ctx)) {
        SetFavoriteName(ctx, previous);
        ShowMessageById(page, ctx, IDS_PROFILES_UNREADABLE, kProfilesCaption, MB_ICONWARNING);
        return;
    }
    if (replacing) {
        const int old = FindProfileEntry(self, priv.FavoriteName);
        if (old >= 0)
            SendDlgItemMessageW(page, kProfileCombo, CB_DELETESTRING, old, 0);
    }
    const int added = AddProfileEntry(self, ctx, priv.FavoriteName);
    SendDlgItemMessageW(page, kProfileCombo, CB_SETCURSEL, added, 0);
    WCHAR shown[kComboTextChars];
    ShownProfileName(self, ctx, priv.FavoriteName, shown);
    lstrcpynW(self->currentName, shown, 260);
    self->saveButton.Enable(FALSE);
    self->deleteButton.Enable(added > 0);
    SendPageChanged(page);
}

void DeleteProfile(BasicPage* self, DriverUiContext* ctx)
{
    HWND page = self->page;
    WCHAR name[kComboTextChars];
    if (ComboProfileName(self, name) == 0)
        return;
    ProfileStore store;
    NameList names;
    const int count = FindProfileEntry(self, name) == 0 ? 0 : store.List(&names, NameList::kSlots);
    if (count < 0 || (count == 0 && FindProfileEntry(self, name) != 0)) {
        ShowMessageBox(page, L"Get setting error", L"Error", MB_OK);
        return;
    }
    if (count <= 1) {
        ShowMessageBox(page, L"The default settings can not be deleted", L"Error", MB_OK);
        return;
    }
    if (!names.Contains(name))
        return;
    if (!store.Remove(name)) {
        ShowMessageById(page, ctx, IDS_PROFILES_UNREADABLE, kProfilesCaption, MB_ICONWARNING);
        return;
    }
    const int index = FindProfileEntry(self, name);
    if (index >= 0)
        SendDlgItemMessageW(page, kProfileCombo, CB_DELETESTRING, index, 0);
    Refresh(self, ctx);
    SendPageChanged(page);
}

void ProfileTyped(BasicPage* self, DriverUiContext* ctx)
{
    HWND page = self->page;
    WCHAR text[kComboTextChars];
    if (ComboText(page, text) > 0) {
        if (!IsValidName(text)) {
            StripForbiddenChars(text);
            SetDlgItemTextW(page, kProfileCombo, text);
            const int end = lstrlenW(text);
            SendDlgItemMessageW(page, kProfileCombo, CB_SETEDITSEL, 0, MAKELPARAM(end, end));
            return;
        }
        WCHAR untitled[kProfileNameChars];
        GetDefaultProfileName(ctx, untitled);
        const bool storable = !IsPageString(ctx, text, kPrinterDefaultsString) && !Same(text, untitled);
        self->saveButton.Enable(storable);
        if (storable)
            lstrcpynW(self->currentName, text, 260);
        self->deleteButton.Enable(FALSE);
    }
    RefreshSnapshot(self, ctx);
}

void ProfileCommand(BasicPage* self, DriverUiContext* ctx, int code)
{
    HWND page = self->page;
    switch (code) {
    case CBN_EDITCHANGE:
        ProfileTyped(self, ctx);
        break;
    case CBN_KILLFOCUS: {
        WCHAR text[kComboTextChars];
        if (ComboText(page, text) == 0) {
            SetDlgItemTextW(page, kProfileCombo, self->currentName);
            SendDlgItemMessageW(page, kProfileCombo, CB_SETEDITSEL, 0, MAKELPARAM(0, -1));
            lstrcpynW(text, self->currentName, kComboTextChars);
        }
        WCHAR untitled[kProfileNameChars];
        GetDefaultProfileName(ctx, untitled);
        if (Same(text, untitled))
            self->saveButton.Enable(FALSE);
        break;
    }
    case CBN_DROPDOWN:
        self->selectionMade = false;
        break;
    case CBN_CLOSEUP:
        if (!self->selectionMade) {
            ShowProfileName(self, ctx, Private(ctx).FavoriteName);
            InvalidateRect(GetDlgItem(page, kProfileCombo), nullptr, TRUE);
        }
        break;
    case CBN_SELENDCANCEL: {
        const int index = static_cast<int>(SendDlgItemMessageW(page, kProfileCombo, CB_GETCURSEL, 0, 0));
        WCHAR name[kComboTextChars] = {};
        if (index >= 0 && SendDlgItemMessageW(page, kProfileCombo, CB_GETLBTEXTLEN, index, 0) < kComboTextChars)
            SendDlgItemMessageW(page, kProfileCombo, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(name));
        if (IsPageString(ctx, name, kDefaultProfileString)) {
            self->saveButton.Enable(FALSE);
            self->deleteButton.Enable(FALSE);
        }
        break;
    }
    case CBN_SELCHANGE:
        ProfileChosen(self, ctx);
        RedrawCollatePicture(page);
        break;
    default:
        break;
    }
}

bool Command(BasicPage* self, HWND page, DriverUiContext* ctx, int id, int code)
{
    DEVMODEW& dm = Public(ctx);
    switch (id) {
    case kCopiesEdit:
        if (code == EN_CHANGE)
            self->copiesEdit.CheckTyping();
        else if (code == EN_KILLFOCUS)
            CopiesLeft(self, ctx);
        return true;
    case kCollate:
        if (code == BN_CLICKED && Toggle(self->collateCheck, dm.dmCollate)) {
            self->SyncProfileName(ctx);
            SendPageChanged(page);
            RedrawCollatePicture(page);
        }
        return true;
    case kQualityCheck:
        if (code == BN_CLICKED && Toggle(self->qualityCheck, Private(ctx).QualityCheck)) {
            self->SyncProfileName(ctx);
            SendPageChanged(page);
        }
        return true;
    case kOpposite:
        if (code == BN_CLICKED) {
            OppositeClicked(self, ctx);
            RedrawCollatePicture(page);
        }
        return true;
    case kRes600:
    case kRes1200:
        if (code == BN_CLICKED) {
            dm.dmPrintQuality = id == kRes1200 ? 1200 : 600;
            if (IsDlgButtonChecked(page, id) != BST_CHECKED) {
                self->resolutionGroup.SelectById(id);
                self->SyncProfileName(ctx);
                SendPageChanged(page);
            }
        }
        return true;
    case kOneSided:
        if (code == BN_CLICKED)
            ChooseOneSided(self, ctx);
        return true;
    case kLongEdge:
    case kShortEdge:
        if (code == BN_CLICKED)
            ChooseTwoSided(self, ctx, id == kLongEdge ? DMDUP_VERTICAL : DMDUP_HORIZONTAL);
        return true;
    case kRestore:
        if (code == BN_CLICKED) {
            Restore(self, ctx);
            RedrawCollatePicture(page);
            SendPageChanged(page);
            SetFocus(GetDlgItem(page, kRestore));
        }
        return true;
    case kSave:
        if (code == BN_CLICKED)
            SaveProfile(self, ctx);
        return true;
    case kDelete:
        if (code == BN_CLICKED)
            DeleteProfile(self, ctx);
        return true;
    case kProfileCombo:
        ProfileCommand(self, ctx, code);
        return true;
    default:
        return false;
    }
}

// Leaving the page: the copies box must hold a number of copies.
bool KeepPageForCopies(BasicPage* self, DriverUiContext* ctx)
{
    HWND page = self->page;
    DEVMODEW& dm = Public(ctx);
    if (!self->copiesEdit.window)
        return false;   // a template without the copies box
    char text[256] = {};
    GetDlgItemTextA(page, kCopiesEdit, text, sizeof text);
    if (!text[0]) {
        self->copiesEdit.SetValue(dm.dmCopies);
        ShowMessageById(page, ctx, IDS_COPIES_RANGE, kWarningCaption, MB_ICONWARNING);
        return true;
    }
    BOOL ok = FALSE;
    int value = static_cast<int>(GetDlgItemInt(page, kCopiesEdit, &ok, TRUE));
    if (!ok)
        value = atoi(text);
    if (value <= 0 || value >= 1000) {
        self->copiesEdit.SetValue(dm.dmCopies);
    } else if (value != dm.dmCopies) {
        self->copiesEdit.SetValue(value);
        const int16_t copies = static_cast<int16_t>(value);
        SetDevmodeField(ctx, DM_COPIES, &copies);
        SendPageChanged(page);
    }
    return false;
}

// Why two-sided printing cannot be chosen, one reason a line.
void DuplexTipText(BasicPage* self, DriverUiContext* ctx)
{
    const DEVMODEW& dm = Public(ctx);
    const PrivateDevmode& priv = Private(ctx);
    UINT reasons[6];
    int count = 0;
    const bool twoSidedPaper = IsTwoSidedPaper(dm.dmPaperSize);
    if (dm.dmMediaType != 1)
        reasons[count++] = IDS_DUPLEX_NEEDS_PLAIN;
    if (!twoSidedPaper)
        reasons[count++] = IDS_DUPLEX_NEEDS_SIZE;
    if (priv.MultipleUp == 22)
        reasons[count++] = IDS_DUPLEX_NOT_22UP_NOTE;
    if (priv.Opposite != 0)
        reasons[count++] = IDS_DUPLEX_NOT_OPPOSITE;
    if (priv.SimpleBookle == 1)
        reasons[count++] = IDS_NOTE_DUPLEX_BY_BOOKLET;
    WCHAR separator[10];
    LoadPageString(ctx, IDS_LINE_BREAK, separator, 10);
    WCHAR* out = self->tipText;
    int left = BasicPage::kTipChars;
    for (int i = 0; i < count && left > 1; ++i) {
        WCHAR line[1024];
        LoadPageString(ctx, reasons[i], line, 1024);
        const WCHAR* parts[2] = {i ? separator : L"", line};
        for (const WCHAR* part : parts) {
            lstrcpynW(out, part, left);
            const int used = lstrlenW(out);
            out += used;
            left -= used;
        }
    }
}

void TooltipText(BasicPage* self, DriverUiContext* ctx, NMTTDISPINFOW* info)
{
    self->tipText[0] = 0;
    info->lpszText = self->tipText;
    const int id = TooltipControlId(info);
    if (id == kDuplexIcon)
        DuplexTipText(self, ctx);
    else if (id == kOppositeIcon && Public(ctx).dmDuplex != DMDUP_SIMPLEX)
        LoadPageString(ctx, IDS_OPPOSITE_NOT_DUPLEX, self->tipText, BasicPage::kTipChars);
}

void PageActivated(BasicPage* self, DriverUiContext* ctx)
{
    if (ctx->ActivePage != kBasicPageNumber) {
        if (self->tracker) {
            self->tracker->page = kBasicPageNumber;
            if (ChangeTracker::Query(self->tracker.get(), ctx->ActivePage, ctx) == kOtherPageDiffers) {
                self->SyncProfileName(ctx);
                RefreshSnapshot(self, ctx);
            }
        }
        // Another page may have changed what this one shows.
        if (ctx->ActivePage != 0)
            Refresh(self, ctx);
    }
    ctx->ActivePage = kBasicPageNumber;
    ShowDuplexAvailability(self, TwoSidedAllowed(ctx));
    ShowOrientationPicture(self, ctx);
    ApplyReadOnly(self->page, ctx);
}

INT_PTR Notify(BasicPage* self, HWND page, DriverUiContext* ctx, NMHDR* header)
{
    switch (header->code) {
    case PSN_SETACTIVE:
        PageActivated(self, ctx);
        SetWindowLongPtrW(page, DWLP_MSGRESULT, 0);
        return TRUE;
    case PSN_KILLACTIVE:
        if (self->tracker)
            self->tracker->page = 0;
        SetWindowLongPtrW(page, DWLP_MSGRESULT, KeepPageForCopies(self, ctx) ? TRUE : FALSE);
        return TRUE;
    case UDN_DELTAPOS:
        if (header->idFrom == kCopiesSpin && self->copiesSpin.Step(reinterpret_cast<NMUPDOWN*>(header)->iDelta < 0)) {
            int value = 1;
            if (self->copiesEdit.GetValue(&value) == 1) {
                self->SyncProfileName(ctx);
                Public(ctx).dmCopies = static_cast<short>(value);
                SendPageChanged(page);
            }
        }
        return TRUE;
    case TTN_GETDISPINFOW:
        TooltipText(self, ctx, reinterpret_cast<NMTTDISPINFOW*>(header));
        return TRUE;
    default:
        return HandleSheetNotify(page, ctx, header, 500) ? TRUE : FALSE;
    }
}

void DrawItem(BasicPage*, DriverUiContext* ctx, const DRAWITEMSTRUCT* item)
{
    if (item->CtlType != ODT_COMBOBOX && item->CtlID == kCollatePicture)
        DrawItemBitmap(item, ctx->imageLibrary, CollatePictureId(ctx), true);
}

INT_PTR OtherMessage(BasicPage*, HWND page, DriverUiContext* ctx, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (HandleSettingsDamageNotice(page, ctx, message, wParam))
        return TRUE;
    if (message == WM_MEASUREITEM) {
        auto* item = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        if (item->CtlID == kProfileCombo)
            MeasureComboItem(page, item);
        return TRUE;
    }
    return FALSE;
}

}  // namespace

BasicPage::~BasicPage()
{
    if (picture)
        DeleteObject(picture);
}

void BasicPage::SyncProfileName(DriverUiContext* ctx)
{
    WCHAR untitled[kProfileNameChars];
    GetDefaultProfileName(ctx, untitled);
    SetFavoriteName(ctx, untitled);
    if (!page)
        return;
    WCHAR text[kComboTextChars] = {};
    GetDlgItemTextW(page, kProfileCombo, text, kComboTextChars);
    if (Same(text, untitled))
        return;
    saveButton.Enable(FALSE);
    deleteButton.Enable(FALSE);
    SendDlgItemMessageW(page, kProfileCombo, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    SetDlgItemTextW(page, kProfileCombo, untitled);
    lstrcpynW(currentName, untitled, 260);
    SendDlgItemMessageW(page, kProfileCombo, CB_SETEDITSEL, 0, MAKELPARAM(0, lstrlenW(untitled)));
}

void BasicPage::SetDuplexAvailable(DriverUiContext* ctx, bool available)
{
    if (available) {
        duplexGroup.SelectById(kOneSided);
        ChooseOneSided(this, ctx);
    } else {
        duplexGroup.SelectById(kShortEdge);
        ChooseTwoSided(this, ctx, DMDUP_HORIZONTAL);
    }
    duplexGroup.Enable(available);
    duplexAvailable = available ? 1 : 0;
}

void BasicPage::TwoSidedAvailabilityChanged(DriverUiContext*, bool available)
{
    duplexAvailable = available ? 1 : 0;
}

void BasicPage::Committing(DriverUiContext* ctx)
{
    if (!tracker)
        return;
    tracker->page = ctx->ActivePage;
    if (ChangeTracker::Query(tracker.get(), ctx->ActivePage, ctx) == kSettingsChanged) {
        SyncProfileName(ctx);
        tracker->snapshot->Refresh(ctx);
    }
}

INT_PTR CALLBACK BasicPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam)
{
    static const PageTooltip<BasicPage> tooltips[] = {{&BasicPage::duplexTip, kDuplexIcon},
                                                      {&BasicPage::oppositeTip, kOppositeIcon}};
    static const PageProtocol<BasicPage> protocol = {
        .init = InitPage,
        .command = Command,
        .notify = Notify,
        .helpTopics = kHelpTopics,
        .editingControls = kEditingControls,
        .drawItem = DrawItem,
        .tooltips = tooltips,
        .other = OtherMessage,
    };
    return PageProcedure(protocol, page, message, wParam, lParam);
}
