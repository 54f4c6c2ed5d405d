// The watermark drawn at the end of every printed page: the escapes to the rendering driver, the text
// watermark (font, measure, rotated box, margin, frame, placement, pattern fill) and the bitmap watermark.
#include "PageWatermark.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include <usp10.h>

#include "Pcl6Support.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kLongestSide = 24000;       // a tiled text wider or taller than this is shortened

int Round(double v) { return static_cast<int>(std::lround(v)); }

// What the drawing changes on the DC, put back on every way out, and the GDI objects it made.
class DcScope {
public:
    explicit DcScope(HDC dc) : dc_(dc)
    {
        GetWindowOrgEx(dc, &windowOrg_);
        GetViewportOrgEx(dc, &viewportOrg_);
        GetWindowExtEx(dc, &windowExt_);
        GetViewportExtEx(dc, &viewportExt_);
        bkMode_ = GetBkMode(dc);
        align_ = GetTextAlign(dc);
        bkColor_ = GetBkColor(dc);
        textColor_ = GetTextColor(dc);
        fillMode_ = GetPolyFillMode(dc);
        stretchMode_ = GetStretchBltMode(dc);
        rop2_ = GetROP2(dc);
    }
    ~DcScope()
    {
        if (font_) SelectObject(dc_, font_);
        if (brush_) SelectObject(dc_, brush_);
        SetROP2(dc_, rop2_);
        SetStretchBltMode(dc_, stretchMode_);
        SetPolyFillMode(dc_, fillMode_);
        SetTextColor(dc_, textColor_);
        SetBkColor(dc_, bkColor_);
        SetTextAlign(dc_, align_);
        SetBkMode(dc_, bkMode_);
        SetWindowExtEx(dc_, windowExt_.cx, windowExt_.cy, nullptr);
        SetViewportExtEx(dc_, viewportExt_.cx, viewportExt_.cy, nullptr);
        SetWindowOrgEx(dc_, windowOrg_.x, windowOrg_.y, nullptr);
        SetViewportOrgEx(dc_, viewportOrg_.x, viewportOrg_.y, nullptr);
        for (HGDIOBJ object : made_) DeleteObject(object);
    }
    DcScope(const DcScope&) = delete;
    DcScope& operator=(const DcScope&) = delete;

    // Keeps a new object for deletion at the end; null stays null.
    template <typename T>
    T Keep(T object)
    {
        if (object) made_.push_back(object);
        return object;
    }
    void SelectFont(HFONT font)
    {
        HGDIOBJ old = SelectObject(dc_, font);
        if (!font_) font_ = old;
    }
    void SelectBrush(HBRUSH brush)
    {
        HGDIOBJ old = SelectObject(dc_, brush);
        if (!brush_) brush_ = old;
    }

private:
    HDC dc_;
    POINT windowOrg_{}, viewportOrg_{};
    SIZE windowExt_{}, viewportExt_{};
    int bkMode_, fillMode_, stretchMode_, rop2_;
    UINT align_;
    COLORREF bkColor_, textColor_;
    HGDIOBJ font_ = nullptr, brush_ = nullptr;
    std::vector<HGDIOBJ> made_;
};

// Origins at (0, 0) and equal window and viewport extents: page units are device units.
void SetPageMapping(HDC dc, SIZE page)
{
    SetWindowOrgEx(dc, 0, 0, nullptr);
    SetViewportOrgEx(dc, 0, 0, nullptr);
    SetWindowExtEx(dc, page.cx, -page.cy, nullptr);
    SetViewportExtEx(dc, page.cx, -page.cy, nullptr);
}

// A zero-terminated copy of at most cch - 1 units of a field that need not be terminated.
template <size_t N>
void CopyField(WCHAR (&out)[N], const WCHAR* field, size_t cch)
{
    size_t n = 0;
    size_t limit = cch < N ? cch : N;
    while (n + 1 < limit && field[n]) {
        out[n] = field[n];
        ++n;
    }
    out[n] = 0;
}

