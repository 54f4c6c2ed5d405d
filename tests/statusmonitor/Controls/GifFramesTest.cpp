// The GIF splitter: every frame it cuts out is a GIF of its own that giflib reads back as the source frame.
#include "qotest.h"
#include "GifFrames.h"
#include "GifTestData.h"

using namespace qo::status;
using giftest::FrameSpec;
using giftest::Rgb;

namespace {

// Five colours; the encoder rounds the global table up to 8 entries, which is why the screen
// reports 3 * 8 bytes.
const std::vector<Rgb> kColors = { { 0, 0, 0 }, { 255, 0, 0 }, { 0, 255, 0 }, { 0, 0, 255 }, { 255, 255, 255 } };

// Starts from SolidFrame with colour index 0 and fills pixel i with (i * 7 + seed + row) %
// colours, so frames differ and every index below colours appears; for width 8, seed 1, colours 4,
// pixel 9 (row 1) gets (63 + 1 + 1) % 4 = 1.
FrameSpec Pattern(int left, int top, int width, int height, int delay, int disposal, int colours, int seed)
{
    FrameSpec f = giftest::SolidFrame(left, top, width, height, 0, delay, disposal);
    for (size_t i = 0; i < f.pixels.size(); ++i)
        f.pixels[i] = static_cast<BYTE>((i * 7 + seed + i / width) % colours);
    return f;
}

// Three frames: the whole screen, a part with its own colour table, a part at the bottom right.
std::vector<FrameSpec> ThreeFrames()
{
    // The second frame sits at (4, 2), 8 by 5, with delay 0, disposal 2 and its own 4-entry table;
    // the first covers the whole 20 by 10 screen and the third ends at its bottom-right corner (10
    // + 10, 5 + 5).
    FrameSpec second = Pattern(4, 2, 8, 5, 0, 2, 4, 1);
    second.localColors = { { 255, 255, 0 }, { 0, 255, 255 }, { 255, 0, 255 }, { 128, 128, 128 } };
    return { Pattern(0, 0, 20, 10, 50, 1, 5, 0), second, Pattern(10, 5, 10, 5, 200, 3, 5, 3) };
}

// Returns an empty vector and leaves spans untouched when the header can't be read; callers ignore
// the result and check spans.size().
std::vector<BYTE> Split(const std::vector<BYTE>& gif, std::vector<GifFrameSpan>& spans, GifScreen& screen)
{
    if (!ReadGifScreen(gif.data(), gif.size(), screen))
        return {};
    spans = FindGifFrames(gif.data(), gif.size(), screen);
    return gif;
}

}  // namespace

// Each frame is decoded from the source and again after BuildFrameGif makes it a standalone GIF on
// the full 20 by 10 screen; position, size, pixels, colours, delay and disposal must agree.
TEST(GifFrames, EverySplitFrameDecodesAsTheSourceFrame)
{
    std::vector<BYTE> gif = giftest::EncodeGif(20, 10, kColors, ThreeFrames());
    giftest::DecodedGif source = giftest::DecodeGif(gif);
    ASSERT_TRUE(source.ok);
    ASSERT_EQ(source.images.size(), 3u);

    GifScreen screen;
    ASSERT_TRUE(ReadGifScreen(gif.data(), gif.size(), screen));
    EXPECT_EQ(screen.width, 20);
    EXPECT_EQ(screen.height, 10);
    EXPECT_EQ(screen.colorTableSize, 3u * 8);
    std::vector<GifFrameSpan> spans = FindGifFrames(gif.data(), gif.size(), screen);
    ASSERT_EQ(spans.size(), 3u);

    for (size_t i = 0; i < spans.size(); ++i) {
        SCOPED_TRACE(i);
        const giftest::DecodedImage& want = source.images[i];
        EXPECT_EQ(spans[i].left, want.left);
        EXPECT_EQ(spans[i].top, want.top);
        EXPECT_EQ(spans[i].width, want.width);
        EXPECT_EQ(spans[i].height, want.height);
        EXPECT_EQ(spans[i].delay, want.delay);
        EXPECT_EQ(spans[i].disposal, want.disposal);

        giftest::DecodedGif frame = giftest::DecodeGif(BuildFrameGif(gif.data(), screen, spans[i]));
        ASSERT_TRUE(frame.ok);
        EXPECT_EQ(frame.width, 20);
        EXPECT_EQ(frame.height, 10);
        ASSERT_EQ(frame.images.size(), 1u);
        const giftest::DecodedImage& got = frame.images[0];
        EXPECT_EQ(got.left, want.left);
        EXPECT_EQ(got.top, want.top);
        EXPECT_EQ(got.width, want.width);
        EXPECT_EQ(got.height, want.height);
        EXPECT_EQ(got.pixels, want.pixels);
        ASSERT_EQ(got.colors.size(), want.colors.size());
        for (size_t c = 0; c < got.colors.size(); ++c)
            EXPECT_TRUE(got.colors[c].r == want.colors[c].r && got.colors[c].g == want.colors[c].g &&
                        got.colors[c].b == want.colors[c].b) << "colour " << c;
        EXPECT_EQ(got.delay, want.delay);
        EXPECT_EQ(got.disposal, want.disposal);
    }
}

