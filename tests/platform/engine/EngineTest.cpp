// The engine services on 8-bit gray surfaces over caller-owned bits, as the fax driver uses them.
#include "qotest.h"
#include "QoGraphicsDdi.h"

#include <vector>

namespace {

// Rows are width bytes with no padding, and every pixel starts white (255). The bitmap uses the
// vector's memory, so bits must outlive hbm and so.
struct GraySurface {
    GraySurface(LONG w, LONG h, FLONG fl = BMF_TOPDOWN) : width(w), height(h), bits(size_t(w) * h, 255)
    {
        hbm = EngCreateBitmap(SIZEL{w, h}, w, BMF_8BPP, fl, bits.data());
        // The surface stays locked for the object's whole life, and the destructor unlocks it
        // before deleting it.
        so = EngLockSurface(reinterpret_cast<HSURF>(hbm));
    }
    ~GraySurface()
    {
        EngUnlockSurface(so);
        EngDeleteSurface(reinterpret_cast<HSURF>(hbm));
    }
    // Pixel at (x, y) counted from the top.
    BYTE At(LONG x, LONG y) const { return static_cast<const BYTE*>(so->pvScan0)[y * so->lDelta + x]; }
    LONG width, height;
    std::vector<BYTE> bits;
    HBITMAP hbm = nullptr;
    SURFOBJ* so = nullptr;
};

// Counts the pixels darker than level inside r, with the right and bottom edges left out. Level 1
// counts pure black only; level 255 counts anything not white.
int CountBelow(const GraySurface& s, BYTE level, RECTL r)
{
    int n = 0;
    for (LONG y = r.top; y < r.bottom; ++y)
        for (LONG x = r.left; x < r.right; ++x) n += s.At(x, y) < level;
    return n;
}

TEST(Engine, BitmapsOverCallerBitsTopDownAndBottomUp)
{
    GraySurface top(64, 8);
    ASSERT_NE(top.so, nullptr);
    EXPECT_EQ(top.so->pvScan0, top.bits.data());
    EXPECT_EQ(top.so->lDelta, 64);
    EXPECT_EQ(top.so->iBitmapFormat, ULONG(BMF_8BPP));
    GraySurface bottom(64, 8, 0);
    // Without BMF_TOPDOWN the first scan is the last stored row, 7 * 64 bytes into the 8-row
    // buffer.
    EXPECT_EQ(bottom.so->pvScan0, bottom.bits.data() + 7 * 64);
    EXPECT_EQ(bottom.so->lDelta, -64);
    // Three bitmaps are refused: a zero width, an unknown format 77, and a stride of 7 bytes for 8
    // one-byte pixels.
    EXPECT_EQ(EngCreateBitmap(SIZEL{0, 8}, 0, BMF_8BPP, 0, nullptr), nullptr);
    EXPECT_EQ(EngCreateBitmap(SIZEL{8, 8}, 0, 77, 0, nullptr), nullptr);
    EXPECT_EQ(EngCreateBitmap(SIZEL{8, 8}, 7, BMF_8BPP, 0, nullptr), nullptr);  // rows shorter than a row's pixels
    // A 1-byte stride is enough for 8 one-bit pixels.
    HBITMAP packed = EngCreateBitmap(SIZEL{8, 8}, 1, BMF_1BPP, BMF_TOPDOWN, nullptr);
    EXPECT_NE(packed, nullptr);
    EngDeleteSurface(reinterpret_cast<HSURF>(packed));
    // A handle value that no call created makes EngDeleteSurface return FALSE.
    EXPECT_FALSE(EngDeleteSurface(reinterpret_cast<HSURF>(0x1234)));
}

TEST(Engine, DeviceSurfaceTakesTheDeviceRecordAndAbortFlag)
{
    int record = 0;
    // The record pointer passed in here comes back as the surface's dhpdev once the surface is
    // associated with the device.
    HDEV hdev = EngQoCreateDevice(reinterpret_cast<DHPDEV>(&record));
    HSURF dev = EngCreateDeviceSurface(reinterpret_cast<DHSURF>(&record), SIZEL{32, 32}, BMF_8BPP);
    ASSERT_TRUE(EngAssociateSurface(dev, hdev, HOOK_BITBLT | HOOK_COPYBITS));
    SURFOBJ* so = EngLockSurface(dev);
    ASSERT_NE(so, nullptr);
    EXPECT_EQ(so->dhpdev, reinterpret_cast<DHPDEV>(&record));
    EXPECT_EQ(so->iType, STYPE_DEVICE);
    EXPECT_FALSE(EngCheckAbort(so));
    // The abort flag is set on the device and seen through the associated surface. It can be
    // cleared again.
    EngQoSetAbort(hdev, TRUE);
    EXPECT_TRUE(EngCheckAbort(so));
    EngQoSetAbort(hdev, FALSE);
    EXPECT_FALSE(EngCheckAbort(so));
    EXPECT_TRUE(EngDeleteSurface(dev));
    EngQoDeleteDevice(hdev);
}

TEST(Engine, SolidFillHonoursTheRectangleClip)
{
    GraySurface s(64, 64);
    BRUSHOBJ* black = EngQoCreateBrush(0, 99, nullptr);
    RECTL target{8, 8, 40, 40};
    CLIPOBJ* clip = EngCreateClip();
    clip->iDComplexity = DC_RECT;
    clip->rclBounds = RECTL{0, 0, 24, 64};
    // ROP4 0xF0F0 is PATCOPY in both halves, so the brush colour 0 is painted. Only target and
    // clip together are filled: x 8 to 24 and y 8 to 40, which is 16 * 32 = 512 pixels. The
    // whole-surface count on the next lines shows nothing outside was touched.
    ASSERT_TRUE(EngBitBlt(s.so, nullptr, nullptr, clip, nullptr, &target, nullptr, nullptr, black, nullptr, 0xF0F0));
    EXPECT_EQ(CountBelow(s, 1, RECTL{8, 8, 24, 40}), 16 * 32);
    EXPECT_EQ(CountBelow(s, 255, RECTL{0, 0, 64, 64}), 16 * 32);
    EngDeleteClip(clip);
    EngQoDeleteBrush(black);
}

TEST(Engine, CopyAndStretchFromAColourSourceBecomeGray)
{
    // 24-bit source, 4 x 2: white, black, mid-gray, red on the top row; bottom row black.
    BYTE src[2][12] = {{255, 255, 255, 0, 0, 0, 128, 128, 128, 0, 0, 255}, {0}};
    HBITMAP hbm = EngCreateBitmap(SIZEL{4, 2}, 12, BMF_24BPP, BMF_TOPDOWN, src);
    SURFOBJ* so = EngLockSurface(reinterpret_cast<HSURF>(hbm));
    GraySurface s(16, 8);
    RECTL dest{2, 1, 6, 3};
    POINTL origin{0, 0};
    // The 4 x 2 source lands at (2,1) to (6,3). White becomes 255, black 0, and gray 128 stays
    // within 2.
    ASSERT_TRUE(EngCopyBits(s.so, so, nullptr, nullptr, &dest, &origin));
    EXPECT_EQ(s.At(2, 1), 255);
    EXPECT_EQ(s.At(3, 1), 0);
    EXPECT_NEAR(s.At(4, 1), 128, 2);
    EXPECT_EQ(s.At(2, 2), 0);
    EXPECT_EQ(s.At(1, 1), 255);  // outside the target rectangle

    RECTL big{0, 4, 8, 8}, whole{0, 0, 4, 2};
    // Stretching 4 x 2 to 8 x 4 doubles each pixel. (1,5) comes from source (0,0), which is white.
    // (2,5) comes from (1,0), which is black. Row 7 comes from the black bottom row.
    ASSERT_TRUE(EngStretchBlt(s.so, so, nullptr, nullptr, nullptr, nullptr, nullptr, &big, &whole, nullptr,
                              COLORONCOLOR));
    EXPECT_EQ(s.At(0, 4), 255);
    EXPECT_EQ(s.At(1, 5), 255);
    EXPECT_EQ(s.At(2, 5), 0);
    EXPECT_EQ(s.At(3, 7), 0);
    EngDeleteSurface(reinterpret_cast<HSURF>(hbm));
}

TEST(Engine, LinesPathsAndBounds)
{
    GraySurface s(32, 32);
    BRUSHOBJ* black = EngQoCreateBrush(0, 99, nullptr);
    // The line from x 2 to x 20 on row 5 sets 18 pixels, so its end point is not drawn.
    ASSERT_TRUE(EngLineTo(s.so, nullptr, black, 2, 5, 20, 5, nullptr, R2_COPYPEN));
    EXPECT_EQ(CountBelow(s, 1, RECTL{0, 5, 32, 6}), 18);

    // POINTFIX is 28.4 fixed point, so << 4 turns whole pixels into it. The square spans 10 to 20
    // on both axes: (15,15) lies inside and (25,15) outside.
    POINTFIX square[] = {{10 << 4, 10 << 4}, {20 << 4, 10 << 4}, {20 << 4, 20 << 4}, {10 << 4, 20 << 4}};
    PATHOBJ* path = EngQoCreatePath(square, 4, TRUE);
    RECTFX bounds;
    PATHOBJ_vGetBounds(path, &bounds);
    EXPECT_EQ(bounds.xLeft, 10 << 4);
    EXPECT_EQ(bounds.yBottom, 20 << 4);
    ASSERT_TRUE(EngFillPath(s.so, path, nullptr, black, nullptr, R2_COPYPEN, 0));
    EXPECT_EQ(s.At(15, 15), 0);
    EXPECT_EQ(s.At(25, 15), 255);
    EngQoDeletePath(path);
    EngQoDeleteBrush(black);
}

TEST(Engine, PalettesAndTranslations)
{
    ULONG gray[256];
    // i * 0x010101 puts i into each of the three byte channels, which gives a 256-level gray ramp.
    for (ULONG i = 0; i < 256; ++i) gray[i] = i * 0x010101;
    HPALETTE pal = EngCreatePalette(PAL_INDEXED, 256, gray, 0, 0, 0);
    ASSERT_NE(pal, nullptr);
    EXPECT_TRUE(EngDeletePalette(pal));
    // A palette with no entries is refused.
    EXPECT_EQ(EngCreatePalette(PAL_INDEXED, 0, nullptr, 0, 0, 0), nullptr);

    ULONG bw[2] = {0x000000, 0xFFFFFF};
    XLATEOBJ* x = EngQoCreateXlate(bw, 2);
    EXPECT_EQ(x->flXlate & XO_TABLE, ULONG(XO_TABLE));
    ULONG out[4] = {7, 7, 7, 7};
    // Asked for 4 entries of a 2-entry table, the call copies 2 and returns 2.
    EXPECT_EQ(XLATEOBJ_cGetPalette(x, XO_SRCPALETTE, 4, out), 2u);
    EXPECT_EQ(out[1], 0xFFFFFFu);
    EngQoDeleteXlate(x);
}

}  // namespace

