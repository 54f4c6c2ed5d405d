// Page imaging: the rendered gray page centred on a white fax page, reduced 2:1 for standard resolution,
// sharpened for standard and superfine, and halftoned into a 1-bit fax frame.
#include "PageImaging.h"

#include "DrvMemory.h"
#include "DrvTrace.h"

#include <cstring>
#include <initializer_list>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

const BYTE DitherMatrixD[16][16] = {
    {38, 139, 50, 161, 39, 146, 57, 168, 38, 141, 51, 164, 39, 147, 58, 169},
    {186, 79, 214, 111, 192, 86, 222, 118, 187, 81, 216, 112, 194, 88, 224, 120},
    {63, 173, 41, 150, 71, 180, 44, 157, 66, 175, 41, 152, 72, 181, 45, 158},
    {230, 125, 198, 94, 238, 133, 206, 102, 233, 128, 200, 96, 240, 135, 208, 105},
    {40, 148, 60, 171, 38, 142, 53, 165, 40, 150, 61, 172, 39, 143, 54, 166},
    {195, 90, 227, 122, 189, 82, 218, 114, 196, 92, 229, 125, 191, 84, 221, 116},
    {74, 183, 46, 160, 68, 176, 42, 153, 76, 184, 48, 160, 69, 177, 43, 156},
    {242, 136, 209, 106, 234, 130, 202, 98, 244, 136, 211, 109, 237, 130, 204, 100},
    {38, 142, 52, 164, 39, 147, 59, 170, 38, 139, 50, 163, 39, 146, 58, 169},
    {188, 81, 217, 113, 194, 89, 225, 122, 187, 79, 215, 112, 193, 87, 223, 119},
    {66, 175, 41, 153, 74, 182, 46, 160, 65, 174, 41, 152, 72, 181, 45, 157},
    {234, 128, 201, 97, 241, 136, 208, 105, 232, 127, 199, 94, 240, 133, 207, 103},
    {41, 150, 62, 173, 39, 144, 55, 168, 40, 148, 61, 171, 38, 143, 54, 165},
    {197, 92, 229, 125, 192, 85, 222, 116, 196, 92, 228, 123, 190, 83, 219, 116},
    {77, 185, 49, 161, 70, 178, 44, 156, 75, 184, 47, 160, 68, 177, 43, 154},
    {244, 138, 213, 109, 237, 132, 205, 101, 243, 136, 210, 107, 236, 130, 203, 99},
};

// Superfine offsets. Row 3, columns 14 and 15 repeat the cells eight columns to their left (219, 63): the
// matrix repeats with a period of eight columns to within a few levels everywhere else.
const BYTE SuperfineMatrixS[16][16] = {
    {0, 98, 15, 137, 2, 107, 21, 149, 0, 100, 16, 141, 3, 109, 23, 153},
    {187, 43, 227, 70, 199, 50, 235, 77, 191, 44, 229, 71, 201, 52, 237, 78},
    {28, 161, 5, 117, 36, 174, 10, 126, 29, 165, 6, 119, 37, 178, 11, 130},
    {242, 84, 209, 56, 249, 91, 219, 63, 244, 85, 251, 93, 221, 65, 219, 63},
    {3, 111, 25, 156, 0, 102, 18, 142, 4, 113, 26, 158, 1, 104, 20, 146},
    {204, 53, 239, 80, 193, 47, 231, 73, 207, 55, 241, 82, 196, 49, 233, 75},
    {38, 181, 12, 131, 32, 168, 7, 120, 41, 184, 13, 135, 33, 171, 9, 124},
    {253, 95, 223, 66, 246, 87, 214, 60, 254, 96, 225, 68, 248, 89, 216, 61},
    {0, 102, 17, 142, 3, 109, 24, 155, 0, 100, 16, 139, 2, 107, 22, 151},
    {192, 46, 230, 73, 203, 53, 238, 80, 32, 44, 228, 71, 200, 50, 236, 78},
    {31, 166, 7, 120, 38, 180, 11, 130, 29, 163, 6, 117, 36, 177, 10, 128},
    {245, 85, 212, 60, 252, 93, 221, 66, 243, 84, 211, 58, 250, 91, 219, 65},
    {5, 115, 27, 160, 1, 106, 20, 148, 4, 113, 26, 156, 1, 104, 19, 144},
    {208, 56, 242, 82, 198, 49, 234, 77, 205, 55, 240, 82, 194, 47, 232, 75},
    {41, 186, 14, 135, 34, 172, 9, 124, 40, 183, 13, 133, 33, 169, 8, 122},
    {255, 98, 226, 70, 249, 89, 217, 63, 253, 96, 223, 68, 247, 87, 215, 61},
};

