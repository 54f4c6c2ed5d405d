// The pages the print command prints: every page of a PDF file (rendered with poppler) or one picture (a PNG
// file read by libpng, a BMP file decoded by the system's imaging component, either only when it is rendered).
#pragma once
#include <memory>
#include <string>
#include <vector>

#include <windows.h>

namespace qoprint {

// A rendered page, top-down, in rows of `stride` bytes laid out as a DIB's (a multiple of 4): 32-bit BGRA
// pixels, or 8-bit gray (0 black, 255 white). The bits are shared with whatever rendered them; those of a
// gray page may be the renderer's own and last until the source renders its next page.
struct PageImage {
    int width = 0;
    int height = 0;
    int bitsPerPixel = 32;
    int stride = 0;
    std::shared_ptr<const BYTE> bits;
};

class PageSource {
public:
    virtual ~PageSource() = default;
    virtual int PageCount() const = 0;
    // Size of a page in inches (0 x 0 when the source has none, as a picture without a resolution).
    virtual void PageSize(int page, double* width, double* height) const = 0;
    // Renders a page at the given resolution (dots per inch); a picture ignores it and comes as it is.
    // `bilevel` asks for a page for a device that prints black and white only: 8-bit gray without
    // anti-aliasing where the source can (grey edge pixels would only be halftoned into dotted edges).
    virtual bool Render(int page, double dpiX, double dpiY, bool bilevel, PageImage* image) const = 0;
    // Whether the page is fitted to the printable area (pictures) or printed at its own size (documents,
    // shrunk only when they do not fit).
    virtual bool FitToPage() const = 0;
    // Why the last Render failed when the file itself is at fault (a picture damaged past its header); empty
    // otherwise.
    virtual std::u16string Failure() const { return {}; }
};

// Opens a PDF, PNG or BMP file (told by its first bytes); NULL with a message in *error otherwise.
std::unique_ptr<PageSource> OpenPageSource(const std::u16string& path, std::u16string* error);

std::unique_ptr<PageSource> OpenPdf(std::vector<BYTE> data, std::u16string* error);
std::unique_ptr<PageSource> OpenPng(const std::u16string& path, std::u16string* error);
std::unique_ptr<PageSource> OpenPicture(const std::u16string& path, std::u16string* error);

}  // namespace qoprint
