// A PNG or BMP picture as one page: a PNG read by libpng a row at a time, so that a large one is scaled down as
// it is read; a BMP decoded by the Windows imaging component.
#include <wincodec.h>

// libpng is the system's native library: its header must not declare its functions and callbacks with the
// Windows calling convention.
#include "QoUnixHeadersBegin.h"
#include <png.h>
#include "QoUnixHeadersEnd.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "PageSource.h"
#include "QoWide.h"

namespace qoprint {

namespace {

template <typename T>
struct ComPtr {
    T* p = nullptr;
    ~ComPtr() { if (p) p->Release(); }
    T** operator&() { return &p; }
    T* operator->() { return p; }
};

class PictureSource : public PageSource {
public:
    PictureSource(PageImage image, double dpiX, double dpiY) : image_(std::move(image)), dpiX_(dpiX), dpiY_(dpiY) {}
    int PageCount() const override { return 1; }
    void PageSize(int, double* width, double* height) const override
    {
        *width = dpiX_ > 0 ? image_.width / dpiX_ : 0;
        *height = dpiY_ > 0 ? image_.height / dpiY_ : 0;
    }
    bool Render(int, double, double, bool, PageImage* image) const override
    {
        *image = image_;
        return true;
    }
    bool FitToPage() const override { return true; }

private:
    PageImage image_;
    double dpiX_, dpiY_;
};

// More pixels than this are never held: a fax page at its finest resolution has 8.1 million, a page of the
// PCL6 printer at 600 dpi 35 million. A larger PNG is read scaled down by a whole factor (each pixel kept is
// the mean of a square of the picture's pixels), a larger BMP is refused.
constexpr uint64_t kMaxPicturePixels = 16'000'000;

std::u16string TooLarge(uint64_t width, uint64_t height)
{
    return u"the picture is too large to print (" + qo::Widen(std::to_string(width)) + u" x " +
           qo::Widen(std::to_string(height)) + u" pixels)";
}

// A picture is printed on white: a transparent pixel becomes paper.
inline BYTE OnWhite(unsigned value, unsigned alpha)
{
    return BYTE((value * alpha + 255 * (255 - alpha)) / 255);
}

// What libpng's calls share with the reader; the error path leaves through longjmp, so everything that owns
// memory lives here, outside the function that calls setjmp.
struct PngRead {
    const std::vector<BYTE>* data = nullptr;
    size_t at = 0;
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::vector<png_bytep> rows;
    std::vector<BYTE> row;
    std::vector<uint32_t> sums;
    std::shared_ptr<std::vector<BYTE>> pixels;
    std::u16string error;
    ~PngRead() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
};

void PngError(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void PngWarning(png_structp, png_const_charp) {}

void PngBytes(png_structp png, png_bytep out, size_t count)
{
    auto* read = static_cast<PngRead*>(png_get_io_ptr(png));
    if (count > read->data->size() - read->at) png_error(png, "truncated");
    memcpy(out, read->data->data() + read->at, count);
    read->at += count;
}

// Decodes into read->pixels (32-bit BGRA on white, top-down); the kept size in *width x *height, the picture's
// resolution scaled with it.
bool DecodePng(PngRead* read, UINT* width, UINT* height, double* dpiX, double* dpiY)
{
    read->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, read, PngError, PngWarning);
    if (!read->png) return false;
    read->info = png_create_info_struct(read->png);
    if (!read->info) return false;
    if (setjmp(png_jmpbuf(read->png))) return false;
    png_structp png = read->png;
    png_infop info = read->info;
    png_set_read_fn(png, read, PngBytes);
    png_read_info(png, info);
    png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
    // Every form (palette, gray, 16 bits, with or without alpha) becomes 8-bit BGRA.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_bgr(png);
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (w == 0 || h == 0 || png_get_rowbytes(png, info) != size_t(w) * 4) return false;

    uint64_t scale = 1;
    while (((w + scale - 1) / scale) * ((h + scale - 1) / scale) > kMaxPicturePixels) scale++;
    // An interlaced picture comes in passes over the whole picture: only one small enough to hold is read.
    if (scale > 1 && passes > 1) {
        read->error = TooLarge(w, h) + u"; an interlaced PNG is printed up to " +
                      qo::Widen(std::to_string(kMaxPicturePixels / 1000000)) + u" million pixels";
        return false;
    }
    UINT outW = UINT((w + scale - 1) / scale), outH = UINT((h + scale - 1) / scale);
    read->pixels->resize(size_t(outW) * outH * 4);
    BYTE* out = read->pixels->data();
    if (scale == 1) {
        read->rows.resize(h);
        for (png_uint_32 y = 0; y < h; y++) read->rows[y] = out + size_t(y) * w * 4;
        png_read_image(png, read->rows.data());
        for (size_t i = 0; i < read->pixels->size(); i += 4) {
            for (int c = 0; c < 3; c++) out[i + c] = OnWhite(out[i + c], out[i + 3]);
            out[i + 3] = 255;
        }
    } else {
        // Each kept row is the mean of `scale` rows of the picture (fewer at the bottom edge), each kept pixel
        // of `scale` pixels of those (fewer at the right edge).
        read->row.resize(size_t(w) * 4);
        read->sums.assign(size_t(outW) * 3, 0);
        for (png_uint_32 y = 0; y < h; y++) {
            png_read_row(png, read->row.data(), nullptr);
            const BYTE* p = read->row.data();
            for (png_uint_32 x = 0; x < w; x++, p += 4) {
                uint32_t* sum = &read->sums[(x / scale) * 3];
                for (int c = 0; c < 3; c++) sum[c] += OnWhite(p[c], p[3]);
            }
            if ((y + 1) % scale != 0 && y + 1 != h) continue;
            uint64_t rowsIn = y % scale + 1;
            BYTE* o = out + size_t(y / scale) * outW * 4;
            for (UINT x = 0; x < outW; x++, o += 4) {
                uint64_t count = rowsIn * std::min<uint64_t>(scale, w - uint64_t(x) * scale);
                for (int c = 0; c < 3; c++) o[c] = BYTE((read->sums[size_t(x) * 3 + c] + count / 2) / count);
                o[3] = 255;
            }
            std::fill(read->sums.begin(), read->sums.end(), 0);
        }
    }
    png_uint_32 resX = 0, resY = 0;
    int unit = 0;
    // Without a resolution a picture is taken at 96 dpi, as the imaging component takes it.
    *dpiX = *dpiY = 96.0;
    if (png_get_pHYs(png, info, &resX, &resY, &unit) && unit == PNG_RESOLUTION_METER && resX && resY) {
        *dpiX = resX * 0.0254;
        *dpiY = resY * 0.0254;
    }
    *dpiX /= double(scale);
    *dpiY /= double(scale);
    *width = outW;
    *height = outH;
    return true;
}

}  // namespace

std::unique_ptr<PageSource> OpenPng(std::vector<BYTE> data, std::u16string* error)
{
    PngRead read;
    read.data = &data;
    read.pixels = std::make_shared<std::vector<BYTE>>();
    UINT width = 0, height = 0;
    double dpiX = 0, dpiY = 0;
    if (!DecodePng(&read, &width, &height, &dpiX, &dpiY)) {
        *error = read.error.empty() ? u"not a readable picture" : read.error;
        return nullptr;
    }
    // The file's bytes are not needed while the page is printed.
    std::vector<BYTE>().swap(data);
    PageImage image;
    image.width = (int)width;
    image.height = (int)height;
    image.bitsPerPixel = 32;
    image.stride = (int)width * 4;
    image.bits = std::shared_ptr<const BYTE>(read.pixels, read.pixels->data());
    return std::make_unique<PictureSource>(std::move(image), dpiX, dpiY);
}

std::unique_ptr<PageSource> OpenPicture(const std::u16string& path, std::u16string* error)
{
    HRESULT init = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    std::unique_ptr<PageSource> source;
    {
        ComPtr<IWICImagingFactory> factory;
        ComPtr<IWICBitmapDecoder> decoder;
        ComPtr<IWICBitmapFrameDecode> frame;
        ComPtr<IWICFormatConverter> converter;
        UINT width = 0, height = 0;
        double dpiX = 0, dpiY = 0;
        HRESULT hr = CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                      reinterpret_cast<void**>(&factory));
        if (SUCCEEDED(hr))
            hr = factory->CreateDecoderFromFilename(qo::W(path), nullptr, GENERIC_READ, WICDecodeMetadataCacheOnDemand,
                                                    &decoder);
        if (SUCCEEDED(hr)) hr = decoder->GetFrame(0, &frame);
        if (SUCCEEDED(hr)) hr = frame->GetSize(&width, &height);
        if (SUCCEEDED(hr) && (width == 0 || height == 0)) hr = E_FAIL;
        bool tooLarge = SUCCEEDED(hr) && uint64_t(width) * height > kMaxPicturePixels;
        if (tooLarge) hr = E_FAIL;
        if (SUCCEEDED(hr)) frame->GetResolution(&dpiX, &dpiY);
        if (SUCCEEDED(hr)) hr = factory->CreateFormatConverter(&converter);
        if (SUCCEEDED(hr))
            hr = converter->Initialize(frame.p, GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone, nullptr, 0.0,
                                       WICBitmapPaletteTypeCustom);
        auto pixels = std::make_shared<std::vector<BYTE>>();
        if (SUCCEEDED(hr)) {
            pixels->resize(size_t(width) * height * 4);
            hr = converter->CopyPixels(nullptr, width * 4, (UINT)pixels->size(), pixels->data());
        }
        if (SUCCEEDED(hr)) {
            std::vector<BYTE>& p = *pixels;
            for (size_t i = 0; i < p.size(); i += 4) {
                for (int c = 0; c < 3; c++) p[i + c] = OnWhite(p[i + c], p[i + 3]);
                p[i + 3] = 255;
            }
            PageImage image;
            image.width = (int)width;
            image.height = (int)height;
            image.bitsPerPixel = 32;
            image.stride = (int)width * 4;
            image.bits = std::shared_ptr<const BYTE>(pixels, pixels->data());
            source = std::make_unique<PictureSource>(std::move(image), dpiX, dpiY);
        } else {
            *error = tooLarge ? TooLarge(width, height) : u"not a readable picture";
        }
    }
    if (SUCCEEDED(init)) CoUninitialize();
    return source;
}

