// Page geometry and job settings: the private DEVMODE fields stamped in place, the rendering resolution,
// the fax paper class and resolution, the surface sizes and the engine's GDIINFO and DEVINFO answers.
#include "PageGeometry.h"

#include "DrvMemory.h"
#include "DrvTrace.h"
#include "NupCache.h"

#include <cstring>

// Each row holds a paper code, its width and height in tenths of a millimetre (CalcPaperSize
// divides by 10 and 25.4), and a manual-feed flag. The -1 row ends the table, and row 0 is the
// fallback paper.
const FaxPaperRow FaxPaperTable[] = {
    {9, 2100, 2970, 0},   {1, 2159, 2794, 0},   {41, 2159, 3302, 0},  {5, 2159, 3556, 0},   {13, 1820, 2570, 0},
    {37, 984, 1905, 1},   {27, 1100, 2200, 1},  {28, 1620, 2290, 1},  {20, 1048, 2413, 1},  {91, 1050, 2340, 0},
    {11, 1480, 2100, 0},  {43, 1000, 1480, 1},  {73, 1200, 2350, 0},  {263, 1850, 2600, 0}, {264, 1950, 2700, 0},
    {266, 1300, 1850, 0}, {260, 1350, 1950, 0}, {70, 1050, 1480, 0},  {34, 1760, 2500, 0},  {7, 1842, 2667, 0},
    {14, 2159, 3302, 0},  {269, 2160, 3430, 0}, {6, 1397, 2159, 0},   {31, 1140, 1620, 1},  {270, 1200, 2300, 1},
    {271, 1250, 1760, 0}, {-1, 0, 0, 0},
};

// Indexed by paper class and resolution index, giving the fax page's width and height in pixels.
const int32_t FaxPageTable[3][4][2] = {
    {{1728, 1169}, {1728, 2338}, {1728, 4677}, {2592, 3507}},
    {{1728, 1100}, {1728, 2200}, {1728, 4400}, {2592, 3300}},
    {{1728, 1400}, {1728, 2800}, {1728, 5600}, {2592, 4200}},
};

namespace {
// memcpy reads and writes the private fields without assuming their offsets are aligned.
template <typename T> T Get(const BYTE* p, int offset)
{
    T v;
    memcpy(&v, p + offset, sizeof v);
    return v;
}
template <typename T> void Put(BYTE* p, int offset, T v) { memcpy(p + offset, &v, sizeof v); }

// A DEVMODE must reach dmCollate for the public fields read here.
bool PublicOk(const DEVMODEW* pdm)
{
    // The public part must reach through dmCollate, the last public field read here.
    return pdm && pdm->dmSize >= offsetof(DEVMODEW, dmCollate) + sizeof(pdm->dmCollate);
}
}  // namespace

// The private bytes start right after the dmSize public bytes and must span kUsedBytes. The
// pointer is writable, so stamping changes the caller's DEVMODE.
BYTE* PrivatePart(const DEVMODEW* pdm)
{
    if (!PublicOk(pdm) || pdm->dmDriverExtra < priv::kUsedBytes) return nullptr;
    return reinterpret_cast<BYTE*>(const_cast<DEVMODEW*>(pdm)) + pdm->dmSize;
}

// A linear search up to the -1 row, returning the first match or -1.
int GetPaperArrayIndex(int16_t code, const FaxPaperRow* table)
{
    for (int i = 0; table[i].code != -1; ++i)
        if (table[i].code == code) return i;
    return -1;
}