namespace {

// 24-bit source surface over caller bits, top-down.
struct ColorSurface {
    // Rows are w * 3 bytes with no padding, and every byte starts at fill.
    ColorSurface(LONG w, LONG h, BYTE fill) : bits(size_t(w) * h * 3, fill)
    {
        hbm = EngCreateBitmap(SIZEL{w, h}, w * 3, BMF_24BPP, BMF_TOPDOWN, bits.data());
        so = EngLockSurface(reinterpret_cast<HSURF>(hbm));
    }
    ~ColorSurface() { EngDeleteSurface(reinterpret_cast<HSURF>(hbm)); }
    std::vector<BYTE> bits;
    HBITMAP hbm;
    SURFOBJ* so;
};

TEST(Engine, BlendsGradientsTransparencyParallelogramsAndPaint)
{
    GraySurface s(64, 16);
    ColorSurface black(8, 8, 0);

    // Half-transparent black over white: mid gray.
    BLENDOBJ half{{AC_SRC_OVER, 0, 128, 0}};
    RECTL d1{0, 0, 8, 8}, whole{0, 0, 8, 8};
    ASSERT_TRUE(EngAlphaBlend(s.so, black.so, nullptr, nullptr, &d1, &whole, &half));
    EXPECT_NEAR(s.At(4, 4), 127, 3);

    // Transparent colour white: only the black pixels of the source land.
    ColorSurface checker(8, 8, 255);
    // A row is 8 pixels * 3 = 24 bytes, so zeroing its first 12 bytes blackens pixels 0 to 3.
    for (int y = 0; y < 8; ++y) memset(&checker.bits[size_t(y) * 24], 0, 12);  // left half black
    RECTL d2{8, 0, 16, 8};
    // With white transparent, target columns 12 to 15 keep their white and columns 8 to 11 turn
    // black.
    ASSERT_TRUE(EngTransparentBlt(s.so, checker.so, nullptr, nullptr, &d2, &whole, 0xFFFFFF, 0));
    EXPECT_EQ(s.At(9, 3), 0);
    EXPECT_EQ(s.At(14, 3), 255);

    // Parallelogram equal to the target rectangle: a plain copy.
    POINTFIX corners[3] = {{16 << 4, 0}, {24 << 4, 0}, {16 << 4, 8 << 4}};
    ASSERT_TRUE(EngPlgBlt(s.so, black.so, nullptr, nullptr, nullptr, nullptr, nullptr, corners, &whole, nullptr, 0));
    EXPECT_EQ(s.At(19, 4), 0);
    EXPECT_EQ(s.At(25, 4), 255);

    // Horizontal gradient from black to white.
    TRIVERTEX v[2] = {{32, 0, 0, 0, 0, 0}, {64, 8, 0xFF00, 0xFF00, 0xFF00, 0}};
    GRADIENT_RECT gr{0, 1};
    ASSERT_TRUE(EngGradientFill(s.so, nullptr, nullptr, v, 2, &gr, 1, nullptr, nullptr, GRADIENT_FILL_RECT_H));
    EXPECT_LT(s.At(33, 4), 20);
    EXPECT_GT(s.At(62, 4), 235);
    EXPECT_LT(s.At(40, 4), s.At(50, 4));

    // Paint fills the clip with the brush; outside stays.
    BRUSHOBJ* gray = EngQoCreateBrush(100, 99, nullptr);
    CLIPOBJ* clip = EngCreateClip();
    clip->iDComplexity = DC_RECT;
    clip->rclBounds = RECTL{0, 10, 10, 16};
    // The ROP4 has R2_COPYPEN in both bytes. Only the clip, x 0 to 10 and y 10 to 16, gets level
    // 100.
    ASSERT_TRUE(EngPaint(s.so, clip, gray, nullptr, R2_COPYPEN | (R2_COPYPEN << 8)));
    EXPECT_EQ(s.At(5, 12), 100);
    EXPECT_EQ(s.At(12, 12), 255);
    EngDeleteClip(clip);
    EngQoDeleteBrush(gray);
}

}  // namespace

