// The Layout page's preview pictures: which picture a layout shows, and the drawing of it checked against an
// independent Python reference (tests/pdl/ui/preview.py).
#include "Pcl6TestSupport.h"

#include "PreviewBitmap.h"

#include <initializer_list>

using namespace pcl6test;

namespace {

// The pictures by layout, written out block by block: {2, 4, 8, 16, 22 per sheet} x {order positions 0..3}.
UINT ExpectedPreview(int multipleUp, int order, int frame, int orientation)
{
    // Each block holds one row per layout (2, 4, 8, 16 and 22 per sheet) and one column per order
    // position; the 2-per-sheet row fills only two columns, and the check against position further
    // down keeps its two zero-filled slots from being read.
    static const UINT portrait[5][4] = {{847, 839}, {835, 857, 851, 876}, {831, 800, 813, 812},
                                        {860, 874, 846, 879}, {1060, 1060, 1060, 1060}};
    static const UINT landscape[5][4] = {{809, 875}, {830, 807, 850, 877}, {798, 842, 815, 790},
                                         {777, 773, 775, 771}, {1058, 1058, 1058, 1058}};
    static const UINT portraitFramed[5][4] = {{871, 862}, {829, 801, 853, 864}, {794, 786, 795, 803},
                                              {826, 849, 866, 878}, {1060, 1060, 1060, 1060}};
    static const UINT landscapeFramed[5][4] = {{883, 868}, {832, 820, 814, 843}, {869, 838, 791, 818},
                                               {778, 774, 776, 772}, {1058, 1058, 1058, 1058}};
    // The picture for any layout the blocks do not cover, chosen by orientation alone (2 takes
    // 886).
    const UINT single = orientation == 2 ? 886 : 888;
    int layout = -1, position = order;
    switch (multipleUp) {
    case 2: layout = 0; break;
    // Orders 0 and 1 share position 0 and orders 2 to 5 take positions 0 to 3: 4 per sheet with
    // order 3 gives position 1, so portrait[1][1], 857.
    case 4: layout = 1; position = order >= 2 ? order - 2 : 0; break;
    case 8: layout = 2; position = order >= 2 ? order - 2 : 0; break;
    case 16: layout = 3; position = order >= 2 ? order - 2 : 0; break;
    case 22: layout = 4; break;
    default: return single;
    }
    // Orders past the block's columns fall back to the single picture: 22 per sheet with order 4,
    // or 2 per sheet with order 2.
    if (position > 3 || (layout == 0 && position > 1))
        return single;
    // Any nonzero frame takes a framed block, and only orientation 2 counts as landscape.
    const auto& block = frame ? (orientation == 2 ? landscapeFramed : portraitFramed) : (orientation == 2 ? landscape : portrait);
    return block[layout][position];
}

TEST(LayoutPreview, PictureOfEveryLayout)
{
    // The ranges reach past the layouts with pictures (0, 1, 3 and 23 per sheet, orders 4 and 5),
    // so every fallback case is compared too.
    for (int multipleUp = 0; multipleUp <= 23; ++multipleUp)
        for (int order = 0; order <= 5; ++order)
            for (int frame : {0, 1})
                for (int orientation : {1, 2})
                    EXPECT_EQ(LayoutPreviewBitmapId(multipleUp, order, frame, orientation),
                              ExpectedPreview(multipleUp, order, frame, orientation))
                        << multipleUp << " per sheet, order " << order << ", frame " << frame << ", orientation "
                        << orientation;
    // The real function gives the single picture for a frame value other than 0 or 1, which this
    // expectation function would not.
    EXPECT_EQ(LayoutPreviewBitmapId(4, 2, 5, 1), 888u) << "a frame value with no pictures";
    EXPECT_EQ(LayoutPreviewBitmapId(2, -1, 0, 2), 886u);
    EXPECT_EQ(LayoutPreviewBitmapId(22, 4, 1, 2), 886u);
}

// A 24-bit DIB section with its bits, top-down access by (x, y).
struct Dib {
    HBITMAP bitmap = nullptr;
    BYTE* bits = nullptr;
    int width = 0, height = 0, stride = 0;
    // Each row is padded to a multiple of 4 bytes: 37 pixels take 111 bytes, so the stride is 112.
    Dib(int w, int h) : width(w), height(h), stride((3 * w + 3) / 4 * 4)
    {
        BITMAPINFO info = {};
        // A positive height makes the DIB bottom-up, so At flips y to give top-down access.
        info.bmiHeader = {sizeof info.bmiHeader, w, h, 1, 24, BI_RGB};
        bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits), nullptr, 0);
    }
    ~Dib() { DeleteObject(bitmap); }
    BYTE* At(int x, int y) { return bits + static_cast<size_t>(height - 1 - y) * stride + 3 * x; }
    bool Save(const std::u16string& path)
    {
        // 54 is the 14-byte file header plus the 40-byte info header, and the bits follow directly
        // after them.
        BITMAPFILEHEADER file = {0x4D42, static_cast<DWORD>(54 + stride * height), 0, 0, 54};
        BITMAPINFOHEADER header = {sizeof header, width, height, 1, 24, BI_RGB, static_cast<DWORD>(stride * height)};
        std::string bytes(reinterpret_cast<const char*>(&file), sizeof file);
        bytes.append(reinterpret_cast<const char*>(&header), sizeof header);
        bytes.append(reinterpret_cast<const char*>(bits), static_cast<size_t>(stride) * height);
        return WriteBytes(qo::W(path), bytes);
    }
};