const int KernelA[5][5] = {{-1, 0, 0, 0, -1}, {0, -1, 0, -1, 0}, {0, 0, 9, 0, 0}, {0, -1, 0, -1, 0}, {-1, 0, 0, 0, -1}};
const int KernelB[5][5] = {{0, 0, 0, 0, 0}, {0, -1, 0, -1, 0}, {0, 0, 5, 0, 0}, {0, -1, 0, -1, 0}, {0, 0, 0, 0, 0}};

namespace {
// The widest row the row-at-a-time loops below keep their work rows for (fax rows are at most 2592 pixels).
constexpr int kMaxRow = 8192;

inline BYTE SuperfineLevel(int s) { return s <= 4 ? 0 : s <= 18 ? 1 : s <= 47 ? 2 : 3; }
}  // namespace

BOOL Rotate90_8BPP(const BYTE* bits, int width, int height, LONG stride, BYTE* out, LONG outStride, int outRows,
                   int outCols)
{
    if (!bits || !out || width <= 0 || height <= 0 || stride < width || outRows < 0 || outRows > width ||
        outCols < 0 || outCols > height || outStride < outCols) {
        FaxDrvTrace(1, "! Rotate90_8BPP: incorrect input parameter. ");
        return FALSE;
    }
    // In tiles of 64 x 64, so that the source rows a tile reads stay in the cache while it is written.
    constexpr int kTile = 64;
    for (int i0 = 0; i0 < outRows; i0 += kTile)
        for (int j0 = 0; j0 < outCols; j0 += kTile) {
            const int i1 = i0 + kTile < outRows ? i0 + kTile : outRows;
            const int j1 = j0 + kTile < outCols ? j0 + kTile : outCols;
            for (int i = i0; i < i1; ++i) {
                const BYTE* column = bits + (width - 1 - i);
                BYTE* row = out + static_cast<size_t>(i) * outStride;
                for (int j = j0; j < j1; ++j) row[j] = column[static_cast<size_t>(j) * stride];
            }
        }
    return TRUE;
}

void GetFaxPageSizeFor(int res, int faxWidth, int faxHeight, int* width, int* height)
{
    *width = faxWidth;
    *height = res == kStandard ? faxHeight * 2 : res == kSuperfine ? faxHeight / 2 : faxHeight;
}

void GetFaxPageSize(const FaxPdev* pdev, int* width, int* height)
{
    GetFaxPageSizeFor(pdev->job.resolutionIndex, pdev->job.faxPageWidth, pdev->job.faxPageHeight, width, height);
}

namespace {

// A block of the imaging chain kept from page to page; grows when a page needs more.
BYTE* KeepBlock(ImagingBlock* block, size_t bytes)
{
    if (block->bytes < bytes) {
        MemFree(block->bits);
        block->bits = static_cast<BYTE*>(MemAllocRetry(bytes));
        block->bytes = block->bits ? bytes : 0;
    }
    return block->bits;
}

}  // namespace

FaxPagePlace PlaceOnFaxPage(const FaxPdev* pdev, int sendWidth, int sendHeight)
{
    FaxPagePlace at{};
    GetFaxPageSize(pdev, &at.width, &at.height);
    if (sendWidth <= 0 || sendHeight <= 0) return at;
    at.top = sendHeight < at.height ? (at.height - sendHeight) / 2 : 0;
    at.left = sendWidth < at.width ? (at.width - sendWidth) / 2 : 0;
    at.rows = sendHeight < at.height ? sendHeight : at.height;
    at.cols = sendWidth < at.width ? sendWidth : at.width;
    return at;
}

