// The watermark preview: its geometry as numbers, its lightening against Python's own computation, and its
// pixels drawn with Wine's GDI into a bitmap of the portrait control's size.
#include "Pcl6TestSupport.h"

#include "Pcl6Support.h"
#include "WatermarkPreview.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int kW = 113, kH = 159;   // the page rectangle of the 117 x 163 portrait preview

WatermarkRecord TextMark(const WCHAR* text)
{
    WatermarkRecord r = BuiltinWatermark(1);
    lstrcpynW(r.text, text, 65);
    lstrcpynW(r.faceName, L"DejaVu Sans", 32);
    r.fontSize = 72;
    r.angle = 0;
    r.lighten = 0;
    return r;
}

TEST(WatermarkPreviewGeometry, FontSizeAndHeight)
{
    const struct {
        int points, dpi, f, height;
    } cases[] = {
        {72, 96, 98, -13}, {12, 96, 20, -3}, {18, 96, 33, -4}, {24, 96, 33, -4},
        {54, 96, 70, -9},  {36, 96, 41, -6}, {200, 96, 279, -37}, {114, 96, 155, -21}, {72, 120, 78, -13},
    };
    for (const auto& c : cases) {
        const int f = PreviewFontSize(c.points, c.dpi);
        EXPECT_EQ(f, c.f) << c.points << " pt at " << c.dpi << " dpi";
        EXPECT_EQ(PreviewFontHeight(f, c.dpi), c.height) << c.points << " pt at " << c.dpi << " dpi";
    }
}

TEST(WatermarkPreviewGeometry, EscapementAndDensityGreys)
{
    const int angles[][2] = {{0, 0}, {45, 450}, {90, 900}, {-45, 3150}, {-90, 2700}, {-1, 3590}};
    for (const auto& a : angles)
        EXPECT_EQ(PreviewEscapement(a[0]), a[1]) << a[0];
    const COLORREF greys[] = {0xC0C0C0, 0x909090, 0x606060, 0x303030, 0, 0};
    for (int density = 0; density < 6; ++density)
        EXPECT_EQ(PreviewDensityColour(density), greys[density]) << density;
}

TEST(WatermarkPreviewGeometry, TextMarkPlacement)
{
    // -45 degrees: escapement 3150, the box placed by its right side, the text starting left of it.
    WatermarkRecord r = TextMark(L"Draft");
    r.angle = -45;
    TextMarkLayout l = LayoutTextMark(r, kW, kH, 100, 20, 5);
    EXPECT_EQ(l.t, 3150);
    EXPECT_TRUE(l.negative);
    EXPECT_EQ(l.boxW, 84);
    EXPECT_EQ(l.boxH, 84);
    const POINT corner = TextMarkBoxCorner(l, 0, 0);
    EXPECT_EQ(corner.x, kW - (kW - 84) / 2);   // the right side of the centred box
    EXPECT_EQ(corner.y, (kH - 84) / 2);
    const POINT at = TextMarkReferencePoint(l, corner);
    EXPECT_EQ(at.x, corner.x - 70);
    EXPECT_EQ(at.y, corner.y);

    // +45 degrees from the left side: the text starts at the box's lower left.
    r.angle = 45;
    l = LayoutTextMark(r, kW, kH, 100, 20, 5);
    EXPECT_FALSE(l.negative);
    const POINT left = TextMarkBoxCorner(l, 0, 0);
    EXPECT_EQ(left.x, (kW - 84) / 2);
    EXPECT_EQ(TextMarkReferencePoint(l, left).y, left.y + 70);

    // Grid positions and the free position.
    const struct {
        int position, x0, y0;
    } places[] = {{1, 4, 4}, {3, kW - 4 - 84, 4}, {7, 4, kH - 4 - 84}, {9, kW - 4 - 84, kH - 4 - 84}, {5, 14, 37}};
    for (const auto& p : places) {
        r.position = static_cast<int16_t>(p.position);
        l = LayoutTextMark(r, kW, kH, 100, 20, 5);
        EXPECT_EQ(TextMarkBoxCorner(l, 0, 0).x, p.x0) << p.position;
        EXPECT_EQ(TextMarkBoxCorner(l, 0, 0).y, p.y0) << p.position;
    }
    r.position = 10;
    r.posX = 100;
    r.posY = 0;
    l = LayoutTextMark(r, kW, kH, 100, 20, 5);
    EXPECT_EQ(l.shift.x, 56);                      // (100 - 50) x 113 x 0.01
    EXPECT_EQ(l.shift.y, -37);                     // (0 - 50) x (159 - 84) x 0.01
}

