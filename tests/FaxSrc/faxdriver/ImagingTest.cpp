// The imaging chain from the rendered surface to the fax frame. Expected frames are built from the rules
// the page path follows (centring, 2:1 rows for standard, two fax rows per gray row for superfine, the
// thresholds of the dither matrices), never from the driver's own output.
#include "qotest.h"
#include "DriverFixture.h"
#include "DrvEntry.h"
#include "FaxJob.h"
#include "PageImaging.h"

#include <functional>

namespace {

struct Frame {
    int width = 0, rows = 0;
    std::vector<BYTE> bits;
    bool At(int x, int y) const { return (bits[size_t(y) * (width / 8) + x / 8] >> (7 - x % 8)) & 1; }
};

// Sends the surface through the page path up to the frame (what CompressPage adds to the TIFF).
Frame FrameOf(Device& d)
{
    const SendPage sent = QoSendPage(d.pdev());
    int W, H;
    const BYTE* page = GenerateDestGrayImg(d.pdev(), sent, &W, &H);
    Frame f;
    f.width = W;
    f.rows = d.pdev()->job.faxPageHeight;
    const BYTE* bits = ImageFaxFrame(&d.pdev()->imaging, page, W, H, f.rows, d.pdev()->job.resolutionIndex);
    f.bits.assign(bits, bits + size_t(W) * f.rows / 8);
    return f;
}

// Compares every bit with the expectation; reports the first few differences.
void ExpectFrame(const Frame& f, const std::function<int(int x, int y)>& expected)
{
    int bad = 0;
    for (int y = 0; y < f.rows; ++y)
        for (int x = 0; x < f.width; ++x) {
            int want = expected(x, y);
            if (want >= 0 && f.At(x, y) != (want == 1) && ++bad <= 5)
                ADD_FAILURE() << "bit (" << x << ", " << y << ") is " << f.At(x, y);
        }
    EXPECT_EQ(bad, 0);
}

int Level(int s) { return s <= 4 ? 0 : s <= 18 ? 1 : s <= 47 ? 2 : 3; }

struct Layout {
    const char* name;
    short paper, yRes, orientation;
    int faxW, faxRows;     // the frame
    int left, top;         // where the send page lands on the gray page (gray rows)
    int sendW, sendH;
};

const Layout kLayouts[] = {
    {"A4 standard", DMPAPER_A4, 100, 1, 1728, 1169, 48, 0, 1632, 2338},
    {"A4 fine", DMPAPER_A4, 200, 1, 1728, 2338, 48, 0, 1632, 2338},
    {"A4 superfine", DMPAPER_A4, 400, 1, 1728, 4677, 48, 0, 1632, 2338},
    {"A4 300 dpi", DMPAPER_A4, 300, 1, 2592, 3507, 64, 0, 2464, 3507},
    {"A4 landscape fine", DMPAPER_A4, 200, 2, 1728, 2338, 37, 1, 1654, 2336},
    {"Letter fine", DMPAPER_LETTER, 200, 1, 1728, 2200, 16, 0, 1696, 2200},
};

// Whether frame pixel (x, y) lies on the send page, and which gray row it comes from.
struct Mapper {
    const Layout& l;
    int res;
    int GrayRow(int y) const { return res == kStandard ? 2 * y : res == kSuperfine ? y / 2 : y; }
    int PageRows() const { return res == kStandard ? (l.top + l.sendH) / 2 : res == kSuperfine ? 2 * (l.top + l.sendH) : l.top + l.sendH; }
    int PageTop() const { return res == kStandard ? l.top / 2 : res == kSuperfine ? 2 * l.top : l.top; }
    bool Inside(int x, int y) const { return x >= l.left && x < l.left + l.sendW && y >= PageTop() && y < PageRows(); }
    // Two gray pixels away from the page's edge (the sharpening window reaches across it).
    bool Interior(int x, int y) const
    {
        int m = res == kSuperfine ? 4 : 2;
        return x >= l.left + 2 && x < l.left + l.sendW - 2 && y >= PageTop() + m && y < PageRows() - m;
    }
};

TEST(Imaging, FlatPagesAtEveryResolution)
{
    for (const Layout& l : kLayouts) {
        Device d(MakeDevmode(l.paper, l.yRes, l.orientation));
        ASSERT_NE(d.so, nullptr);
        const int res = d.pdev()->job.resolutionIndex;
        Mapper m{l, res};
        for (int gray : {255, 0, 128}) {
            SCOPED_TRACE(testing::Message() << l.name << ", gray " << gray);
            d.Fill(static_cast<BYTE>(gray));
            Frame f = FrameOf(d);
            ASSERT_EQ(f.width, l.faxW);
            ASSERT_EQ(f.rows, l.faxRows);
            EXPECT_EQ(d.pdev()->sendWidth, l.sendW);
            EXPECT_EQ(d.pdev()->sendHeight, l.sendH);
            if (gray == 255) {
                ExpectFrame(f, [](int, int) { return 0; });
            } else if (gray == 0) {
                // Black everywhere on the page and nowhere else; superfine's last fax row stays white.
                ExpectFrame(f, [&](int x, int y) { return m.Inside(x, y) ? 1 : 0; });
            } else {
                ExpectFrame(f, [&](int x, int y) {
                    if (!m.Inside(x, y)) return 0;
                    if ((res == kStandard || res == kSuperfine) && !m.Interior(x, y)) return -1;  // sharpened edge
                    if (res == kSuperfine) {
                        int s = 255 - (128 + SuperfineMatrixS[m.GrayRow(y) % 16][x % 16]);
                        int code = Level(s < 0 ? 0 : s);
                        return (y % 2 == 0 ? code & 1 : code >> 1) & 1;
                    }
                    return 128 < DitherMatrixD[y % 16][x % 16] ? 1 : 0;
                });
            }
        }
    }
}

TEST(Imaging, SuperfineWritesEachGrayRowAsTwoFaxRows)
{
    Device d(MakeDevmode(DMPAPER_A4, 400));
    d.Fill(255);
    // A black band over gray rows 100..109 and columns 10..29 of the page.
    for (int y = 100; y < 110; ++y) memset(d.Row(y) + 10, 0, 20);
    Frame f = FrameOf(d);
    ExpectFrame(f, [](int x, int y) { return x >= 48 + 10 && x < 48 + 30 && y >= 200 && y < 220 ? 1 : 0; });
}

TEST(Imaging, LandscapePageIsTurnedCounterClockwise)
{
    // Tiny case: the rightmost column read top to bottom becomes the first row.
    BYTE bits[8] = {'a', 'b', 'c', '-', 'd', 'e', 'f', '-'};  // 3 wide, 2 high, rows 4 bytes apart
    char out[12] = "...........";
    ASSERT_TRUE(Rotate90_8BPP(bits, 3, 2, 4, reinterpret_cast<BYTE*>(out), 4, 3, 2));
    EXPECT_EQ(std::string(out, 11), "cf..be..ad.");
    EXPECT_FALSE(Rotate90_8BPP(nullptr, 3, 2, 4, reinterpret_cast<BYTE*>(out), 4, 3, 2));
    EXPECT_FALSE(Rotate90_8BPP(bits, 0, 2, 4, reinterpret_cast<BYTE*>(out), 4, 3, 2));
    EXPECT_FALSE(Rotate90_8BPP(bits, 3, 2, 4, reinterpret_cast<BYTE*>(out), 4, 4, 2));  // more rows than columns

    // A4 landscape at fine: a mark in the top-right corner of the 2336 x 1654 page lands top-left, on the
    // fax page at column 37, row 1.
    Device d(MakeDevmode(DMPAPER_A4, 200, DMORIENT_LANDSCAPE));
    ASSERT_EQ(d.so->sizlBitmap.cx, 2336);
    d.Fill(255);
    for (int y = 0; y < 20; ++y) memset(d.Row(y) + 2300, 0, 36);
    Frame f = FrameOf(d);
    EXPECT_EQ(d.pdev()->sendWidth, 1654);
    EXPECT_EQ(d.pdev()->sendHeight, 2336);
    ExpectFrame(f, [](int x, int y) { return x >= 37 && x < 37 + 20 && y >= 1 && y < 1 + 36 ? 1 : 0; });
}

TEST(Imaging, ResetToAnotherPaperSendsOnTheJobsFaxPage)
{
    // The new record's Letter surface is laid out on a Letter fax page before the reset hands it the A4 job:
    // its pages land centred on the A4 page, page after page.
    Device a(MakeDevmode(DMPAPER_A4, 200));
    ASSERT_TRUE(DrvStartPage(a.so));
    Device b(MakeDevmode(DMPAPER_LETTER, 200));
    ASSERT_TRUE(DrvResetPDEV(a.dhpdev, b.dhpdev));
    ASSERT_EQ(b.pdev()->job.faxPageHeight, 2338);
    for (int page = 0; page < 2; ++page) {
        SCOPED_TRACE(page);
        b.Fill(255);
        for (int y = 0; y < 10; ++y) memset(b.Row(y) + 5 * page, 0, 10);
        Frame f = FrameOf(b);
        // 1696 x 2200 on 1728 x 2338: column 16, row 69.
        ExpectFrame(f, [&](int x, int y) { return x >= 16 + 5 * page && x < 26 + 5 * page && y >= 69 && y < 79 ? 1 : 0; });
    }
}

TEST(Imaging, ReductionAndSharpening)
{
    // Standard: rows averaged in pairs; an odd last row is averaged with the row above it.
    BYTE src[3] = {10, 20, 40}, dst[2] = {};
    Scale200x100(src, 1, 3, dst);
    EXPECT_EQ(dst[0], 15);
    EXPECT_EQ(dst[1], 30);

    BYTE page[25], out[25];
    // A bright neighbourhood (mean above 245) comes out white however the kernel answers.
    memset(page, 250, 25);
    page[12] = 200;
    sharpenImage(page, out, 5, 5, KernelA);
    EXPECT_EQ(out[12], 255);
    EXPECT_EQ(out[0], 250);  // the two-pixel border keeps the source
    // Otherwise the kernel's sum, clamped: 9 * 100 - 8 * 200 < 0.
    memset(page, 200, 25);
    page[12] = 100;
    sharpenImage(page, out, 5, 5, KernelA);
    EXPECT_EQ(out[12], 0);
    // Kernel B: 5 * 180 - 4 * 170 = 220.
    memset(page, 170, 25);
    page[12] = 180;
    sharpenImage(page, out, 5, 5, KernelB);
    EXPECT_EQ(out[12], 220);
}

}  // namespace
