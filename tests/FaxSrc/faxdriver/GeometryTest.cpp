// Page geometry and job settings: the size table, the GDIINFO answers and the stamping of the DEVMODE.
#include "qotest.h"
#include "DriverFixture.h"
#include "NupCache.h"

namespace {

// One expected geometry per paper, resolution and orientation: the full page and the drawing
// surface, in pixels.
struct SizeRow {
    short paper, dpi, orientation;
    int entireW, entireH, surfaceW, surfaceH;
};

TEST(Geometry, SurfaceSizesPerPaperResolutionAndOrientation)
{
    // Landscape swaps the page sides, and the surface width is trimmed to a multiple of 32. For
    // example, A4 at 200 dpi portrait is 1654 wide and gives a 1632-pixel surface.
    const SizeRow rows[] = {
        {DMPAPER_A4, 200, 1, 1654, 2340, 1632, 2338},     {DMPAPER_A4, 200, 2, 2340, 1654, 2336, 1654},
        {DMPAPER_A4, 300, 1, 2480, 3508, 2464, 3507},     {DMPAPER_A4, 300, 2, 3508, 2480, 3488, 2480},
        {DMPAPER_LETTER, 200, 1, 1700, 2200, 1696, 2200}, {DMPAPER_LETTER, 200, 2, 2200, 1700, 2176, 1700},
        {DMPAPER_LETTER, 300, 1, 2550, 3300, 2528, 3300}, {DMPAPER_LETTER, 300, 2, 3300, 2550, 3296, 2550},
        {DMPAPER_LEGAL, 200, 1, 1700, 2800, 1696, 2800},  {DMPAPER_LEGAL, 200, 2, 2800, 1700, 2784, 1700},
        {DMPAPER_LEGAL, 300, 1, 2550, 4200, 2528, 4200},  {DMPAPER_LEGAL, 300, 2, 4200, 2550, 4192, 2550},
    };
    for (const SizeRow& r : rows) {
        SCOPED_TRACE(testing::Message() << "paper " << r.paper << " dpi " << r.dpi << " orientation " << r.orientation);
        // Each row builds a complete device record, so the surface is also locked and can be
        // checked.
        Device d(MakeDevmode(r.paper, r.dpi, r.orientation));
        ASSERT_NE(d.dhpdev, nullptr);
        ASSERT_NE(d.so, nullptr);
        const FaxPdev* p = d.pdev();
        EXPECT_EQ(p->entireWidth, r.entireW);
        EXPECT_EQ(p->entireHeight, r.entireH);
        EXPECT_EQ(p->printableWidth, r.surfaceW);
        EXPECT_EQ(p->printableHeight, r.surfaceH);
        EXPECT_EQ(d.so->sizlBitmap.cx, r.surfaceW);
        EXPECT_EQ(d.so->sizlBitmap.cy, r.surfaceH);
        // The drawing surface's rows are a whole number of 32 pixels.
        EXPECT_EQ(r.surfaceW % 32, 0);
        // One byte per pixel with no row padding, so the byte count is width times height.
        EXPECT_EQ(p->surfaceBytes, ULONG(r.surfaceW) * r.surfaceH);
        // A new surface starts white, which the first and last pixels confirm.
        EXPECT_EQ(p->surfaceBits[0], 255);
        EXPECT_EQ(d.Row(r.surfaceH - 1)[r.surfaceW - 1], 255);
    }
}

// The y resolution picks the fax resolution: 100 gives 0, 200 gives 1, 400 gives 2, 300 gives 3.
// Values not listed fall back to 0 and unknown paper falls back to A4.
TEST(Geometry, FaxPageAndResolutionPerDevmode)
{
    struct {
        short paper, yRes;
        int res, paperClass, faxW, faxH;
        double xDpi, yDpi;
        int render;
    } rows[] = {
        {DMPAPER_A4, 100, 0, 0, 1728, 1169, 204, 98, 200},      {DMPAPER_A4, 200, 1, 0, 1728, 2338, 204, 196, 200},
        {DMPAPER_A4, 400, 2, 0, 1728, 4677, 204, 391, 200},     {DMPAPER_A4, 300, 3, 0, 2592, 3507, 300, 300, 300},
        {DMPAPER_LETTER, 200, 1, 1, 1728, 2200, 204, 196, 200}, {DMPAPER_LEGAL, 400, 2, 2, 1728, 5600, 204, 391, 200},
        {DMPAPER_A4, 150, 0, 0, 1728, 1169, 204, 98, 200},      // unknown resolution: standard
        {DMPAPER_ENV_DL, 200, 1, 0, 1728, 2338, 204, 196, 200},  // unknown paper: A4
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << "paper " << r.paper << " y " << r.yRes);
        Device d(MakeDevmode(r.paper, r.yRes));
        const FaxJobBlock& job = d.pdev()->job;
        EXPECT_EQ(job.resolutionIndex, r.res);
        EXPECT_EQ(job.settings.resolution, r.res);
        EXPECT_EQ(job.paperClass, r.paperClass);
        // The fax width is 1728 except at resolution 3 (2592). The height follows yDpi: A4 is
        // 1169, 2338 or 4677, and Legal at 400 is 5600, twice its 2800 at 200.
        EXPECT_EQ(job.faxPageWidth, r.faxW);
        EXPECT_EQ(job.faxPageHeight, r.faxH);
        EXPECT_EQ(job.xDpi, r.xDpi);
        EXPECT_EQ(job.yDpi, r.yDpi);
        // The surface renders at 200 dpi except at resolution 3, which uses 300.
        EXPECT_EQ(d.pdev()->renderX, r.render);
    }
    // DL envelope: manual feed, laid out as A4.
    Device dl(MakeDevmode(DMPAPER_ENV_DL, 200));
    // Enabling the device writes the manual bin back into the test's DEVMODE copy.
    EXPECT_EQ(dl.devmode.dm.dmDefaultSource, DMBIN_MANUAL);
    EXPECT_EQ(dl.pdev()->printableWidth, 1632);
    EXPECT_EQ(dl.pdev()->paperId, DMPAPER_A4);
}