TEST(WatermarkPreviewGeometry, TiledGridAndEmptyBoxes)
{
    WatermarkRecord r = TextMark(L"Draft");
    r.tile = 1;
    TextMarkLayout l = LayoutTextMark(r, kW, kH, 50, 20, 5);
    EXPECT_EQ(l.columns, kW / 50 + 1);
    EXPECT_EQ(l.rows, kH / 20 + 1);
    EXPECT_EQ(TextMarkBoxCorner(l, 2, 3).x, 3 + 2 * 50);
    EXPECT_EQ(TextMarkBoxCorner(l, 2, 3).y, 3 + 3 * 20);

    // A circle: a square box of the text's width and a quarter more for one character; the pen's width
    // between the cells.
    r.frameStyle = 1;
    r.fontSize = 200;
    l = LayoutTextMark(r, kW, kH, 40, 30, 1);
    EXPECT_EQ(l.penWidth, 2);
    EXPECT_EQ(l.boxW, 50);
    EXPECT_EQ(l.boxH, 50);
    EXPECT_EQ(TextMarkBoxCorner(l, 1, 1).x, 3 + 50 + 2 * 2);

    // A rectangle pads the text by a fifth.
    r.frameStyle = 2;
    r.fontSize = 72;
    l = LayoutTextMark(r, kW, kH, 50, 20, 5);
    EXPECT_EQ(l.cx, 60);
    EXPECT_EQ(l.cy, 24);

    // An empty text, or a circle of no diameter, has no box to repeat: no cells at all.
    for (int frame : {0, 1, 2}) {
        r.frameStyle = static_cast<int16_t>(frame);
        l = LayoutTextMark(r, kW, kH, 0, 0, 0);
        EXPECT_EQ(l.columns * l.rows, 0) << frame;
    }
}

TEST(WatermarkPreviewGeometry, ImageCellsAndCentredCuts)
{
    // L = 160 on the portrait preview; a bitmap of 528 pixels or more at 100 % passes 32 bits.
    const struct {
        int w, h, scale, iw, ih;
    } cells[] = {{2000, 1500, 100, 285, 213}, {528, 10, 100, 75, 1}, {30000, 30000, 1000, 42762, 42762},
                 {1, 1, 2, 0, 0}, {96, 96, 50, 6, 6}};
    for (const auto& c : cells) {
        const SIZE cell = PreviewImageCell(c.w, c.h, kW, kH, c.scale);
        EXPECT_EQ(cell.cx, c.iw) << c.w << "x" << c.h << " at " << c.scale;
        EXPECT_EQ(cell.cy, c.ih) << c.w << "x" << c.h << " at " << c.scale;
    }

    const struct {
        RECT page, source;
        int scale;
        RECT fittedPage, fittedSource;
    } fits[] = {
        {{0, 0, 113, 159}, {0, 0, 2000, 1500}, 100, {0, 0, 113, 159}, {603, 189, 1396, 1305}},
        {{0, 0, 113, 159}, {0, 0, 100, 50}, 100, {50, 76, 64, 83}, {0, 0, 100, 50}},
        {{2, 2, 115, 161}, {0, 0, 400, 300}, 50, {45, 71, 74, 92}, {0, 0, 400, 300}},
        {{0, 0, 113, 159}, {0, 0, 1, 1}, 2, {0, 0, 0, 0}, {0, 0, 1, 1}},
    };
    for (const auto& f : fits) {
        WatermarkRecord r = BuiltinWatermark(4);
        r.imageScale = static_cast<int16_t>(f.scale);
        RECT page = f.page, source = f.source;
        FitCentredImage(&page, &source, r);
        EXPECT_TRUE(EqualRect(&page, &f.fittedPage))
            << f.source.right << " at " << f.scale << ": " << page.left << "," << page.top << "," << page.right << "," << page.bottom;
        EXPECT_TRUE(EqualRect(&source, &f.fittedSource))
            << f.source.right << " at " << f.scale << ": " << source.left << "," << source.top << "," << source.right
            << "," << source.bottom;
    }
}