BYTE* FaxPageBlock(FaxPdev* pdev, int width, int height)
{
    ImagingBuffers& im = pdev->imaging;
    if (im.page.bits && im.pageWidth == width && im.pageHeight == height) return im.page.bits;
    // A page of another size: the surface drawn on the old one keeps it, the page path gets a page of its own.
    if (im.page.bits && im.page.bits == pdev->surfaceBlock) im.page = ImagingBlock{};
    const size_t bytes = static_cast<size_t>(width) * height;
    BYTE* page = KeepBlock(&im.page, bytes);
    im.pageWidth = page ? width : 0;
    im.pageHeight = page ? height : 0;
    if (page) memset(page, 255, bytes);
    return page;
}

const BYTE* GenerateDestGrayImg(FaxPdev* pdev, const SendPage& sent, int* width, int* height)
{
    FaxDrvTrace(1, "-> %s", "GenerateDestGrayImg");
    const int sw = sent.width, sh = sent.height;
    const FaxPagePlace at = PlaceOnFaxPage(pdev, sw, sh);
    const int W = at.width, H = at.height;
    BYTE* page = FaxPageBlock(pdev, W, H);
    if (!page) {
        FaxDrvTrace(1, "! GenerateDestGrayImg() : MEMALLOC pDestGray image memory %d fail.", W * H);
        return nullptr;
    }
    *width = W;
    *height = H;
    const BYTE* from = sw > 0 && sh > 0 ? sent.bits : nullptr;
    BYTE* origin = page + static_cast<size_t>(at.top) * W + at.left;
    if (from == origin && sent.stride == W) return page;  // drawn or turned in place: its margins are white
    // The send page copied onto the white page: every byte is written once, the margins with 255.
    const int top = from ? at.top : 0, left = from ? at.left : 0;
    const int rows = from ? at.rows : 0, cols = from ? at.cols : 0;
    memset(page, 255, static_cast<size_t>(top) * W);
    for (int i = 0; i < rows; ++i) {
        BYTE* row = page + static_cast<size_t>(top + i) * W;
        memset(row, 255, left);
        memcpy(row + left, from + static_cast<size_t>(i) * sent.stride, cols);
        memset(row + left + cols, 255, W - left - cols);
    }
    memset(page + static_cast<size_t>(top + rows) * W, 255, static_cast<size_t>(H - top - rows) * W);
    return page;
}

BOOL Scale200x100(const BYTE* src, int width, int rows, BYTE* dst)
{
    for (int r = 0; r < rows; r += 2) {
        const BYTE* a = src + static_cast<size_t>(r) * width;
        const BYTE* b = r + 1 < rows ? a + width : (r > 0 ? a - width : a);
        BYTE* out = dst + static_cast<size_t>(r / 2) * width;
        for (int x = 0; x < width; ++x) out[x] = static_cast<BYTE>((a[x] + b[x]) >> 1);
    }
    return TRUE;
}

namespace {

// One non-zero weight of a 5 x 5 kernel: the window row and column it reads and its weight.
struct Tap {
    int row, column, weight;
};

// The sharpening of a page one output row at a time, from the top down. Each output pixel is the kernel's
// sum over its 5 x 5 window, clamped to 0..255, or white when the window's mean exceeds 245; the two-pixel
// border keeps the source values. Row by row over 16-bit lanes (sums stay within -6375..6375): only the
// kernel's non-zero taps are added, and the window total comes from running column sums of five rows.
class RowSharpener {
public:
    RowSharpener(const BYTE* src, int w, int h, const int K[5][5]) : src_(src), w_(w), h_(h), K_(K)
    {
        int weights = 0;
        for (int i = 0; i < 5; ++i)
            for (int j = 0; j < 5; ++j)
                if (K[i][j]) {
                    taps_[count_++] = Tap{i, j, K[i][j]};
                    weights += K[i][j] < 0 ? -K[i][j] : K[i][j];
                }
        if (count_ == 0) taps_[count_++] = Tap{2, 2, 0};
        // Wider than any fax page, or sums beyond 16 bits: pixel by pixel.
        fast_ = w <= kMaxRow && weights <= 128;
    }

