// What the user reads: the address book's Chinese and Japanese labels keep every stroke at dialog size, and
// the cover page's Arabic and Hebrew captions are joined and in visual order as HarfBuzz's hb-shape shapes
// them from the same font file.
#include "qotest.h"
#include <commctrl.h>
#include <winspool.h>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <vector>
#include "CoverPage.h"
#include "FaxAddressRes.h"
#include "QoWide.h"
#include "TestSupport.h"
#include "qocommand.h"

namespace {

// Glyph runs the cover painter hands to GDI while g_drawn is set.
struct DrawnRun {
    std::vector<WORD> glyphs;
    HFONT font;
    int y = 0;
};
std::vector<DrawnRun>* g_drawn = nullptr;

}  // namespace

extern "C" BOOL WINAPI ExtTextOutW(HDC dc, INT x, INT y, UINT flags, const RECT* rect, LPCWSTR text, UINT count,
                                   const INT* dx)
{
    using Fn = BOOL(WINAPI*)(HDC, INT, INT, UINT, const RECT*, LPCWSTR, UINT, const INT*);
    static Fn gdi = reinterpret_cast<Fn>(GetProcAddress(GetModuleHandleW(L"gdi32.dll"), "ExtTextOutW"));
    if (g_drawn && (flags & ETO_GLYPH_INDEX))
        g_drawn->push_back({std::vector<WORD>(reinterpret_cast<const WORD*>(text), reinterpret_cast<const WORD*>(text) + count),
                            static_cast<HFONT>(GetCurrentObject(dc, OBJ_FONT)), y});
    return gdi(dc, x, y, flags, rect, text, count, dx);
}

namespace {

// A top-down 32-bit page of width x height, white.
struct Page {
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = nullptr;
    BYTE* bits = nullptr;
    int width, height;
    Page(int w, int h) : width(w), height(h)
    {
        BITMAPINFO info{};
        info.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB};
        void* p = nullptr;
        bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &p, nullptr, 0);
        bits = static_cast<BYTE*>(p);
        SelectObject(dc, bitmap);
        memset(bits, 0xFF, static_cast<size_t>(w) * h * 4);
        SetBkMode(dc, TRANSPARENT);
    }
    ~Page()
    {
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
    double Ink(int x, int y) const { return (255 - bits[(static_cast<size_t>(y) * width + x) * 4 + 1]) / 255.0; }
};

// The share of a character's strokes that survive at the font's size: the character drawn four times as large
// and scaled down marks where its strokes lie; each such pixel must be inked in the drawing at size.
double StrokeShare(const LOGFONTW& font, WCHAR c)
{
    int h = font.lfHeight < 0 ? -font.lfHeight : font.lfHeight;
    int side = 3 * h;
    LOGFONTW large = font;
    large.lfHeight *= 4;
    HFONT atSize = CreateFontIndirectW(&font), scaled = CreateFontIndirectW(&large);
    Page drawn(side, side), large4(4 * side, 4 * side);
    SelectObject(drawn.dc, atSize);
    TextOutW(drawn.dc, 2, 2, &c, 1);
    SelectObject(large4.dc, scaled);
    TextOutW(large4.dc, 8, 8, &c, 1);
    GdiFlush();
    int strokes = 0, kept = 0;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            double cover = 0;
            for (int j = 0; j < 4; ++j)
                for (int i = 0; i < 4; ++i) cover += large4.Ink(4 * x + i, 4 * y + j);
            if (cover / 16 < 0.5) continue;
            ++strokes;
            kept += drawn.Ink(x, y) >= 0.25;
        }
    DeleteObject(atSize);
    DeleteObject(scaled);
    return strokes ? static_cast<double>(kept) / strokes : 1.0;
}

INT_PTR CALLBACK QuietDialog(HWND, UINT, WPARAM, LPARAM)
{
    return FALSE;
}

BOOL CALLBACK CollectText(HWND child, LPARAM texts)
{
    WCHAR text[256];
    int n = GetWindowTextW(child, text, 256);
    reinterpret_cast<std::vector<std::u16string>*>(texts)->push_back(std::u16string(reinterpret_cast<char16_t*>(text), n));
    return TRUE;
}

}  // namespace

