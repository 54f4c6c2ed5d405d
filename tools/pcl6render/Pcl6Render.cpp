// qopcl6render.dll: the PCL6 printer's rendering library as the print host loads it. It renders each page at
// 600 dpi on the graphics engine, answers the watermark escapes of the user-interface library, records every
// escape it receives and writes every page as an image, so that what the watermark drawing did can be read
// back. It sends no printer language to the port.
//
// Where it writes: the folder named by the environment variable QOPCL6RENDER_OUT (default: the folder
// "qopcl6render" in the user's temporary folder):
//   escapes.log     one line per escape: "<page> <escape> <input size> <input bytes in hex, or ->"
//   page-NNN.bmp    page NNN of the last document, 8-bit grey, top row first on the page
//
// The watermark (escape 20481) comes from the file named by QOPCL6RENDER_WATERMARK when it is set (its first
// 3236 bytes, zeros after a shorter file), else from the job DEVMODE's WatermarkData:
//   draw        type 1 (text) or 2 (bitmap), and not FirstPageOnly on a page after the first
//   text        text (64 characters)              face / path  faceName for text, bitmapPath for a bitmap
//   colour      colour                            size         fontSize for text, ImageScale for a bitmap
//   position    position                          angle        angle
//   kind        0 for text, 1 for a bitmap        italic, bold the text dialog's check boxes at 788, 786
//   double      Lighten of a bitmap (0 for text)  frame        FrameStyle
//   tiled       Tile                              x%, y%       PosX, PosY
// Escape 20492 answers the page's number in the document (1 for the first page).
//
// Tiles: the user-interface library draws every step of a tiled watermark at the first tile's place; before
// each later step the library moves the viewport of the DC that escape 6002 names by the tile's offset
// (column x box width, row x box height for text, the band record's offsets for a bitmap), so that the step
// is drawn at its own tile with the same mix as the first.
#include <windows.h>
#include <winspool.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "PageWatermark.h"
#include "Pcl6Devmode.h"
#include "QoGraphicsDdi.h"