// The 16 x 16 fill pattern of the five watermark greys, rows as 16-bit words, top first.
struct GreyPattern {
    COLORREF color;
    WORD rows[16];
};
const GreyPattern kGreyPatterns[] = {
    {0x323232, {0x0808, 0x0000, 0x0000, 0x8180, 0x8080, 0x0000, 0x0000, 0x1818, 0x0808, 0x0000, 0x0000, 0x8181, 0x8080,
                0x0000, 0x0000, 0x1818}},
    {0x575757, {0x1C1C, 0x0000, 0x0000, 0xC1C1, 0xC1C1, 0x0000, 0x0000, 0x1C1C, 0x1C1C, 0x0000, 0x0000, 0xC1C1, 0xC1C1,
                0x0000, 0x0000, 0x1C1C}},
    {0x7C7C7C, {0xC3C3, 0xC3C3, 0x3C3C, 0x3C3C, 0x3C3C, 0x3C3C, 0xC3C3, 0xC3C3, 0xC3C3, 0xC3C3, 0x3C3C, 0x3C3C, 0x3C3C,
                0x3C1C, 0xC3C3, 0xC3C3}},
    {0xA1A1A1, {0xE3E3, 0xFFFF, 0xFFFF, 0x3E3E, 0x3E3E, 0xFFFF, 0xFFFF, 0xE3E3, 0xE3E3, 0xFFFF, 0xFFFF, 0x3E3E, 0x3E3E,
                0xFFFF, 0xFFFF, 0xE3E3}},
    {0xC6C6C6, {0xF7F7, 0xFFFF, 0xFFFF, 0x7E7F, 0x7F7F, 0xFFFF, 0xFFFF, 0xE7E7, 0xF7F7, 0xFFFF, 0xFFFF, 0x7E7E, 0x7F7F,
                0xFFFF, 0xFFFF, 0xE7E7}},
};

// The fill of a text colour: the grey's pattern (0 bits in the text colour, 1 bits in the white background),
// any other colour solid.
HBRUSH MakeFillBrush(DcScope& scope, COLORREF color)
{
    for (const GreyPattern& grey : kGreyPatterns) {
        if (grey.color != color) continue;
        BYTE bits[32];
        for (int row = 0; row < 16; ++row) {
            bits[2 * row] = BYTE(grey.rows[row] >> 8);  // leftmost pixels first
            bits[2 * row + 1] = BYTE(grey.rows[row] & 0xFF);
        }
        HBITMAP pattern = scope.Keep(CreateBitmap(16, 16, 1, 1, bits));
        return pattern ? scope.Keep(CreatePatternBrush(pattern)) : nullptr;
    }
    return scope.Keep(CreateSolidBrush(color));
}

int CALLBACK FirstCharset(const LOGFONTW* font, const TEXTMETRICW*, DWORD, LPARAM param)
{
    *reinterpret_cast<BYTE*>(param) = font->lfCharSet;
    return 0;
}

// The text's extent as ExtTextOutW draws it. Wine's GetTextExtentPoint32W adds up the advances of the
// characters one by one, but the drawing shapes complex scripts first: Arabic letters join into their
// narrower initial, medial and final forms, so its measure is far wider than the drawn text and the mark
// would stand off its place. The text is shaped item by item in the selected font, as the drawing does (a
// shaped line is drawn in that font alone), and its glyphs are measured at their advances, as they are drawn;
// simple text and text that cannot be shaped keep the plain measure. Wine's ScriptStringAnalyse and
// ScriptPlace crash on a lam-alef followed by a mark ("لاً", as in "أولاً"): neither is used.
SIZE MeasureText(HDC dc, const WCHAR* text, int length, bool rightToLeft)
{
    SIZE extent{};
    GetTextExtentPoint32W(dc, text, length, &extent);
    if (length <= 0 || ScriptIsComplex(text, length, SIC_COMPLEX) != S_OK) return extent;
    SCRIPT_CONTROL control{};
    SCRIPT_STATE state{};
    state.uBidiLevel = rightToLeft ? 1 : 0;
    std::vector<SCRIPT_ITEM> items(length + 2);  // and the closing item
    int count = 0;
    if (FAILED(ScriptItemize(text, length, length + 1, &control, &state, items.data(), &count))) return extent;
    SCRIPT_CACHE cache = nullptr;
    long width = 0;
    bool shaped = true;
    for (int i = 0; i < count && shaped; ++i) {
        const int start = items[i].iCharPos, chars = items[i + 1].iCharPos - start;
        const int room = 3 * chars / 2 + 16;
        std::vector<WORD> glyphs(room), clusters(chars);
        std::vector<SCRIPT_VISATTR> attributes(room);
        int glyphCount = 0;
        SIZE run{};
        shaped = SUCCEEDED(ScriptShape(dc, &cache, text + start, chars, room, &items[i].a, glyphs.data(),
                                       clusters.data(), attributes.data(), &glyphCount)) &&
                 GetTextExtentPointI(dc, glyphs.data(), glyphCount, &run);
        width += run.cx;
    }
    ScriptFreeCache(&cache);
    if (shaped && width > 0) extent.cx = width;
    return extent;
}