TEST(WatermarkPreviewGeometry, LightenCurveMatchesPython)
{
    const std::string command = std::string(qotest::PythonInterpreter()) +
                                " -c \"print(' '.join(str(max(0, min(255, int(v ** 0.3125 / (255 ** 0.3125 / 255))))) "
                                "for v in range(256)))\"";
    FILE* python = popen(command.c_str(), "r");
    ASSERT_NE(python, nullptr);
    for (int v = 0; v < 256; ++v) {
        int expected = -1;
        ASSERT_EQ(fscanf(python, "%d", &expected), 1);
        EXPECT_EQ(LightenValue(BYTE(v)), expected) << v;
    }
    pclose(python);

    BITMAPINFOHEADER info = {sizeof info, 2, 1, 1, 24, BI_RGB};
    BYTE bits[8] = {0, 16, 128, 200, 255, 255, 7, 7};   // one row of two pixels and its padding
    LightenCurve(info, bits);
    EXPECT_EQ(bits[0], 0);
    EXPECT_EQ(bits[2], LightenValue(128));
    EXPECT_EQ(bits[5], LightenValue(255));
}

// A 24-bit BMP of w x h pixels, its left half of one grey and its right half of another, in the temporary
// folder.
std::u16string WriteBmpFile(const char16_t* name, int w, int h, BYTE left, BYTE right)
{
    const int stride = (w * 3 + 3) / 4 * 4;
    std::string bytes(54 + size_t(stride) * h, char(right));
    for (int y = 0; y < h; ++y)
        memset(&bytes[54 + size_t(stride) * y], left, size_t(w / 2) * 3);
    BITMAPFILEHEADER file = {0x4D42, DWORD(bytes.size()), 0, 0, 54};
    BITMAPINFOHEADER info = {sizeof info, w, h, 1, 24, BI_RGB, DWORD(stride * h)};
    memcpy(&bytes[0], &file, 14);
    memcpy(&bytes[14], &info, 40);
    const std::u16string path = pcl6test::TempPath(name);
    EXPECT_TRUE(pcl6test::WriteBytes(qo::W(path), bytes));
    return path;
}

// A 24-bit top-down DIB section of the portrait control's size, white.
class PreviewPixels : public ::testing::Test {
protected:
    void SetUp() override
    {
        BITMAPINFO info = {};
        info.bmiHeader = {sizeof info.bmiHeader, kWidth, -kHeight, 1, 32, BI_RGB};
        dc = CreateCompatibleDC(nullptr);
        bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits), nullptr, 0);
        ASSERT_NE(bitmap, nullptr);
        previous = SelectObject(dc, bitmap);
        PatBlt(dc, 0, 0, kWidth, kHeight, WHITENESS);
    }
    void TearDown() override
    {
        SelectObject(dc, previous);
        DeleteObject(bitmap);
        DeleteDC(dc);
        for (const auto& path : files)
            DeleteFileW(qo::W(path));
    }
    COLORREF Pixel(int x, int y) const
    {
        const DWORD v = bits[y * kWidth + x];
        return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
    }
    // The darkest channel value inside the page's white, and how many pixels there are not white.
    void Inside(int* darkest, int* inked) const
    {
        *darkest = 255;
        *inked = 0;
        for (int y = 4; y < kHeight - 4; ++y)
            for (int x = 4; x < kWidth - 4; ++x) {
                const COLORREF c = Pixel(x, y);
                const int low = std::min({GetRValue(c), GetGValue(c), GetBValue(c)});
                *darkest = std::min(*darkest, low);
                *inked += c != RGB(255, 255, 255);
            }
    }
    void Draw(const WatermarkRecord& record)
    {
        PatBlt(dc, 0, 0, kWidth, kHeight, WHITENESS);
        GdiFlush();
        DrawWatermarkPicture(dc, {kWidth, kHeight}, record);
        GdiFlush();
    }
    std::u16string WriteBmp(const char16_t* name, int w, int h, BYTE grey)
    {
        files.push_back(WriteBmpFile(name, w, h, grey, grey));
        return files.back();
    }

    static constexpr int kWidth = 117, kHeight = 163;
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ previous = nullptr;
    DWORD* bits = nullptr;
    std::vector<std::u16string> files;
};