TEST(DialogFont, ChineseAndJapaneseLabelsKeepEveryStroke)
{
    INITCOMMONCONTROLSEX icc = {sizeof(icc), ICC_WIN95_CLASSES | ICC_DATE_CLASSES};
    InitCommonControlsEx(&icc);
    HWND dialog = CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_FAXADDRESS), nullptr, QuietDialog, 0);
    ASSERT_NE(dialog, nullptr);
    LOGFONTW font{};
    ASSERT_TRUE(GetObjectW(reinterpret_cast<HFONT>(SendMessageW(dialog, WM_GETFONT, 0, 0)), sizeof(font), &font));
    EXPECT_EQ(font.lfHeight, -12);  // 9 points at 96 dpi

    std::vector<std::u16string> labels;
    EnumChildWindows(dialog, CollectText, reinterpret_cast<LPARAM>(&labels));
    DestroyWindow(dialog);
    WCHAR noGroup[64];
    labels.push_back(std::u16string(reinterpret_cast<char16_t*>(noGroup),
                                    LoadStringW(GetModuleHandleW(nullptr), IDS_NO_GROUP, noGroup, 64)));
    CoverContent japanese;
    japanese.language = 10;
    for (int kind = 1; kind <= 6; ++kind) labels.push_back(CCoverPainter::CaptionLine(kind, japanese));

    for (LONG height : {font.lfHeight, static_cast<LONG>(-11)}) {  // the main dialog's 9 points and the other dialogs' 8
        font.lfHeight = height;
        for (const std::u16string& label : labels)
            for (char16_t c : label) {
                if (c < 0x3000) continue;  // CJK punctuation, kana and ideographs only
                EXPECT_GE(StrokeShare(font, c), 0.75) << qo::Narrow(std::u16string(1, c)) << " at " << -height
                                                      << " px in " << qo::Narrow(label);
            }
    }
    for (const char16_t* named : {u"传真号码：", u"删除", u"未分组"})
        EXPECT_NE(std::find(labels.begin(), labels.end(), named), labels.end()) << qo::Narrow(named);
}

namespace {

// The right-most column in which a push button's label leaves ink, as the button paints itself (its frame, four
// pixels wide at most, left out); -1 when it leaves none.
int LabelInkRight(HWND button)
{
    RECT r;
    GetClientRect(button, &r);
    HDC screen = GetDC(button);
    HDC dc = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), r.right, -r.bottom, 1, 32, BI_RGB};
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(dc, bitmap);
    SendMessageW(button, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
    GdiFlush();
    const auto* pixel = static_cast<const DWORD*>(bits);
    const DWORD face = pixel[4 * r.right + 4];
    int right = -1;
    for (int y = 4; y < r.bottom - 4; ++y)
        for (int x = 4; x < r.right - 4; ++x)
            if ((pixel[y * r.right + x] & 0xFFFFFF) != (face & 0xFFFFFF) && x > right)
                right = x;
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(button, screen);
    return right;
}

std::string TextOf(HWND window)
{
    WCHAR text[128] = {};
    GetWindowTextW(window, text, 128);
    return qo::Narrow(qo::U16(text));
}

BOOL CALLBACK CollectPushButton(HWND child, LPARAM buttons)
{
    WCHAR name[32];
    GetClassNameW(child, name, 32);
    const LONG type = GetWindowLongW(child, GWL_STYLE) & BS_TYPEMASK;
    if (!lstrcmpiW(name, L"Button") && (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON))
        reinterpret_cast<std::vector<HWND>*>(buttons)->push_back(child);
    return TRUE;
}

}  // namespace