// The rotated text, its box and where it goes.
struct TextLayout {
    int t = 0;             // escapement, tenths of a degree
    double s = 0, c = 1;   // |sin t|, |cos t|
    int cx = 0, cy = 0;    // text extent after italic and frame growth
    int padX = 0, padY = 0;
    int boxW = 0, boxH = 0;
    int margin = 0;
    int columns = 1, rows = 1;
    int x = 0, y = 0;      // box corner (right edge for t above 900)
    POINT origin{};
};

void RotatedBox(TextLayout& l)
{
    l.boxW = Round(l.cx * l.c + l.cy * l.s);
    l.boxH = Round(l.cx * l.s + l.cy * l.c);
}

int Margin(int points, const TextLayout& l)
{
    int b = 25 * (points / 36);
    if (b <= 0) b = 25;
    if ((l.t >= 450 && l.t <= 899) || (l.t >= 2701 && l.t <= 3150)) return static_cast<int>(b / l.s);
    if (l.t == 900 || l.t == 2700 || l.c < 1e-9) return b;
    return static_cast<int>(b / l.c);
}

void Place(TextLayout& l, const WatermarkEscapeData& d, SIZE page)
{
    const int b = l.margin, wp = page.cx, hp = page.cy;
    const bool turned = l.t > 900;
    const int leftX = turned ? l.boxW + 2 * b : 2 * b;
    if (d.tiled) {
        l.columns = wp / l.boxW + 1;
        l.rows = hp / l.boxH + 1;
        l.x = leftX;
        l.y = b;
        return;
    }
    l.x = (wp - l.boxW) / 2;
    if (turned) l.x = wp - l.x;
    l.y = (hp - l.boxH) / 2;
    const int bottomY = hp - l.boxH - b;
    switch (d.position) {
    case 1: l.x = leftX; l.y = b; break;
    case 2: l.y = b; break;
    case 3: l.x = turned ? wp - b : wp - 2 * b - l.boxW; l.y = b; break;
    case 4: l.x = leftX; break;
    case 6: l.x = turned ? wp - 2 * b : wp - l.boxW - b; break;
    case 7: l.x = leftX; l.y = bottomY; break;
    case 8: l.y = bottomY; break;
    case 9: l.x = turned ? wp - b : wp - l.boxW - b; l.y = bottomY; break;
    default: break;  // 5 and 10: centre
    }
}

void PlaceOrigin(TextLayout& l, const WatermarkEscapeData& d)
{
    const double s = l.s, c = l.c;
    if (d.frame == 1) {
        const int dia = l.boxW;
        const int w = Round(l.cx * c + l.cy * s), h = Round(l.cx * s + l.cy * c);
        if (l.t < 2700) {
            l.origin.x = l.x + (dia - w) / 2 + Round(l.padX * c / 2);
            l.origin.y = l.y + dia - (dia - h) / 2 - Round(l.padY * s) - static_cast<int>(l.cy * c);
        } else {
            l.origin.x = l.x + (dia - w) / 2 - dia + Round(l.padX * s / 2) + static_cast<int>(l.cy * s);
            l.origin.y = l.y + (dia - h) / 2 + Round(l.padY * s / 2);
        }
        return;
    }
    const double hx = l.padX / 2.0, hy = l.padY / 2.0;
    if (l.t <= 900) {
        l.origin.x = l.x + static_cast<int>(hy * s) + static_cast<int>(hx * c);
        l.origin.y = l.y + static_cast<int>(hy * c) + static_cast<int>((l.cx - hx) * s);
    } else {
        l.origin.x = l.x + static_cast<int>(-hy * s) - static_cast<int>((l.cx - hx) * c);
        l.origin.y = l.y + static_cast<int>(hx * s) + static_cast<int>(hy * c);
    }
}

