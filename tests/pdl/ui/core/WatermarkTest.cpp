// The page watermark printed through the print host: the escapes the rendering library (qopcl6render.dll)
// records, the page it writes, and what the drawing leaves on the DC (the watermark stand-in's check).
#include "qotest.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <set>
#include <sstream>

#include "DriverUiContext.h"
#include "Pcl6Devmode.h"
#include "QoWide.h"
#include "WatermarkPrinting.h"

namespace {

// One line of escapes.log, in the form "page escape size hex". record() turns each pair of hex
// digits into one byte of a WatermarkBandRecord, stopping at the record's size or at the end of
// hex. Bytes with no digits stay zero, so an escape with no data decodes as an all-zero record.
struct EscapeLine {
    int page;
    int number;
    int size;
    std::string hex;
    WatermarkBandRecord record() const
    {
        WatermarkBandRecord r{};
        for (size_t i = 0; i < sizeof(r) && 2 * i + 1 < hex.size(); ++i)
            reinterpret_cast<BYTE*>(&r)[i] = BYTE(std::stoi(hex.substr(2 * i, 2), nullptr, 16));
        return r;
    }
};

std::vector<EscapeLine> Parse(const std::vector<std::string>& lines)
{
    std::vector<EscapeLine> out;
    for (const std::string& line : lines) {
        std::istringstream in(line);
        EscapeLine e;
        in >> e.page >> e.number >> e.size >> e.hex;
        out.push_back(e);
    }
    return out;
}

// "number:size" of every escape of a page.
std::vector<std::string> Table(const std::vector<EscapeLine>& escapes, int page)
{
    std::vector<std::string> out;
    // Escapes are kept in log order, so the tests compare the exact sequence of a page's escapes.
    for (const EscapeLine& e : escapes)
        if (e.page == page) out.push_back(std::to_string(e.number) + ":" + std::to_string(e.size));
    return out;
}

std::vector<WatermarkBandRecord> Bands(const std::vector<EscapeLine>& escapes)
{
    std::vector<WatermarkBandRecord> out;
    // Only band escapes that carry a full 36-byte record are kept; those sent with no data are
    // left out.
    for (const EscapeLine& e : escapes)
        if (e.number == DRVESC_WATERMARK_BAND && e.size == 36) out.push_back(e.record());
    return out;
}

std::u16string TempFolder(const char* name)
{
    WCHAR temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    // Each test prints into its own folder in the temporary folder, named qowatermark-NAME.
    // TearDownTestSuite removes the same names.
    return qo::U16(temp) + u"qowatermark-" + qo::Widen(name);
}

constexpr int kPageWidth = 4960, kPageHeight = 7015;  // A4 at 600 dpi
// The escapes of a page whose watermark adds no band steps, such as an untiled bitmap or a record
// that reaches the watermark steps but draws nothing. Centred text adds two "20483:0" entries
// before the last one, and a record with draw = 0 stops after the first three.
const std::vector<std::string> kBeginEndOnly = {"6002:8", "20481:0", "20492:0", "20482:0", "20484:0"};

class WatermarkPrintTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        std::string why;
        const char* binary = getenv("QO_BINARY_DIR");
        ASSERT_NE(binary, nullptr);
        // QO_BINARY_DIR is a Unix path. Putting "Z:" in front and turning slashes into backslashes
        // gives the Windows path that Wine's Z: drive maps to the same folder.
        std::u16string built = qo::Widen(std::string("Z:") + binary + "/tests/pdl/ui/wmstandin");
        for (auto& c : built)
            if (c == u'/') c = u'\\';
        // The printer is installed once for the whole suite, and every test prints through it.
        ASSERT_TRUE(wmtest::InstallPrinter(built, &why)) << why;
    }
    static void TearDownTestSuite()
    {
        for (const char* name : {"centre", "arabic", "tiled", "tiled-900", "tiled-3150", "rectangle", "circle", "edge",
                                 "bitmap", "bitmap-tiled", "devmode", "content", "over", "over-content"})
            wmtest::RemoveFolder(TempFolder(name));  // a 35 MB page image each
    }

    wmtest::Printed Print(const char* name, const WatermarkEscapeData& record, int pages = 1, bool content = false)
    {
        wmtest::Printed printed;
        std::string why;
        // EXPECT rather than ASSERT: a failed print returns an empty Printed, and the test goes on
        // with its later checks failing on the empty fields.
        EXPECT_TRUE(wmtest::PrintPages(TempFolder(name), &record, nullptr, pages, content, &printed, &why)) << why;
        return printed;
    }
    static wmtest::PageImage Page(const wmtest::Printed& printed, int page = 1)
    {
        wmtest::PageImage image;
        // at() throws when the page was not printed.
        EXPECT_TRUE(image.Load(printed.pages.at(page - 1)));
        return image;
    }
};

}  // namespace