// Wine paints a disabled button's label into a bitmap as wide as the label's measured text, and a text's last
// letter may ink a pixel or two past that width ("Add to Phone Boo", its k cut while the phone book is read):
// every push button of the address book's templates, built-in and English, shows as much of its label disabled
// as enabled.
TEST(DialogFont, DisabledButtonsShowTheirWholeLabel)
{
    INITCOMMONCONTROLSEX icc = {sizeof(icc), ICC_WIN95_CLASSES | ICC_DATE_CLASSES};
    InitCommonControlsEx(&icc);
    HMODULE english = qotest::LoadEnglishLibrary();
    ASSERT_NE(english, nullptr);
    for (HMODULE module : {GetModuleHandleW(nullptr), english})
        for (int id : {IDD_FAXADDRESS, IDD_ADDITEM, IDD_GROUPSET, IDD_GROUPNAMESET, IDD_MODIFYGROUP, IDD_COVERSET,
                       IDD_MSGTIP}) {
            HWND dialog = CreateDialogParamW(module, MAKEINTRESOURCEW(id), nullptr, QuietDialog, 0);
            ASSERT_NE(dialog, nullptr) << "dialog " << id;
            std::vector<HWND> buttons;
            EnumChildWindows(dialog, CollectPushButton, reinterpret_cast<LPARAM>(&buttons));
            for (HWND button : buttons) {
                EnableWindow(button, TRUE);
                const int enabled = LabelInkRight(button);
                EnableWindow(button, FALSE);
                // The disabled label is drawn twice, the second time one pixel to the right.
                EXPECT_GE(LabelInkRight(button), enabled)
                    << "dialog " << id << ", " << (module == english ? "English" : "built-in") << " button \""
                    << TextOf(button) << "\"";
            }
            DestroyWindow(dialog);
        }
    FreeLibrary(english);
}

namespace {

// The font file GDI realised for font, and the face in it.
struct FontFile {
    std::string path;
    int face = 0;
};

FontFile FileOfFont(HDC dc, HFONT font)
{
    struct RealizationInfo {
        DWORD size, flags, cacheNumber, instanceId, fileCount;
        WORD faceIndex, simulations;
    };
    struct FileInfo {
        FILETIME writeTime;
        LARGE_INTEGER size;
        WCHAR path[MAX_PATH];
    };
    using Realize = BOOL(WINAPI*)(HDC, RealizationInfo*);
    using File = BOOL(WINAPI*)(DWORD, DWORD, FileInfo*, SIZE_T, SIZE_T*);
    HMODULE gdi = GetModuleHandleW(L"gdi32.dll");
    auto realize = reinterpret_cast<Realize>(GetProcAddress(gdi, "GetFontRealizationInfo"));
    auto file = reinterpret_cast<File>(GetProcAddress(gdi, "GetFontFileInfo"));
    HGDIOBJ old = SelectObject(dc, font);
    RealizationInfo info{sizeof(info)};
    FileInfo fileInfo{};
    SIZE_T needed = 0;
    FontFile out;
    if (realize && file && realize(dc, &info) && file(info.instanceId, 0, &fileInfo, sizeof(fileInfo), &needed)) {
        std::u16string path = qo::U16(fileInfo.path);
        if (path.rfind(u"\\??\\", 0) == 0) path = path.substr(4);
        out.path = qotest::UnixPath(path);
        out.face = info.faceIndex;
    }
    SelectObject(dc, old);
    return out;
}

// (glyph, cluster) pairs left to right; the cluster is the index of its first character.
using Shaped = std::vector<std::pair<int, int>>;

Shaped HarfBuzz(const FontFile& font, const std::u16string& text, bool rightToLeft)
{
    std::string textFile = "/tmp/qo-hb-" + std::to_string(GetCurrentProcessId()) + ".txt";
    FILE* f = fopen(textFile.c_str(), "wb");
    std::string utf8 = qo::Narrow(text);
    fwrite(utf8.data(), 1, utf8.size(), f);
    fclose(f);
    std::string json = qotest::UnixCommandOutput(
        std::string("hb-shape --output-format=json --no-glyph-names --direction=") + (rightToLeft ? "rtl" : "ltr") +
        " --face-index=" + std::to_string(font.face) + " --text-file='" + textFile + "' '" + font.path + "'");
    remove(textFile.c_str());
    Shaped out;
    for (size_t at = json.find("\"g\":"); at != std::string::npos; at = json.find("\"g\":", at + 1)) {
        size_t cl = json.find("\"cl\":", at);
        if (cl == std::string::npos) break;
        out.emplace_back(atoi(json.c_str() + at + 4), atoi(json.c_str() + cl + 5));
    }
    EXPECT_FALSE(out.empty()) << json;
    return out;
}

// An Arabic letter that joins neither side: HarfBuzz keeps its nominal glyph where the font has no isolated
// form of its own, Wine's shaper takes the glyph of its isolated presentation form (U+FE70 to U+FEFC list
// each letter's forms in the order isolated, final, initial, medial). The same letter, unjoined.
bool SameIsolatedLetter(HDC dc, HFONT font, WORD ours, WORD harfBuzz)
{
    HGDIOBJ old = SelectObject(dc, font);
    bool same = false;
    WCHAR previousBase = 0;
    for (WCHAR form = 0xFE70; form <= 0xFEFC && !same; ++form) {
        WCHAR base[4] = {};
        if (NormalizeString(NormalizationKC, &form, 1, base, 4) != 1) continue;
        bool isolated = base[0] != previousBase;
        previousBase = base[0];
        WORD formGlyph = 0, baseGlyph = 0;
        if (isolated && GetGlyphIndicesW(dc, &form, 1, &formGlyph, GGI_MARK_NONEXISTING_GLYPHS) == 1 &&
            formGlyph == ours && GetGlyphIndicesW(dc, base, 1, &baseGlyph, GGI_MARK_NONEXISTING_GLYPHS) == 1)
            same = baseGlyph == harfBuzz;
    }
    SelectObject(dc, old);
    return same;
}

// The run as (glyph, cluster) pairs: the characters of a cluster share one glyph index, where its glyphs
// start; they go on to the next cluster's start, leftwards in a right-to-left run.
Shaped Ours(const ShapedRun& run)
{
    int glyphs = static_cast<int>(run.glyphs.size()), chars = static_cast<int>(run.clusters.size());
    std::vector<int> cluster(glyphs, -1);
    for (int i = 0, j; i < chars; i = j) {
        for (j = i; j < chars && run.clusters[j] == run.clusters[i]; ++j) {}
        int to = j < chars ? run.clusters[j] : (run.rightToLeft ? -1 : glyphs);
        for (int g = run.clusters[i]; g != to && g >= 0 && g < glyphs; g += run.rightToLeft ? -1 : 1) cluster[g] = i;
    }
    Shaped out;
    for (int g = 0; g < glyphs; ++g) out.emplace_back(run.glyphs[g], cluster[g]);
    return out;
}

}  // namespace