namespace {

TEST(Engine, GrayCopiesKeepEveryLevelAndStayInsideBothSurfaces)
{
    GraySurface src(16, 16), dst(8, 8);
    // The first 256 bytes make each pixel of the 16 x 16 top-down source equal y * 16 + x.
    for (int i = 0; i < 256; ++i) src.bits[i] = static_cast<BYTE>(i);
    // The source's lower right quarter onto the target's upper left, clipped to its left half.
    RECTL r{0, 0, 8, 8};
    POINTL from{8, 8};
    CLIPOBJ* clip = EngCreateClip();
    clip->iDComplexity = DC_RECT;
    clip->rclBounds = RECTL{0, 0, 4, 8};
    // Target (0,0) to (8,8) is read from source offset (8,8) and clipped to x < 4. So dst(0,0) =
    // src(8,8) = 136, dst(3,7) = src(11,15) = 251, and dst(4,0) stays white.
    ASSERT_TRUE(EngCopyBits(dst.so, src.so, clip, nullptr, &r, &from));
    EXPECT_EQ(dst.At(0, 0), 8 * 16 + 8);
    EXPECT_EQ(dst.At(3, 7), 15 * 16 + 11);
    EXPECT_EQ(dst.At(4, 0), 255);
    // A rectangle reaching past both surfaces is cut to them.
    RECTL big{-4, -4, 20, 20};
    POINTL zero{0, 0};
    // The source point (0,0) belongs to the rectangle corner (-4,-4), so after cutting, dst(0,0)
    // reads src(4,4) = 68 and dst(7,7) reads src(11,11).
    ASSERT_TRUE(EngCopyBits(dst.so, src.so, nullptr, nullptr, &big, &zero));
    EXPECT_EQ(dst.At(0, 0), 4 * 16 + 4);
    EXPECT_EQ(dst.At(7, 7), 11 * 16 + 11);
    // Within one surface, a copy one row down.
    RECTL down{0, 1, 16, 16};
    // Source and target overlap. Each row 1 to 15 has to get the row above as it was before the
    // copy, so row 15 ends up holding the old row 14.
    ASSERT_TRUE(EngCopyBits(src.so, src.so, nullptr, nullptr, &down, &zero));
    EXPECT_EQ(src.At(5, 1), 5);
    EXPECT_EQ(src.At(5, 15), 14 * 16 + 5);
    EngDeleteClip(clip);
}

}  // namespace