// Stamps the signature and version and resets out-of-range fields to defaults. For example,
// percentage 500 becomes 100 and option 7 becomes 2. TRUE is returned on every path.
BOOL VaildateSetUIData(DEVMODEW* pdm)
{
    if (BYTE* p = PrivatePart(pdm)) {
        Put<uint32_t>(p, priv::kSignature, kPrivSignature);
        Put<uint16_t>(p, priv::kVersion, 1);
        int16_t format = Get<int16_t>(p, priv::kOutputFormat);
        if (format != 1 && format != 5) Put<int16_t>(p, priv::kOutputFormat, 1);
        int32_t percentage = Get<int32_t>(p, priv::kPercentage);
        if (percentage < 25 || percentage > 400) Put<int32_t>(p, priv::kPercentage, 100);
        // N-up sheets and posters are never composed by this driver (no step stores the sub-pages), so
        // they would drop pages: every job prints one page per sheet.
        Put<int16_t>(p, priv::kNup, 1);
        int16_t option = Get<int16_t>(p, priv::kOption);
        if (option < 0 || option > 4) Put<int16_t>(p, priv::kOption, 2);
        int16_t scale = Get<int16_t>(p, priv::kScale);
        if (scale < 25 || scale > 400) Put<int16_t>(p, priv::kScale, 100);
    }
    // A DEVMODE too short for the public fields also got no private stamping, because PrivatePart
    // returned null.
    if (!PublicOk(pdm)) return TRUE;
    pdm->dmPrintQuality = 200;
    int row = GetPaperArrayIndex(pdm->dmPaperSize, FaxPaperTable);
    if (row >= 0 && FaxPaperTable[row].manualFeed) pdm->dmDefaultSource = DMBIN_MANUAL;
    return TRUE;
}

void CalcPaperSize(FaxPdev* pdev, const DEVMODEW* pdm)
{
    FaxDrvTrace(1, "Papers: %d", pdm->dmPaperSize);
    int row = GetPaperArrayIndex(pdm->dmPaperSize, FaxPaperTable);
    int res;
    // Only 100, 200, 300 and 400 select a resolution; anything else falls back to standard.
    switch (pdm->dmYResolution) {
    case 100: res = kStandard; break;
    case 200: res = kFine; break;
    case 400: res = kSuperfine; break;
    case 300: res = k300Dpi; break;
    default:
        FaxDrvTrace(1, "resolution index error!!!! set to 200x100");
        res = kStandard;
    }
    int paper;
    // Only A4, Letter and Legal have fax classes. Any other paper is handled as A4, with row reset
    // to 0 so that the size also comes from the table's first row.
    switch (pdm->dmPaperSize) {
    case DMPAPER_A4: paper = kA4; break;
    case DMPAPER_LETTER: paper = kLetter; break;
    case DMPAPER_LEGAL: paper = kLegal; break;
    default:
        FaxDrvTrace(1, "paper index error!!!! set to a4");
        paper = kA4;
        row = 0;
    }
    FaxJobBlock& job = pdev->job;
    job.settings.resolution = static_cast<BYTE>(res);
    job.resolutionIndex = static_cast<int16_t>(res);
    job.paperClass = static_cast<int16_t>(paper);
    job.faxPageWidth = FaxPageTable[paper][res][0];
    job.faxPageHeight = FaxPageTable[paper][res][1];
    // Vertical dots per inch for each resolution index. The horizontal value is 204, except at 300
    // dpi.
    static const double yDpi[4] = {98.0, 196.0, 391.0, 300.0};
    job.xDpi = res == k300Dpi ? 300.0 : 204.0;
    job.yDpi = yDpi[res];
    FaxDrvTrace(1, "CalcPaper papers:%d, res:%d", paper, res);

    const FaxPaperRow& r = FaxPaperTable[row];
    // Converts tenths of a millimetre to pixels at the render resolution, rounding to nearest. For
    // example, 2100 at 200 dpi gives 1654, and 2970 gives 2339, made even below as 2340.
    int entireW = static_cast<int>(r.width / 10.0 / 25.4 * pdev->renderX + 0.5);
    int entireH = static_cast<int>(r.height / 10.0 / 25.4 * pdev->renderY + 0.5);
    // Adding the low bit moves an odd size up to the next even one.
    entireW += entireW & 1;
    entireH += entireH & 1;
    // A single limit caps both printable sides. It starts from the fax page height, doubled at
    // standard resolution and halved at superfine.
    int limit = job.faxPageHeight;
    if (res == kStandard) limit *= 2;
    if (res == kSuperfine) limit /= 2;
    int printW = limit < entireW ? limit : entireW;
    int printH = limit < entireH ? limit : entireH;
    // The side that becomes the width is cut to a multiple of 32, for example 1654 to 1632. In
    // landscape this is the height, which the swap below makes the width.
    if (pdev->orientation == DMORIENT_PORTRAIT)
        printW &= ~31;
    else
        printH &= ~31;
    pdev->paperId = r.code;
    if (pdev->orientation == DMORIENT_LANDSCAPE) {
        int t = entireW;
        entireW = entireH;
        entireH = t;
        t = printW;
        printW = printH;
        printH = t;
    }
    pdev->entireWidth = entireW;
    pdev->entireHeight = entireH;
    pdev->printableWidth = printW;
    pdev->printableHeight = printH;
    // For N-up the scale comes from the layout instead of the DEVMODE.
    if (pdev->nup == 2 || pdev->nup == 4 || pdev->nup == 9) pdev->scale = NupScaleFactor(pdev);
    pdev->banding = 0;
    // The scale reaches the page through the logical resolution only: the application draws smaller onto
    // the full surface, and the page path always sends the whole surface (row length = surface stride).
    pdev->renderedWidth = printW;
    pdev->renderedHeight = printH;
    pdev->sendWidth = pdev->renderedWidth;
    pdev->sendHeight = pdev->renderedHeight;
    FaxDrvTrace(1, "   <Size> EntireSurfacePixel:[%d,%d]  PrintableSurfacePixel:[%d,%d]", entireW, entireH, printW,
                printH);
    FaxDrvTrace(1, "   <Size> OrgSizePix:[%d,%d]  sendPageFormat:[%d,%d]", pdev->renderedWidth, pdev->renderedHeight,
                pdev->sendWidth, pdev->sendHeight);
}