// The frame's ring or band as a path: a circle frame is the ring of width B around the box, a rectangle
// frame the band between the rotated text cell and the same cell moved in by B.
void FramePath(HDC dc, const TextLayout& l, const WatermarkEscapeData& d)
{
    const int b = l.margin;
    const int left = l.t > 900 ? l.x - l.boxW : l.x;
    BeginPath(dc);
    if (d.frame == 1) {
        Ellipse(dc, left - b / 2, l.y - b / 2, left + l.boxW + b / 2, l.y + l.boxH + b / 2);
        Ellipse(dc, left + b / 2, l.y + b / 2, left + l.boxW - b / 2, l.y + l.boxH - b / 2);
    } else {
        const double a = l.t * kPi / 1800.0;
        const double ux = std::cos(a), uy = -std::sin(a), vx = std::sin(a), vy = std::cos(a);
        // The cell's corner before the text origin by half the padding along both cell directions.
        const double px = l.origin.x - l.padX / 2.0 * ux - l.padY / 2.0 * vx;
        const double py = l.origin.y - l.padX / 2.0 * uy - l.padY / 2.0 * vy;
        auto quad = [&](double inset) {
            const double w = l.cx - 2 * inset, h = l.cy - 2 * inset;
            const double qx = px + inset * (ux + vx), qy = py + inset * (uy + vy);
            POINT p[4] = {{Round(qx), Round(qy)},
                          {Round(qx + w * ux), Round(qy + w * uy)},
                          {Round(qx + w * ux + h * vx), Round(qy + w * uy + h * vy)},
                          {Round(qx + h * vx), Round(qy + h * vy)}};
            Polygon(dc, p, 4);
        };
        quad(0);
        if (l.cx > 2 * b && l.cy > 2 * b) quad(b);
    }
    EndPath(dc);
}

void Band(HDC dc, const WatermarkBandRecord* record)
{
    ExtEscape(dc, DRVESC_WATERMARK_BAND, record ? sizeof(*record) : 0, reinterpret_cast<LPCSTR>(record), 0, nullptr);
}

}  // namespace

int WatermarkAngleTenths(int degrees)
{
    int d = degrees % 360;
    if (d < 0) d += 360;
    return (d * 10) % 3600;
}

int WatermarkFontTenths(int points, double scale)
{
    double k = 9.7;
    switch (points) {
    case 36: k = 8.5; break;
    case 44: k = 9.6; break;
    case 54: k = 9.2; break;
    case 72: k = 9.1; break;
    case 88: k = 9.4; break;
    default: break;
    }
    return static_cast<int>(static_cast<int>(points * k) * scale);
}

HFONT CreateWatermarkFont(HDC hdc, const WCHAR* face, int tenthsOfPoint, int style, int escapement)
{
    LOGFONTW font{};
    lstrcpynW(font.lfFaceName, face, LF_FACESIZE);  // at most 31 characters
    font.lfCharSet = DEFAULT_CHARSET;
    BYTE charset = DEFAULT_CHARSET;
    EnumFontFamiliesExW(hdc, &font, FirstCharset, reinterpret_cast<LPARAM>(&charset), 0);

    POINT height[2] = {{0, 0}, {0, static_cast<LONG>(tenthsOfPoint * double(GetDeviceCaps(hdc, LOGPIXELSY)) / 72 + 0.5)}};
    DPtoLP(hdc, height, 2);
    const int y = std::abs(height[1].y - height[0].y);
    font.lfHeight = -static_cast<int>(y / 10.0 + 0.5);
    font.lfWeight = (style & 1) ? FW_BOLD : 0;
    font.lfItalic = (style & 2) ? TRUE : FALSE;
    font.lfCharSet = charset;
    font.lfEscapement = font.lfOrientation = escapement;
    font.lfOutPrecision = OUT_TT_ONLY_PRECIS;
    font.lfClipPrecision = CLIP_DEFAULT_PRECIS;
    font.lfQuality = DEFAULT_QUALITY;
    font.lfPitchAndFamily = DEFAULT_PITCH;
    return CreateFontIndirectW(&font);
}

