// PDF pages through poppler (its C++ interface; its headers must not see the Windows platform macros). Pages
// for a black-and-white device are rendered by poppler's core renderer directly, kept for the whole
// document: its fonts stay loaded and its page bitmap is handed on as it is, not copied per page.
#pragma push_macro("_WIN32")
#pragma push_macro("_WIN64")
#pragma push_macro("WIN32")
#pragma push_macro("WIN64")
#undef _WIN32
#undef _WIN64
#undef WIN32
#undef WIN64
#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-global.h>
#include <poppler/cpp/poppler-image.h>
#include <poppler/cpp/poppler-page-renderer.h>
#include <poppler/cpp/poppler-page.h>
#include <PDFDoc.h>
#include <SplashOutputDev.h>
#include <Stream.h>
#include <splash/SplashBitmap.h>
#pragma pop_macro("WIN64")
#pragma pop_macro("WIN32")
#pragma pop_macro("_WIN64")
#pragma pop_macro("_WIN32")

#include <malloc.h>

#include <cstdint>
#include <cstring>

#include "PageSource.h"

namespace qoprint {

namespace {

// The page's shades laid on white paper, as poppler's renderer does at the end of a page when it is given a
// paper colour: value = (255 - alpha) * 255 + alpha * value, divided by 255 the way poppler divides. Its own
// loop works each pixel out; here the runs of eight pixels that the page left untouched (alpha 0: paper) or
// covered whole (alpha 255: the value as drawn) cost one test, and a text page is almost nothing else.
void CompositeOnWhite(SplashBitmap* bitmap)
{
    const int width = bitmap->getWidth(), height = bitmap->getHeight();
    const size_t rowSize = bitmap->getRowSize();
    for (int y = 0; y < height; y++) {
        unsigned char* value = bitmap->getDataPtr() + size_t(y) * rowSize;
        const unsigned char* alpha = bitmap->getAlphaPtr() + size_t(y) * width;
        int x = 0;
        for (; x + 8 <= width; x += 8) {
            uint64_t run;
            memcpy(&run, alpha + x, 8);
            if (run == 0) memset(value + x, 0xFF, 8);
            else if (run != ~uint64_t(0))
                for (int i = x; i < x + 8; i++) {
                    const int mixed = (255 - alpha[i]) * 255 + alpha[i] * value[i];
                    value[i] = (unsigned char)((mixed + (mixed >> 8) + 0x80) >> 8);
                }
        }
        for (; x < width; x++) {
            const int mixed = (255 - alpha[x]) * 255 + alpha[x] * value[x];
            value[x] = (unsigned char)((mixed + (mixed >> 8) + 0x80) >> 8);
        }
    }
}

// What poppler says of a document it reads (a damaged cross-reference table, an unknown operator on a page) goes
// to the debugger's output, the print command's trace (WINEDEBUG=+debugstr shows it), never to the user's
// error output: the user reads the print command's own message.
void TracePopplerMessage(const std::string& message, void*)
{
    OutputDebugStringA(("qoprint: poppler/" + message + "\n").c_str());
}

class PdfSource : public PageSource {
public:
    PdfSource(std::vector<BYTE> data, poppler::document* document) : data_(std::move(data)), document_(document) {}
    ~PdfSource() override
    {
        gray_.reset();
        pdf_.reset();
        delete document_;
        // The heap keeps freed page blocks for the next page (mallopt below); with the document closed they
        // go back to the system.
        malloc_trim(0);
    }

    int PageCount() const override { return document_->pages(); }

    void PageSize(int index, double* width, double* height) const override
    {
        *width = *height = 0;
        std::unique_ptr<poppler::page> page(document_->create_page(index));
        if (!page) return;
        poppler::rectf box = page->page_rect();
        *width = box.width() / 72.0;
        *height = box.height() / 72.0;
        auto turn = page->orientation();
        if (turn == poppler::page::landscape || turn == poppler::page::seascape) std::swap(*width, *height);
    }