TEST(WatermarkSteps, AngleAndFontHeight)
{
    const std::pair<int, int> angles[] = {{-45, 3150}, {450, 900}, {0, 0}, {90, 900}, {-90, 2700}, {-400, 3200}};
    // Angles are reduced to tenths of a degree from 0 to 3599: -45 becomes 315 degrees (3150), 450
    // wraps to 90 (900), and -400 wraps to 320 (3200).
    for (auto [degrees, tenths] : angles) EXPECT_EQ(WatermarkAngleTenths(degrees), tenths) << degrees;
    const std::pair<int, int> sizes[] = {{36, 306}, {44, 422}, {54, 496}, {72, 655}, {88, 827}, {114, 1105}};
    // Font heights are not proportional to points (36 gives 306, 72 gives 655), but a factor of
    // 2.0 exactly doubles the 72-point value, from 655 to 1310.
    for (auto [points, tenths] : sizes) EXPECT_EQ(WatermarkFontTenths(points, 1.0), tenths) << points;
    EXPECT_EQ(WatermarkFontTenths(72, 2.0), 1310);
}

TEST_F(WatermarkPrintTest, CentredTextIsOneStepBetweenBeginAndEnd)
{
    auto printed = Print("centre", wmtest::TextRecord(u"Confidential", 72, 0x7C7C7C));
    auto escapes = Parse(printed.escapes);
    // Centred text adds two escapes between the fixed begin and end steps, and neither carries a
    // band record.
    EXPECT_EQ(Table(escapes, 1),
              (std::vector<std::string>{"6002:8", "20481:0", "20492:0", "20482:0", "20483:0", "20483:0", "20484:0"}));
    EXPECT_EQ(printed.ui, "endpage drawn=1 objects=0 dc=restored\n");
    auto page = Page(printed);
    EXPECT_EQ(page.width, kPageWidth);
    EXPECT_EQ(page.height, kPageHeight);
    RECT ink = page.InkBox();
    EXPECT_GT(page.Dark(), 10000);
    // The ink must be centred within 60 dots, both ways, of (2480, 3507).
    EXPECT_NEAR((ink.left + ink.right) / 2, page.width / 2, 60);
    EXPECT_NEAR((ink.top + ink.bottom) / 2, page.height / 2, 60);
    // A 72-point text (65.5 points of font height at 600 dpi: 546 dots) is about that tall.
    EXPECT_GT(ink.bottom - ink.top, 300);
    EXPECT_LT(ink.bottom - ink.top, 700);
}