int RenderPageWatermark(HDC hdc)
{
    const SIZE page{GetDeviceCaps(hdc, HORZRES), GetDeviceCaps(hdc, VERTRES)};
    const RECT rect{0, 0, page.cx, page.cy};
    WatermarkEscapeData data{};
    int got = ExtEscape(hdc, DRVESC_GET_WATERMARK, 0, nullptr, sizeof(data), reinterpret_cast<LPSTR>(&data));
    uint32_t pageInfo = 0;
    if (ExtEscape(hdc, DRVESC_GET_PAGE_INFO, 0, nullptr, sizeof(pageInfo), reinterpret_cast<LPSTR>(&pageInfo)) <= 0)
        pageInfo = 0;
    if (got <= 0 || !data.draw || page.cx <= 0 || page.cy <= 0) return 0;
    ExtEscape(hdc, DRVESC_WATERMARK_BEGIN, 0, nullptr, 0, nullptr);
    DrawTextWatermark(hdc, rect, data, pageInfo, 1.0, page);
    ExtEscape(hdc, DRVESC_WATERMARK_END, 0, nullptr, 0, nullptr);
    return 1;
}

void DrawTextWatermark(HDC hdc, const RECT& page, const WatermarkEscapeData& data, uint32_t pageInfo, double scale,
                       SIZE pageSize)
{
    if (data.kind != 0) {
        DrawImageWatermark(hdc, page, data);
        return;
    }
    WCHAR text[201], face[32];
    CopyField(text, data.text, 201);
    CopyField(face, data.faceOrPath, 32);
    int length = lstrlenW(text);
    if (length == 0 || pageSize.cx <= 0 || pageSize.cy <= 0) return;

    DcScope scope(hdc);
    SetPageMapping(hdc, pageSize);
    SetBkMode(hdc, TRANSPARENT);
    SetTextAlign(hdc, TA_LEFT);
    SetBkColor(hdc, RGB(255, 255, 255));
    SetTextColor(hdc, data.color);
    // The mark goes over what the page already holds. A pattern brush paints its white dots whatever the
    // background mode; ANDed into the page they are the paper, and the page's own ink stays where the
    // letters and frames cross it.
    SetROP2(hdc, R2_MASKPEN);

    TextLayout l;
    l.t = WatermarkAngleTenths(data.angle);
    const int style = (data.bold ? 1 : 0) | (data.italic ? 2 : 0);
    HFONT font = scope.Keep(CreateWatermarkFont(hdc, face, WatermarkFontTenths(data.size, scale), style, l.t));
    if (!font) return;
    scope.SelectFont(font);

    const bool rtl = IsRightToLeft() != FALSE;
    const WCHAR* shown = text;
    SIZE extent = MeasureText(hdc, shown, length, rtl);
    bool shortened = false;
    if (data.tiled) {
        while ((extent.cx > kLongestSide || extent.cy > kLongestSide) && length > 1) {
            ++shown;  // the first character, then the last while more than one is left
            --length;
            if (length > 1) --length;
            shortened = true;
            extent = MeasureText(hdc, shown, length, rtl);
        }
        if (shortened && pageInfo == 1 && length > 1) {
            ++shown;
            --length;
            extent = MeasureText(hdc, shown, length, rtl);
        }
    }
    l.cx = extent.cx;
    l.cy = extent.cy;
    if (data.italic) {
        const int divisor = l.cx > 9 * pageSize.cx ? 100 : 14;
        l.padX = Round(double(l.cx) / divisor);
        l.padY = Round(double(l.cy) / divisor);
        l.cx += l.padX;
        l.cy += l.padY;
    }
    const double angle = l.t * kPi / 1800.0;
    l.s = std::fabs(std::sin(angle));
    l.c = std::fabs(std::cos(angle));
    RotatedBox(l);
    l.margin = Margin(data.size, l);
    if (data.frame == 2) {
        const int growX = Round(l.cx / 5.0), growY = Round(l.cy / 5.0);
        l.cx += growX;
        l.cy += growY;
        l.padX += growX;
        l.padY += growY;
        RotatedBox(l);
    } else if (data.frame == 1) {
        const int longest = l.cx > l.cy ? l.cx : l.cy;
        const int divisor = length == 1 ? 4 : length == 2 ? 3 : length == 3 ? 6 : 8;
        l.boxW = l.boxH = longest + Round(double(longest) / divisor);
    }
    if (l.boxW <= 0 || l.boxH <= 0) return;  // nothing to draw, and no grid to divide the page by

    Place(l, data, pageSize);
    PlaceOrigin(l, data);
    if (data.position == 10 && !data.tiled) {
        // A free position moves the text and its frame together.
        const int dx = static_cast<int>((data.xPercent - 50) * double(pageSize.cx) / 100);
        const int dy = static_cast<int>((data.yPercent - 50) * double(pageSize.cy - l.boxH) / 100);
        l.origin.x += dx;
        l.origin.y += dy;
        l.x += dx;
        l.y += dy;
    }

    HBRUSH fill = MakeFillBrush(scope, data.color);
    if (!fill) return;
    scope.SelectBrush(fill);
    const int fills = data.doubled ? 2 : 1;
    const POINT at = shortened ? POINT{0, 0} : l.origin;
    for (int column = 0; column < l.columns; ++column) {
        for (int row = 0; row < l.rows; ++row) {
            WatermarkBandRecord record{};
            const bool framed = data.frame == 1 || data.frame == 2;
            record.v[0] = l.boxW;
            record.v[1] = l.boxH;
            record.v[2] = column;
            record.v[3] = row;
            const int advanced = row * l.boxH;
            if (framed) {
                record.v[6] = column * l.margin;
                record.v[7] = l.margin + advanced;
            }
            Band(hdc, data.tiled ? &record : nullptr);
            for (int pass = 0; pass < fills; ++pass) {
                BeginPath(hdc);
                if (rtl)
                    ExtTextOutW(hdc, at.x, at.y, ETO_RTLREADING | ETO_OPAQUE, &page, shown, length, nullptr);
                else
                    TextOutW(hdc, at.x, at.y, shown, length);
                EndPath(hdc);
                SetPolyFillMode(hdc, WINDING);
                FillPath(hdc);
            }
            if (framed) {
                record.v[7] = advanced;
                record.v[8] = l.margin;
            }
            Band(hdc, data.tiled && framed ? &record : nullptr);
            if (!framed) continue;
            for (int pass = 0; pass < fills; ++pass) {
                FramePath(hdc, l, data);
                SetPolyFillMode(hdc, ALTERNATE);
                FillPath(hdc);
            }
        }
    }
}

