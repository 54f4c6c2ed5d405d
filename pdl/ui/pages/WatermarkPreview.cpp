/*
 * Draws the preview of a watermark record into a picture control. DrawWatermarkPreview takes the
 * control's DC and hands it to DrawWatermarkPicture, which composes the picture off screen: the
 * control's background, a grey outline and a white page. DrawWatermarkContent then clips to that
 * page and draws an image mark when type is 2, a text mark for any other nonzero type, and nothing
 * for 0. For a text mark, LayoutTextMark turns the record and the measured text into a
 * TextMarkLayout, and TextMarkBoxCorner and TextMarkReferencePoint place each copy from it. An
 * image mark is read as a 24-bit DIB, turned grey and optionally lightened before it is stretched
 * onto the page.
 */
#include "WatermarkPreview.h"

#include "Pcl6Support.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

namespace {

// Converts tenths of a degree to radians in LayoutTextMark.
constexpr double kPi = 3.14159;

// Truncates toward zero, so adding 0.5 first rounds only non-negative values.
int Trunc(double value) { return static_cast<int>(value); }

// Selects an object into a DC for the life of the scope, putting the previous one back.
class Selected {
public:
    // A null object selects nothing and keeps no previous object, so the destructor then restores
    // nothing.
    Selected(HDC dc, HGDIOBJ object) : dc_(dc), previous_(object ? SelectObject(dc, object) : nullptr) {}
    ~Selected()
    {
        if (previous_)
            SelectObject(dc_, previous_);
    }
    Selected(const Selected&) = delete;
    Selected& operator=(const Selected&) = delete;

private:
    HDC dc_;
    HGDIOBJ previous_;
};

// unique_ptr calls the deleter only for a non-null pointer, so a failed Create call needs no
// separate release.
struct GdiDeleter {
    void operator()(void* object) const { DeleteObject(static_cast<HGDIOBJ>(object)); }
};
using GdiObject = std::unique_ptr<void, GdiDeleter>;

struct DcDeleter {
    void operator()(HDC dc) const { DeleteDC(dc); }
};
using MemoryDc = std::unique_ptr<std::remove_pointer_t<HDC>, DcDeleter>;

// Returning 0 stops the enumeration at the first match. When the face is not found, the callback
// never runs and the caller's DEFAULT_CHARSET stays.
int CALLBACK StoreCharset(const LOGFONTW* font, const TEXTMETRICW*, DWORD, LPARAM lParam)
{
    *reinterpret_cast<BYTE*>(lParam) = font->lfCharSet;
    return 0;
}

// Characters of q in the circle's diameter: short texts get a roomier circle.
double CircleMargin(int length)
{
    // The margin is added to the circle's side. For example, a 2-character text with a side of 90
    // gets 90 + Trunc(30 + 0.5) = 120.
    switch (length) {
    case 0:
    case 1:
        return 1.0 / 4;
    case 2:
        return 1.0 / 3;
    case 3:
        return 1.0 / 6;
    default:
        return 1.0 / 16;
    }
}

// The corners of the rotated rectangle of cx x cy whose bounding box has the corner (P, M), P its right side
// when negative.
void FrameCorners(const TextMarkLayout& l, POINT corner, POINT (&out)[4])
{
    // With l.negative false, the corners run bottom, right, top, left around the bounding box
    // whose top-left is (P, M). The second row mirrors them for a box anchored at its right side.
    const double P = corner.x, M = corner.y, cx = l.cx, cy = l.cy, c = l.c, s = l.s;
    const double points[2][4][2] = {
        {{P + cy * s, M + cx * s + cy * c}, {P + cy * s + cx * c, M + cy * c}, {P + cx * c, M}, {P, M + cx * s}},
        {{P - cx * c - cy * s, M + cy * c}, {P - cy * s, M + cy * c + cx * s}, {P, M + cx * s}, {P - cx * c, M}},
    };
    for (int i = 0; i < 4; ++i)
        out[i] = {Trunc(points[l.negative][i][0]), Trunc(points[l.negative][i][1])};
}

// record is written: its colour is cleared when the density is not one of the four greys.
void DrawTextMark(HDC dc, const RECT& page, WatermarkRecord& record)
{
    const int W = page.right - page.left, H = page.bottom - page.top;
    // At 96 dpi, 72 points gives Trunc(1.38 * 95 / 96 * 72) = 98.
    const int f = PreviewFontSize(record.fontSize, GetDeviceCaps(dc, LOGPIXELSX));
    const int t = PreviewEscapement(record.angle);
    const int style = (record.bold ? 1 : 0) | (record.italic ? 2 : 0);
    GdiObject font(CreatePreviewFont(dc, record.faceName, f, style, t));
    if (!font)
        return;
    // Declared after font, so this scope is destroyed first and the font is deselected before
    // DeleteObject runs on it.
    Selected fontScope(dc, font.get());

    const COLORREF previous = GetTextColor(dc);
    // Densities 0 to 3 are greys. Any other density draws black text, and the record's colour is
    // zeroed so the frame is black too.
    const bool grey = record.density >= 0 && record.density <= 3;
    if (!grey)
        record.colour = 0;
    const COLORREF text = PreviewDensityColour(record.density);
    SetTextColor(dc, text);
    // When lightened, the frame takes the grey text colour, or the DC's earlier text colour
    // outside the grey densities. Otherwise it takes the record's colour.
    const COLORREF penColour = record.lighten ? (grey ? text : previous) : record.colour;

    const int length = lstrlenW(record.text);
    SIZE extent = {0, 0};
    // The extent is taken as the unrotated size of the text; LayoutTextMark rotates it with c and
    // s.
    GetTextExtentPoint32W(dc, record.text, length, &extent);
    const TextMarkLayout l = LayoutTextMark(record, W, H, extent.cx, extent.cy, length);

    GdiObject pen(CreatePen(PS_SOLID, l.penWidth, penColour));
    Selected penScope(dc, pen.get());
    // A hollow brush keeps Ellipse from filling the circle over the page.
    Selected brushScope(dc, GetStockObject(HOLLOW_BRUSH));
    // ETO_CLIPPED keeps each copy inside page, which matters for tiles that run past its edges.
    const UINT options = ETO_CLIPPED | (IsRightToLeft() ? ETO_RTLREADING : 0);
    for (int row = 0; row < l.rows; ++row) {
        for (int column = 0; column < l.columns; ++column) {
            POINT corner = TextMarkBoxCorner(l, column, row);
            corner.x += page.left + l.shift.x;
            corner.y += page.top + l.shift.y;
            if (record.frameStyle == 1) {
                // For a box anchored on its right side the circle extends leftwards; min and max
                // put the ellipse's sides in order.
                const int right = l.negative ? corner.x - l.boxW : corner.x + l.boxW;
                Ellipse(dc, std::min<int>(corner.x, right), corner.y, std::max<int>(corner.x, right), corner.y + l.boxH);
            } else if (record.frameStyle == 2) {
                POINT points[4];
                FrameCorners(l, corner, points);
                // The path starts at the last corner, so the four LineTo calls close the frame.
                MoveToEx(dc, points[3].x, points[3].y, nullptr);
                for (const POINT& point : points)
                    LineTo(dc, point.x, point.y);
            }
            const POINT at = TextMarkReferencePoint(l, corner);
            ExtTextOutW(dc, at.x, at.y, options, &page, record.text, length, nullptr);
        }
    }
    SetTextColor(dc, previous);
}

// The bits of a bitmap as a 24-bit bottom-up DIB, or none when it is too large to hold.
bool ReadDib(HDC dc, HBITMAP bitmap, BITMAPINFO* info, std::unique_ptr<BYTE[]>* bits)
{
    // Example of the row stride: a width of 5 needs 15 bytes, rounded up to 18, the DWORD boundary
    // DIB rows need.
    BITMAP object;
    if (!GetObjectW(bitmap, sizeof object, &object) || object.bmWidth <= 0 || object.bmHeight <= 0)
        return false;
    const uint64_t stride = (uint64_t(object.bmWidth) * 3 + 3) / 4 * 4;
    const uint64_t bytes = stride * uint64_t(object.bmHeight);
    if (bytes > kPreviewImageMaxBytes)
        return false;
    *info = {};
    info->bmiHeader.biSize = sizeof info->bmiHeader;
    info->bmiHeader.biWidth = object.bmWidth;
    info->bmiHeader.biHeight = object.bmHeight;
    info->bmiHeader.biPlanes = 1;
    info->bmiHeader.biBitCount = 24;
    info->bmiHeader.biCompression = BI_RGB;
    info->bmiHeader.biSizeImage = DWORD(bytes);
    // nothrow turns a failed allocation into a false result instead of an exception.
    bits->reset(new (std::nothrow) BYTE[bytes]);
    if (!*bits)
        return false;
    // A positive biHeight makes GetDIBits return the rows bottom-up. It returns the number of
    // lines copied, and 0 on failure.
    return GetDIBits(dc, bitmap, 0, object.bmHeight, bits->get(), info, DIB_RGB_COLORS) > 0;
}

}  // namespace

