// The fast sharpening and halftones against straightforward pixel-by-pixel versions kept here as the
// reference: the output must be the same to the byte on text-like, gray and random pages, at fax widths and
// at widths that are no multiple of 16 or 8 (where the matrix column runs on from one row into the next).
#include "qotest.h"
#include "PageImaging.h"

#include <cstring>
#include <vector>

namespace {

// The 5 x 5 window sum of every pixel two away from the edge, clamped, white where the window's mean
// exceeds 245; the border keeps the source.
void ReferenceSharpen(const BYTE* src, BYTE* dst, int w, int h, const int K[5][5])
{
    memcpy(dst, src, size_t(w) * h);
    for (int y = 2; y < h - 2; ++y)
        for (int x = 2; x < w - 2; ++x) {
            int sum = 0, total = 0;
            for (int i = 0; i < 5; ++i)
                for (int j = 0; j < 5; ++j) {
                    int v = src[size_t(y - 2 + i) * w + (x - 2 + j)];
                    sum += K[i][j] * v;
                    total += v;
                }
            int v = sum < 0 ? 0 : sum > 255 ? 255 : sum;
            if (total / 25 > 245) v = 255;
            dst[size_t(y) * w + x] = BYTE(v);
        }
}

// One bit per pixel, the matrix column counting on over every pixel of the page.
void ReferenceDither(const BYTE* gray, int w, int h, BYTE* frame)
{
    long long n = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x, ++n)
            if (gray[size_t(y) * w + x] < DitherMatrixD[y % 16][n % 16]) frame[n / 8] |= BYTE(0x80 >> (n % 8));
}

void ReferenceSuperfine(const BYTE* gray, int w, int h, BYTE* frame)
{
    const int b = w / 8;
    long long n = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x, ++n) {
            int g = gray[size_t(y) * w + x];
            int s = g == 0 ? 255 : 255 - (g + SuperfineMatrixS[y % 16][n % 16]);
            if (s < 0) s = 0;
            int code = s <= 4 ? 0 : s <= 18 ? 1 : s <= 47 ? 2 : 3;
            size_t byte = size_t(2 * y) * b + x / 8;
            if (code & 1) frame[byte] |= BYTE(0x80 >> (x % 8));
            if (code & 2) frame[byte + b] |= BYTE(0x80 >> (x % 8));
        }
}

enum Kind { kText, kGray, kRandom };

std::vector<BYTE> MakePage(Kind kind, int w, int h)
{
    std::vector<BYTE> page(size_t(w) * h, 255);
    unsigned seed = 2024u + unsigned(w) * 7u + unsigned(h);
    auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            BYTE& p = page[size_t(y) * w + x];
            switch (kind) {
            case kText:  // black strokes on white, as a bilevel rendering gives
                p = (y % 12 < 8 && (next() % 5 == 0 || (x / 3 + y) % 7 == 0)) ? 0 : 255;
                break;
            case kGray:  // smooth ramps, a flat light area (mean above 245) and a mid-gray band
                p = y < h / 3 ? BYTE(x * 255 / (w > 1 ? w - 1 : 1)) : y < 2 * h / 3 ? BYTE(250 - (x + y) % 9) : 128;
                break;
            case kRandom:
                p = BYTE(next());
                break;
            }
        }
    return page;
}

struct Size {
    int w, h;
};

const Size kSizes[] = {{1728, 40}, {1736, 33}, {2592, 21}, {37, 29}, {12, 9}, {5, 5}, {6, 7}, {4, 6}, {16, 3}};
const char* const kKinds[] = {"text", "gray", "random"};

TEST(ImagingReference, SharpenMatchesThePixelByPixelSum)
{
    for (Kind kind : {kText, kGray, kRandom})
        for (const Size& s : kSizes)
            for (const int(*K)[5] : {KernelA, KernelB}) {
                SCOPED_TRACE(testing::Message() << kKinds[kind] << " " << s.w << "x" << s.h
                                                << (K == KernelA ? " kernel A" : " kernel B"));
                std::vector<BYTE> page = MakePage(kind, s.w, s.h), want(page.size()), got(page.size(), 0x5A);
                ReferenceSharpen(page.data(), want.data(), s.w, s.h, K);
                sharpenImage(page.data(), got.data(), s.w, s.h, K);
                EXPECT_TRUE(got == want);
            }
}

TEST(ImagingReference, HalftonesMatchTheBitByBitRules)
{
    for (Kind kind : {kText, kGray, kRandom})
        for (const Size& s : kSizes) {
            if (s.w % 8) continue;  // fax rows end on a byte; the rows below do as well
            SCOPED_TRACE(testing::Message() << kKinds[kind] << " " << s.w << "x" << s.h);
            std::vector<BYTE> page = MakePage(kind, s.w, s.h);
            std::vector<BYTE> want(size_t(s.w) * s.h / 8), got(want.size(), 0xA5);
            ReferenceDither(page.data(), s.w, s.h, want.data());
            OrderedDither(page.data(), s.w, s.h, got.data());
            EXPECT_TRUE(got == want) << "ordered dither";

            std::vector<BYTE> want2(size_t(s.w) * s.h * 2 / 8), got2(want2.size(), 0xA5);
            ReferenceSuperfine(page.data(), s.w, s.h, want2.data());
            SuperfineHalftone(page.data(), s.w, s.h, got2.data());
            EXPECT_TRUE(got2 == want2) << "superfine halftone";
        }
}

}  // namespace
