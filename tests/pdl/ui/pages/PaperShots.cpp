// pcl6papershot KIND: shows the Paper page (KIND "page", in a property sheet), the same with its paper size list
// open (KIND "list") or the custom paper dialog (KIND "dialog") of the PCL6 printing preferences with stored
// custom papers, one of them chosen, for a screenshot, or (KIND "duplex") the Paper page on A4 with two-sided
// printing on and the message the user gets for A5, or (KIND "type") the same with the message for labels,
// or (KIND "quick-full") the Basic page with 16 quick settings stored and the message for saving another,
// in the language the driver installed in the prefix takes (right to left with a right-to-left library). The
// file named by QO_SHOT_READY is created once the window is up; the window closes when the file named by
// QO_SHOT_DONE appears (or after a minute).
#include "BasicPage.h"
#include "CustomPaperDialog.h"
#include "PaperPage.h"
#include "PaperSize.h"
#include "PaperTables.h"
#include "Pcl6Support.h"
#include "Pcl6UiRes.h"
#include "QoWide.h"
#include "SettingsStore.h"
#include "ShotLibraries.h"
#include "UserSettingsFile.h"

#include <commctrl.h>
#include <prsht.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

const WCHAR kDriver[] = L"Quorel CedarFX Series PCL6";
constexpr UINT_PTR kWatchTimer = 1;
int g_ticks;
bool g_chooseA5;  // KIND "duplex": A5 is chosen on the page at the second tick
bool g_openList;  // KIND "list": the paper size list is opened at the second tick
bool g_chooseLabels;  // KIND "type": labels are chosen on the page at the second tick
bool g_saveQuick;     // KIND "quick-full": another quick settings is saved at the second tick
const WCHAR kQuickPrefix[] = L"Quick ";

// 16 quick settings "Quick 1" to "Quick 16", or none of them (the user's own stay).
void StoreQuickSettings(const DriverUiContext* ctx, bool store)
{
    ProfileStore profiles;
    if (profiles.Init() != 1)
        return;
    for (int i = 1; i <= 16; ++i) {
        WCHAR name[32];
        wsprintfW(name, L"%s%d", kQuickPrefix, i);
        if (store)
            profiles.Save(name, ctx);
        else
            profiles.Remove(name);
    }
}

void StorePapers()
{
    CustomPaperStore store;
    NameList names;
    const int count = store.List(&names, NameList::kSlots);
    for (int i = 0; i < count; ++i)
        store.Remove(names.names[i]);
    struct {
        const WCHAR* name;
        uint16_t id;
        uint32_t unit;
        float width, length;   // 600-dpi dots
    } papers[] = {{L"Photo 10x15", 288, 1, 2362.2f, 3543.3f}, {L"Poster", 289, 2, 5100, 7800}};
    for (const auto& p : papers) {
        CustomPaperRecord record = {};
        record.widthDots = p.width;
        record.lengthDots = p.length;
        record.width = static_cast<uint16_t>(p.width + 0.5f);
        record.length = static_cast<uint16_t>(p.length + 0.5f);
        lstrcpyW(record.name, p.name);
        record.paperId = p.id;
        record.unit = p.unit;
        store.Save(p.name, record);
    }
}

bool FileExists(const char* variable)
{
    const char* path = getenv(variable);
    return path && GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
}

// The message box over the sheet (a dialog of this thread other than the sheet), or null.
BOOL CALLBACK FindBox(HWND window, LPARAM found)
{
    WCHAR name[16] = {};
    GetClassNameW(window, name, 16);
    if (IsWindowVisible(window) && !lstrcmpW(name, L"#32770") && GetWindow(window, GW_OWNER)) {
        *reinterpret_cast<HWND*>(found) = window;
        return FALSE;
    }
    return TRUE;
}

// Says the window is up, then closes it when the script is done with it.
void CALLBACK Watch(HWND window, UINT, UINT_PTR, DWORD)
{
    const int tick = ++g_ticks;
    if (tick == 2 && g_chooseA5) {  // the message box's own loop keeps this timer going
        HWND page = reinterpret_cast<HWND>(SendMessageW(window, PSM_GETCURRENTPAGEHWND, 0, 0));
        HWND combo = GetDlgItem(page, IDC_PAPER_SIZE_COMBO);
        const int count = static_cast<int>(SendMessageW(combo, CB_GETCOUNT, 0, 0));
        for (int i = 0; i < count; ++i)
            if (SendMessageW(combo, CB_GETITEMDATA, i, 0) == DMPAPER_A5) {
                SendMessageW(combo, CB_SETCURSEL, i, 0);
                SendMessageW(page, WM_COMMAND, MAKEWPARAM(IDC_PAPER_SIZE_COMBO, CBN_SELCHANGE),
                             reinterpret_cast<LPARAM>(combo));
            }
        return;
    }
    if (tick == 2 && (g_chooseLabels || g_saveQuick)) {
        HWND page = reinterpret_cast<HWND>(SendMessageW(window, PSM_GETCURRENTPAGEHWND, 0, 0));
        if (g_saveQuick) {
            SetDlgItemTextW(page, IDC_BASIC_PROFILE_COMBO, L"Draft");
            SendMessageW(page, WM_COMMAND, MAKEWPARAM(IDC_BASIC_PROFILE_COMBO, CBN_EDITCHANGE),
                         reinterpret_cast<LPARAM>(GetDlgItem(page, IDC_BASIC_PROFILE_COMBO)));
            SendDlgItemMessageW(page, IDC_BASIC_SAVE, BM_CLICK, 0, 0);
            return;
        }
        HWND combo = GetDlgItem(page, IDC_PAPER_TYPE_COMBO);
        const int count = static_cast<int>(SendMessageW(combo, CB_GETCOUNT, 0, 0));
        for (int i = 0; i < count; ++i)
            if (SendMessageW(combo, CB_GETITEMDATA, i, 0) == 263) {   // labels
                SendMessageW(combo, CB_SETCURSEL, i, 0);
                SendMessageW(page, WM_COMMAND, MAKEWPARAM(IDC_PAPER_TYPE_COMBO, CBN_SELCHANGE),
                             reinterpret_cast<LPARAM>(combo));
            }
        return;
    }
    if (tick == 2 && g_openList) {
        HWND page = reinterpret_cast<HWND>(SendMessageW(window, PSM_GETCURRENTPAGEHWND, 0, 0));
        SendDlgItemMessageW(page, IDC_PAPER_SIZE_COMBO, CB_SHOWDROPDOWN, TRUE, 0);
    }
    if (tick == 4) {
        if (const char* ready = getenv("QO_SHOT_READY"))
            if (FILE* file = fopen(ready, "w"))
                fclose(file);
    }
    if (FileExists("QO_SHOT_DONE") || g_ticks > 240) {
        HWND box = nullptr;
        EnumThreadWindows(GetCurrentThreadId(), FindBox, reinterpret_cast<LPARAM>(&box));
        PostMessageW(box ? box : window, WM_COMMAND, box ? IDOK : IDCANCEL, 0);
    }
}