    bool Render(int index, double dpiX, double dpiY, bool bilevel, PageImage* image) const override
    {
        if (bilevel) return RenderGray(index, dpiX, dpiY, image);
        std::unique_ptr<poppler::page> page(document_->create_page(index));
        if (!page) return false;
        poppler::page_renderer renderer;
        renderer.set_image_format(poppler::image::format_argb32);
        auto rendered = std::make_shared<poppler::image>(renderer.render_page(page.get(), dpiX, dpiY));
        if (!rendered->is_valid() || rendered->format() != poppler::image::format_argb32) return false;
        image->width = rendered->width();
        image->height = rendered->height();
        image->bitsPerPixel = 32;  // ARGB32 in memory order is B, G, R, A, as a DIB wants
        image->stride = image->width * 4;
        if (rendered->bytes_per_row() == image->stride) {  // the renderer's rows are a DIB's: used as they are
            image->bits = std::shared_ptr<const BYTE>(rendered, reinterpret_cast<const BYTE*>(rendered->const_data()));
            return true;
        }
        auto rows = std::make_shared<std::vector<BYTE>>(size_t(image->stride) * image->height);
        for (int y = 0; y < image->height; y++)
            memcpy(rows->data() + size_t(y) * image->stride, rendered->const_data() + size_t(y) * rendered->bytes_per_row(),
                   image->stride);
        image->bits = std::shared_ptr<const BYTE>(rows, rows->data());
        return true;
    }

    bool FitToPage() const override { return false; }

private:
    // 8-bit gray without anti-aliasing, as poppler's page renderer makes it, into the renderer's own bitmap
    // (rows padded to four bytes, a DIB's), which the next page reuses.
    bool RenderGray(int index, double dpiX, double dpiY, PageImage* image) const
    {
        if (!gray_) {
            // The document above keeps poppler's global parameters set up for as long as this lives.
            pdf_ = std::make_unique<PDFDoc>(
                new MemStream(reinterpret_cast<const char*>(data_.data()), 0, (Goffset)data_.size(), Object(objNull)));
            if (!pdf_->isOk()) return false;
            // No paper colour: the renderer keeps the page's alpha plane and leaves the laying on white paper
            // to CompositeOnWhite, which gives the same bytes.
            gray_ = std::make_unique<SplashOutputDev>(splashModeMono8, 4, false, nullptr, true);
            gray_->setFontAntialias(false);
            gray_->setFreeTypeHinting(false, false);
            gray_->setVectorAntialias(false);
            gray_->startDoc(pdf_.get());
        }
        if (index < 0 || index >= pdf_->getNumPages()) return false;
        pdf_->displayPageSlice(gray_.get(), index + 1, dpiX, dpiY, 0, false, true, false, -1, -1, -1, -1, nullptr,
                               nullptr, nullptr, nullptr, true);
        SplashBitmap* bitmap = gray_->getBitmap();
        if (!bitmap || !bitmap->getDataPtr() || !bitmap->getAlphaPtr() || bitmap->getMode() != splashModeMono8)
            return false;
        CompositeOnWhite(bitmap);
        image->width = bitmap->getWidth();
        image->height = bitmap->getHeight();
        image->bitsPerPixel = 8;
        image->stride = bitmap->getRowSize();
        if (image->stride != ((image->width + 3) & ~3)) return false;
        image->bits = std::shared_ptr<const BYTE>(std::shared_ptr<const BYTE>(), bitmap->getDataPtr());
        return true;
    }

    std::vector<BYTE> data_;  // poppler reads from it for as long as the document lives
    poppler::document* document_;
    mutable std::unique_ptr<PDFDoc> pdf_;             // the same document for the gray renderer
    mutable std::unique_ptr<SplashOutputDev> gray_;  // declared after pdf_: destroyed before it
};

}  // namespace

std::unique_ptr<PageSource> OpenPdf(std::vector<BYTE> data, std::u16string* error)
{
    // poppler allocates a page's bitmaps afresh, megabytes each. Freed, they stay in the heap for the next
    // page of the document instead of going back to the system and being faulted in anew.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 128 << 20);
    poppler::set_debug_error_function(TracePopplerMessage, nullptr);
    poppler::document* document =
        poppler::document::load_from_raw_data(reinterpret_cast<const char*>(data.data()), (int)data.size());
    if (!document || document->is_locked()) {
        // A document that needs a password to open: the print command has no way to ask for one.
        *error = document ? u"the PDF document is encrypted and needs a password to open"
                          : u"not a readable PDF document";
        delete document;
        return nullptr;
    }
    if (document->pages() <= 0) {
        delete document;
        *error = u"the PDF document has no pages";
        return nullptr;
    }
    return std::make_unique<PdfSource>(std::move(data), document);
}

}  // namespace qoprint