namespace {

constexpr ULONG kDpi = 600;
constexpr ULONG kWatermarkBytes = sizeof(WatermarkEscapeData);

struct Pdev {
    HANDLE printer = nullptr;
    HDEV hdev = nullptr;
    LONG width = 0, height = 0;
    BYTE* bits = nullptr;
    HBITMAP bitmap = nullptr;
    SURFOBJ* locked = nullptr;
    HSURF surface = nullptr;
    int page = 0;              // pages sent so far in this document
    bool ours = false;         // the DEVMODE carried our private part
    WatermarkRecord watermark{};
    int16_t firstPageOnly = 0;
    HDC pageDc = nullptr;      // named by escape 6002
    // The page DC's viewport origin at the first tile of a tiled watermark; later tiles are moved from it.
    POINT tileOrigin{};
    bool tiling = false;
};

std::u16string EnvText(const WCHAR* name)
{
    WCHAR value[MAX_PATH];
    DWORD n = GetEnvironmentVariableW(name, value, MAX_PATH);
    return n && n < MAX_PATH ? std::u16string(reinterpret_cast<char16_t*>(value), n) : std::u16string();
}

std::u16string OutputFolder()
{
    std::u16string folder = EnvText(L"QOPCL6RENDER_OUT");
    if (folder.empty()) {
        WCHAR temp[MAX_PATH];
        DWORD n = GetTempPathW(MAX_PATH, temp);
        folder = std::u16string(reinterpret_cast<char16_t*>(temp), n) + u"qopcl6render";
    }
    CreateDirectoryW(reinterpret_cast<LPCWSTR>(folder.c_str()), nullptr);
    return folder;
}

const WCHAR* W(const std::u16string& s) { return reinterpret_cast<const WCHAR*>(s.c_str()); }

void AppendLog(const std::string& line)
{
    std::u16string path = OutputFolder() + u"\\escapes.log";
    HANDLE file = CreateFileW(W(path), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    WriteFile(file, line.data(), DWORD(line.size()), &written, nullptr);
    CloseHandle(file);
}

// The page as an 8-bit grey BMP, written under a temporary name first.
void WritePage(const Pdev& pdev)
{
    char name[32];
    std::snprintf(name, sizeof(name), "\\page-%03d.bmp", pdev.page);
    std::u16string path = OutputFolder();
    for (const char* c = name; *c; ++c) path += char16_t(*c);
    std::u16string part = path + u".part";
    const DWORD stride = (DWORD(pdev.width) + 3) & ~3u;
    BITMAPFILEHEADER file{};
    BITMAPINFOHEADER info{};
    info.biSize = sizeof(info);
    info.biWidth = pdev.width;
    info.biHeight = -pdev.height;  // top row first
    info.biPlanes = 1;
    info.biBitCount = 8;
    info.biClrUsed = 256;
    info.biXPelsPerMeter = info.biYPelsPerMeter = LONG(kDpi * 10000 / 254);
    RGBQUAD palette[256];
    for (int i = 0; i < 256; ++i) palette[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof(file) + sizeof(info) + sizeof(palette);
    file.bfSize = file.bfOffBits + stride * DWORD(pdev.height);
    HANDLE out = CreateFileW(W(part), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (out == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    bool ok = WriteFile(out, &file, sizeof(file), &written, nullptr) &&
              WriteFile(out, &info, sizeof(info), &written, nullptr) &&
              WriteFile(out, palette, sizeof(palette), &written, nullptr);
    std::vector<BYTE> row(stride, 0xFF);
    for (LONG y = 0; ok && y < pdev.height; ++y) {
        memcpy(row.data(), pdev.bits + size_t(y) * pdev.width, pdev.width);
        ok = WriteFile(out, row.data(), stride, &written, nullptr) && written == stride;
    }
    CloseHandle(out);
    if (!ok || !MoveFileExW(W(part), W(path), MOVEFILE_REPLACE_EXISTING)) DeleteFileW(W(part));
}

Pdev* FromSurface(SURFOBJ* so) { return so ? reinterpret_cast<Pdev*>(so->dhpdev) : nullptr; }

// The page size in 600-dpi dots from the DEVMODE's paper (A4 when it names none), turned for landscape.
void PageSize(const DEVMODEW* dm, LONG* width, LONG* height)
{
    LONG w = 2100, h = 2970;  // tenths of a millimetre
    if (dm && (dm->dmFields & (DM_PAPERWIDTH | DM_PAPERLENGTH)) && dm->dmPaperWidth > 0 && dm->dmPaperLength > 0) {
        w = dm->dmPaperWidth;
        h = dm->dmPaperLength;
    } else if (dm && dm->dmPaperSize == DMPAPER_LETTER) {
        w = 2159;
        h = 2794;
    }
    *width = LONG(w * LONG(kDpi) / 254);  // A4: 4960 x 7015
    *height = LONG(h * LONG(kDpi) / 254);
    if (dm && dm->dmOrientation == DMORIENT_LANDSCAPE) std::swap(*width, *height);
}

void FillWatermark(const Pdev& pdev, BYTE* out)
{
    memset(out, 0, kWatermarkBytes);
    std::u16string exact = EnvText(L"QOPCL6RENDER_WATERMARK");
    if (!exact.empty()) {
        HANDLE file = CreateFileW(W(exact), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            DWORD read = 0;
            ReadFile(file, out, kWatermarkBytes, &read, nullptr);
            CloseHandle(file);
        }
        return;
    }
    const WatermarkRecord& r = pdev.watermark;
    if (!pdev.ours || (r.type != 1 && r.type != 2) || (pdev.firstPageOnly && pdev.page > 0)) return;
    auto put32 = [&](size_t at, uint32_t v) { memcpy(out + at, &v, 4); };
    auto put16 = [&](size_t at, int16_t v) { memcpy(out + at, &v, 2); };
    put32(0, 1);
    const bool bitmap = r.type == 2;
    memcpy(out + 124, r.text, sizeof(r.text) - sizeof(WCHAR));
    if (bitmap) memcpy(out + 524, r.bitmapPath, sizeof(r.bitmapPath) - sizeof(WCHAR));
    else memcpy(out + 524, r.faceName, sizeof(r.faceName) - sizeof(WCHAR));
    put32(1048, r.colour);
    put16(1122, bitmap ? r.imageScale : r.fontSize);
    put16(1132, r.position);
    put16(1134, r.angle);
    out[1136] = bitmap ? 1 : 0;
    out[1140] = r.italic ? 1 : 0;
    out[1141] = r.bold ? 1 : 0;
    out[1142] = bitmap && r.lighten ? 1 : 0;
    out[1143] = BYTE(r.frameStyle);
    put32(1144, r.tile ? 1 : 0);
    put32(1148, uint32_t(int32_t(r.posX)));
    put32(1152, uint32_t(int32_t(r.posY)));
}

// A band record before a step names its tile: the first one keeps the viewport origin, a later one moves the
// viewport to its tile. A record whose last value is set closes a framed text step and moves nothing.
void OnBand(Pdev& pdev, ULONG cjIn, const void* in)
{
    int32_t v[9] = {};
    if (cjIn != sizeof(v) || !pdev.pageDc) return;
    memcpy(v, in, sizeof(v));
    if (v[8] != 0) return;
    if (v[2] == 0 && v[3] == 0) {
        pdev.tiling = GetViewportOrgEx(pdev.pageDc, &pdev.tileOrigin) != FALSE;
        return;
    }
    if (!pdev.tiling) return;
    const bool textStep = v[0] != 0 || v[1] != 0;
    const int64_t dx = textStep ? int64_t(v[2]) * v[0] : v[4], dy = textStep ? int64_t(v[3]) * v[1] : v[5];
    if (dx < -pdev.width || dx > pdev.width || dy < -pdev.height || dy > pdev.height) return;  // off the page
    SetViewportOrgEx(pdev.pageDc, pdev.tileOrigin.x + LONG(dx), pdev.tileOrigin.y + LONG(dy), nullptr);
}

DHPDEV APIENTRY EnablePDEV(DEVMODEW* dm, LPWSTR, ULONG cPatterns, HSURF* patterns, ULONG cjCaps, ULONG* caps,
                           ULONG cjInfo, DEVINFO* info, HDEV, LPWSTR, HANDLE printer)
{
    auto* pdev = new Pdev;
    pdev->printer = printer;
    PageSize(dm, &pdev->width, &pdev->height);
    if (dm && dm->dmSize == kPublicDevmodeSize && dm->dmDriverExtra == kPrivateDevmodeSize) {
        auto* priv = reinterpret_cast<const PrivateDevmode*>(reinterpret_cast<const BYTE*>(dm) + dm->dmSize);
        if (!memcmp(priv->signature, "PRIV", 4)) {
            pdev->ours = true;
            pdev->watermark = priv->WatermarkData;
            pdev->firstPageOnly = priv->FirstPageOnly;
        }
    }
    GDIINFO gdi{};
    gdi.ulVersion = 0x500;
    gdi.ulTechnology = DT_RASPRINTER;
    gdi.ulHorzRes = pdev->width;
    gdi.ulVertRes = pdev->height;
    gdi.ulHorzSize = pdev->width * 254 / (kDpi * 10);
    gdi.ulVertSize = pdev->height * 254 / (kDpi * 10);
    gdi.ulLogPixelsX = gdi.ulLogPixelsY = kDpi;
    gdi.ulDevicePelsDPI = kDpi;
    gdi.szlPhysSize = {pdev->width, pdev->height};
    gdi.cBitsPixel = 8;
    gdi.cPlanes = 1;
    gdi.ulAspectX = gdi.ulAspectY = kDpi;
    gdi.ulAspectXY = kDpi * 1414 / 1000;
    memcpy(caps, &gdi, cjCaps < sizeof(gdi) ? cjCaps : sizeof(gdi));
    DEVINFO devinfo{};
    memcpy(info, &devinfo, cjInfo < sizeof(devinfo) ? cjInfo : sizeof(devinfo));
    if (patterns) memset(patterns, 0, sizeof(HSURF) * cPatterns);
    return reinterpret_cast<DHPDEV>(pdev);
}

VOID APIENTRY CompletePDEV(DHPDEV dhpdev, HDEV hdev) { reinterpret_cast<Pdev*>(dhpdev)->hdev = hdev; }

HSURF APIENTRY EnableSurface(DHPDEV dhpdev)
{
    auto* pdev = reinterpret_cast<Pdev*>(dhpdev);
    SIZEL size{pdev->width, pdev->height};
    pdev->bits = static_cast<BYTE*>(HeapAlloc(GetProcessHeap(), 0, size_t(size.cx) * size.cy));
    if (!pdev->bits) return nullptr;
    memset(pdev->bits, 0xFF, size_t(size.cx) * size.cy);
    pdev->bitmap = EngCreateBitmap(size, size.cx, BMF_8BPP, BMF_TOPDOWN, pdev->bits);
    pdev->locked = pdev->bitmap ? EngLockSurface(reinterpret_cast<HSURF>(pdev->bitmap)) : nullptr;
    if (!pdev->locked) return nullptr;
    EngAssociateSurface(reinterpret_cast<HSURF>(pdev->bitmap), pdev->hdev, 0);
    pdev->surface = EngCreateDeviceSurface(reinterpret_cast<DHSURF>(pdev), size, BMF_8BPP);
    EngAssociateSurface(pdev->surface, pdev->hdev, HOOK_COPYBITS | HOOK_BITBLT);
    return pdev->surface;
}

VOID APIENTRY DisableSurface(DHPDEV dhpdev)
{
    auto* pdev = reinterpret_cast<Pdev*>(dhpdev);
    if (pdev->locked) EngUnlockSurface(pdev->locked);
    if (pdev->bitmap) EngDeleteSurface(reinterpret_cast<HSURF>(pdev->bitmap));
    if (pdev->surface) EngDeleteSurface(pdev->surface);
    if (pdev->bits) HeapFree(GetProcessHeap(), 0, pdev->bits);
    pdev->locked = nullptr;
    pdev->bitmap = nullptr;
    pdev->surface = nullptr;
    pdev->bits = nullptr;
}

VOID APIENTRY DisablePDEV(DHPDEV dhpdev) { delete reinterpret_cast<Pdev*>(dhpdev); }

BOOL APIENTRY ResetPDEV(DHPDEV oldPdev, DHPDEV newPdev)
{
    reinterpret_cast<Pdev*>(newPdev)->page = reinterpret_cast<Pdev*>(oldPdev)->page;
    return TRUE;
}

BOOL APIENTRY StartDoc(SURFOBJ* so, LPWSTR, DWORD)
{
    Pdev* pdev = FromSurface(so);
    if (!pdev) return FALSE;
    pdev->page = 0;
    return TRUE;
}

BOOL APIENTRY StartPage(SURFOBJ* so)
{
    Pdev* pdev = FromSurface(so);
    if (!pdev || EngCheckAbort(so)) return FALSE;
    pdev->tiling = false;
    return TRUE;
}

BOOL APIENTRY CopyBits(SURFOBJ* dst, SURFOBJ* src, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL* rect, POINTL* origin)
{
    Pdev* pdev = FromSurface(dst);
    if (!pdev || EngCheckAbort(dst)) return FALSE;
    return EngCopyBits(pdev->locked, src, clip, xlate, rect, origin);
}

BOOL APIENTRY SendPage(SURFOBJ* so)
{
    Pdev* pdev = FromSurface(so);
    if (!pdev) return FALSE;
    pdev->page++;
    WritePage(*pdev);
    memset(pdev->bits, 0xFF, size_t(pdev->width) * pdev->height);
    return TRUE;
}

BOOL APIENTRY EndDoc(SURFOBJ* so, FLONG) { return FromSurface(so) != nullptr; }

ULONG APIENTRY Escape(SURFOBJ* so, ULONG escape, ULONG cjIn, PVOID in, ULONG cjOut, PVOID out)
{
    Pdev* pdev = FromSurface(so);
    if (!pdev) return 0;
    std::string line = std::to_string(pdev->page + 1) + " " + std::to_string(escape) + " " + std::to_string(cjIn) + " ";
    if (in && cjIn) {
        static const char digits[] = "0123456789abcdef";
        for (ULONG i = 0; i < cjIn; ++i) {
            BYTE b = static_cast<const BYTE*>(in)[i];
            line += digits[b >> 4];
            line += digits[b & 15];
        }
    } else {
        line += "-";
    }
    AppendLog(line + "\n");
    switch (escape) {
    case DRVESC_PAGE_DC:
        if (in && cjIn == sizeof(HDC)) memcpy(&pdev->pageDc, in, sizeof(HDC));
        return 1;
    case DRVESC_GET_WATERMARK:
        if (!out || cjOut < kWatermarkBytes) return 0;
        FillWatermark(*pdev, static_cast<BYTE*>(out));
        return 1;
    case DRVESC_GET_PAGE_INFO:
        if (!out || cjOut < 4) return 0;
        *static_cast<uint32_t*>(out) = uint32_t(pdev->page + 1);
        return 1;
    case DRVESC_WATERMARK_BAND:
        OnBand(*pdev, in ? cjIn : 0, in);
        return 1;
    case DRVESC_WATERMARK_BEGIN:
    case DRVESC_WATERMARK_END:
        pdev->tiling = false;
        return 1;
    default:
        return escape >= ULONG(DRVESC_GET_WATERMARK) && escape <= ULONG(DRVESC_WATERMARK_END) ? 1 : 0;
    }
}

VOID APIENTRY DisableDriver() {}

DRVFN gHooks[] = {
    {INDEX_DrvEnablePDEV, (PFN)EnablePDEV},       {INDEX_DrvCompletePDEV, (PFN)CompletePDEV},
    {INDEX_DrvEnableSurface, (PFN)EnableSurface}, {INDEX_DrvDisableSurface, (PFN)DisableSurface},
    {INDEX_DrvDisablePDEV, (PFN)DisablePDEV},     {INDEX_DrvResetPDEV, (PFN)ResetPDEV},
    {INDEX_DrvStartDoc, (PFN)StartDoc},           {INDEX_DrvStartPage, (PFN)StartPage},
    {INDEX_DrvCopyBits, (PFN)CopyBits},           {INDEX_DrvSendPage, (PFN)SendPage},
    {INDEX_DrvEndDoc, (PFN)EndDoc},               {INDEX_DrvEscape, (PFN)Escape},
    {INDEX_DrvDisableDriver, (PFN)DisableDriver},
};

}  // namespace

extern "C" BOOL APIENTRY Pcl6RenderEnableDriver(ULONG version, ULONG cj, DRVENABLEDATA* data)
{
    if (version < DDI_DRIVER_VERSION_NT5 || cj < sizeof(DRVENABLEDATA) || !data) {
        SetLastError(ERROR_BAD_DRIVER_LEVEL);
        return FALSE;
    }
    data->iDriverVersion = DDI_DRIVER_VERSION_NT5;
    data->c = sizeof(gHooks) / sizeof(gHooks[0]);
    data->pdrvfn = gHooks;
    return TRUE;
}