TEST(CoverCaptions, ArabicAndHebrewJoinedInVisualOrderAsHarfBuzzShapesThem)
{
    CoverGeometry g = GetCoverGeometry(0, 1);
    CCoverPainter painter(g);
    Page page(g.pageWidth, 200);
    SetLayout(page.dc, LAYOUT_RTL);  // as the cover file and the preview draw these pages
    for (int language : {COVER_LANGUAGE_ARABIC, COVER_LANGUAGE_HEBREW}) {
        CoverContent content;
        content.language = language;
        for (int kind = 1; kind <= 6; ++kind) {
            std::u16string line = CCoverPainter::CaptionLine(kind, content);
            std::string what = qo::Narrow(line);
            SelectObject(page.dc, kind == 1 ? painter.TitleFont() : painter.TextFont());
            std::vector<ShapedRun> runs = painter.ShapeLine(page.dc, qo::W(line), static_cast<int>(line.size()), true);
            ASSERT_FALSE(runs.empty()) << what;

            // GDI gets exactly these runs, left to right, each in its font.
            std::vector<DrawnRun> drawn;
            g_drawn = &drawn;
            painter.DrawLine(page.dc, 100, 50, qo::W(line), static_cast<int>(line.size()));
            g_drawn = nullptr;
            ASSERT_EQ(drawn.size(), runs.size()) << what;
            for (size_t i = 0; i < runs.size(); ++i) {
                EXPECT_EQ(drawn[i].glyphs, runs[i].glyphs) << what << " run " << i;
                EXPECT_EQ(drawn[i].font, runs[i].font) << what << " run " << i;
            }
            // Read from the right: every run lies left of the runs before it in the text.
            for (size_t i = 1; i < runs.size(); ++i) EXPECT_LT(runs[i].firstChar, runs[i - 1].firstChar) << what;
            bool letters = false;
            for (const ShapedRun& run : runs) {
                FontFile file = FileOfFont(page.dc, run.font);
                ASSERT_FALSE(file.path.empty()) << what;
                std::u16string text = line.substr(run.firstChar, run.charCount);
                letters = letters || (run.rightToLeft && text.find_first_not_of(u" :") != std::u16string::npos);
                Shaped ours = Ours(run), harfBuzz = HarfBuzz(file, text, run.rightToLeft);
                if (ours.size() == harfBuzz.size())
                    for (size_t i = 0; i < ours.size(); ++i)
                        if (ours[i].second == harfBuzz[i].second &&
                            SameIsolatedLetter(page.dc, run.font, ours[i].first, harfBuzz[i].first))
                            ours[i].first = harfBuzz[i].first;
                EXPECT_EQ(ours, harfBuzz) << what << ": " << qo::Narrow(text) << " in " << file.path << " face "
                                          << file.face;
            }
            EXPECT_TRUE(letters) << what;
        }
    }
}

