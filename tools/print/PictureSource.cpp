// A PNG or BMP picture as one page. Opening one reads only its header; its pixels are decoded when the page is
// rendered, from the file as it is read: a PNG by libpng a row at a time (a large one scaled down as it is
// read, chunks the page does not need skipped, never held), a BMP by the Windows imaging component.
#include <wincodec.h>

// libpng is the system's native library: its header must not declare its functions and callbacks with the
// Windows calling convention.
#include "QoUnixHeadersBegin.h"
#include <png.h>
#include "QoUnixHeadersEnd.h"

#include <algorithm>
#include <climits>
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

// 32-bit BGRA pixels on white, top-down, in rows of width * 4 bytes.
using Pixels = std::shared_ptr<std::vector<BYTE>>;

// Decodes a picture's pixels from its file; the picture's size must be the one its header gave. Empty, or why
// not.
using Decode = std::u16string (*)(const std::u16string& path, UINT width, UINT height, Pixels pixels);

class PictureSource : public PageSource {
public:
    PictureSource(std::u16string path, Decode decode, UINT width, UINT height, double dpiX, double dpiY)
        : path_(std::move(path)), decode_(decode), dpiX_(dpiX), dpiY_(dpiY)
    {
        image_.width = (int)width;
        image_.height = (int)height;
        image_.bitsPerPixel = 32;
        image_.stride = (int)width * 4;
    }
    int PageCount() const override { return 1; }
    void PageSize(int, double* width, double* height) const override
    {
        *width = dpiX_ > 0 ? image_.width / dpiX_ : 0;
        *height = dpiY_ > 0 ? image_.height / dpiY_ : 0;
    }
    // The pixels are decoded at the first call and kept for the next (another copy of the page).
    bool Render(int, double, double, bool, PageImage* image) const override
    {
        if (!image_.bits) {
            if (!failure_.empty()) return false;
            auto pixels = std::make_shared<std::vector<BYTE>>();
            failure_ = decode_(path_, UINT(image_.width), UINT(image_.height), pixels);
            if (!failure_.empty()) return false;
            image_.bits = std::shared_ptr<const BYTE>(pixels, pixels->data());
        }
        *image = image_;
        return true;
    }
    bool FitToPage() const override { return true; }
    std::u16string Failure() const override { return failure_; }

private:
    std::u16string path_;
    Decode decode_;
    mutable PageImage image_;
    mutable std::u16string failure_;
    double dpiX_, dpiY_;
};

// More pixels than this are never held: a fax page at its finest resolution has 8.1 million, a page of the
// PCL6 printer at 600 dpi 35 million. A larger PNG is read scaled down by a whole factor (each pixel kept is
// the mean of a square of the picture's pixels), a larger BMP is refused.
constexpr uint64_t kMaxPicturePixels = 16'000'000;

const char16_t kUnreadable[] = u"not a readable picture";

// Why CreateFileW could not open the file to read, in words (the last error is CreateFileW's).
std::u16string CannotOpen(const std::u16string& path)
{
    DWORD error = GetLastError();
    DWORD attributes = GetFileAttributesW(qo::W(path));
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return u"cannot open the file: it is a folder";
    switch (error) {
    case ERROR_FILE_NOT_FOUND: return u"cannot open the file: there is no such file";
    case ERROR_PATH_NOT_FOUND: return u"cannot open the file: its folder does not exist";
    case ERROR_ACCESS_DENIED: return u"cannot open the file: permission to read it is denied";
    case ERROR_SHARING_VIOLATION: return u"cannot open the file: another program holds it";
    }
    return u"cannot open the file (error " + qo::Widen(std::to_string(error)) + u")";
}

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
// memory or a handle lives here, outside the function that calls setjmp.
struct PngRead {
    HANDLE file = INVALID_HANDLE_VALUE;
    std::vector<BYTE> buffer;  // the file is read through this, a block at a time
    size_t at = 0, end = 0;
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::vector<png_bytep> rows;
    std::vector<BYTE> row;
    std::vector<uint32_t> sums;
    std::u16string error;
    ~PngRead()
    {
        png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
        if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    }
};

