// Drawing hooks, each called alone as the graphics engine would call it: the pattern fill, the stroke clip
// widening, copies to engine bitmaps, fixed answers. The print host reaches none of these (the application
// draws on the driver's bitmap itself); docs/platform-notes.md says why its pages come out the same.
#include "qotest.h"
#include "DriverFixture.h"

namespace {

struct Hooks : ::testing::Test {
    Device d{MakeDevmode(DMPAPER_A4, 200)};
    BYTE At(int x, int y) const { return d.Row(y)[x]; }
};

// An 8 x 8 monochrome pattern: column 0 and row 0 set (white), the rest clear (black).
struct Pattern {
    Pattern()
    {
        for (int y = 0; y < 8; ++y) rows[y][0] = y == 0 ? 0xFF : 0x80;
        hbm = EngCreateBitmap(SIZEL{8, 8}, 4, BMF_1BPP, BMF_TOPDOWN, rows);
        so = EngLockSurface(reinterpret_cast<HSURF>(hbm));
    }
    ~Pattern() { EngDeleteSurface(reinterpret_cast<HSURF>(hbm)); }
    BYTE rows[8][4] = {};
    HBITMAP hbm;
    SURFOBJ* so;
};

TEST_F(Hooks, PatternFillEnlargesFourTimesFromTheRectangleCorner)
{
    Pattern pat;
    BRUSHOBJ* brush = EngQoCreateBrush(0, 99, pat.so);
    ASSERT_TRUE(DrvRealizeBrush(brush, d.so, pat.so, nullptr, nullptr, 99));
    RECTL r{100, 50, 164, 114};
    CLIPOBJ* clip = EngCreateClip();
    clip->rclBounds = r;
    ASSERT_TRUE(DrvBitBlt(d.so, nullptr, nullptr, clip, nullptr, &r, nullptr, nullptr, brush, nullptr, 0xF0F0));
    for (int y = 50; y < 114; ++y)
        for (int x = 100; x < 164; ++x) {
            int py = ((y - 50) % 32) / 4, px = ((x - 100) % 32) / 4;
            ASSERT_EQ(At(x, y), (py == 0 || px == 0) ? 255 : 0) << x << "," << y;
        }
    EXPECT_EQ(At(99, 60), 255);
    EXPECT_EQ(At(164, 60), 255);

    // Reaching past the surface: filled up to its edge, nothing written beyond.
    const LONG w = d.pdev()->printableWidth, h = d.pdev()->printableHeight;
    RECTL edge{w - 10, h - 10, w + 50, h + 50};
    clip->rclBounds = edge;
    EXPECT_TRUE(DrvBitBlt(d.so, nullptr, nullptr, clip, nullptr, &edge, nullptr, nullptr, brush, nullptr, 0xF0F0));
    EXPECT_EQ(At(w - 1, h - 1), 0);

    // A rectangle clip goes through the engine, which draws with the engine's own brush.
    clip->iDComplexity = DC_RECT;
    clip->rclBounds = RECTL{300, 300, 310, 310};
    RECTL other{300, 300, 340, 340};
    EXPECT_TRUE(DrvBitBlt(d.so, nullptr, nullptr, clip, nullptr, &other, nullptr, nullptr, brush, nullptr, 0xF0F0));
    EXPECT_EQ(At(320, 320), 255);
    EngDeleteClip(clip);
    EngQoDeleteBrush(brush);
}

TEST_F(Hooks, BrushesThatAreNotRealisedOrAreHatches)
{
    Pattern pat;
    BRUSHOBJ* brush = EngQoCreateBrush(0, 99, pat.so);
    EXPECT_FALSE(DrvRealizeBrush(brush, d.so, pat.so, pat.so, nullptr, 99)) << "a mask is not realised";
    BYTE wide[16][4] = {};
    HBITMAP hbm = EngCreateBitmap(SIZEL{16, 16}, 4, BMF_1BPP, BMF_TOPDOWN, wide);
    EXPECT_FALSE(DrvRealizeBrush(brush, d.so, EngLockSurface(reinterpret_cast<HSURF>(hbm)), nullptr, nullptr, 99));
    EngDeleteSurface(reinterpret_cast<HSURF>(hbm));
    // A hatch is realised without pattern rows and always drawn by the engine.
    BRUSHOBJ* hatch = EngQoCreateBrush(0, HS_HORIZONTAL, nullptr);
    EXPECT_TRUE(DrvRealizeBrush(hatch, d.so, pat.so, nullptr, nullptr, HS_HORIZONTAL));
    RECTL r{0, 0, 32, 32};
    CLIPOBJ* clip = EngCreateClip();
    clip->rclBounds = r;
    EXPECT_TRUE(DrvBitBlt(d.so, nullptr, nullptr, clip, nullptr, &r, nullptr, nullptr, hatch, nullptr, 0xF0F0));
    int black = 0;
    for (int y = 0; y < 32; ++y) black += At(5, y) == 0;
    EXPECT_GT(black, 0);
    EXPECT_LT(black, 32);  // hatch lines, not a solid fill
    EngDeleteClip(clip);
    EngQoDeleteBrush(hatch);
    EngQoDeleteBrush(brush);
    EXPECT_EQ(DrvDitherColor(d.dhpdev, 0, 0x123456, nullptr), ULONG(DCR_HALFTONE));
}

TEST_F(Hooks, StrokeClippedToItsBoundsKeepsItsLastColumn)
{
    BRUSHOBJ* black = EngQoCreateBrush(0, 99, nullptr);
    POINTFIX line[] = {{10 << 4, 20 << 4}, {30 << 4, 20 << 4}};
    PATHOBJ* path = EngQoCreatePath(line, 2, FALSE);
    CLIPOBJ* clip = EngCreateClip();
    clip->iDComplexity = DC_RECT;
    clip->rclBounds = RECTL{10, 20, 30, 20};
    ASSERT_TRUE(DrvStrokePath(d.so, path, clip, nullptr, black, nullptr, nullptr, R2_COPYPEN));
    for (int x = 10; x <= 30; ++x) EXPECT_EQ(At(x, 20), 0) << x;
    EXPECT_EQ(At(31, 20), 255);
    EngDeleteClip(clip);
    EngQoDeletePath(path);
    EngQoDeleteBrush(black);
}

TEST_F(Hooks, CopyBitsIntoTheDeviceAndOutToAnEngineBitmap)
{
    BYTE src[4][4];
    memset(src, 0, sizeof src);
    HBITMAP hbm = EngCreateBitmap(SIZEL{4, 4}, 4, BMF_8BPP, BMF_TOPDOWN, src);
    SURFOBJ* so = EngLockSurface(reinterpret_cast<HSURF>(hbm));
    RECTL r{40, 40, 44, 44};
    POINTL origin{0, 0};
    ASSERT_TRUE(DrvCopyBits(d.so, so, nullptr, nullptr, &r, &origin));
    EXPECT_EQ(At(40, 40), 0);
    EXPECT_EQ(At(44, 44), 255);
    // From the device into the engine bitmap: the engine's answer is the hook's answer.
    memset(src, 7, sizeof src);
    RECTL back{0, 0, 4, 4};
    POINTL from{42, 42};
    EXPECT_TRUE(DrvCopyBits(so, d.so, nullptr, nullptr, &back, &from));
    EXPECT_EQ(src[0][0], 0);
    EXPECT_EQ(src[3][3], 255);
    EXPECT_FALSE(DrvCopyBits(so, nullptr, nullptr, nullptr, &back, &from));
    EngDeleteSurface(reinterpret_cast<HSURF>(hbm));
}

TEST_F(Hooks, TextOutDropsSimulatedBoldAndDbcsFlags)
{
    FONTOBJ font{};
    font.flFontType = FO_SIM_BOLD | FO_DBCS_FONT | FO_TYPE_RASTER;
    font.ulStyleSize = 40;
    WCHAR text[] = L"Fax";
    STROBJ str{};
    str.cGlyphs = 3;
    str.pwszOrg = text;
    str.rclBkGround = RECTL{100, 100, 200, 140};
    BRUSHOBJ* black = EngQoCreateBrush(0, 99, nullptr);
    EXPECT_TRUE(DrvTextOut(d.so, &str, &font, nullptr, nullptr, nullptr, black, nullptr, nullptr, R2_COPYPEN));
    EXPECT_EQ(font.flFontType, ULONG(FO_TYPE_RASTER));
    int ink = 0;
    for (int y = 100; y < 140; ++y)
        for (int x = 100; x < 200; ++x) ink += At(x, y) < 128;
    EXPECT_GT(ink, 20);
    EngQoDeleteBrush(black);
}

}  // namespace