    // Output row y; rows come in order, y = 0, 1, ... h - 1.
    void Row(int y, BYTE* out)
    {
        const BYTE* in = src_ + static_cast<size_t>(y) * w_;
        if (w_ < 5 || h_ < 5 || y < 2 || y >= h_ - 2) {
            memcpy(out, in, w_);
            return;
        }
        if (!fast_) {
            SlowRow(y, out);
            return;
        }
        const int n = w_ - 4;  // outputs per row, columns 2 .. w - 3
        const BYTE* top = in - static_cast<size_t>(2) * w_;  // first row of the window
        if (y == 2) {
            for (int x = 0; x < w_; ++x) {
                int sum = 0;
                for (int i = 0; i < 5; ++i) sum += top[static_cast<size_t>(i) * w_ + x];
                columns_[x] = static_cast<int16_t>(sum);
            }
        } else {
            const BYTE* gone = top - w_;
            const BYTE* come = top + static_cast<size_t>(4) * w_;
            for (int x = 0; x < w_; ++x) columns_[x] = static_cast<int16_t>(columns_[x] + come[x] - gone[x]);
        }
        {
            const BYTE* r = top + static_cast<size_t>(taps_[0].row) * w_ + taps_[0].column;
            const int16_t k = static_cast<int16_t>(taps_[0].weight);
            for (int x = 0; x < n; ++x) acc_[x] = static_cast<int16_t>(k * r[x]);
        }
        for (int t = 1; t < count_; ++t) {
            const BYTE* r = top + static_cast<size_t>(taps_[t].row) * w_ + taps_[t].column;
            const int16_t k = static_cast<int16_t>(taps_[t].weight);
            if (k == -1)
                for (int x = 0; x < n; ++x) acc_[x] = static_cast<int16_t>(acc_[x] - r[x]);
            else
                for (int x = 0; x < n; ++x) acc_[x] = static_cast<int16_t>(acc_[x] + k * r[x]);
        }
        out[0] = in[0];
        out[1] = in[1];
        out[w_ - 2] = in[w_ - 2];
        out[w_ - 1] = in[w_ - 1];
        // mean = window total / 25 > 245 exactly when the total reaches 246 * 25
        int x = 0;
#if defined(__SSE2__)
        // Sixteen outputs at a time in 16-bit lanes: a window total is at most 25 * 255, and packing with
        // unsigned saturation is the clamp to 0..255.
        const __m128i lightest = _mm_set1_epi16(246 * 25 - 1);
        auto load = [](const void* at) { return _mm_loadu_si128(static_cast<const __m128i*>(at)); };
        auto window = [&](int at) {
            const __m128i a = _mm_add_epi16(load(columns_ + at), load(columns_ + at + 1));
            const __m128i b = _mm_add_epi16(load(columns_ + at + 2), load(columns_ + at + 3));
            return _mm_add_epi16(_mm_add_epi16(a, b), load(columns_ + at + 4));
        };
        for (; x + 16 <= n; x += 16) {
            const __m128i values = _mm_packus_epi16(load(acc_ + x), load(acc_ + x + 8));
            const __m128i light = _mm_packs_epi16(_mm_cmpgt_epi16(window(x), lightest),
                                                  _mm_cmpgt_epi16(window(x + 8), lightest));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x + 2), _mm_or_si128(values, light));
        }
#endif
        for (; x < n; ++x) {
            const int window = columns_[x] + columns_[x + 1] + columns_[x + 2] + columns_[x + 3] + columns_[x + 4];
            const int v = acc_[x] < 0 ? 0 : acc_[x] > 255 ? 255 : acc_[x];
            out[x + 2] = static_cast<BYTE>(window >= 246 * 25 ? 255 : v);
        }
    }