// Each line of the user's own text reads in the direction of its first letter, whatever the page's: English
// notes on an Arabic cover keep their full stops at their ends, as hb-shape shapes them left to right from the
// same font; after a caption they follow it, to its left. An Arabic note on an English cover reads from the
// right, its full stop at its left end. The captions read as the page does.
TEST(CoverUserText, EachLineReadsInItsOwnDirection)
{
    CoverGeometry g = GetCoverGeometry(0, 1);
    CCoverPainter painter(g);
    {
        Page page(g.pageWidth, 400);
        SetLayout(page.dc, LAYOUT_RTL);
        SelectObject(page.dc, painter.TextFont());
        CoverContent content;
        content.language = COVER_LANGUAGE_ARABIC;
        content.style = COVER_STYLE_BUSINESS;
        content.remarks = u"Please find the figures attached.\r\nCall us with any question.";
        const std::u16string block = CCoverPainter::CaptionLine(6, content);
        const size_t userFrom = CCoverPainter::UserFrom(6, content);
        ASSERT_EQ(block.substr(userFrom), content.remarks);
        std::vector<DrawnRun> drawn;
        g_drawn = &drawn;
        painter.DrawTextBlock(page.dc, g.sideMargin, 50, block, false, false, userFrom);
        g_drawn = nullptr;
        ASSERT_FALSE(drawn.empty());
        const int secondLine = drawn.back().y;
        ASSERT_GT(secondLine, drawn.front().y) << "the notes were drawn on one line";
        // Each line's runs left to right: the first line's English part, then its caption.
        const struct {
            int y;
            std::u16string english;
        } lines[] = {{drawn.front().y, u"Please find the figures attached."}, {secondLine, u"Call us with any question."}};
        for (const auto& line : lines) {
            SCOPED_TRACE(qo::Narrow(line.english));
            std::vector<WORD> glyphs;
            HFONT font = nullptr;
            for (const DrawnRun& run : drawn)
                if (run.y == line.y && (!font || run.font == font) && glyphs.size() < line.english.size()) {
                    font = run.font;
                    glyphs.insert(glyphs.end(), run.glyphs.begin(), run.glyphs.end());
                }
            FontFile file = FileOfFont(page.dc, font);
            ASSERT_FALSE(file.path.empty());
            std::vector<WORD> expected;
            for (const auto& [glyph, cluster] : HarfBuzz(file, line.english, false))
                expected.push_back(static_cast<WORD>(glyph));
            glyphs.resize(std::min(glyphs.size(), expected.size()));
            EXPECT_EQ(glyphs, expected);
        }
        // The first line ends with the caption at the right: its runs come after the English ones.
        std::vector<ShapedRun> runs = painter.LineRuns(page.dc, qo::W(block), static_cast<int>(block.find(u'\r')),
                                                       static_cast<int>(userFrom));
        ASSERT_FALSE(runs.empty());
        EXPECT_GE(runs.front().firstChar, static_cast<int>(userFrom));
        EXPECT_LT(runs.back().firstChar, static_cast<int>(userFrom));
    }
    {
        Page page(g.pageWidth, 200);
        SelectObject(page.dc, painter.TextFont());
        const std::u16string note = u"Remarks:  \u0627\u062a\u0635\u0644\u0648\u0627 \u0628\u0646\u0627.";
        const int userFrom = 10;
        std::vector<ShapedRun> runs = painter.LineRuns(page.dc, qo::W(note), static_cast<int>(note.size()), userFrom);
        ASSERT_FALSE(runs.empty());
        EXPECT_EQ(runs.front().firstChar, 0) << "the caption starts the line at its left";
        // Right after the caption: the note's left end, its full stop.
        size_t i = 0;
        while (i < runs.size() && runs[i].firstChar < userFrom) ++i;
        ASSERT_LT(i, runs.size());
        const ShapedRun& left = runs[i];
        EXPECT_EQ(left.firstChar + left.charCount, static_cast<int>(note.size()));
        EXPECT_TRUE(left.rightToLeft || left.charCount == 1) << "the note read from the left";
    }
}