// The sheet's callback: starts the watch once the sheet window exists.
int CALLBACK SheetCallback(HWND sheet, UINT message, LPARAM)
{
    if (message == PSCB_INITIALIZED)
        SetTimer(sheet, kWatchTimer, 250, Watch);
    return 0;
}

INT_PTR CALLBACK DialogHook(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    const INT_PTR result = CustomPaperDialogProc(dialog, message, wParam, lParam);
    if (message == WM_INITDIALOG)
        SetTimer(dialog, kWatchTimer, 250, Watch);
    return result;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: pcl6papershot page|list|dialog|duplex|type|quick-full\n");
        return 2;
    }
    g_chooseA5 = std::strcmp(argv[1], "duplex") == 0;
    g_openList = std::strcmp(argv[1], "list") == 0;
    g_chooseLabels = std::strcmp(argv[1], "type") == 0;
    g_saveQuick = std::strcmp(argv[1], "quick-full") == 0;
    const bool page = g_chooseA5 || g_openList || g_chooseLabels || g_saveQuick || std::strcmp(argv[1], "page") == 0;
    INITCOMMONCONTROLSEX classes = {sizeof classes, ICC_WIN95_CLASSES};
    InitCommonControlsEx(&classes);

    auto ctx = std::make_unique<DriverUiContext>();
    lstrcpynW(ctx->driverName, kDriver, 260);
    InitUiContext(ctx.get());
    if (!LoadInstalledLibraries(ctx.get()) || !EnsureSettingsFile(true)) {
        std::fprintf(stderr, "pcl6papershot: libraries or settings file missing\n");
        return 1;
    }
    const bool arabic = IsRightToLeft() != FALSE;
    StorePapers();
    CustomPaperRecord poster = {};
    FindCustomPaperById(289, &poster);
    SetCustomPaper(ctx->publicPart, poster);
    if (g_chooseA5 || g_chooseLabels) {
        SetStandardPaper(ctx->publicPart, DMPAPER_A4);
        LastPaperCode = DMPAPER_A4;
        ctx->publicPart->dmDuplex = DMDUP_VERTICAL;
    }

    if (page) {
        PROPSHEETPAGEW sheetPage = {sizeof sheetPage};
        sheetPage.dwFlags = PSP_DEFAULT | (arabic ? PSP_RTLREADING : 0);
        sheetPage.hInstance = ctx->resourceLibrary;
        sheetPage.pszTemplate = MAKEINTRESOURCEW(g_saveQuick ? IDD_BASIC : IDD_PAPER);
        sheetPage.pfnDlgProc = g_saveQuick ? BasicPageProc : PaperPageProc;
        sheetPage.lParam = reinterpret_cast<LPARAM>(ctx.get());
        HPROPSHEETPAGE pages[] = {CreatePropertySheetPageW(&sheetPage)};
        PROPSHEETHEADERW header = {sizeof header};
        header.dwFlags = PSH_NOAPPLYNOW | PSH_USECALLBACK | (arabic ? PSH_RTLREADING : 0);
        // The caption sheethost gives the printing preferences in the language of their pages.
        header.pszCaption = arabic ? L"\u202Bتفضيلات الطباعة لـ Quorel CedarFX Series PCL6\u202C"
                                   : L"Quorel CedarFX Series PCL6 Printing Preferences";
        header.nPages = 1;
        header.phpage = pages;
        header.pfnCallback = SheetCallback;
        if (g_saveQuick)
            StoreQuickSettings(ctx.get(), true);
        PropertySheetW(&header);
        if (g_saveQuick)
            StoreQuickSettings(ctx.get(), false);
    } else {
        DialogBoxParamW(ctx->resourceLibrary, MAKEINTRESOURCEW(IDD_CUSTOM_PAPER), nullptr, DialogHook,
                        reinterpret_cast<LPARAM>(ctx.get()));
    }
    ReleasePageObjects(ctx.get());
    return 0;
}