// Fills the record from the given DEVMODE, or from the printer's default when that is too short.
// FALSE comes only when no usable DEVMODE can be had. CalcPaperSize runs after the render
// resolution, orientation and N-up are set, because it reads them.
BOOL FillDevData(FaxPdev* pdev, DEVMODEW* pdm, LPWSTR deviceName)
{
    pdev->beginId = kPdevBeginId;
    pdev->endId = kPdevEndId;
    pdev->size = sizeof(FaxPdev);
    pdev->surfaceBits = nullptr;
    pdev->surfaceBytes = 0;
    pdev->framesAdded = 0;
    pdev->pagesSent = 0;

    BYTE* fetched = nullptr;
    if (PublicOk(pdm)) {
        FaxDrvTrace(1, "  --> VaildateSetUIData  ");
        VaildateSetUIData(pdm);
        FaxDrvTrace(1, "  <-- VaildateSetUIData  ");
    } else {
        // No usable DEVMODE: the printer's default, stamped like any other.
        FaxDrvTrace(1, "  pUIData = NULL;  ");
        // The first call asks for the size, and the second fills the buffer; both must succeed.
        LONG size = DocumentPropertiesW(nullptr, pdev->printer, deviceName, nullptr, nullptr, 0);
        if (size > 0) fetched = static_cast<BYTE*>(MemAllocRetry(static_cast<size_t>(size)));
        if (!fetched || DocumentPropertiesW(nullptr, pdev->printer, deviceName, reinterpret_cast<DEVMODEW*>(fetched),
                                            nullptr, DM_OUT_BUFFER) != IDOK) {
            MemFree(fetched);
            return FALSE;
        }
        pdm = reinterpret_cast<DEVMODEW*>(fetched);
        if (!PublicOk(pdm)) {
            MemFree(fetched);
            return FALSE;
        }
        FaxDrvTrace(1, "  Get  pdm OK  ");
        VaildateSetUIData(pdm);
    }
    const BYTE* p = PrivatePart(pdm);
    // Defaults apply when there is no private part: N-up 1, order 0, scale 100.
    int16_t privNup = p ? Get<int16_t>(p, priv::kNup) : 1;
    int16_t privOrder = p ? Get<int16_t>(p, priv::kNupOrder) : 0;
    int16_t privScale = p ? Get<int16_t>(p, priv::kScale) : 100;

    // The render resolution is 300 only when dmYResolution is 300, and 200 otherwise.
    pdev->renderX = pdev->renderY = pdm->dmYResolution == 300 ? 300 : 200;
    pdev->orientation = pdm->dmOrientation == DMORIENT_LANDSCAPE ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
    pdev->poster = privNup == 22 ? 2 : 1;
    pdev->userScale = pdm->dmScale >= 10 && pdm->dmScale <= 400 ? pdm->dmScale : 100;
    pdev->scale = (pdev->poster >= 2 && pdev->poster <= 4) ? pdev->poster * 100.0 : privScale;
    pdev->nup = privNup == 22 ? 1 : privNup;
    bool twoUp = pdev->nup == 2;
    // Orders 0 to 5 become layouts 1 to 6. Any other order gives layout 1 for 2-up and 3
    // otherwise.
    pdev->nupLayout = privOrder >= 0 && privOrder <= 5 ? privOrder + 1 : (twoUp ? 1 : 3);
    CalcPaperSize(pdev, pdm);
    pdev->copies = pdm->dmCopies;
    pdev->collate = pdm->dmCollate == DMCOLLATE_TRUE;
    pdev->reverse = p ? Get<int16_t>(p, priv::kReverse) != 0 : FALSE;
    // dmDuplex 3 maps to 1 and 2 to 2, the two values IsCaching treats as manual duplex. Anything
    // else gives 0.
    pdev->duplexMode = pdm->dmDuplex == 3 ? 1 : pdm->dmDuplex == 2 ? 2 : 0;
    pdev->bitmapFormat = BMF_8BPP;
    pdev->documentFlags = 0;
    // Freed only after the last read, because pdm may point into this buffer.
    MemFree(fetched);
    return TRUE;
}