int PreviewFontSize(int points, int logPixelsX)
{
    // Marks of 24 points or less get one of two fixed sizes: 20 for 12 points, 33 for any other
    // size.
    if (points > 24) {
        double k = points >= 200 ? 1.41 : 1.38;
        if (points == 54)
            k = 1.31;
        else if (points == 36)
            k = 1.17;
        return Trunc(k * 95 / (logPixelsX > 0 ? logPixelsX : 96) * points);
    }
    return points == 12 ? 20 : 33;
}

// Degrees become tenths of a degree in [0, 3600) for angles from -360 upward. For example, -30
// becomes 3300, and 360 becomes 0.
int PreviewEscapement(int angle) { return ((angle < 0 ? angle + 360 : angle) * 10) % 3600; }

// Mirrors the height in CreatePreviewFont without a mapping mode. For example, f = 33 at 96 dpi
// gives 44, then -Trunc(4.4 + 0.5) = -4.
int PreviewFontHeight(int f, int logPixelsY)
{
    const int y = Trunc(f * double(logPixelsY) / 72 + 0.5);
    return -Trunc(std::abs(y) / 10.0 + 0.5);
}

COLORREF PreviewDensityColour(int density)
{
    // Density 0 is the lightest grey and 3 the darkest; anything else is black.
    static const COLORREF greys[] = {0xC0C0C0, 0x909090, 0x606060, 0x303030};
    return density >= 0 && density <= 3 ? greys[density] : 0;
}