namespace {

// Where a scaled bitmap goes in the page: centred and cut to the page (the source cut in proportion), then
// moved to the edges the grid position names. False for positions outside the grid.
bool FitImageRect(int position, SIZE page, SIZE scaled, SIZE bitmap, RECT* dest, RECT* source)
{
    if (position < 1 || position > 9) return false;
    int64_t w = scaled.cx, h = scaled.cy, sw = bitmap.cx, sh = bitmap.cy;
    if (w > page.cx) {
        sw = sw * page.cx / w;
        w = page.cx;
    }
    if (h > page.cy) {
        sh = sh * page.cy / h;
        h = page.cy;
    }
    const int column = (position - 1) % 3, row = (position - 1) / 3;
    int64_t x = column == 0 ? 0 : column == 1 ? (page.cx - w) / 2 : page.cx - w;
    int64_t y = row == 0 ? 0 : row == 1 ? (page.cy - h) / 2 : page.cy - h;
    *dest = RECT{LONG(x), LONG(y), LONG(x + w), LONG(y + h)};
    const int64_t sx = (bitmap.cx - sw) / 2, sy = (bitmap.cy - sh) / 2;
    *source = RECT{LONG(sx), LONG(sy), LONG(sx + sw), LONG(sy + sh)};
    return w > 0 && h > 0 && sw > 0 && sh > 0;
}

}  // namespace