BOOL FillDevCaps(FaxPdev* pdev, ULONG cj, void* out)
{
    // The zeroed 320-byte union means a caller asking for more than a GDIINFO gets zeros for the
    // rest. The copy takes the smaller of cj and 320.
    union {
        GDIINFO gi;
        BYTE bytes[320];
    } u;
    memset(&u, 0, sizeof u);
    GDIINFO& gi = u.gi;
    gi.ulVersion = 0x500;
    gi.ulTechnology = DT_RASPRINTER;
    // The logical resolution is scaled by scale, then by userScale, truncating at each step, with
    // 1 as the minimum. For example, 200 dpi with scale 100 and userScale 50 gives 100.
    int logX = static_cast<int>(pdev->renderX * pdev->scale / 100.0);
    logX = static_cast<int>(logX * pdev->userScale / 100.0);
    int logY = static_cast<int>(pdev->renderY * pdev->scale / 100.0);
    logY = static_cast<int>(logY * pdev->userScale / 100.0);
    if (logX < 1) logX = 1;
    if (logY < 1) logY = 1;
    FaxDrvTrace(1, "   <DPI> LogPixelsX=%d   LogPixelsY=%d", logX, logY);
    gi.ulDevicePelsDPI = logX;
    ULONG aspectX = pdev->renderX, aspectY = pdev->renderY;
    gi.ulAspectXY = static_cast<ULONG>(pdev->renderX) * 1414 / 1000;
    if (pdev->orientation == DMORIENT_LANDSCAPE) {
        int t = logX;
        logX = logY;
        logY = t;
        ULONG a = aspectX;
        aspectX = aspectY;
        aspectY = a;
    }
    gi.ulLogPixelsX = logX;
    gi.ulLogPixelsY = logY;
    gi.ulAspectX = aspectX;
    gi.ulAspectY = aspectY;
    gi.ulHorzRes = pdev->printableWidth;
    gi.ulVertRes = pdev->printableHeight;
    // Millimetres from pixels at the logical resolution. For example, 1632 pixels at 200 gives
    // 207.
    gi.ulHorzSize = static_cast<ULONG>(static_cast<int>(pdev->printableWidth * 25.4 / logX));
    gi.ulVertSize = static_cast<ULONG>(static_cast<int>(pdev->printableHeight * 25.4 / logY));
    LONG physW = pdev->entireWidth, physH = pdev->entireHeight;
    // The physical size is scaled like the logical resolution. The offset below centres the
    // printable area when the physical size is larger, and is 0 otherwise.
    if (pdev->scale != 100.0) {
        physW = static_cast<LONG>(physW * pdev->scale / 100.0);
        physH = static_cast<LONG>(physH * pdev->scale / 100.0);
    }
    gi.szlPhysSize = SIZEL{physW, physH};
    gi.ptlPhysOffset.x = physW > pdev->printableWidth ? (physW - pdev->printableWidth) / 2 : 0;
    gi.ptlPhysOffset.y = physH > pdev->printableHeight ? (physH - pdev->printableHeight) / 2 : 0;
    gi.cBitsPixel = 8;
    gi.cPlanes = 1;
    gi.ulHTOutputFormat = HT_FORMAT_8BPP;
    gi.xStyleStep = 1;
    gi.yStyleStep = 1;
    // For example, a logical resolution of 200 gives 8.
    gi.denStyleStep = logX / 25;
    if (out) memcpy(out, u.bytes, cj < sizeof u.bytes ? cj : sizeof u.bytes);
    return TRUE;
}