// Arabic letters join into narrower forms when drawn: the text is centred by its drawn width, not by the
// sum of its letters' separate widths (which put the middle of this text some 600 dots back along its line).
// Across the line the letters sit low in the face's cell, as they have no capitals and deep descenders.
// The second text holds a lam-alef with a mark ("أولاً"), on which Uniscribe's one-call measure crashed; the
// middle of its ink lies some 15 dots off, and it gets a wider margin.
TEST_F(WatermarkPrintTest, ArabicTextIsCentredByItsJoinedWidth)
{
    const struct {
        const char16_t* text;
        int degrees;
        double along;  // dots
    } cases[] = {
        {u"\u0633\u0631\u064a \u0644\u0644\u063a\u0627\u064a\u0629", 0, 12},
        {u"\u0633\u0631\u064a \u0644\u0644\u063a\u0627\u064a\u0629", 30, 12},
        {u"\u0633\u0631\u064a \u0623\u0648\u0644\u0627\u064b", 0, 24},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(qo::Narrow(c.text));
        auto record = wmtest::TextRecord(c.text, 88, 0x575757);
        record.angle = c.degrees;
        auto page = Page(Print("arabic", record));
        EXPECT_GT(page.Dark(), 10000) << c.degrees;
        RECT ink = page.InkBox();
        // dx and dy are the ink centre's offset from the page centre in page coordinates, with y
        // growing downwards.
        const double dx = (ink.left + ink.right) / 2.0 - page.width / 2.0;
        const double dy = (ink.top + ink.bottom) / 2.0 - page.height / 2.0;
        const double a = c.degrees * 3.14159265358979 / 180;
        // The offset is rotated into the text's frame. The line runs along (cos a, -sin a) on the
        // page, so this is the offset along the line and the next check is the offset across it.
        // At 0 degrees they reduce to dx and dy.
        EXPECT_NEAR(dx * std::cos(a) - dy * std::sin(a), 0, c.along) << c.degrees << "° along the line";
        EXPECT_NEAR(dx * std::sin(a) + dy * std::cos(a), 0, 100) << c.degrees << "° across the line";
    }
}

TEST_F(WatermarkPrintTest, TiledTextStepsCoverThePageInColumnsAndRows)
{
    auto record = wmtest::TextRecord(u"Draft", 72, 0x575757);
    record.tiled = 1;
    auto printed = Print("tiled", record);
    auto bands = Bands(Parse(printed.escapes));
    ASSERT_FALSE(bands.empty());
    // Each band record holds the tile's box in v[0] and v[1], and its column and row in v[2] and
    // v[3].
    const int width = bands[0].v[0], height = bands[0].v[1];
    std::set<int> columns, rows;
    for (const auto& b : bands) {
        EXPECT_EQ(b.v[0], width);
        EXPECT_EQ(b.v[1], height);
        columns.insert(b.v[2]);
        rows.insert(b.v[3]);
        EXPECT_EQ(b.v[6] | b.v[7] | b.v[8], 0);  // no frame
    }
    // There is one column more than whole tiles fit, to cover the remainder: a box 1000 dots wide
    // would give 4960 / 1000 + 1 = 5 columns.
    EXPECT_EQ(int(columns.size()), kPageWidth / width + 1);
    EXPECT_EQ(int(rows.size()), kPageHeight / height + 1);
    EXPECT_EQ(bands.size(), columns.size() * rows.size());  // the step after the text carries no record
    EXPECT_EQ(printed.ui, "endpage drawn=1 objects=0 dc=restored\n");

    // The rotated box: a quarter turn swaps its sides, -45 degrees makes it square.
    auto turned = record;
    // 450 degrees wraps to 900 tenths, a quarter turn.
    turned.angle = 450;
    auto quarter = Bands(Parse(Print("tiled-900", turned).escapes));
    ASSERT_FALSE(quarter.empty());
    EXPECT_NEAR(quarter[0].v[0], height, 1);
    EXPECT_NEAR(quarter[0].v[1], width, 1);
    turned.angle = -45;
    auto diagonal = Bands(Parse(Print("tiled-3150", turned).escapes));
    ASSERT_FALSE(diagonal.empty());
    EXPECT_NEAR(diagonal[0].v[0], diagonal[0].v[1], 1);
    // A w x h box turned 45 degrees spans w cos 45 + h sin 45 = (w + h) x 0.7071 both ways.
    EXPECT_NEAR(diagonal[0].v[0], (width + height) * 0.7071, 2);
}