void PngError(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void PngWarning(png_structp, png_const_charp) {}

void PngBytes(png_structp png, png_bytep out, size_t count)
{
    auto* read = static_cast<PngRead*>(png_get_io_ptr(png));
    while (count) {
        if (read->at == read->end) {
            DWORD got = 0;
            if (!ReadFile(read->file, read->buffer.data(), (DWORD)read->buffer.size(), &got, nullptr) || !got)
                png_error(png, "truncated");
            read->at = 0;
            read->end = got;
        }
        size_t n = std::min(count, read->end - read->at);
        memcpy(out, read->buffer.data() + read->at, n);
        read->at += n;
        out += n;
        count -= n;
    }
}

// Reads a PNG file's header: the size the picture is kept at in *width x *height, its resolution scaled with
// it. With `pixels` it then decodes the picture into them (32-bit BGRA on white, top-down).
bool ReadPng(PngRead* read, UINT* width, UINT* height, double* dpiX, double* dpiY, std::vector<BYTE>* pixels)
{
    read->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, read, PngError, PngWarning);
    if (!read->png) return false;
    read->info = png_create_info_struct(read->png);
    if (!read->info) return false;
    if (setjmp(png_jmpbuf(read->png))) return false;
    png_structp png = read->png;
    png_infop info = read->info;
    png_set_read_fn(png, read, PngBytes);
    // Only the pixels and their resolution are printed: text, colour profiles and private chunks are read
    // past, not kept.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    static const png_byte kKept[] = "pHYs";
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_AS_DEFAULT, kKept, 1);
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
    if (!pixels) {
        *width = outW;
        *height = outH;
        return true;
    }
    if (outW != *width || outH != *height) return false;  // the file changed since it was opened

    pixels->resize(size_t(outW) * outH * 4);
    BYTE* out = pixels->data();
    if (scale == 1) {
        read->rows.resize(h);
        for (png_uint_32 y = 0; y < h; y++) read->rows[y] = out + size_t(y) * w * 4;
        png_read_image(png, read->rows.data());
        for (size_t i = 0; i < pixels->size(); i += 4) {
            for (int c = 0; c < 3; c++) out[i + c] = OnWhite(out[i + c], out[i + 3]);
            out[i + 3] = 255;
        }
        return true;
    }
    // Each kept row is the mean of `scale` rows of the picture (fewer at the bottom edge), each kept pixel of
    // `scale` pixels of those (fewer at the right edge).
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
    return true;
}

// Opens the file for ReadPng; false, with why in read->error, when it cannot.
bool OpenPngFile(const std::u16string& path, PngRead* read)
{
    read->file = CreateFileW(qo::W(path), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (read->file == INVALID_HANDLE_VALUE) {
        read->error = CannotOpen(path);
        return false;
    }
    read->buffer.resize(64 * 1024);
    return true;
}

std::u16string DecodePng(const std::u16string& path, UINT width, UINT height, Pixels pixels)
{
    PngRead read;
    double dpiX = 0, dpiY = 0;
    if (!OpenPngFile(path, &read)) return read.error;
    if (!ReadPng(&read, &width, &height, &dpiX, &dpiY, pixels.get()))
        return read.error.empty() ? kUnreadable : read.error;
    return {};
}

// Reads a BMP file through the imaging component: its size and resolution, and with `pixels` the picture in
// them. Empty, or why not.
std::u16string ReadBmp(const std::u16string& path, UINT* width, UINT* height, double* dpiX, double* dpiY,
                       std::vector<BYTE>* pixels)
{
    HRESULT init = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    std::u16string error;
    {
        ComPtr<IWICImagingFactory> factory;
        ComPtr<IWICBitmapDecoder> decoder;
        ComPtr<IWICBitmapFrameDecode> frame;
        ComPtr<IWICFormatConverter> converter;
        UINT w = 0, h = 0;
        HRESULT hr = CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                      reinterpret_cast<void**>(&factory));
        if (SUCCEEDED(hr))
            hr = factory->CreateDecoderFromFilename(qo::W(path), nullptr, GENERIC_READ, WICDecodeMetadataCacheOnDemand,
                                                    &decoder);
        if (SUCCEEDED(hr)) hr = decoder->GetFrame(0, &frame);
        if (SUCCEEDED(hr)) hr = frame->GetSize(&w, &h);
        // A compression or a layout of bits the component does not decode (JPEG or PNG inside, bit fields of
        // other widths) opens, and fails only when the pixels are read: it is refused before the job starts.
        WICPixelFormatGUID format = GUID_WICPixelFormatUndefined;
        if (SUCCEEDED(hr)) hr = frame->GetPixelFormat(&format);
        // The header keeps the width and height as signed numbers: one the component gives as more than the
        // largest of those was negative there.
        if (SUCCEEDED(hr) && (w == 0 || h == 0 || w > INT_MAX || h > INT_MAX))
            error = u"the picture is damaged (its header gives it an impossible size)";
        else if (SUCCEEDED(hr) && uint64_t(w) * h > kMaxPicturePixels)
            error = TooLarge(w, h);
        else if (SUCCEEDED(hr) && IsEqualGUID(format, GUID_WICPixelFormatUndefined))
            error = u"a BMP picture whose compression or layout of bits cannot be read";
        else if (SUCCEEDED(hr) && !pixels) {
            frame->GetResolution(dpiX, dpiY);
            *width = w;
            *height = h;
        } else if (SUCCEEDED(hr) && (w != *width || h != *height)) {
            hr = E_FAIL;  // the file changed since it was opened
        } else if (SUCCEEDED(hr)) {
            hr = factory->CreateFormatConverter(&converter);
            if (SUCCEEDED(hr))
                hr = converter->Initialize(frame.p, GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone, nullptr,
                                           0.0, WICBitmapPaletteTypeCustom);
            if (SUCCEEDED(hr)) {
                pixels->resize(size_t(w) * h * 4);
                hr = converter->CopyPixels(nullptr, w * 4, (UINT)pixels->size(), pixels->data());
            }
            if (SUCCEEDED(hr)) {
                std::vector<BYTE>& p = *pixels;
                for (size_t i = 0; i < p.size(); i += 4) {
                    for (int c = 0; c < 3; c++) p[i + c] = OnWhite(p[i + c], p[i + 3]);
                    p[i + 3] = 255;
                }
            }
        }
        if (error.empty() && FAILED(hr)) error = kUnreadable;
    }
    if (SUCCEEDED(init)) CoUninitialize();
    return error;
}

