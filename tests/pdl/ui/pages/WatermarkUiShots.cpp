// Shows the Watermark page or one of its dialogs for the screenshots (scripts/screenshots.d/pcl6watermark.sh),
// made from the resource library the driver installed in the prefix takes, on a store with a text and a bitmap
// watermark of the user. The program ends by itself after the seconds given.
//
//   pcl6wmui page-confidential|page-bitmap|text|text-new|image SECONDS
#include "ImageWatermarkDialog.h"
#include "Pcl6Support.h"
#include "Pcl6UiRes.h"
#include "QoWide.h"
#include "SettingsStore.h"
#include "ShotLibraries.h"
#include "TextWatermarkDialog.h"
#include "UserSettingsFile.h"
#include "WatermarkPage.h"

#include <commctrl.h>
#include <prsht.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

// A 240 x 160 picture: a dark disc on a light background with a band, as a company logo might be.
std::u16string WriteLogo()
{
    // Each row takes 240 * 3 = 720 bytes, which is already a multiple of four, so 24-bit rows need
    // no padding. The pixels start at offset 54, after the 14-byte file header and the 40-byte
    // info header copied below.
    const int w = 240, h = 160, stride = w * 3;
    std::string bytes(54 + size_t(stride) * h, '\0');
    BITMAPFILEHEADER file = {0x4D42, DWORD(bytes.size()), 0, 0, 54};
    // The height is positive, so rows are stored bottom-up and y counts from the bottom edge of
    // the picture.
    BITMAPINFOHEADER info = {sizeof info, w, h, 1, 24, BI_RGB, DWORD(stride * h)};
    memcpy(&bytes[0], &file, 14);
    memcpy(&bytes[14], &info, 40);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            BYTE* p = reinterpret_cast<BYTE*>(&bytes[54 + size_t(y) * stride + x * 3]);
            // d is the distance from (80, 80). A pixel closer than 60 belongs to the dark disc.
            // Otherwise the band test applies, so (200, 80) gets 90 and (80, 20) keeps the
            // background 235.
            const double d = std::hypot(x - 80.0, y - 80.0);
            BYTE v = 235;
            if (d < 60)
                v = 40;
            else if (y > 60 && y < 100 && x > 120)
                v = 90;
            // Equal blue, green and red bytes make every pixel a shade of grey.
            p[0] = p[1] = p[2] = v;
        }
    WCHAR folder[MAX_PATH];
    // The logo is written again on every run, and CREATE_ALWAYS replaces any logo.bmp left in the
    // temporary folder by an earlier run.
    GetTempPathW(MAX_PATH, folder);
    std::u16string path = qo::U16(folder) + u"logo.bmp";
    HANDLE out = CreateFileW(qo::W(path), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(out, bytes.data(), DWORD(bytes.size()), &written, nullptr);
    CloseHandle(out);
    return path;
}

void CALLBACK TimeUp(HWND, UINT, UINT_PTR, DWORD) { ExitProcess(0); }

}  // namespace

int main(int argc, char** argv)
{
    // The program needs both a mode and a number of seconds. It returns 2 when either is missing
    // and 3 when the installed libraries cannot be loaded.
    if (argc < 3)
        return 2;
    const std::string mode = argv[1];
    InitCommonControls();
    auto ctx = std::make_unique<DriverUiContext>();
    lstrcpynW(ctx->driverName, L"Quorel CedarFX Series PCL6", 260);
    InitUiContext(ctx.get());
    if (!LoadInstalledLibraries(ctx.get()))
        return 3;
    const bool arabic = IsRightToLeft() != FALSE;

    // The user's store: the built-ins, a text watermark at a custom place and a bitmap watermark.
    WCHAR settings[MAX_PATH];
    // Only page-confidential starts from an empty store by deleting the settings file. Other modes
    // keep whatever earlier runs saved.
    if (mode == "page-confidential" && GetSettingsFilePath(settings))
        DeleteFileW(settings);
    WCHAR noWatermark[32] = {}, newLabel[32] = {};
    LoadStringW(ctx->resourceLibrary, IDS_NO_WATERMARK, noWatermark, 32);
    LoadStringW(ctx->resourceLibrary, IDS_NEW_ENTRY, newLabel, 32);
    // The built-in names are localized from the resource library before the store is loaded.
    LocalizeBuiltinWatermarks(noWatermark, newLabel);
    LoadAllWatermarks();
    WatermarkRecord draft = BuiltinWatermark(3);
    draft.id = 3;
    lstrcpyW(draft.name, L"Draft copy");
    lstrcpyW(draft.text, L"Draft copy");
    draft.fontSize = 88;
    draft.angle = 30;
    draft.bold = 1;
    draft.position = 10;
    draft.posX = 40;
    draft.posY = 70;
    draft.colour = RGB(200, 30, 30);
    draft.density = 2;
    WatermarkRecord logo = BuiltinWatermark(4);
    logo.id = 4;
    lstrcpyW(logo.name, L"Logo");
    lstrcpynW(logo.bitmapPath, qo::W(WriteLogo()), 260);
    logo.lighten = 1;
    // The store may already hold these ids from an earlier run, so the update is tried first.
    // AddWatermark runs only when the update returns false.
    if (!UpdateWatermark(draft))
        AddWatermark(draft);
    if (!UpdateWatermark(logo))
        AddWatermark(logo);

    // A timer with no window has its callback run by whichever message loop is active, the
    // dialog's or the property sheet's. For example, "5" gives 5000 ms, after which TimeUp ends
    // the process. Text that is not a number gives 0.
    SetTimer(nullptr, 0, UINT(atoi(argv[2]) * 1000), TimeUp);
    if (mode == "text" || mode == "text-new" || mode == "image") {
        const bool text = mode != "image";
        ctx->privatePart->WatermarkData = text ? draft : logo;
        // The first field is 0 only for text-new and 1 for text and image.
        WatermarkDialogParam param = {BYTE(mode == "text-new" ? 0 : 1), ctx.get()};
        DialogBoxParamW(ctx->resourceLibrary, MAKEINTRESOURCEW(text ? IDD_TEXT_WATERMARK : IDD_BITMAP_WATERMARK),
                        nullptr,
                        text ? TextWatermarkDialogProc : ImageWatermarkDialogProc, reinterpret_cast<LPARAM>(&param));
        return 0;
    }
    // page-bitmap opens the page on the logo record; every other page mode opens it on built-in 1.
    ctx->privatePart->WatermarkData = mode == "page-bitmap" ? logo : BuiltinWatermark(1);
    PROPSHEETPAGEW page = {sizeof page};
    page.hInstance = ctx->resourceLibrary;
    page.pszTemplate = MAKEINTRESOURCEW(IDD_WATERMARK);
    page.pfnDlgProc = WatermarkPageProc;
    page.lParam = reinterpret_cast<LPARAM>(ctx.get());
    HPROPSHEETPAGE pages[] = {CreatePropertySheetPageW(&page)};
    PROPSHEETHEADERW header = {sizeof header};
    // The sheet has no Apply button and reads right-to-left when the resource library reports a
    // right-to-left language.
    header.dwFlags = PSH_NOAPPLYNOW | (arabic ? PSH_RTLREADING : 0);
    header.pszCaption = L"Quorel CedarFX Series PCL6";
    header.nPages = 1;
    header.phpage = pages;
    PropertySheetW(&header);
    return 0;
}