TEST_F(WatermarkPrintTest, FramesCarryTheirBoxAndMarginInTheBandRecords)
{
    auto record = wmtest::TextRecord(u"Copy", 72, 0x323232);
    record.tiled = 1;
    record.frame = 2;
    auto escapes = Parse(Print("rectangle", record).escapes);
    std::vector<EscapeLine> bands;
    for (const EscapeLine& e : escapes)
        if (e.number == DRVESC_WATERMARK_BAND) bands.push_back(e);
    ASSERT_GE(bands.size(), 4u);
    // Framed tiles give two band escapes each, one record before the text and one after, so the
    // count is even.
    ASSERT_EQ(bands.size() % 2, 0u);
    // The margin grows with the font at 25 dots per 36 points, which is 50 at 72 points.
    const int margin = 25 * (72 / 36);
    for (size_t i = 0; i < bands.size(); i += 2) {
        WatermarkBandRecord before = bands[i].record(), after = bands[i + 1].record();
        ASSERT_EQ(bands[i + 1].size, 36);
        const int column = before.v[2], row = before.v[3];
        // Take column 2, row 3 and a 300-dot box. The record before the text holds 100, 50 + 900 =
        // 950 and 0. The record after holds 900 in v[7] and the margin, 50, in v[8].
        EXPECT_EQ(before.v[6], column * margin);
        EXPECT_EQ(before.v[7], margin + row * before.v[1]);
        EXPECT_EQ(before.v[8], 0);
        EXPECT_EQ(after.v[7], row * before.v[1]);
        EXPECT_EQ(after.v[8], margin);
    }
    record.frame = 1;
    auto circle = Bands(Parse(Print("circle", record).escapes));
    ASSERT_FALSE(circle.empty());
    EXPECT_EQ(circle[0].v[0], circle[0].v[1]);  // the circle's diameter both ways
}

// The watermark goes over the page's content: where the page is white it is the same as on an empty page,
// and the page's black stays black wherever a letter, a frame or a tile crosses it.
TEST_F(WatermarkPrintTest, WatermarkLeavesThePageContentWhole)
{
    auto none = wmtest::TextRecord(u"Draft", 72, 0x575757);
    // draw = 0 prints the content alone, which is the reference every watermark is compared
    // against.
    none.draw = 0;
    const wmtest::PageImage content = Page(Print("content", none, 1, true));
    ASSERT_EQ(content.pixels.size(), size_t(kPageWidth) * kPageHeight);

    auto centre = wmtest::TextRecord(u"Confidential", 114, 0xA1A1A1);
    centre.angle = 45;
    auto tiled = wmtest::TextRecord(u"Draft", 54, 0x575757);
    tiled.angle = 30;
    tiled.tiled = 1;
    auto framed = wmtest::TextRecord(u"Internal", 72, 0x323232);
    framed.angle = -30;
    framed.frame = 2;
    framed.tiled = 1;
    framed.doubled = 1;
    auto circle = wmtest::TextRecord(u"OK", 88, 0x7C7C7C);
    circle.frame = 1;
    circle.tiled = 1;
    WCHAR temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::u16string path = qo::U16(temp) + u"qowatermark-over.bmp";
    ASSERT_TRUE(wmtest::WriteSampleBitmap(path, 40, 20));
    auto bitmap = wmtest::BitmapRecord(path, 400);
    bitmap.tiled = 1;
    bitmap.doubled = 1;  // ANDed with the page; without it the bitmap is copied over the page
    const std::pair<const char*, WatermarkEscapeData> cases[] = {
        {"centred text", centre}, {"tiled text", tiled}, {"tiled rectangle frames", framed},
        {"tiled circle frames", circle}, {"tiled bitmap", bitmap}};
    for (const auto& [what, record] : cases) {
        SCOPED_TRACE(what);
        // The watermark alone and the watermark over content print into separate folders, so both
        // images exist at once.
        const wmtest::PageImage alone = Page(Print("over", record));
        const wmtest::PageImage over = Page(Print("over-content", record, 1, true));
        ASSERT_EQ(alone.pixels.size(), content.pixels.size());
        ASSERT_EQ(over.pixels.size(), content.pixels.size());
        int crossed = 0, erased = 0, changed = 0;
        for (size_t i = 0; i < content.pixels.size(); ++i) {
            // Only pure black and pure white content pixels are compared; the grey edges of
            // letters and bars are left out.
            if (content.pixels[i] == 0) {
                // crossed counts content black where the watermark alone puts ink. erased counts
                // content black that is no longer black with the watermark over it. changed counts
                // white content where the page with content differs from the watermark alone.
                crossed += alone.pixels[i] != 0xFF;
                erased += over.pixels[i] != 0;
            } else if (content.pixels[i] == 0xFF) {
                changed += over.pixels[i] != alone.pixels[i];
            }
        }
        EXPECT_GT(crossed, 1000);  // the watermark does cross the page's content
        EXPECT_EQ(erased, 0);
        EXPECT_EQ(changed, 0);
        if (record.tiled) {
            // Tiles all over the page, not only the first.
            const RECT ink = alone.InkBox(0xFF);
            EXPECT_LT(ink.left, kPageWidth / 10);
            EXPECT_GT(ink.right, kPageWidth * 9 / 10);
            EXPECT_GT(ink.bottom, kPageHeight * 9 / 10);
        }
    }
    DeleteFileW(qo::W(path));
}

