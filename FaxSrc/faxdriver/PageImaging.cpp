// Page imaging: the rendered gray page centred on a white fax page, reduced 2:1 for standard resolution,
// sharpened for standard and superfine, and halftoned into a 1-bit fax frame.
#include "FaxDriver.h"

#include <cstring>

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
inline BYTE SuperfineLevel(int s) { return s <= 4 ? 0 : s <= 18 ? 1 : s <= 47 ? 2 : 3; }
}  // namespace

BOOL Rotate90_8BPP(BYTE* bits, int width, int height)
{
    if (!bits || width <= 0 || height <= 0) {
        FaxDrvTrace(1, "! Rotate90_8BPP: incorrect input parameter. ");
        return FALSE;
    }
    const size_t bytes = static_cast<size_t>(width) * height;
    BYTE* tmp = static_cast<BYTE*>(MemAllocRetry(bytes));
    if (!tmp) {
        FaxDrvTrace(1, "! Rotate90_8BPP: maclloc memory error. ");
        return FALSE;
    }
    memset(tmp, 255, bytes);
    // Counter-clockwise: the rightmost source column, read top to bottom, becomes the first row.
    BYTE* out = tmp;
    for (int x = width - 1; x >= 0; --x)
        for (int y = 0; y < height; ++y) *out++ = bits[static_cast<size_t>(y) * width + x];
    memcpy(bits, tmp, bytes);
    MemFree(tmp);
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

BYTE* GenerateDestGrayImg(FaxPdev* pdev, int* width, int* height)
{
    FaxDrvTrace(1, "-> %s", "GenerateDestGrayImg");
    int W, H;
    GetFaxPageSize(pdev, &W, &H);
    const size_t bytes = static_cast<size_t>(W) * H;
    BYTE* page = static_cast<BYTE*>(MemAllocRetry(bytes));
    if (!page) {
        FaxDrvTrace(1, "! GenerateDestGrayImg() : MEMALLOC pDestGray image memory %d fail.", static_cast<int>(bytes));
        return nullptr;
    }
    memset(page, 255, bytes);
    const int sw = pdev->sendWidth, sh = pdev->sendHeight;
    if (pdev->composition && sw > 0 && sh > 0) {
        const int top = H > sh ? (H - sh) / 2 : 0;
        const int left = W > sw ? (W - sw) / 2 : 0;
        const int rows = sh < H ? sh : H;
        const int cols = sw < W ? sw : W;
        for (int i = 0; i < rows; ++i)
            memcpy(page + static_cast<size_t>(top + i) * W + left, pdev->composition + static_cast<size_t>(i) * sw, cols);
    }
    *width = W;
    *height = H;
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

void sharpenImage(const BYTE* src, BYTE* dst, int w, int h, const int K[5][5])
{
    memcpy(dst, src, static_cast<size_t>(w) * h);
    for (int y = 2; y < h - 2; ++y) {
        for (int x = 2; x < w - 2; ++x) {
            int sum = 0, total = 0;
            for (int i = 0; i < 5; ++i) {
                const BYTE* row = src + static_cast<size_t>(y - 2 + i) * w + (x - 2);
                for (int j = 0; j < 5; ++j) {
                    sum += K[i][j] * row[j];
                    total += row[j];
                }
            }
            int v = sum < 0 ? 0 : sum > 255 ? 255 : sum;
            if (total / 25 > 245) v = 255;
            dst[static_cast<size_t>(y) * w + x] = static_cast<BYTE>(v);
        }
    }
}

void OrderedDither(const BYTE* gray, int width, int height, BYTE* frame)
{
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
}

void SuperfineHalftone(const BYTE* gray, int width, int height, BYTE* frame)
{
    const int b = width / 8;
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
}

BYTE* ImageFaxFrame(const BYTE* gray, int W, int H, int T, int res)
{
    BYTE* scaled = nullptr;
    BYTE* sharp = nullptr;
    const BYTE* working = gray;
    if (res == kStandard) {
        scaled = static_cast<BYTE*>(MemAllocRetry(static_cast<size_t>(W) * T));
        if (!scaled) {
            FaxDrvTrace(1, "! CompressPage() : MEMALLOC pGrayImg image memory %d fail.", W * T);
            return nullptr;
        }
        memset(scaled, 255, static_cast<size_t>(W) * T);
        Scale200x100(gray, W, H < 2 * T ? H : 2 * T, scaled);
        sharp = static_cast<BYTE*>(MemAllocRetry(static_cast<size_t>(W) * T));
        if (!sharp) {
            FaxDrvTrace(1, "! CompressAndSavePage() : MEMALLOC pSrcGray image memory fail.");
            MemFree(scaled);
            return nullptr;
        }
        FaxDrvTrace(1, "sharpenImage! time test---:");
        sharpenImage(scaled, sharp, W, T, KernelA);
        working = sharp;
        H = T;
    } else if (res == kSuperfine) {
        sharp = static_cast<BYTE*>(MemAllocRetry(static_cast<size_t>(W) * H));
        if (!sharp) {
            FaxDrvTrace(1, "! CompressAndSavePage() : MEMALLOC pSrcGray image memory fail.");
            return nullptr;
        }
        FaxDrvTrace(1, "sharpenImage! time test---:");
        sharpenImage(gray, sharp, W, H, KernelB);
        working = sharp;
    }
    BYTE* frame = static_cast<BYTE*>(MemAllocRetry(static_cast<size_t>(W) * T / 8));
    if (!frame) {
        FaxDrvTrace(1, "! CompressPage() : MEMALLOC monochrome image memory fail.");
    } else {
        FaxDrvTrace(1, "output 8bit raw before halftone : %dx%d", W, H);
        DumpRawPage(working, static_cast<size_t>(W) * H);
        if (res == kSuperfine)
            SuperfineHalftone(working, W, H < T / 2 ? H : T / 2, frame);
        else
            OrderedDither(working, W, H < T ? H : T, frame);
    }
    MemFree(scaled);
    MemFree(sharp);
    return frame;
}

BOOL GrayImg2Tiff(FaxPdev* pdev, const BYTE* gray, int width, int height)
{
    FaxDrvTrace(1, "-> %s", "GrayImg2Tiff");
    BYTE* frame = ImageFaxFrame(gray, width, height, pdev->job.faxPageHeight, pdev->job.resolutionIndex);
    if (!frame) return FALSE;
    BOOL ok = FALSE;
    FaxJobBlock& job = pdev->job;
    if (job.tiff && job.pfnAddFrame) {
        TiffFrame f{frame, pdev->framesAdded, 0, job.faxPageWidth, job.faxPageHeight, job.xDpi, job.yDpi};
        FaxDrvTrace(1, "Compress tiff (%d / %d):", pdev->framesAdded + 1, 0);
        FaxDrvTrace(1, "%lf x %lf dpi", job.xDpi, job.yDpi);
        FaxDrvTrace(1, "w: %d h: %d", job.faxPageWidth, job.faxPageHeight);
        ok = job.pfnAddFrame(job.tiff, &f) == 0;
    }
    if (ok) {
        FaxDrvTrace(1, "Compress tiff OK!");
        ++pdev->framesAdded;
    } else {
        FaxDrvTrace(1, "!!! Compress2Tiff fnAddFrame failed! !!!");
    }
    MemFree(frame);
    return ok;
}