std::u16string DecodeBmp(const std::u16string& path, UINT width, UINT height, Pixels pixels)
{
    double dpiX = 0, dpiY = 0;
    return ReadBmp(path, &width, &height, &dpiX, &dpiY, pixels.get());
}

}  // namespace

std::unique_ptr<PageSource> OpenPng(const std::u16string& path, std::u16string* error)
{
    PngRead read;
    UINT width = 0, height = 0;
    double dpiX = 0, dpiY = 0;
    if (!OpenPngFile(path, &read) || !ReadPng(&read, &width, &height, &dpiX, &dpiY, nullptr)) {
        *error = read.error.empty() ? kUnreadable : read.error;
        return nullptr;
    }
    return std::make_unique<PictureSource>(path, DecodePng, width, height, dpiX, dpiY);
}

std::unique_ptr<PageSource> OpenPicture(const std::u16string& path, std::u16string* error)
{
    UINT width = 0, height = 0;
    double dpiX = 0, dpiY = 0;
    *error = ReadBmp(path, &width, &height, &dpiX, &dpiY, nullptr);
    if (!error->empty()) return nullptr;
    return std::make_unique<PictureSource>(path, DecodeBmp, width, height, dpiX, dpiY);
}

std::unique_ptr<PageSource> OpenPageSource(const std::u16string& path, std::u16string* error)
{
    HANDLE file = CreateFileW(qo::W(path), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        *error = CannotOpen(path);
        return nullptr;
    }
    // A picture is read by its decoder as it decodes; only a PDF document is read here, whole.
    LARGE_INTEGER size{};
    BYTE head[8] = {};
    DWORD got = 0;
    bool read = GetFileSizeEx(file, &size) && ReadFile(file, head, sizeof(head), &got, nullptr);
    static const BYTE kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<BYTE> data;
    if (read && size.QuadPart > 0 && got >= 5 && !memcmp(head, "%PDF-", 5)) {
        read = size.QuadPart < (1ll << 30) && SetFilePointer(file, 0, nullptr, FILE_BEGIN) == 0;
        if (read) {
            data.resize(size_t(size.QuadPart));
            read = ReadFile(file, data.data(), (DWORD)data.size(), &got, nullptr) && got == data.size();
        }
    }
    CloseHandle(file);
    if (!read || size.QuadPart == 0) {
        *error = read ? u"the file is empty" : u"cannot read the file";
        return nullptr;
    }
    if (!data.empty()) return OpenPdf(std::move(data), error);
    if (got >= 8 && !memcmp(head, kPng, 8)) return OpenPng(path, error);
    if (got >= 2 && head[0] == 'B' && head[1] == 'M') return OpenPicture(path, error);
    *error = u"neither a PDF document nor a PNG or BMP picture";
    return nullptr;
}

}  // namespace qoprint