// Delays in hundredths of a second become milliseconds (50 gives 500); 4 and below, 0 and negative
// values give 100, while 5 gives 50, and 65535 is not clamped.
TEST(GifFrames, DelaysBecomeWaits)
{
    const struct {
        int delay;
        DWORD ms;
    } cases[] = { { 50, 500 }, { 0, 100 }, { 200, 2000 }, { 4, 100 }, { 5, 50 }, { -1, 100 }, { 65535, 655350 } };
    for (const auto& c : cases)
        EXPECT_EQ(FrameWaitMs(c.delay), c.ms) << "delay " << c.delay;
}

// Each case damages only the third frame; the first two spans must keep their offsets and still
// build decodable GIFs.
TEST(GifFrames, DamagedBlockKeepsTheFramesBeforeIt)
{
    const std::vector<BYTE> gif = giftest::EncodeGif(20, 10, kColors, ThreeFrames());
    GifScreen screen;
    std::vector<GifFrameSpan> spans;
    Split(gif, spans, screen);
    ASSERT_EQ(spans.size(), 3u);
    const GifFrameSpan third = spans[2];
    // The third frame's first data sub-block: after its control extension (8), descriptor (10) and the
    // LZW code size (1).
    const size_t firstSubBlock = third.begin + 8 + 10 + 1;

    struct Case {
        const char* what;
        std::vector<BYTE> data;
    };
    std::vector<Case> cases;
    cases.push_back({ "cut inside the third frame's image data", { gif.begin(), gif.begin() + third.end - 3 } });
    std::vector<BYTE> longBlock = gif;
    // A length of 255 reaches past the end of the data.
    longBlock[firstSubBlock] = 0xFF;
    cases.push_back({ "sub-block length past the end", longBlock });
    std::vector<BYTE> badKind = gif;
    badKind[third.begin] = 0x99;
    cases.push_back({ "unknown block kind", badKind });
    // The cut falls 5 bytes into the 8-byte control extension.
    std::vector<BYTE> cutControl = { gif.begin(), gif.begin() + third.begin + 5 };
    cases.push_back({ "cut inside the third frame's control extension", cutControl });

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GifScreen s;
        ASSERT_TRUE(ReadGifScreen(c.data.data(), c.data.size(), s));
        std::vector<GifFrameSpan> found = FindGifFrames(c.data.data(), c.data.size(), s);
        ASSERT_EQ(found.size(), 2u);
        for (size_t i = 0; i < found.size(); ++i) {
            EXPECT_EQ(found[i].begin, spans[i].begin);
            EXPECT_EQ(found[i].end, spans[i].end);
            EXPECT_TRUE(giftest::DecodeGif(BuildFrameGif(c.data.data(), s, found[i])).ok);
        }
    }
}

// Byte 4 is the version digit: 9 and 7 are accepted, 8 is rejected; 12 bytes can't hold the
// 13-byte header and screen descriptor.
TEST(GifFrames, OnlyWholeGif87aAnd89aHeadersAreGifs)
{
    std::vector<BYTE> gif = giftest::EncodeGif(4, 4, kColors, { giftest::SolidFrame(0, 0, 4, 4, 1, 10, 1) });
    GifScreen screen;
    EXPECT_TRUE(ReadGifScreen(gif.data(), gif.size(), screen));
    std::vector<BYTE> old = gif;
    old[4] = '7';
    EXPECT_TRUE(ReadGifScreen(old.data(), old.size(), screen));
    std::vector<BYTE> other = gif;
    other[4] = '8';
    EXPECT_FALSE(ReadGifScreen(other.data(), other.size(), screen));
    EXPECT_FALSE(ReadGifScreen(gif.data(), 12, screen));
    // The global colour table (8 colours) does not fit.
    EXPECT_FALSE(ReadGifScreen(gif.data(), 13 + 20, screen));
}

TEST(GifFrames, PlainTextExtensionEndsTheFrames)
{
    std::vector<BYTE> gif = giftest::EncodeGif(20, 10, kColors, ThreeFrames());
    GifScreen screen;
    std::vector<GifFrameSpan> spans;
    Split(gif, spans, screen);
    ASSERT_EQ(spans.size(), 3u);
    // A plain text extension (12 bytes of header, one data sub-block) in front of the second frame.
    const BYTE plainText[] = { 0x21, 0x01, 12, 0, 0, 0, 0, 8, 0, 8, 0, 4, 4, 1, 0, 2, 'h', 'i', 0 };
    std::vector<BYTE> withText(gif.begin(), gif.begin() + spans[0].end);
    withText.insert(withText.end(), std::begin(plainText), std::end(plainText));
    withText.insert(withText.end(), gif.begin() + spans[0].end, gif.end());
    // The splitter stops at the plain text extension, so only the frame in front of it is found.
    EXPECT_EQ(FindGifFrames(withText.data(), withText.size(), screen).size(), 1u);
}