TEST_F(WatermarkPrintTest, RecordsThatDrawLittleOrNothingLeaveTheDcAsItWas)
{
    // An empty text reaches the begin and end steps but leaves the page white.
    auto empty = wmtest::TextRecord(u"", 72, 0x7C7C7C);
    auto longText = wmtest::TextRecord(std::u16string(300, u'W'), 36, 0x7C7C7C);
    // 300 units from offset 124 run on into the face field: only the first 200 are text.
    memcpy(longText.text, std::u16string(200, u'W').c_str(), 400);
    for (int i = 0; i < 100; ++i) longText.faceOrPath[i] = u'W';
    auto missing = wmtest::BitmapRecord(u"C:\\no such folder\\watermark.bmp", 100);
    auto none = wmtest::TextRecord(u"Confidential", 72, 0x7C7C7C);
    none.draw = 0;
    auto giant = wmtest::TextRecord(u"W", 5000, 0xA1A1A1);  // wider than 24000 dots even as one character
    giant.tiled = 1;
    WCHAR temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::u16string tiny = qo::U16(temp) + u"qowatermark-tiny.bmp";
    ASSERT_TRUE(wmtest::WriteSampleBitmap(tiny, 1, 1));
    auto vanishing = wmtest::BitmapRecord(tiny, 2);  // scaled to 0 x 0 dots
    vanishing.tiled = 1;
    struct Case {
        const char* what;
        WatermarkEscapeData record;
        std::vector<std::string> table;
        int ink;  // 1 the page shows it, 0 it stays white, -1 either
        const char* ui;
    };
    const Case cases[] = {
        {"an empty text", empty, kBeginEndOnly, 0, "endpage drawn=1 objects=0 dc=restored\n"},
        {"a 300-unit text",
         longText,
         {"6002:8", "20481:0", "20492:0", "20482:0", "20483:0", "20483:0", "20484:0"},
         1,
         "endpage drawn=1 objects=0 dc=restored\n"},
        {"a missing bitmap", missing, kBeginEndOnly, 0, "endpage drawn=1 objects=0 dc=restored\n"},
        {"a bitmap scaled to nothing", vanishing, kBeginEndOnly, 0, "endpage drawn=1 objects=0 dc=restored\n"},
        {"no watermark", none, {"6002:8", "20481:0", "20492:0"}, 0, "endpage drawn=0 objects=0 dc=restored\n"},
        {"one character too large to shorten",
         giant,
         {"6002:8", "20481:0", "20492:0", "20482:0", "20483:36", "20483:0", "20484:0"},
         -1,
         "endpage drawn=1 objects=0 dc=restored\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto printed = Print("edge", c.record);
        EXPECT_EQ(Table(Parse(printed.escapes), 1), c.table);
        // An ink value of -1 skips the check.
        if (c.ink >= 0) {
            EXPECT_EQ(Page(printed).Dark() > 0, c.ink == 1);
        }
        EXPECT_EQ(printed.ui, c.ui);
    }
    DeleteFileW(qo::W(tiny));
}

TEST_F(WatermarkPrintTest, BitmapScaledFromNinetySixDpiAndPlacedOnTheGrid)
{
    WCHAR temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::u16string path = qo::U16(temp) + u"qowatermark-sample.bmp";
    ASSERT_TRUE(wmtest::WriteSampleBitmap(path, 40, 20));
    // Longest page side 7015 + 1 dots: 7016 x (40 + 1) x 254 x 400 / 28512000 = 1025 by 7016 x 21 x ... = 525.
    const int w = 1025, h = 525;
    struct Case {
        int position;
        RECT expected;
    };
    // Position 1 puts the bitmap at the top left, 5 at the centre and 9 at the bottom right. For
    // position 5 the box starts at ((4960 - 1025) / 2, (7015 - 525) / 2) = (1967, 3245).
    const Case cases[] = {
        {1, {0, 0, w, h}},
        {5, {(kPageWidth - w) / 2, (kPageHeight - h) / 2, (kPageWidth - w) / 2 + w, (kPageHeight - h) / 2 + h}},
        {9, {kPageWidth - w, kPageHeight - h, kPageWidth, kPageHeight}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        auto record = wmtest::BitmapRecord(path, 400);
        record.position = int16_t(c.position);
        auto printed = Print("bitmap", record);
        // An untiled bitmap adds no band steps to the begin and end sequence.
        EXPECT_EQ(Table(Parse(printed.escapes), 1), kBeginEndOnly);
        RECT ink = Page(printed).InkBox();
        EXPECT_NEAR(ink.left, c.expected.left, 2);
        EXPECT_NEAR(ink.top, c.expected.top, 2);
        EXPECT_NEAR(ink.right, c.expected.right, 2);
        EXPECT_NEAR(ink.bottom, c.expected.bottom, 2);
        EXPECT_EQ(printed.ui, "endpage drawn=1 objects=0 dc=restored\n");
    }
    auto tiled = wmtest::BitmapRecord(path, 400);
    tiled.tiled = 1;
    auto bands = Bands(Parse(Print("bitmap-tiled", tiled).escapes));
    // (4960 / 1025 + 1) x (7015 / 525 + 1) = 5 x 14 = 70 tiles, with one band each.
    ASSERT_EQ(bands.size(), size_t((kPageWidth / w + 1) * (kPageHeight / h + 1)));
    for (const auto& b : bands) {
        // v[4] and v[5] are each tile's offset in dots, so column 3 starts at 3075.
        EXPECT_EQ(b.v[4], b.v[2] * w);
        EXPECT_EQ(b.v[5], b.v[3] * h);
    }
    DeleteFileW(qo::W(path));
}

TEST_F(WatermarkPrintTest, JobDevmodeWatermarkOnTheFirstPageOnly)
{
    Pcl6Devmode dm{};
    // Both parts of the DEVMODE are initialised for the test printer and the driver name. A4 is
    // then set as 2100 x 2970 tenths of a millimetre.
    ASSERT_EQ(InitPublicDevmode(&dm.pub, wmtest::kPrinter), S_OK);
    ASSERT_EQ(InitPrivateDevmode(&dm.priv, L"Quorel CedarFX Series PCL6"), S_OK);
    dm.pub.dmPaperSize = DMPAPER_A4;
    dm.pub.dmPaperWidth = 2100;
    dm.pub.dmPaperLength = 2970;
    // The watermark comes from the private WatermarkData, because PrintPages gets no record and
    // clears the record variable.
    WatermarkRecord& w = dm.priv.WatermarkData;
    w.id = 2;
    w.type = 1;
    lstrcpynW(w.text, L"Watermark", 65);
    lstrcpynW(w.faceName, L"Arial", 32);
    w.fontSize = 54;
    w.position = 5;
    w.colour = 0x575757;
    dm.priv.FirstPageOnly = 1;
    wmtest::Printed printed;
    std::string why;
    ASSERT_TRUE(wmtest::PrintPages(TempFolder("devmode"), nullptr, &dm.pub, 2, false, &printed, &why)) << why;
    auto escapes = Parse(printed.escapes);
    EXPECT_EQ(Table(escapes, 1),
              (std::vector<std::string>{"6002:8", "20481:0", "20492:0", "20482:0", "20483:0", "20483:0", "20484:0"}));
    // With FirstPageOnly set, the second page stops after the three escapes every page gets, and
    // with no content asked for it stays white.
    EXPECT_EQ(Table(escapes, 2), (std::vector<std::string>{"6002:8", "20481:0", "20492:0"}));
    EXPECT_GT(Page(printed, 1).Dark(), 1000);
    EXPECT_EQ(Page(printed, 2).Dark(), 0);
}