TEST_F(PreviewPixels, NoWatermarkIsFrameAndWhitePage)
{
    Draw(BuiltinWatermark(0));
    EXPECT_EQ(Pixel(2, 2), RGB(0x64, 0x64, 0x64));
    EXPECT_EQ(Pixel(kWidth - 3, kHeight - 3), RGB(0x64, 0x64, 0x64));
    EXPECT_EQ(Pixel(2, kHeight / 2), RGB(0x64, 0x64, 0x64));
    int darkest, inked;
    Inside(&darkest, &inked);
    EXPECT_EQ(inked, 0);
}

TEST_F(PreviewPixels, TextIsDrawnInTheDensitysGreyWhateverTheColour)
{
    const int expected[] = {0xC0, 0x90, 0x60, 0x30, 0, 0};
    for (int density = 0; density < 6; ++density) {
        WatermarkRecord r = TextMark(L"M");
        r.fontSize = 288;   // stems wide enough for pixels of the full colour
        r.density = static_cast<int16_t>(density);
        r.colour = RGB(255, 0, 0);
        Draw(r);
        int darkest, inked;
        Inside(&darkest, &inked);
        EXPECT_GT(inked, 50) << density;
        EXPECT_EQ(darkest, expected[density]) << "density " << density;
    }
}

TEST_F(PreviewPixels, BitmapMarks)
{
    const std::u16string big = WriteBmp(u"wm-preview-big.bmp", 2000, 1500, 0);
    const std::u16string dot = WriteBmp(u"wm-preview-dot.bmp", 1, 1, 0);
    WatermarkRecord r = BuiltinWatermark(4);
    r.lighten = 0;
    lstrcpynW(r.bitmapPath, qo::W(big), 260);
    const struct {
        int16_t tile, scale;
        bool centreInked;
    } cases[] = {{0, 100, true}, {1, 100, true}, {0, 1, false}, {1, 1, false}};
    for (const auto& c : cases) {
        r.tile = c.tile;
        r.imageScale = c.scale;
        Draw(r);
        EXPECT_EQ(Pixel(kWidth / 2, kHeight / 2) == RGB(0, 0, 0), c.centreInked) << c.tile << " at " << c.scale;
    }
    r.imageScale = 100;
    lstrcpynW(r.bitmapPath, L"C:\\no such folder\\none.bmp", 260);
    EXPECT_FALSE(DrawPreviewImageMark(dc, {2, 2, 115, 161}, r));

    // A 1 x 1 bitmap tiled at 2 % has cells of no size: an empty page.
    lstrcpynW(r.bitmapPath, qo::W(dot), 260);
    r.tile = 1;
    r.imageScale = 2;
    Draw(r);
    int darkest, inked;
    Inside(&darkest, &inked);
    EXPECT_EQ(inked, 0);
}

TEST_F(PreviewPixels, EmptyTiledMarksOfAMergedRecordDrawNothing)
{
    // Tile and FrameStyle reach the preview only from a stored record or a merged DEVMODE.
    for (int frame : {0, 1, 2}) {
        WatermarkRecord r = TextMark(L"");
        r.tile = 1;
        r.frameStyle = static_cast<int16_t>(frame);
        Draw(r);
        int darkest, inked;
        Inside(&darkest, &inked);
        EXPECT_EQ(inked, 0) << frame;
    }
}

