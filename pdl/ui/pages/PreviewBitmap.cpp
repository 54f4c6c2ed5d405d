/*
 * Draws layout preview pictures and picks their resource ids. DrawPreviewBitmap copies the bitmap
 * into a 24-bit bottom-up buffer (Bits) and edits it in place in a fixed order: density shift,
 * then half-turn, then edge whitening when scaled. Only then does it render the buffer into an
 * off-screen canvas and copy that canvas to the target DC. LayoutPreviewBitmapId maps the Layout
 * page's values onto a table of bitmap ids and falls back to the single-page picture.
 */
#include "PreviewBitmap.h"

#include "Pcl6PictureRes.h"

#include <vector>

namespace {

// Density 0 adds 120 to each channel of a non-white pixel and density 2 subtracts 40, both clamped
// to 0..255.
constexpr int kLightenAmount = 120;
constexpr int kDarkenAmount = 40;

// 24-bit bottom-up rows of the picture.
struct Bits {
    int width = 0, height = 0, stride = 0;
    std::vector<BYTE> bytes;
    BITMAPINFO info = {};

    void Describe(int w, int h)
    {
        width = w;
        height = h;
        // Each row is padded to a multiple of four bytes, as DIB rows are: width 5 gives 15 bytes,
        // rounded up to 16.
        stride = ((3 * w + 3) / 4) * 4;
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = w;
        info.bmiHeader.biHeight = h;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 24;
        info.bmiHeader.biCompression = BI_RGB;
        info.bmiHeader.biXPelsPerMeter = 75;
        info.bmiHeader.biYPelsPerMeter = 75;
        bytes.assign(static_cast<size_t>(stride) * h + 2048, 0);
    }
    // Byte offset of pixel x in a stored row, where row 0 is the bottom row because the height is
    // positive; the three bytes are blue, green, red.
    BYTE* Pixel(int x, int row) { return &bytes[static_cast<size_t>(row) * stride + 3 * x]; }
};

// Moves every inner pixel that is not white by the amount (up to 255 or down to 0); the outer rows and the
// pixels near the row ends stay as they are.
void ShiftDensity(Bits& bits, int amount)
{
    // Visits rows 3 up to height-3 and pixels from the fourth on; j steps over one pixel's three
    // bytes and stops before the row end, so padding bytes are never touched.
    for (int row = 3; row + 2 < bits.height; ++row)
        for (int j = 9; j < bits.stride - 6; j += 3) {
            if (j / 3 >= bits.width)
                break;
            BYTE* p = &bits.bytes[static_cast<size_t>(row) * bits.stride + j];
            // A rounded weighted sum of the three bytes decides whiteness, and near-white counts
            // as white: 255, 255, 254 gives (7650+15045+2794+50)/100 = 255 and is skipped.
            if ((30 * p[0] + 59 * p[1] + 11 * p[2] + 50) / 100 == 255)
                continue;
            for (int c = 0; c < 3; ++c) {
                int value = p[c] + amount;
                p[c] = static_cast<BYTE>(value < 0 ? 0 : value > 255 ? 255 : value);
            }
        }
}

void Rotate180(Bits& bits)
{
    // The turned picture is built in a second buffer of the same size because turning in place
    // would overwrite pixels not yet read; its row padding stays zero.
    std::vector<BYTE> turned(bits.bytes.size(), 0);
    for (int row = 0; row < bits.height; ++row)
        for (int x = 0; x < bits.width; ++x) {
            const BYTE* from = bits.Pixel(x, row);
            // Pixel (x, row) goes to (width-1-x, height-1-row): in a 4x2 picture, (0,0) lands at
            // (3,1).
            BYTE* to = &turned[static_cast<size_t>(bits.height - 1 - row) * bits.stride + 3 * (bits.width - 1 - x)];
            to[0] = from[0];
            to[1] = from[1];
            to[2] = from[2];
        }
    bits.bytes.swap(turned);
}

// Whitens the picture's edge: its three top and two bottom rows, and the first and last pixel of the others.
void WhitenEdge(Bits& bits)
{
    for (int row = 0; row < bits.height; ++row) {
        const int fromTop = bits.height - 1 - row;   // rows are bottom-up
        const bool whole = fromTop < 3 || row < 2;
        for (int x = 0; x < bits.width; ++x)
            if (whole || x == 0 || x == bits.width - 1) {
                BYTE* p = bits.Pixel(x, row);
                p[0] = p[1] = p[2] = 255;
            }
    }
}

}  // namespace