TextMarkLayout LayoutTextMark(const WatermarkRecord& record, int W, int H, int cx, int cy, int length)
{
    TextMarkLayout l;
    const int size = record.fontSize;
    l.t = PreviewEscapement(record.angle);
    // Any angle above 90 degrees anchors the box at its right side: x0 and the corners then give
    // its right edge.
    l.negative = l.t > 900;
    const double radians = l.t * kPi / 1800;
    // Absolute values keep bareW and bareH the bounding box of the rotated text. At 45 degrees, a
    // 100 x 20 text gives about 84.8 x 84.8.
    l.c = std::fabs(std::cos(radians));
    l.s = std::fabs(std::sin(radians));
    if (record.italic && size > 24) {
        // The italic slant room is a fourteenth of the text's size. It shrinks to a hundredth when
        // the text is at least ten page widths wide. For example, cx 140 on a width of 200 gives
        // ex = 10.
        const int divisor = W > 0 && cx / W > 9 ? 100 : 14;
        l.ex = cx / divisor;
        l.ey = cy / divisor;
    }
    l.cx = cx + l.ex;
    l.cy = cy + l.ey;
    l.bareW = l.cx * l.c + l.cy * l.s;
    l.bareH = l.cy * l.c + l.cx * l.s;
    // The pen width is a hundredth of the font size, rounded, and at least 1. For example, size
    // 250 gives 3 and size 72 gives 1.
    if (record.frameStyle >= 1)
        l.penWidth = std::max(1, Trunc(size / 100.0 + 0.5));
    l.inset = 4 + l.penWidth - 1;
    l.circle = record.frameStyle == 1;
    l.framed = record.frameStyle >= 1;
    l.tiled = record.tile != 0;
    if (l.circle) {
        const double q = CircleMargin(length);
        // The circle's side comes from the longer side of the unrotated text, so the circle does
        // not change with the angle.
        const int side = l.cy < l.cx ? l.cx : l.cy;
        l.boxW = l.boxH = side + Trunc(side * q + 0.5);
    } else {
        if (record.frameStyle == 2) {
            // A rectangle frame grows the text box by a fifth each way (cx 100 gets 20). ex and ey
            // grow with it, so half of the extra becomes a margin in TextMarkReferencePoint.
            const int bx = Trunc(l.cx / 5.0 + 0.5), by = Trunc(l.cy / 5.0 + 0.5);
            l.ex += bx;
            l.ey += by;
            l.cx += bx;
            l.cy += by;
        }
        l.boxW = Trunc(l.cx * l.c + l.cy * l.s);
        l.boxH = Trunc(l.cy * l.c + l.cx * l.s);
    }
    if (l.tiled) {
        // An empty box (no text, a circle of no diameter) cannot be repeated: nothing is drawn.
        if (l.boxW <= 0 || l.boxH <= 0) {
            l.columns = l.rows = 0;
        } else {
            // The extra column and row cover the partial tile at the far edge, which ETO_CLIPPED
            // cuts. For example, W 200 and boxW 60 give 4 columns.
            l.columns = W / l.boxW + 1;
            l.rows = H / l.boxH + 1;
        }
        l.x0 = l.negative ? l.boxW + 3 : 3;
        l.y0 = 3;
    } else {
        // With no tiling the box is centred. Positions 1 to 9 form a 3 x 3 grid in row order: 1 to
        // 3 at the top, 7 to 9 at the bottom, 1, 4 and 7 on the left, 3, 6 and 9 on the right.
        l.x0 = l.negative ? W - (W - l.boxW) / 2 : (W - l.boxW) / 2;
        l.y0 = (H - l.boxH) / 2;
        const int position = record.position;
        if (position >= 1 && position <= 3)
            l.y0 = l.inset;
        if (position >= 7 && position <= 9)
            l.y0 = H - l.inset - l.boxH;
        if (position == 1 || position == 4 || position == 7)
            l.x0 = l.negative ? l.inset + l.boxW : l.inset;
        if (position == 3 || position == 6 || position == 9)
            l.x0 = l.negative ? W - l.inset : W - l.inset - l.boxW;
    }
    if (record.position == 10) {
        // posX and posY are percentages with 50 as the centre. x moves across the whole width, y
        // across the height left beside the box. For example, posX 75 on a width of 200 shifts by
        // 50.
        l.shift.x = Trunc((record.posX - 50) * W * 0.01);
        l.shift.y = Trunc((record.posY - 50) * (H - l.boxH) * 0.01);
    }
    return l;
}