std::unique_ptr<PageSource> OpenPageSource(const std::u16string& path, std::u16string* error)
{
    HANDLE file = CreateFileW(qo::W(path), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        *error = u"cannot open the file";
        return nullptr;
    }
    LARGE_INTEGER size{};
    GetFileSizeEx(file, &size);
    std::vector<BYTE> data;
    bool read = size.QuadPart > 0 && size.QuadPart < (1ll << 30);
    if (read) {
        data.resize(size_t(size.QuadPart));
        DWORD got = 0;
        read = ReadFile(file, data.data(), (DWORD)data.size(), &got, nullptr) && got == data.size();
    }
    CloseHandle(file);
    if (!read) {
        *error = size.QuadPart == 0 ? u"the file is empty" : u"cannot read the file";
        return nullptr;
    }
    static const BYTE kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (data.size() >= 5 && !memcmp(data.data(), "%PDF-", 5)) return OpenPdf(std::move(data), error);
    if (data.size() >= 8 && !memcmp(data.data(), kPng, 8)) return OpenPng(std::move(data), error);
    if (data.size() >= 2 && data[0] == 'B' && data[1] == 'M') {
        std::vector<BYTE>().swap(data);
        return OpenPicture(path, error);
    }
    *error = u"neither a PDF document nor a PNG or BMP picture";
    return nullptr;
}

}  // namespace qoprint