TEST(Cover, BulletStandsInTheMarginBeforeTheText)
{
    CoverGeometry g = GetCoverGeometry(0, 1);
    CCoverPainter painter(g);
    // Blocks start at the side margin (nothing before them) or indented within a box whose side is at the
    // side margin: the bullet stays clear of that side too.
    for (int x : {g.sideMargin, g.sideMargin + g.indent}) for (bool mirrored : {false, true}) {
        SCOPED_TRACE(::testing::Message() << "x " << x << (mirrored ? ", mirrored" : ""));
        Page page(g.pageWidth, 200);
        if (mirrored) SetLayout(page.dc, LAYOUT_RTL);
        SelectObject(page.dc, painter.TextFont());
        painter.DrawBullet(page.dc, x, 50);
        GdiFlush();
        int first = page.width, last = -1, top = page.height, bottom = -1;
        for (int y = 0; y < page.height; ++y)
            for (int x = 0; x < page.width; ++x)
                if (page.Ink(x, y) > 0.5) {
                    first = std::min(first, x);
                    last = std::max(last, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
        ASSERT_GE(last, 0) << mirrored;
        SIZE a{};
        GetTextExtentPoint32W(page.dc, L"A", 1, &a);
        int side = a.cy / 4;
        // A square of a quarter of the letter height, 16 pixels down, clear of where the text begins.
        EXPECT_NEAR(last - first + 1, side, 1) << mirrored;
        EXPECT_NEAR(bottom - top + 1, side, 1) << mirrored;
        EXPECT_EQ(top, 50 + 16) << mirrored;
        int box = x - g.indent;  // the box side's column, counted from the page edge where the text starts
        if (mirrored) {
            EXPECT_GE(first, g.pageWidth - x) << "right of right-to-left text";
            EXPECT_LT(last, g.pageWidth - 1 - box - 1) << "clear of the box";
        } else {
            EXPECT_LT(last, x) << "left of left-to-right text";
            EXPECT_GT(first, box + 1) << "clear of the box";
        }
    }
}

TEST(Cover, RightToLeftTextWrapsByItsShapedWidth)
{
    CoverGeometry g = GetCoverGeometry(0, 1);
    CCoverPainter painter(g);
    Page page(g.pageWidth, 600);
    SetLayout(page.dc, LAYOUT_RTL);
    SelectObject(page.dc, painter.TextFont());
    std::u16string sentence = u"يرجى الاطلاع على أرقام الربع الثالث المرفقة، واتصلوا بنا لأي سؤال. ";
    std::u16string text = sentence + sentence + sentence;
    int x = g.sideMargin + g.indent, limit = g.pageWidth - 2 * x;
    int last = painter.DrawTextBlock(page.dc, x, 20, text, false, false);
    GdiFlush();
    SIZE a{};
    GetTextExtentPoint32W(page.dc, L"A", 1, &a);
    int step = a.cy + 20, lines = (last - 20) / step + 1;
    ASSERT_GE(lines, 2);
    // Each line starts x from the right edge and ends within the width limit; every line but the last is
    // full, short of the limit by no more than about a letter.
    for (int line = 0; line < lines; ++line) {
        int first = page.width, lastInk = -1;
        for (int y = 20 + line * step; y < 20 + (line + 1) * step && y < page.height; ++y)
            for (int column = 0; column < page.width; ++column)
                if (page.Ink(column, y) > 0.5) {
                    first = std::min(first, column);
                    lastInk = std::max(lastInk, column);
                }
        ASSERT_GE(lastInk, 0) << "line " << line;
        EXPECT_LE(lastInk, g.pageWidth - x) << "line " << line;
        EXPECT_GE(first, g.pageWidth - x - limit) << "line " << line;
        if (line + 1 < lines) {
            EXPECT_LT(first, g.pageWidth - x - limit + a.cy) << "line " << line;
        }
    }
}