// The preview on an Arabic sheet: the library draws right to left and the page is laid out right to left
// (WS_EX_LAYOUTRTL, which its controls inherit: their DCs are mirrored). The preview must still show the sheet
// as it prints: a text at 30 degrees rises from left to right, a picture keeps its left side on the left. The
// right-to-left flag never clears once set: these cases run in a process of their own.
class RightToLeftPreview : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        HKEY key;
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"Software\\QoTest Right To Left", 0, nullptr, 0,
                                  KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        RegSetValueExW(key, L"Suffix", 0, REG_SZ, reinterpret_cast<const BYTE*>(L"ar"), 6);
        RegCloseKey(key);
        WCHAR name[MAX_PATH];
        GetResourceDllName(L"QoTest Right To Left", name);
    }

    // Shows the record in a 117 x 163 control of a page of the layout given, as the Watermark page does, and
    // reads the control's pixels back left to right as the screen shows them.
    void Show(DWORD pageLayout, const WatermarkRecord& record)
    {
        HWND page = CreateWindowExW(pageLayout, L"Static", nullptr, WS_POPUP | WS_VISIBLE, 40, 40, 240, 240,
                                    nullptr, nullptr, nullptr, nullptr);
        HWND control = CreateWindowExW(0, L"Static", nullptr, WS_CHILD | WS_VISIBLE, 20, 20, kWidth, kHeight, page,
                                       nullptr, nullptr, nullptr);
        ASSERT_NE(control, nullptr);
        UpdateWindow(page);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
        HDC screen = GetDC(control);
        EXPECT_EQ((GetLayout(screen) & LAYOUT_RTL) != 0, pageLayout == WS_EX_LAYOUTRTL) << "the control's DC";
        ReleaseDC(control, screen);

        DrawWatermarkPreview(control, 1, record);
        screen = GetDC(control);
        SetLayout(screen, 0);
        BITMAPINFO info = {};
        info.bmiHeader = {sizeof info.bmiHeader, kWidth, -kHeight, 1, 32, BI_RGB};
        DWORD* bits = nullptr;
        HDC copy = CreateCompatibleDC(screen);
        HBITMAP bitmap = CreateDIBSection(copy, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits), nullptr, 0);
        HGDIOBJ previous = SelectObject(copy, bitmap);
        BitBlt(copy, 0, 0, kWidth, kHeight, screen, 0, 0, SRCCOPY);
        GdiFlush();
        pixels.assign(bits, bits + kWidth * kHeight);
        SelectObject(copy, previous);
        DeleteObject(bitmap);
        DeleteDC(copy);
        ReleaseDC(control, screen);
        DestroyWindow(page);
    }
    bool Inked(int x, int y) const { return (pixels[y * kWidth + x] & 0xFFFFFF) != 0xFFFFFF; }

    static constexpr int kWidth = 117, kHeight = 163;
    std::vector<DWORD> pixels;
};

TEST_F(RightToLeftPreview, TextRisesAtAPositiveAngle)
{
    ASSERT_TRUE(IsRightToLeft());
    for (DWORD layout : {DWORD(WS_EX_LAYOUTRTL), DWORD(0)}) {
        for (const WCHAR* text : {L"\u0633\u0631\u064a \u0644\u0644\u063a\u0627\u064a\u0629", L"CONFIDENTIAL"}) {
            WatermarkRecord r = TextMark(text);
            r.angle = 30;
            Show(layout, r);
            // Where the ink lies in the left and in the right part of the page: a rising line is lower on the left.
            long sum[2] = {0, 0}, count[2] = {0, 0};
            for (int y = 4; y < kHeight - 4; ++y)
                for (int x = 4; x < kWidth - 4; ++x)
                    if (Inked(x, y)) {
                        const int side = x < kWidth / 2 ? 0 : 1;
                        sum[side] += y;
                        ++count[side];
                    }
            const std::string what = qo::Narrow(qo::U16(text)) + (layout ? " on a right-to-left page" : "");
            ASSERT_GT(count[0], 20) << what;
            ASSERT_GT(count[1], 20) << what;
            EXPECT_GT(sum[0] / count[0], sum[1] / count[1] + 10) << what << ": the text runs downwards";
        }
    }
}

TEST_F(RightToLeftPreview, PictureIsNotMirrored)
{
    const std::u16string path = WriteBmpFile(u"wm-preview-halves.bmp", 40, 20, 0, 255);
    WatermarkRecord r = BuiltinWatermark(4);
    r.lighten = 0;
    r.tile = 0;
    r.imageScale = 100;
    lstrcpynW(r.bitmapPath, qo::W(path), 260);
    for (DWORD layout : {DWORD(WS_EX_LAYOUTRTL), DWORD(0)}) {
        Show(layout, r);
        const char* page = layout ? "right-to-left page" : "left-to-right page";
        EXPECT_TRUE(Inked(kWidth / 4, kHeight / 2)) << page << ": the picture's dark half is on the right";
        EXPECT_FALSE(Inked(kWidth * 3 / 4, kHeight / 2)) << page;
    }
    DeleteFileW(qo::W(path));
}

}  // namespace