// Size in millimetres is pixels / dpi × 25.4, truncated: 1632 at 200 gives 207. The offset is half
// the margin: (1654 − 1632) / 2 = 11.
TEST(Geometry, GdiInfoAnswers)
{
    struct {
        short paper, yRes, orientation;
        int privScale, userScale;
        ULONG logX, logY, horzRes, vertRes, horzSize, vertSize;
        LONG physW, physH, offX, offY;
        // The aspect is the diagonal, truncated: √(200² + 200²) ≈ 282.8 gives 282, and 300 dpi
        // gives 424.
        ULONG aspectXY;
    } rows[] = {
        {DMPAPER_A4, 200, 1, 0, 100, 200, 200, 1632, 2338, 207, 296, 1654, 2340, 11, 1, 282},
        {DMPAPER_A4, 300, 1, 0, 100, 300, 300, 2464, 3507, 208, 296, 2480, 3508, 8, 0, 424},
        {DMPAPER_LETTER, 200, 2, 0, 100, 200, 200, 2176, 1700, 276, 215, 2200, 1700, 12, 0, 282},
        // A private scale of 50: logical pixels and physical size halve, the surface keeps its size.
        {DMPAPER_A4, 200, 1, 50, 100, 100, 100, 1632, 2338, 414, 593, 827, 1170, 0, 0, 282},
        // dmScale 50: logical pixels halve, the page stays.
        {DMPAPER_A4, 200, 1, 0, 50, 100, 100, 1632, 2338, 414, 593, 1654, 2340, 11, 1, 282},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << "paper " << r.paper << " y " << r.yRes << " scale " << r.privScale);
        FaxDevmode dm = MakeDevmode(r.paper, r.yRes, r.orientation);
        // Only a nonzero scale is written, so the other rows keep the zero that stamping replaces.
        if (r.privScale) SetPrivField<int16_t>(dm, priv::kScale, static_cast<int16_t>(r.privScale));
        dm.dm.dmScale = static_cast<short>(r.userScale);
        Device d(dm);
        const GDIINFO& g = d.gdi;
        EXPECT_EQ(g.ulVersion, 0x500u);
        EXPECT_EQ(g.ulTechnology, ULONG(DT_RASPRINTER));
        EXPECT_EQ(g.ulLogPixelsX, r.logX);
        EXPECT_EQ(g.ulLogPixelsY, r.logY);
        EXPECT_EQ(g.ulDevicePelsDPI, r.logX);
        EXPECT_EQ(g.ulHorzRes, r.horzRes);
        EXPECT_EQ(g.ulVertRes, r.vertRes);
        EXPECT_EQ(g.ulHorzSize, r.horzSize);
        EXPECT_EQ(g.ulVertSize, r.vertSize);
        EXPECT_EQ(g.szlPhysSize.cx, r.physW);
        EXPECT_EQ(g.szlPhysSize.cy, r.physH);
        EXPECT_EQ(g.ptlPhysOffset.x, r.offX);
        EXPECT_EQ(g.ptlPhysOffset.y, r.offY);
        EXPECT_EQ(g.ulAspectXY, r.aspectXY);
        EXPECT_EQ(g.cBitsPixel, 8u);
        EXPECT_EQ(g.cPlanes, 1u);
        EXPECT_EQ(g.ulHTOutputFormat, ULONG(HT_FORMAT_8BPP));
        // At 200 logical dpi the style step is 8.
        EXPECT_EQ(g.denStyleStep, LONG(r.logX / 25));
        // The page is always the whole surface, whatever the scale.
        EXPECT_EQ(d.pdev()->sendWidth, d.pdev()->printableWidth);
        EXPECT_EQ(d.pdev()->sendHeight, d.pdev()->printableHeight);
    }
}

