// A PNG or BMP picture as one page, decoded by the Windows imaging component.
#include <wincodec.h>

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

}  // namespace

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
        if (SUCCEEDED(hr) && (width == 0 || height == 0 || width > 30000 || height > 30000)) hr = E_FAIL;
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
            // A picture is printed on white: transparent parts become paper.
            std::vector<BYTE>& p = *pixels;
            for (size_t i = 0; i < p.size(); i += 4) {
                unsigned alpha = p[i + 3];
                for (int c = 0; c < 3; c++) p[i + c] = BYTE((p[i + c] * alpha + 255 * (255 - alpha)) / 255);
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
            *error = u"not a readable picture";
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
    if ((data.size() >= 8 && !memcmp(data.data(), kPng, 8)) || (data.size() >= 2 && data[0] == 'B' && data[1] == 'M'))
        return OpenPicture(path, error);
    *error = u"neither a PDF document nor a PNG or BMP picture";
    return nullptr;
}

}  // namespace qoprint