void DrawImageWatermark(HDC hdc, const RECT& page, const WatermarkEscapeData& data)
{
    if (data.size <= 1) return;
    WCHAR path[260];
    CopyField(path, data.faceOrPath, 260);
    const SIZE pageSize{page.right - page.left, page.bottom - page.top};
    if (!path[0] || pageSize.cx <= 0 || pageSize.cy <= 0) return;

    DcScope scope(hdc);
    SetPageMapping(hdc, pageSize);
    HBITMAP loaded = scope.Keep(static_cast<HBITMAP>(
        LoadImageW(nullptr, path, IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_DEFAULTSIZE)));
    if (!loaded) {
        DebugPrintf("DrawImageWatermark: the bitmap cannot be loaded (error %lu)\n",
                    static_cast<unsigned long>(GetLastError()));
        return;
    }
    BITMAP info{};
    if (!GetObjectW(loaded, sizeof(info), &info) || info.bmWidth <= 0 || info.bmHeight <= 0) return;
    // The bitmap as a 24-bit bottom-up DIB, rows padded to 4 bytes.
    BITMAPINFO dib{};
    dib.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    dib.bmiHeader.biWidth = info.bmWidth;
    dib.bmiHeader.biHeight = info.bmHeight;
    dib.bmiHeader.biPlanes = 1;
    dib.bmiHeader.biBitCount = 24;
    dib.bmiHeader.biCompression = BI_RGB;
    const uint64_t stride = (uint64_t(info.bmWidth) * 3 + 3) & ~uint64_t(3);
    const uint64_t bytes = stride * uint64_t(info.bmHeight);
    if (bytes > (uint64_t(1) << 31)) return;
    std::vector<BYTE> bits(static_cast<size_t>(bytes));
    if (!GetDIBits(hdc, loaded, 0, info.bmHeight, bits.data(), &dib, DIB_RGB_COLORS)) return;
    dib.bmiHeader.biHeight = info.bmHeight;  // GetDIBits may have filled in more of the header

    // The bitmap taken at 96 dpi against a 297 mm page side: 96 x 2970 x 100 = 2.8512e7.
    const int64_t side = pageSize.cx > pageSize.cy ? int64_t(pageSize.cx) + 1 : int64_t(pageSize.cy) + 1;
    const int64_t width = side * (int64_t(info.bmWidth) + 1) * 254 * data.size / 28512000;
    const int64_t height = side * (int64_t(info.bmHeight) + 1) * 254 * data.size / 28512000;
    if (width <= 0 || height <= 0 || width > INT32_MAX || height > INT32_MAX) return;

    SetStretchBltMode(hdc, COLORONCOLOR);
    const DWORD rop = data.doubled ? SRCAND : SRCCOPY;
    const SIZE scaled{LONG(width), LONG(height)}, bitmap{info.bmWidth, info.bmHeight};
    auto drawAt = [&](const RECT& d, const RECT& s) {
        // StretchDIBits counts the source rows of a bottom-up DIB from the bottom.
        StretchDIBits(hdc, d.left, d.top, d.right - d.left, d.bottom - d.top, s.left, bitmap.cy - s.bottom,
                      s.right - s.left, s.bottom - s.top, bits.data(), &dib, DIB_RGB_COLORS, rop);
    };
    RECT dest, source;
    if (data.tiled) {
        const int64_t columns = pageSize.cx / width + 1, rows = pageSize.cy / height + 1;
        if (columns == 1 && rows == 1) {
            WatermarkBandRecord zero{};
            Band(hdc, &zero);
            if (FitImageRect(1, pageSize, scaled, bitmap, &dest, &source)) drawAt(dest, source);
            return;
        }
        const RECT whole{0, 0, bitmap.cx, bitmap.cy};
        const RECT corner{0, 0, scaled.cx, scaled.cy};
        for (int64_t column = 0; column < columns; ++column) {
            for (int64_t row = 0; row < rows; ++row) {
                WatermarkBandRecord record{};
                record.v[2] = int32_t(column);
                record.v[3] = int32_t(row);
                record.v[4] = int32_t(column * width);
                record.v[5] = int32_t(row * height);
                Band(hdc, &record);
                drawAt(corner, whole);
            }
        }
        return;
    }
    if (FitImageRect(data.position, pageSize, scaled, bitmap, &dest, &source)) drawAt(dest, source);
}