POINT TextMarkBoxCorner(const TextMarkLayout& l, int column, int row)
{
    POINT corner = {l.x0 + column * l.boxW, l.y0 + row * l.boxH};
    // Tiled frames are spaced one more pen width per column and row so neighbouring frames do not
    // overlap.
    if (l.tiled && l.framed) {
        corner.x += (column + 1) * l.penWidth;
        corner.y += (row + 1) * l.penWidth;
    }
    return corner;
}

POINT TextMarkReferencePoint(const TextMarkLayout& l, POINT corner)
{
    const double P = corner.x, M = corner.y, c = l.c, s = l.s;
    double x, y;
    // In a rectangle, half of ex and ey is the margin between box and text, rotated with the box.
    // In a circle, the rotated text box is centred in the diameter D, with separate formulas below
    // 270 degrees and from 270 degrees.
    if (!l.circle) {
        const int hx = l.ex / 2, hy = l.ey / 2;
        if (!l.negative) {
            x = P + Trunc(hy * s) + Trunc(hx * c);
            y = M + Trunc(hy * c) + Trunc((l.cx - hx) * s);
        } else {
            x = P - Trunc(hy * s) - Trunc((l.cx - hx) * c);
            y = M + Trunc(hx * s) + Trunc(hy * c);
        }
    } else {
        const double D = l.boxW;
        if (l.t < 2700) {
            x = P + Trunc((D - l.bareW) / 2) + l.ex * c / 2;
            y = M + D - (D - l.bareH) / 2 - l.ey * s / 2 - Trunc(l.cy * c);
        } else {
            x = P + Trunc((D - l.bareW) / 2) - D + l.ex * s / 2 + Trunc(l.cy * s);
            y = M + (D - l.bareH) / 2 + l.ey * s / 2;
        }
    }
    return {Trunc(x), Trunc(y)};
}

SIZE PreviewImageCell(int bitmapW, int bitmapH, int W, int H, int scale)
{
    // 28512000 is 96 * 2970 * 100, the same divisors FitCentredImage applies. 64-bit arithmetic
    // keeps large bitmaps from overflowing. Example: a 95-pixel side, L 200 and scale 100 give
    // Trunc(17.1) = 17.
    const int64_t L = 1 + std::max(W, H);
    return {LONG((int64_t(bitmapW) + 1) * L * 254 * scale / 28512000),
            LONG((int64_t(bitmapH) + 1) * L * 254 * scale / 28512000)};
}

