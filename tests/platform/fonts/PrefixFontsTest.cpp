// The fonts of a prefix as the package's windows use them: the dialog face is Wine's Tahoma, SimSun's
// Chinese name reaches a CJK face, and the caption buttons are Marlett's symbols, not letters.
#define NOMINMAX
#include "qotest.h"
#include <algorithm>
#include <vector>

namespace {

std::u16string FaceFor(const WCHAR* face)
{
    HFONT font = CreateFontW(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, face);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    // The family of the font file behind it (the face name of the DC repeats a substituted name).
    std::u16string family;
    UINT size = GetOutlineTextMetricsW(dc, 0, nullptr);
    std::vector<BYTE> metrics(size ? size : 1);
    if (size && GetOutlineTextMetricsW(dc, size, reinterpret_cast<OUTLINETEXTMETRICW*>(metrics.data())))
        family = reinterpret_cast<const char16_t*>(
            metrics.data() + reinterpret_cast<size_t>(reinterpret_cast<OUTLINETEXTMETRICW*>(metrics.data())->otmpFamilyName));
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(font);
    return family;
}

// Draws into a 32-bit DIB of the given size (laid out as layout says) and returns the pixels whose green is
// below the threshold as rows of '#' and '.'.
template <typename Draw>
std::vector<std::string> Rows(int width, int height, DWORD layout, BYTE threshold, Draw draw)
{
    HDC dc = CreateCompatibleDC(nullptr);
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB};
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(dc, bitmap);
    SetLayout(dc, layout);
    RECT r = {0, 0, width, height};
    draw(dc, r);
    GdiFlush();
    std::vector<std::string> rows(height, std::string(width, '.'));
    const BYTE* p = static_cast<const BYTE*>(bits);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (p[(y * width + x) * 4 + 1] < threshold) rows[y][x] = '#';
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return rows;
}

// The black pixels of a caption button drawn by the system.
std::vector<std::string> Button(UINT state, int side)
{
    return Rows(side, side, 0, 64, [&](HDC dc, RECT& r) { DrawFrameControl(dc, &r, DFC_CAPTION, state); });
}

// Rows and columns that hold ink: {first column, last column, first row, last row}.
std::vector<int> Box(const std::vector<std::string>& rows)
{
    int side = static_cast<int>(rows.size());
    std::vector<int> box = {side, -1, side, -1};
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            if (rows[y][x] == '#') box = {std::min(box[0], x), std::max(box[1], x), std::min(box[2], y), std::max(box[3], y)};
    return box;
}

// The ink of a text drawn at dialog size with a face chosen as a dialog chooses it (the system's character
// set); layout LAYOUT_RTL draws as in a right-to-left window.
std::vector<std::string> Ink(const WCHAR* face, const char16_t* text, DWORD layout = 0)
{
    return Rows(48, 24, layout, 128, [&](HDC dc, RECT& r) {
        HFONT font =
            CreateFontW(-16, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, NONANTIALIASED_QUALITY, 0, face);
        HGDIOBJ old = SelectObject(dc, font);
        FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        SetTextColor(dc, RGB(0, 0, 0));
        SetBkMode(dc, TRANSPARENT);
        DrawTextW(dc, reinterpret_cast<const WCHAR*>(text), -1, &r, DT_SINGLELINE | DT_NOPREFIX);
        SelectObject(dc, old);
        DeleteObject(font);
    });
}

std::string Utf8(const std::u16string& text)
{
    char out[256] = {};
    WideCharToMultiByte(CP_UTF8, 0, reinterpret_cast<const WCHAR*>(text.c_str()), -1, out, sizeof out - 1, nullptr,
                        nullptr);
    return out;
}

std::string Picture(const std::vector<std::string>& rows)
{
    std::string out = "\n";
    for (const std::string& row : rows) out += row + "\n";
    return out;
}

}  // namespace

TEST(PrefixFonts, FacesTheProgramsAskFor)
{
    const struct {
        const WCHAR* asked;
        std::u16string got;
    } cases[] = {
        {L"MS Shell Dlg", u"Tahoma"},
        {L"Tahoma", u"Tahoma"},
        {L"Marlett", u"Marlett"},
        {L"宋体", u"WenQuanYi Micro Hei"},
    };
    for (const auto& c : cases) EXPECT_EQ(FaceFor(c.asked), c.got);
}

TEST(PrefixFonts, CaptionButtonsAreSymbols)
{
    const int side = 24;
    // Close: a cross, the same mirrored left to right (the letter r it shows without Marlett is not).
    std::vector<std::string> close = Button(DFCS_CAPTIONCLOSE, side);
    std::vector<int> box = Box(close);
    ASSERT_GE(box[1], 0) << Picture(close);
    int unmatched = 0, ink = 0;
    for (int y = box[2]; y <= box[3]; ++y)
        for (int x = box[0]; x <= box[1]; ++x)
            if (close[y][x] == '#') {
                ++ink;
                unmatched += close[y][box[0] + box[1] - x] != '#';
            }
    EXPECT_LE(unmatched * 10, ink) << Picture(close);
    EXPECT_GE(box[3] - box[2], side / 4) << Picture(close);
    // Minimise: a flat bar low in the button (the letter 0 is a tall ring).
    std::vector<std::string> minimise = Button(DFCS_CAPTIONMIN, side);
    box = Box(minimise);
    ASSERT_GE(box[1], 0) << Picture(minimise);
    EXPECT_LE(box[3] - box[2], 3) << Picture(minimise);
    EXPECT_GT(box[2], side / 2) << Picture(minimise);
    EXPECT_GE(box[1] - box[0], side / 4) << Picture(minimise);
}

// In every locale the package's windows run in (the test runs again in ar_SA and zh_CN): the dialog faces
// draw Chinese (the font substitution list shows "@微软雅黑"), Arabic and Latin text, in left-to-right and
// right-to-left windows, not as the box of a missing glyph. (In ar_SA the dialog face is the one Wine picks
// for the Arabic character set.)
TEST(PrefixFonts, DialogFacesDrawEveryScript)
{
    for (DWORD layout : {DWORD(0), DWORD(LAYOUT_RTL)}) {
        const std::vector<std::string> missing = Ink(L"MS Shell Dlg", u"\uE000", layout);
        for (const WCHAR* face : {L"MS Shell Dlg", L"MS Shell Dlg 2", L"Tahoma"}) {
            for (const char16_t* text : {u"\u5FAE", u"\u9ED1", u"\u0639", u"A"}) {
                const std::vector<std::string> ink = Ink(face, text, layout);
                EXPECT_NE(ink, missing) << Utf8(reinterpret_cast<const char16_t*>(face)) << " (" << Utf8(FaceFor(face))
                                        << ") draws U+" << std::hex << unsigned(text[0]) << " as a missing glyph"
                                        << (layout ? " right to left" : "") << Picture(ink);
                EXPECT_NE(ink, std::vector<std::string>(ink.size(), std::string(ink[0].size(), '.')))
                    << Utf8(reinterpret_cast<const char16_t*>(face)) << " draws nothing for U+" << std::hex
                    << unsigned(text[0]);
            }
        }
    }
}