private:
    void SlowRow(int y, BYTE* out) const
    {
        memcpy(out, src_ + static_cast<size_t>(y) * w_, w_);
        for (int x = 2; x < w_ - 2; ++x) {
            int sum = 0, all = 0;
            for (int i = 0; i < 5; ++i)
                for (int j = 0; j < 5; ++j) {
                    const int v = src_[static_cast<size_t>(y - 2 + i) * w_ + x - 2 + j];
                    sum += K_[i][j] * v;
                    all += v;
                }
            out[x] = static_cast<BYTE>(all / 25 > 245 ? 255 : sum < 0 ? 0 : sum > 255 ? 255 : sum);
        }
    }

    const BYTE* src_;
    int w_, h_;
    const int (*K_)[5];
    Tap taps_[25];
    int count_ = 0;
    bool fast_ = false;
    int16_t columns_[kMaxRow];  // sums of the five window rows, per column
    int16_t acc_[kMaxRow];      // the kernel's sums, per output
};

}  // namespace

void sharpenImage(const BYTE* src, BYTE* dst, int w, int h, const int K[5][5])
{
    RowSharpener sharpener(src, w, h, K);
    for (int y = 0; y < h; ++y) sharpener.Row(y, dst + static_cast<size_t>(y) * w);
}

namespace {

// Packs eight 0/1 bytes into one byte, the first byte in the most significant bit.
inline BYTE PackEight(const BYTE* flags)
{
    uint64_t v;
    memcpy(&v, flags, 8);
    return static_cast<BYTE>((v * 0x8040201008040201ULL) >> 56);
}

inline void PackRow(const BYTE* flags, int width, BYTE* out)
{
    for (int b = 0; b < width / 8; ++b) out[b] = PackEight(flags + 8 * b);
}

}  // namespace

void OrderedDither(const BYTE* gray, int width, int height, BYTE* frame)
{
    if (width % 8 != 0 || width > kMaxRow) {  // rows that do not end on a byte: one bit at a time
        int column = 0, bit = 0;
        BYTE acc = 0;
        BYTE* out = frame;
        for (int y = 0; y < height; ++y) {
            const BYTE* d = DitherMatrixD[y % 16];
            const BYTE* row = gray + static_cast<size_t>(y) * width;
            for (int x = 0; x < width; ++x) {
                acc = static_cast<BYTE>((acc << 1) | (row[x] < d[column] ? 1 : 0));
                column = (column + 1) & 15;
                if (++bit == 8) {
                    *out++ = acc;
                    acc = 0;
                    bit = 0;
                }
            }
        }
        return;
    }
    // The matrix column runs on across rows: a row starts where the previous one stopped.
    BYTE thresholds[kMaxRow + 16], flags[kMaxRow];
    for (int y = 0; y < height; ++y) {
        const BYTE* d = DitherMatrixD[y % 16];
        const int start = static_cast<int>((static_cast<int64_t>(y) * width) & 15);
        for (int x = 0; x < width; x += 16) {
            memcpy(thresholds + x, d + start, 16 - start);
            memcpy(thresholds + x + 16 - start, d, start);
        }
        const BYTE* row = gray + static_cast<size_t>(y) * width;
        for (int x = 0; x < width; ++x) flags[x] = row[x] < thresholds[x];
        PackRow(flags, width, frame + static_cast<size_t>(y) * (width / 8));
    }
}

