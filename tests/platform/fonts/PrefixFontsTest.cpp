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

// The black pixels of a caption button drawn by the system, as rows of '#' and '.'.
std::vector<std::string> Button(UINT state, int side)
{
    HDC dc = CreateCompatibleDC(nullptr);
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), side, -side, 1, 32, BI_RGB};
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(dc, bitmap);
    RECT r = {0, 0, side, side};
    DrawFrameControl(dc, &r, DFC_CAPTION, state);
    GdiFlush();
    std::vector<std::string> rows(side, std::string(side, '.'));
    const BYTE* p = static_cast<const BYTE*>(bits);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            if (p[(y * side + x) * 4 + 1] < 64) rows[y][x] = '#';
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return rows;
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