void FitCentredImage(RECT* page, RECT* source, const WatermarkRecord& record)
{
    const int pw = page->right - page->left, ph = page->bottom - page->top;
    const float L = float(1 + std::max(pw, ph));
    const float sw = float(source->right - source->left), sh = float(source->bottom - source->top);
    const float m = (sw + 1) * L * 254 / 96 / 2970 * record.imageScale / 100;
    const float o = (sh + 1) * L * 254 / 96 / 2970 * record.imageScale / 100;
    // An image that scales to no width or height empties page, and the caller then draws nothing.
    if (Trunc(m) == 0 || Trunc(o) == 0) {
        SetRectEmpty(page);
        return;
    }
    const int x0 = Trunc(pw * 0.5 + page->left + 0.5) - Trunc(m * 0.5 + 0.5);
    const int y0 = Trunc(ph * 0.5 + page->top + 0.5) - Trunc(o * 0.5 + 0.5);
    // tx and ty are source pixels per target pixel. Each side of the image that runs past the page
    // crops the source by the overflow times that ratio and keeps the page's edge; otherwise the
    // target edge is the image's own.
    const double tx = sw / m + 0.005, ty = sh / o + 0.005;
    RECT p = *page;
    if (x0 < page->left)
        source->left += Trunc((page->left - x0) * tx);
    else
        p.left = Trunc(x0 + 0.5);
    if (y0 < page->top)
        source->top += Trunc((page->top - y0) * ty);
    else
        p.top = Trunc(y0 + 0.5);
    // Here the overflow is negative, so the source's right and bottom edges move inward.
    if (page->right < x0 + m)
        source->right += Trunc((page->right - (x0 + m)) * tx + 0.5);
    else
        p.right = Trunc(x0 + m + 0.5);
    if (page->bottom < y0 + o)
        source->bottom += Trunc((page->bottom - (y0 + o)) * ty + 0.5);
    else
        p.bottom = Trunc(y0 + o + 0.5);
    *page = p;
}

BYTE LightenValue(BYTE value)
{
    // Maps v to v^0.3125, scaled so 0 stays 0 and 255 stays 255, which lifts the midtones. For
    // example, 64 becomes about 165.
    static const double scale = std::pow(255.0, 0.3125) / 255;
    const int mapped = Trunc(std::pow(double(value), 0.3125) / scale);
    return BYTE(std::clamp(mapped, 0, 255));
}

void LightenCurve(const BITMAPINFOHEADER& info, BYTE* bits)
{
    BYTE table[256];
    for (int v = 0; v < 256; ++v)
        table[v] = LightenValue(BYTE(v));
    // Every byte of the rows passes through the table, row padding included.
    const uint64_t stride = (uint64_t(info.biWidth) * info.biBitCount + 31) / 32 * 4;
    const uint64_t bytes = stride * uint64_t(std::abs(info.biHeight));
    for (uint64_t i = 0; i < bytes; ++i)
        bits[i] = table[bits[i]];
}

HFONT CreatePreviewFont(HDC dc, const WCHAR* face, int f, int style, int escapement)
{
    LOGFONTW query = {};
    query.lfCharSet = DEFAULT_CHARSET;
    lstrcpynW(query.lfFaceName, face, LF_FACESIZE);
    BYTE charset = DEFAULT_CHARSET;
    EnumFontFamiliesExW(dc, &query, StoreCharset, reinterpret_cast<LPARAM>(&charset), 0);

    // Both points go through DPtoLP and their difference is taken, so the height holds in the DC's
    // mapping mode whatever its origin.
    POINT height = {0, Trunc(f * double(GetDeviceCaps(dc, LOGPIXELSY)) / 72 + 0.5)};
    POINT origin = {0, 0};
    DPtoLP(dc, &origin, 1);
    DPtoLP(dc, &height, 1);
    LOGFONTW font = {};
    font.lfHeight = -Trunc(std::abs(height.y - origin.y) / 10.0 + 0.5);
    font.lfEscapement = escapement;
    font.lfWeight = (style & 1) ? FW_BOLD : FW_DONTCARE;
    font.lfItalic = (style & 2) ? TRUE : FALSE;
    font.lfUnderline = (style & 4) ? TRUE : FALSE;
    font.lfStrikeOut = (style & 8) ? TRUE : FALSE;
    font.lfCharSet = charset;
    // OUT_TT_ONLY_PRECIS restricts the match to TrueType fonts.
    font.lfOutPrecision = OUT_TT_ONLY_PRECIS;
    font.lfClipPrecision = CLIP_DEFAULT_PRECIS;
    font.lfQuality = DEFAULT_QUALITY;
    font.lfPitchAndFamily = DEFAULT_PITCH;
    lstrcpynW(font.lfFaceName, face, 32);
    return CreateFontIndirectW(&font);
}