namespace {

#if defined(__SSE2__)
struct BitsReversed {
    BYTE of[256];
    constexpr BitsReversed() : of()
    {
        for (int i = 0; i < 256; ++i)
            for (int bit = 0; bit < 8; ++bit)
                if (i & (1 << bit)) of[i] |= BYTE(0x80 >> bit);
    }
    constexpr BYTE operator[](int i) const { return of[i]; }
};
constexpr BitsReversed kBitsReversed;
#endif

// Gray row y of a page whose width is a multiple of 8 (at most kMaxRow) halftoned into its two fax rows.
void SuperfineRow(const BYTE* row, int width, int y, BYTE* first, BYTE* second)
{
    // With v = gray + S (gray above 0), s = 255 - v: the first fax row is black for s in 5..18 or from 48 up
    // (v in 237..250 or v up to 207), the second from s = 19 up (v up to 236); black (0) blackens both.
    BYTE offsets[kMaxRow + 16], firstFlags[kMaxRow], secondFlags[kMaxRow];
    const BYTE* s = SuperfineMatrixS[y & 15];
    const int start = static_cast<int>((static_cast<int64_t>(y) * width) & 15);
    for (int x = 0; x < width; x += 16) {
        memcpy(offsets + x, s + start, 16 - start);
        memcpy(offsets + x + 16 - start, s, start);
    }
    int x = 0;
#if defined(__SSE2__)
    // Sixteen pixels at a time on bytes: the sum saturates at 255, which blackens neither row, as any sum
    // above 250 does.
    const __m128i zero = _mm_setzero_si128(), to207 = _mm_set1_epi8(char(207)), to236 = _mm_set1_epi8(char(236)),
                  from237 = _mm_set1_epi8(char(237)), span = _mm_set1_epi8(250 - 237);
    auto atMost = [](__m128i v, __m128i limit) { return _mm_cmpeq_epi8(_mm_min_epu8(v, limit), v); };
    for (; x + 16 <= width; x += 16) {
        const __m128i g = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
        const __m128i v = _mm_adds_epu8(g, _mm_loadu_si128(reinterpret_cast<const __m128i*>(offsets + x)));
        const __m128i black = _mm_cmpeq_epi8(g, zero);
        const __m128i firstBlack =
            _mm_or_si128(black, _mm_or_si128(atMost(v, to207), atMost(_mm_sub_epi8(v, from237), span)));
        const __m128i secondBlack = _mm_or_si128(black, atMost(v, to236));
        // The mask has the first pixel in its lowest bit; a fax byte has it in its highest.
        const int f = _mm_movemask_epi8(firstBlack), t = _mm_movemask_epi8(secondBlack);
        first[x / 8] = kBitsReversed[f & 0xFF];
        first[x / 8 + 1] = kBitsReversed[f >> 8];
        second[x / 8] = kBitsReversed[t & 0xFF];
        second[x / 8 + 1] = kBitsReversed[t >> 8];
    }
#endif
    for (int i = x; i < width; ++i) {
        const int g = row[i];
        const int v = g + offsets[i];
        firstFlags[i] = g == 0 || v <= 207 || (v >= 237 && v <= 250);
        secondFlags[i] = g == 0 || v <= 236;
    }
    PackRow(firstFlags + x, width - x, first + x / 8);
    PackRow(secondFlags + x, width - x, second + x / 8);
}

}  // namespace

void SuperfineHalftone(const BYTE* gray, int width, int height, BYTE* frame)
{
    const int b = width / 8;
    if (width % 8 != 0 || width > kMaxRow) {  // rows that do not end on a byte: one pixel at a time
        size_t p = 0;
        int q = 0, c = 0, bit = 0;
        BYTE first = 0, second = 0;
        for (int y = 0; y < height; ++y) {
            const BYTE* row = gray + static_cast<size_t>(y) * width;
            for (int x = 0; x < width; ++x) {
                int g = row[x];
                int s = g == 0 ? 255 : 255 - (g + SuperfineMatrixS[q][c]);
                if (s < 0) s = 0;
                BYTE code = SuperfineLevel(s);
                first = static_cast<BYTE>((first << 1) | (code & 1));
                second = static_cast<BYTE>((second << 1) | ((code >> 1) & 1));
                c = (c + 1) & 15;
                if (++bit == 8) {
                    frame[p] = first;
                    frame[p + b] = second;
                    ++p;
                    first = second = 0;
                    bit = 0;
                }
            }
            p += b;
            q = (q + 1) & 15;
        }
        return;
    }
    for (int y = 0; y < height; ++y) {
        BYTE* out = frame + static_cast<size_t>(2 * y) * b;
        SuperfineRow(gray + static_cast<size_t>(y) * width, width, y, out, out + b);
    }
}