TEST(Geometry, DevinfoIsAGrayRampWithHalftoneCaps)
{
    Device d(MakeDevmode(DMPAPER_A4, 200));
    // The capability word is checked as a whole, so any flag change fails here.
    EXPECT_EQ(d.devinfo.flGraphicsCaps, 0xF0008410u);
    EXPECT_EQ(d.devinfo.iDitherFormat, ULONG(BMF_8BPP));
    EXPECT_EQ(d.devinfo.cxDither, 8);
    // The default palette handed to the engine is the one the device record keeps.
    EXPECT_EQ(d.devinfo.hpalDefault, d.pdev()->palette);
    EXPECT_NE(d.devinfo.hpalDefault, nullptr);
}

TEST(Geometry, PrivatePartIsStampedInPlace)
{
    FaxDevmode zero = MakeDevmode(DMPAPER_A4, 200);
    Device d(zero);
    const FaxDevmode& out = d.devmode;
    // A zeroed private part comes back with the signature, version and every default filled in.
    EXPECT_EQ(PrivField<uint32_t>(out, priv::kSignature), 0x56495250u);
    EXPECT_EQ(PrivField<uint16_t>(out, priv::kVersion), 1);
    EXPECT_EQ(PrivField<int16_t>(out, priv::kOutputFormat), 1);
    EXPECT_EQ(PrivField<int32_t>(out, priv::kPercentage), 100);
    EXPECT_EQ(PrivField<int16_t>(out, priv::kNup), 1);
    EXPECT_EQ(PrivField<int16_t>(out, priv::kOption), 0);
    EXPECT_EQ(PrivField<int16_t>(out, priv::kScale), 100);
    EXPECT_EQ(out.dm.dmPrintQuality, 200);

    // Values in range stay; out-of-range ones take their defaults.
    FaxDevmode kept = MakeDevmode(DMPAPER_A4, 200);
    SetPrivField<int16_t>(kept, priv::kOutputFormat, 5);
    SetPrivField<int32_t>(kept, priv::kPercentage, 400);
    SetPrivField<int16_t>(kept, priv::kOption, 9);
    SetPrivField<int16_t>(kept, priv::kScale, 401);
    Device k(kept);
    // Format 5 and percentage 400 count as in range and are kept. Option 9 becomes 2 and scale 401
    // becomes 100.
    EXPECT_EQ(PrivField<int16_t>(k.devmode, priv::kOutputFormat), 5);
    EXPECT_EQ(PrivField<int32_t>(k.devmode, priv::kPercentage), 400);
    EXPECT_EQ(PrivField<int16_t>(k.devmode, priv::kOption), 2);
    EXPECT_EQ(PrivField<int16_t>(k.devmode, priv::kScale), 100);
}

TEST(Geometry, NupAndPosterAreStampedToOnePagePerSheet)
{
    // Every N-up value tried, including 22, is forced back to one page per sheet.
    for (int16_t nup : {2, 4, 9, 22}) {
        SCOPED_TRACE(nup);
        FaxDevmode dm = MakeDevmode(DMPAPER_A4, 200);
        SetPrivField<int16_t>(dm, priv::kNup, nup);
        Device d(dm);
        EXPECT_EQ(PrivField<int16_t>(d.devmode, priv::kNup), 1);
        EXPECT_EQ(d.pdev()->nup, 1);
        EXPECT_EQ(d.pdev()->poster, 1);
        EXPECT_EQ(d.gdi.ulLogPixelsX, 200u);
        // With one page per sheet the composition buffer is the drawing surface itself.
        EXPECT_EQ(d.pdev()->composition, d.pdev()->surfaceBits);
    }
}