bool DrawPreviewImageMark(HDC dc, const RECT& page, const WatermarkRecord& record)
{
    // Scales below 2 draw nothing and return false, as does a bitmap that cannot be loaded or
    // read.
    if (record.imageScale < 2)
        return false;
    GdiObject bitmap(LoadImageW(nullptr, record.bitmapPath, IMAGE_BITMAP, 0, 0, LR_DEFAULTSIZE | LR_LOADFROMFILE));
    if (!bitmap)
        return false;
    BITMAPINFO info;
    std::unique_ptr<BYTE[]> bits;
    if (!ReadDib(dc, static_cast<HBITMAP>(bitmap.get()), &info, &bits))
        return false;
    const int bw = info.bmiHeader.biWidth, bh = info.bmiHeader.biHeight;
    const uint64_t stride = (uint64_t(bw) * 3 + 3) / 4 * 4;
    for (int row = 0; row < bh; ++row) {
        BYTE* pixel = bits.get() + stride * row;
        for (int column = 0; column < bw; ++column, pixel += 3) {
            // The weights add up to 256, so white stays 255 after the shift.
            const BYTE g = BYTE((74 * pixel[0] + 155 * pixel[1] + 27 * pixel[2]) >> 8);
            pixel[0] = pixel[1] = pixel[2] = g;
        }
    }
    DWORD rop = SRCCOPY;
    if (record.lighten) {
        LightenCurve(info.bmiHeader, bits.get());
        // SRCAND leaves the page where the lightened image is white and only darkens it elsewhere.
        rop = SRCAND;
    }
    const int previousMode = SetStretchBltMode(dc, COLORONCOLOR);
    const int W = page.right - page.left, H = page.bottom - page.top;
    auto draw = [&](int x, int y, int w, int h, const RECT& from) {
        // The DIB is bottom-up, so the source's y is counted from the bottom: bh - from.bottom.
        StretchDIBits(dc, x, y, w, h, from.left, bh - from.bottom, from.right - from.left, from.bottom - from.top,
                      bits.get(), &info, DIB_RGB_COLORS, rop);
    };
    const RECT whole = {0, 0, bw, bh};
    if (record.tile) {
        const SIZE cell = PreviewImageCell(bw, bh, W, H, record.imageScale);
        // A cell of no width or height holds nothing.
        if (cell.cx > 0 && cell.cy > 0) {
            // For example, W 199 with a cell of 17 gives Trunc(200 / 17 + 1) = 12 columns. When
            // one cell covers both directions, the single image is centred and cropped instead.
            const int columns = Trunc(double(W + 1) / cell.cx + 1), rows = Trunc(double(H + 1) / cell.cy + 1);
            if (columns == 1 && rows == 1) {
                RECT target = page, from = whole;
                FitCentredImage(&target, &from, record);
                if (!IsRectEmpty(&target))
                    draw(target.left, target.top, target.right - target.left, target.bottom - target.top, from);
            } else {
                for (int j = 0; j < rows; ++j)
                    for (int i = 0; i < columns; ++i)
                        draw(page.left + i * cell.cx, page.top + j * cell.cy, cell.cx, cell.cy, whole);
            }
        }
    } else if (record.position >= 1 && record.position <= 10) {
        int x = page.left, y = page.top;
        if (record.position == 10) {
            // Position 10 moves the image by a third of the page; posX and posY are not read.
            x += W / 3;
            y += H / 3;
        } else if (record.position != 5) {
            const int column = (record.position - 1) % 3, row = (record.position - 1) / 3;
            // Positions 1 to 9 nudge the page-sized image a few pixels: left -3, right +3, top -2,
            // bottom +3.
            x += column == 0 ? -3 : column == 2 ? 3 : 0;
            y += row == 0 ? -2 : row == 2 ? 3 : 0;
        }
        draw(x, y, W, H, whole);
    }
    SetStretchBltMode(dc, previousMode);
    return true;
}