void FreeImagingBuffers(ImagingBuffers* buffers, const BYTE* keep)
{
    const ImagingBuffers kept = *buffers;
    for (ImagingBlock* block : {&buffers->page, &buffers->scaled, &buffers->sharp, &buffers->frame})
        if (block->bits != keep) MemFree(block->bits);
    *buffers = ImagingBuffers{};
    if (keep && kept.page.bits == keep) {  // the fax page a surface is drawn on stays as it is laid out
        buffers->page = kept.page;
        buffers->pageWidth = kept.pageWidth;
        buffers->pageHeight = kept.pageHeight;
    }
}

const BYTE* ImageFaxFrame(ImagingBuffers* buffers, const BYTE* gray, int W, int H, int T, int res)
{
    const BYTE* working = gray;
    const size_t faxPage = static_cast<size_t>(W) * T;
    if (res == kStandard) {
        BYTE* scaled = KeepBlock(&buffers->scaled, faxPage);
        if (!scaled) {
            FaxDrvTrace(1, "! CompressPage() : MEMALLOC pGrayImg image memory %d fail.", W * T);
            return nullptr;
        }
        const int rows = H < 2 * T ? H : 2 * T;
        Scale200x100(gray, W, rows, scaled);
        const size_t filled = static_cast<size_t>(W) * ((rows + 1) / 2);
        memset(scaled + filled, 255, faxPage - filled);  // rows the page did not reach stay white
        BYTE* sharp = KeepBlock(&buffers->sharp, faxPage);
        if (!sharp) {
            FaxDrvTrace(1, "! CompressAndSavePage() : MEMALLOC pSrcGray image memory fail.");
            return nullptr;
        }
        FaxDrvTrace(1, "sharpenImage! time test---:");
        sharpenImage(scaled, sharp, W, T, KernelA);
        working = sharp;
        H = T;
    }
    // Superfine pages are sharpened a row at a time and each row halftoned at once, without a sharpened page,
    // unless the sharpened page is to be dumped (tracing) or its rows do not end on a byte.
    const bool rowByRow = res == kSuperfine && !FaxDrvTracing() && W % 8 == 0 && W <= kMaxRow;
    if (res == kSuperfine && !rowByRow) {
        BYTE* sharp = KeepBlock(&buffers->sharp, static_cast<size_t>(W) * H);
        if (!sharp) {
            FaxDrvTrace(1, "! CompressAndSavePage() : MEMALLOC pSrcGray image memory fail.");
            return nullptr;
        }
        FaxDrvTrace(1, "sharpenImage! time test---:");
        sharpenImage(gray, sharp, W, H, KernelB);
        working = sharp;
    }
    const size_t frameBytes = faxPage / 8;
    BYTE* frame = KeepBlock(&buffers->frame, frameBytes);
    if (!frame) {
        FaxDrvTrace(1, "! CompressPage() : MEMALLOC monochrome image memory fail.");
        return nullptr;
    }
    FaxDrvTrace(1, "output 8bit raw before halftone : %dx%d", W, H);
    DumpRawPage(working, static_cast<size_t>(W) * H);
    // The halftones write whole rows from the top; the rows below the page stay white (0).
    size_t written;
    if (rowByRow) {
        const int rows = H < T / 2 ? H : T / 2;
        RowSharpener sharpener(gray, W, H, KernelB);
        std::vector<BYTE> sharpened(W);
        for (int y = 0; y < rows; ++y) {
            BYTE* out = frame + static_cast<size_t>(2 * y) * (W / 8);
            sharpener.Row(y, sharpened.data());
            SuperfineRow(sharpened.data(), W, y, out, out + W / 8);
        }
        written = static_cast<size_t>(W) * 2 * rows / 8;
    } else if (res == kSuperfine) {
        const int rows = H < T / 2 ? H : T / 2;
        if (W % 8) memset(frame, 0, frameBytes);
        SuperfineHalftone(working, W, rows, frame);
        written = static_cast<size_t>(W) * 2 * rows / 8;
    } else {
        const int rows = H < T ? H : T;
        if (W % 8) memset(frame, 0, frameBytes);
        OrderedDither(working, W, rows, frame);
        written = static_cast<size_t>(W) * rows / 8;
    }
    memset(frame + written, 0, frameBytes - written);
    return frame;
}