// A picture with white paper, dark and mid-grey strokes and coloured pixels, of an odd width (row padding).
void Paint(Dib& dib)
{
    // GDI may still be writing to the DIB section, so it is flushed before its bits are touched
    // directly.
    GdiFlush();
    for (int y = 0; y < dib.height; ++y)
        for (int x = 0; x < dib.width; ++x) {
            BYTE* p = dib.At(x, y);
            // The pattern repeats every 5 pixels along a row: pixel (1, 0) has kind 7 % 5 = 2, mid
            // grey. Each colour is stored in the DIB's blue, green, red byte order.
            const int kind = (x * 7 + y * 3) % 5;
            const BYTE colours[5][3] = {{255, 255, 255}, {0, 0, 0}, {128, 128, 128}, {30, 200, 250}, {250, 250, 250}};
            p[0] = colours[kind][0];
            p[1] = colours[kind][1];
            p[2] = colours[kind][2];
        }
}

TEST(LayoutPreview, DrawingMatchesTheReference)
{
    Dib picture(37, 29);
    ASSERT_NE(picture.bitmap, nullptr);
    Paint(picture);
    const std::u16string in = TempPath(u"qo-preview-in.bmp");
    ASSERT_TRUE(picture.Save(in));
    // The six combinations of density and rotation each overwrite the same output file before the
    // reference script checks it.
    for (int density : {0, 1, 2})
        for (int rotate : {0, 1}) {
            SCOPED_TRACE(testing::Message() << "density " << density << " rotate " << rotate);
            Dib target(37, 29);
            HDC dc = CreateCompatibleDC(nullptr);
            HGDIOBJ old = SelectObject(dc, target.bitmap);
            RECT rect = {0, 0, 37, 29};
            DrawPreviewBitmap(dc, picture.bitmap, rect, density, rotate, 100);
            GdiFlush();
            SelectObject(dc, old);
            DeleteDC(dc);
            const std::u16string out = TempPath(u"qo-preview-out.bmp");
            ASSERT_TRUE(target.Save(out));
            EXPECT_EQ(RunPython("preview.py", {"check", UnixPath(qo::W(in)), UnixPath(qo::W(out)),
                                               std::to_string(density), std::to_string(rotate)}),
                      0);
        }
}

TEST(LayoutPreview, ScaledPictureSitsInAPageOutline)
{
    Dib picture(40, 60);
    Paint(picture);
    Dib target(40, 60);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, target.bitmap);
    RECT rect = {0, 0, 40, 60};
    // At a scale of 50 the 40 by 60 picture should fill only the top-left 20 by 30 pixels, inside
    // a black outline drawn on the edges of the whole rectangle.
    DrawPreviewBitmap(dc, picture.bitmap, rect, 1, 0, 50);
    GdiFlush();
    SelectObject(dc, old);
    DeleteDC(dc);
    // Only the blue byte is read, which is enough to tell black, white and the painted colours
    // apart.
    auto grey = [&](int x, int y) { return target.At(x, y)[0]; };
    for (int x = 0; x < 40; ++x) {
        EXPECT_EQ(grey(x, 0), 0) << "top edge at " << x;
        EXPECT_EQ(grey(x, 59), 0) << "bottom edge at " << x;
    }
    for (int y = 0; y < 60; ++y) {
        EXPECT_EQ(grey(0, y), 0) << "left edge at " << y;
        EXPECT_EQ(grey(39, y), 0) << "right edge at " << y;
    }
    int dark = 0;
    for (int y = 1; y < 59; ++y)
        for (int x = 1; x < 39; ++x) {
            const bool inside = x < 20 && y < 30;
            if (!inside)
                EXPECT_EQ(grey(x, y), 255) << "outside the scaled picture at " << x << "," << y;
            else if (grey(x, y) < 255)
                ++dark;
        }
    EXPECT_GT(dark, 100) << "the picture is drawn into the top-left quarter";
}

TEST(LayoutPreview, UnreadableBitmapDrawsNothing)
{
    Dib target(10, 10);
    Paint(target);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, target.bitmap);
    RECT rect = {0, 0, 10, 10};
    DrawPreviewBitmap(dc, nullptr, rect, 1, 0, 100);
    GdiFlush();
    SelectObject(dc, old);
    DeleteDC(dc);
    // Pixel (1, 0) was painted mid grey (kind 2), so a value of 128 shows that the null bitmap
    // left the target untouched.
    EXPECT_EQ(target.At(1, 0)[0], 128) << "left as it was";
}

}  // namespace