void DrawWatermarkContent(HDC dc, POINT origin, const RECT& page, WatermarkRecord& record)
{
    const int W = page.right - page.left, H = page.bottom - page.top;
    const int previousMode = SetBkMode(dc, TRANSPARENT);
    const int saved = SaveDC(dc);
    // The clip runs from origin to 3 pixels short of the page's width and height. RestoreDC
    // removes it again.
    IntersectClipRect(dc, origin.x, origin.y, W - 3, H - 3);
    if (record.type == 2)
        DrawPreviewImageMark(dc, page, record);
    else if (record.type != 0)
        DrawTextMark(dc, page, record);
    RestoreDC(dc, saved);
    SetBkMode(dc, previousMode);
}

void DrawWatermarkPicture(HDC dc, SIZE client, const WatermarkRecord& source)
{
    // For example, a 100 x 140 client gives r = {1, 1, 99, 139} and a 100 x 140 bitmap. Clients of
    // 2 pixels or less in either direction draw nothing.
    const RECT r = {1, 1, client.cx - 1, client.cy - 1};
    const int width = r.right - r.left + 2, height = r.bottom - r.top + 2;
    if (width <= 2 || height <= 2)
        return;
    MemoryDc memory(CreateCompatibleDC(dc));
    GdiObject picture(memory ? CreateCompatibleBitmap(dc, width, height) : nullptr);
    if (!picture)
        return;
    Selected pictureScope(memory.get(), picture.get());
    // The picture shows the sheet as it prints, also on a right-to-left page: the control keeps its place in the
    // mirrored page, but a mirrored DC would turn the text's angle over (30 degrees running downwards) and the
    // bitmap left to right. The picture is drawn and copied in the control's unmirrored pixels.
    const DWORD layout = GetLayout(dc);
    if (layout != GDI_ERROR && (layout & LAYOUT_RTL))
        SetLayout(dc, 0);
    // Copies the control's current pixels, so the area outside the outline keeps its background.
    BitBlt(memory.get(), 0, 0, width, height, dc, 0, 0, SRCCOPY);

    const RECT p = {r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
    {
        GdiObject pen(CreatePen(PS_SOLID, 1, 0x646464));
        Selected penScope(memory.get(), pen.get());
        MoveToEx(memory.get(), p.left, p.top, nullptr);
        LineTo(memory.get(), p.right - 1, p.top);
        LineTo(memory.get(), p.right - 1, p.bottom - 1);
        LineTo(memory.get(), p.left, p.bottom - 1);
        LineTo(memory.get(), p.left, p.top);
    }
    // The white fill starts two pixels inside the outline, leaving a one-pixel gap.
    RECT inside = {p.left + 2, p.top + 2, p.right - 2, p.bottom - 2};
    FillRect(memory.get(), &inside, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));

    WatermarkRecord record = source;
    TerminateWatermarkStrings(&record);
    // The colour is averaged to a grey on a copy, so the caller's record is not changed.
    const BYTE grey = BYTE((GetRValue(record.colour) + GetGValue(record.colour) + GetBValue(record.colour)) / 3);
    record.colour = RGB(grey, grey, grey);
    DrawWatermarkContent(memory.get(), {4, 4}, p, record);
    BitBlt(dc, r.left - 1, r.top - 1, r.right - r.left, r.bottom - r.top, memory.get(), 0, 0, SRCCOPY);
    if (layout != GDI_ERROR && (layout & LAYOUT_RTL))
        SetLayout(dc, layout);
}

void DrawWatermarkPreview(HWND control, int, const WatermarkRecord& record)
{
    HDC dc = GetDC(control);
    if (!dc)
        return;
    RECT client;
    GetClientRect(control, &client);
    DrawWatermarkPicture(dc, {client.right - client.left, client.bottom - client.top}, record);
    ReleaseDC(control, dc);
    // Marks the whole client as drawn, so a pending WM_PAINT does not paint over the picture.
    ValidateRect(control, nullptr);
}