// Deletes any palette from an earlier call before creating the one for the record's bitmap format.
// The new palette stays on the record and is the default in DEVINFO.
BOOL FillDevInfo(FaxPdev* pdev, ULONG cj, DEVINFO* out)
{
    DEVINFO di;
    memset(&di, 0, sizeof di);
    di.flGraphicsCaps = 0xF0008410;
    if (pdev->palette) {
        EngDeletePalette(pdev->palette);
        pdev->palette = nullptr;
    }
    HPALETTE pal = nullptr;
    switch (pdev->bitmapFormat) {
    case BMF_24BPP:
        di.cxDither = di.cyDither = 0;
        di.iDitherFormat = BMF_24BPP;
        pal = EngCreatePalette(PAL_BGR, 0, nullptr, 0, 0, 0);
        break;
    case BMF_1BPP: {
        // Dither cells are 28 at 1200 dpi and above, and 16 below.
        di.cxDither = di.cyDither = pdev->renderX >= 1200 ? 28 : 16;
        di.iDitherFormat = BMF_1BPP;
        ULONG bw[2] = {0x000000, 0xFFFFFF};
        pal = EngCreatePalette(PAL_INDEXED, 2, bw, 0, 0, 0);
        break;
    }
    default: {
        di.cxDither = di.cyDither = 8;
        di.iDitherFormat = BMF_8BPP;
        ULONG ramp[256];
        // Entry i repeats i in all three channels, a gray ramp; for example, 128 gives 0x808080.
        for (ULONG i = 0; i < 256; ++i) ramp[i] = i * 0x010101;
        pal = EngCreatePalette(PAL_INDEXED, 256, ramp, 0, 0, 0);
    }
    }
    // The old palette is already deleted, so on failure the record holds none.
    if (!pal) {
        FaxDrvTrace(1, "! FillDevInfo : FillDevInfo fail. ");
        return FALSE;
    }
    pdev->palette = pal;
    di.hpalDefault = pal;
    // Copies the smaller of cj and the DEVINFO size.
    if (out) memcpy(out, &di, cj < sizeof di ? cj : sizeof di);
    return TRUE;
}