TEST(Geometry, PrinterDefaultIsStampedAndShortDevmodesAreNotOverrun)
{
    // No DEVMODE: the printer's default, whose private part is all zeros, is stamped before use.
    fake::spooler.Reset();
    FaxDevmode def = MakeDevmode(DMPAPER_LETTER, 200);
    fake::spooler.defaultDevmode.assign(reinterpret_cast<BYTE*>(&def), reinterpret_cast<BYTE*>(&def) + sizeof def);
    DHPDEV dhpdev;
    GDIINFO gdi{};
    DEVINFO di{};
    dhpdev = DrvEnablePDEV(nullptr, nullptr, 0, nullptr, sizeof gdi, reinterpret_cast<ULONG*>(&gdi), sizeof di, &di,
                           nullptr, nullptr, reinterpret_cast<HANDLE>(1));
    ASSERT_NE(dhpdev, nullptr);
    EXPECT_EQ(gdi.ulLogPixelsX, 200u);
    EXPECT_EQ(gdi.ulHorzSize, 215u);  // 1696 pixels at 200 dpi
    EXPECT_EQ(reinterpret_cast<FaxPdev*>(dhpdev)->scale, 100.0);
    DrvDisablePDEV(dhpdev);
    // No DEVMODE and none from the printer: no device.
    fake::spooler.Reset();
    EXPECT_EQ(DrvEnablePDEV(nullptr, nullptr, 0, nullptr, sizeof gdi, reinterpret_cast<ULONG*>(&gdi), sizeof di, &di,
                            nullptr, nullptr, reinterpret_cast<HANDLE>(1)),
              nullptr);

    // A DEVMODE whose driver part is too short for the private fields: they are neither read nor written.
    FaxDevmode shortExtra = MakeDevmode(DMPAPER_A4, 200);
    // A driver part of 16 bytes is below priv::kSize, so the private offsets are out of reach. The
    // 0xAB fill shows nothing was written.
    shortExtra.dm.dmDriverExtra = 16;
    memset(shortExtra.priv, 0xAB, sizeof shortExtra.priv);
    Device s(shortExtra);
    ASSERT_NE(s.dhpdev, nullptr);
    EXPECT_EQ(s.devmode.priv[0], 0xAB);
    EXPECT_EQ(s.devmode.priv[priv::kScale], 0xAB);
    // Without private fields the device still comes up from the public part, at 200 dpi and one
    // page per sheet.
    EXPECT_EQ(s.gdi.ulLogPixelsX, 200u);
    EXPECT_EQ(s.pdev()->nup, 1);
}

TEST(Geometry, NupFitAndScaleFactor)
{
    int p, q;
    // With a < b the test expects p = a × a / b and q = a: 1632² / 2338 = 1139.
    EXPECT_EQ(NupFit(1632, 2338, &p, &q), 1);
    EXPECT_EQ(p, 1139);
    EXPECT_EQ(q, 1632);
    EXPECT_EQ(NupFit(3000, 1000, &p, &q), 4);  // a >= b: p = b, q = b * b / a
    EXPECT_EQ(p, 1000);
    EXPECT_EQ(q, 333);
    EXPECT_EQ(NupFit(1000, 1100, &p, &q), 2);  // p = 909 > 550: p = b / 2, q = b * b / (2a)
    EXPECT_EQ(p, 550);
    EXPECT_EQ(q, 605);
    EXPECT_EQ(NupFit(1100, 1000, &p, &q), 3);
    EXPECT_EQ(p, 605);
    EXPECT_EQ(q, 550);
    EXPECT_EQ(NupFit(0, 10, &p, &q), 0);

    FaxPdev pdev{};
    pdev.printableWidth = 1632;
    pdev.printableHeight = 2338;
    pdev.nup = 2;
    // Two pages per sheet scale by 1139 / 1632 ≈ 69.79 percent, which matches the fit above. Four
    // gives 50 and nine gives a third.
    EXPECT_NEAR(NupScaleFactor(&pdev), 69.79, 0.01);
    pdev.nup = 4;
    EXPECT_EQ(NupScaleFactor(&pdev), 50.0);
    pdev.nup = 9;
    EXPECT_NEAR(NupScaleFactor(&pdev), 33.3333, 1e-9);
}

}  // namespace