void DrawPreviewBitmap(HDC dc, HBITMAP bitmap, const RECT& rect, int density, int rotate, int scale)
{
    BITMAP source;
    // Returns before allocating anything when there is no DC or bitmap, the bitmap's size cannot
    // be read, or either rectangle is empty.
    if (!dc || !bitmap || !GetObjectW(bitmap, sizeof source, &source) || source.bmWidth <= 0 || source.bmHeight <= 0)
        return;
    const int width = rect.right - rect.left, height = rect.bottom - rect.top;
    if (width <= 0 || height <= 0)
        return;
    Bits bits;
    bits.Describe(source.bmWidth, source.bmHeight);
    HDC memory = CreateCompatibleDC(dc);
    // The canvas has the rectangle's size, not the bitmap's; without a memory DC the canvas is
    // never created, and the cleanup below frees whichever of the two exists.
    HBITMAP canvas = memory ? CreateCompatibleBitmap(dc, width, height) : nullptr;
    if (!canvas) {
        if (memory)
            DeleteDC(memory);
        return;
    }
    // GetDIBits converts the bitmap into the 24-bit layout set up by Describe; on failure both GDI
    // objects are freed and nothing is drawn.
    if (!GetDIBits(memory, bitmap, 0, bits.height, bits.bytes.data(), &bits.info, DIB_RGB_COLORS)) {
        DeleteObject(canvas);
        DeleteDC(memory);
        return;
    }
    if (density == 0)
        ShiftDensity(bits, kLightenAmount);
    else if (density == 2)
        ShiftDensity(bits, -kDarkenAmount);
    if (rotate)
        Rotate180(bits);

    HGDIOBJ oldBitmap = SelectObject(memory, canvas);
    RECT whole = {0, 0, width, height};
    FillRect(memory, &whole, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    if (scale == 100) {
        // Drawn 1:1 from the canvas's top-left; any part of a bitmap larger than the rectangle is
        // cut off at the canvas edge.
        SetDIBitsToDevice(memory, 0, 0, bits.width, bits.height, 0, 0, 0, bits.height, bits.bytes.data(), &bits.info,
                          DIB_RGB_COLORS);
    } else {
        WhitenEdge(bits);
        SetStretchBltMode(memory, COLORONCOLOR);
        // The scaled size is an integer percentage of the bitmap, so 200 x 300 at scale 50 draws
        // 100 x 150. COLORONCOLOR drops rows and columns instead of blending them.
        StretchDIBits(memory, 0, 0, bits.width * scale / 100, bits.height * scale / 100, 0, 0, bits.width,
                      bits.height, bits.bytes.data(), &bits.info, DIB_RGB_COLORS, SRCCOPY);
        HGDIOBJ oldPen = SelectObject(memory, GetStockObject(BLACK_PEN));
        const POINT outline[] = {{0, 0}, {width - 1, 0}, {width - 1, height - 1}, {0, height - 1}, {0, 0}};
        Polyline(memory, outline, 5);
        // GDI lines leave out their final pixel, so the closing corner at (0,0) is set by hand.
        SetPixel(memory, 0, 0, RGB(0, 0, 0));
        SelectObject(memory, oldPen);
    }
    BitBlt(dc, rect.left, rect.top, width, height, memory, 0, 0, SRCCOPY);
    // The old bitmap is selected back before the canvas is deleted, because a bitmap still
    // selected into a DC cannot be deleted.
    SelectObject(memory, oldBitmap);
    DeleteObject(canvas);
    DeleteDC(memory);
}

namespace {

// Four blocks of five layouts (2, 4, 8, 16, 22 per sheet) by four order positions; block = 2 x frame +
// orientation - 1.
const UINT kLayoutPreviews[4][5][4] = {
    {
        {IDB_LAYOUT_2UP_PORTRAIT_FORWARD, IDB_LAYOUT_2UP_PORTRAIT_BACKWARD, 0, 0},
        {IDB_LAYOUT_4UP_PORTRAIT_ACROSS, IDB_LAYOUT_4UP_PORTRAIT_DOWN,
         IDB_LAYOUT_4UP_PORTRAIT_ACROSS_LEFT, IDB_LAYOUT_4UP_PORTRAIT_DOWN_LEFT},
        {IDB_LAYOUT_8UP_PORTRAIT_ACROSS, IDB_LAYOUT_8UP_PORTRAIT_DOWN,
         IDB_LAYOUT_8UP_PORTRAIT_ACROSS_LEFT, IDB_LAYOUT_8UP_PORTRAIT_DOWN_LEFT},
        {IDB_LAYOUT_16UP_PORTRAIT_ACROSS, IDB_LAYOUT_16UP_PORTRAIT_DOWN,
         IDB_LAYOUT_16UP_PORTRAIT_ACROSS_LEFT, IDB_LAYOUT_16UP_PORTRAIT_DOWN_LEFT},
        {IDB_LAYOUT_22UP_PORTRAIT, IDB_LAYOUT_22UP_PORTRAIT, IDB_LAYOUT_22UP_PORTRAIT, IDB_LAYOUT_22UP_PORTRAIT},
    },
    {
        {IDB_LAYOUT_2UP_LANDSCAPE_FORWARD, IDB_LAYOUT_2UP_LANDSCAPE_BACKWARD, 0, 0},
        {IDB_LAYOUT_4UP_LANDSCAPE_ACROSS, IDB_LAYOUT_4UP_LANDSCAPE_DOWN,
         IDB_LAYOUT_4UP_LANDSCAPE_ACROSS_LEFT, IDB_LAYOUT_4UP_LANDSCAPE_DOWN_LEFT},
        {IDB_LAYOUT_8UP_LANDSCAPE_ACROSS, IDB_LAYOUT_8UP_LANDSCAPE_DOWN,
         IDB_LAYOUT_8UP_LANDSCAPE_ACROSS_LEFT, IDB_LAYOUT_8UP_LANDSCAPE_DOWN_LEFT},
        {IDB_LAYOUT_16UP_LANDSCAPE_ACROSS, IDB_LAYOUT_16UP_LANDSCAPE_DOWN,
         IDB_LAYOUT_16UP_LANDSCAPE_ACROSS_LEFT, IDB_LAYOUT_16UP_LANDSCAPE_DOWN_LEFT},
        {IDB_LAYOUT_22UP_LANDSCAPE, IDB_LAYOUT_22UP_LANDSCAPE, IDB_LAYOUT_22UP_LANDSCAPE, IDB_LAYOUT_22UP_LANDSCAPE},
    },
    {
        {IDB_LAYOUT_2UP_PORTRAIT_FRAMED_FORWARD, IDB_LAYOUT_2UP_PORTRAIT_FRAMED_BACKWARD, 0, 0},
        {IDB_LAYOUT_4UP_PORTRAIT_FRAMED_ACROSS, IDB_LAYOUT_4UP_PORTRAIT_FRAMED_DOWN,
         IDB_LAYOUT_4UP_PORTRAIT_FRAMED_ACROSS_LEFT, IDB_LAYOUT_4UP_PORTRAIT_FRAMED_DOWN_LEFT},
        {IDB_LAYOUT_8UP_PORTRAIT_FRAMED_ACROSS, IDB_LAYOUT_8UP_PORTRAIT_FRAMED_DOWN,
         IDB_LAYOUT_8UP_PORTRAIT_FRAMED_ACROSS_LEFT, IDB_LAYOUT_8UP_PORTRAIT_FRAMED_DOWN_LEFT},
        {IDB_LAYOUT_16UP_PORTRAIT_FRAMED_ACROSS, IDB_LAYOUT_16UP_PORTRAIT_FRAMED_DOWN,
         IDB_LAYOUT_16UP_PORTRAIT_FRAMED_ACROSS_LEFT, IDB_LAYOUT_16UP_PORTRAIT_FRAMED_DOWN_LEFT},
        {IDB_LAYOUT_22UP_PORTRAIT, IDB_LAYOUT_22UP_PORTRAIT, IDB_LAYOUT_22UP_PORTRAIT, IDB_LAYOUT_22UP_PORTRAIT},
    },
    {
        {IDB_LAYOUT_2UP_LANDSCAPE_FRAMED_FORWARD, IDB_LAYOUT_2UP_LANDSCAPE_FRAMED_BACKWARD, 0, 0},
        {IDB_LAYOUT_4UP_LANDSCAPE_FRAMED_ACROSS, IDB_LAYOUT_4UP_LANDSCAPE_FRAMED_DOWN,
         IDB_LAYOUT_4UP_LANDSCAPE_FRAMED_ACROSS_LEFT, IDB_LAYOUT_4UP_LANDSCAPE_FRAMED_DOWN_LEFT},
        {IDB_LAYOUT_8UP_LANDSCAPE_FRAMED_ACROSS, IDB_LAYOUT_8UP_LANDSCAPE_FRAMED_DOWN,
         IDB_LAYOUT_8UP_LANDSCAPE_FRAMED_ACROSS_LEFT, IDB_LAYOUT_8UP_LANDSCAPE_FRAMED_DOWN_LEFT},
        {IDB_LAYOUT_16UP_LANDSCAPE_FRAMED_ACROSS, IDB_LAYOUT_16UP_LANDSCAPE_FRAMED_DOWN,
         IDB_LAYOUT_16UP_LANDSCAPE_FRAMED_ACROSS_LEFT, IDB_LAYOUT_16UP_LANDSCAPE_FRAMED_DOWN_LEFT},
        {IDB_LAYOUT_22UP_LANDSCAPE, IDB_LAYOUT_22UP_LANDSCAPE, IDB_LAYOUT_22UP_LANDSCAPE, IDB_LAYOUT_22UP_LANDSCAPE},
    },
};

}  // namespace

UINT LayoutPreviewBitmapId(int multipleUp, int pageOrder, int pageBorder, int orientation)
{
    const bool landscape = orientation == 2;
    const UINT single = landscape ? IDB_LAYOUT_1UP_LANDSCAPE : IDB_LAYOUT_1UP_PORTRAIT;
    int layout;
    switch (multipleUp) {
    case 2: layout = 0; break;
    case 4: layout = 1; break;
    case 8: layout = 2; break;
    case 16: layout = 3; break;
    case 22: layout = 4; break;
    default: return single;
    }
    int position = pageOrder;
    // For 4, 8 and 16 up, page orders 0 to 2 share position 0, and orders 3 to 5 become positions
    // 1 to 3; 2 up and 22 up use the order as it is.
    if (multipleUp == 4 || multipleUp == 8 || multipleUp == 16)
        position = pageOrder > 2 ? pageOrder - 2 : 0;
    // Out-of-range order or frame values give the single page; 2 up accepts only positions 0 and
    // 1, so the zero entries in its rows are never returned.
    if (position < 0 || position > 3 || (multipleUp == 2 && position > 1) || pageBorder < 0 || pageBorder > 1)
        return single;
    // Example: 8 up, order 4, framed, landscape gives block 2*1+1 = 3, layout 2 and position 2,
    // which is the framed landscape 8-up across-left picture.
    return kLayoutPreviews[2 * pageBorder + (landscape ? 1 : 0)][layout][position];
}
