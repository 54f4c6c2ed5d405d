// The fax TIFF writer on libtiff. The file goes through Win32 file handles (the path is a Windows path),
// and libtiff's own messages are switched off: every failure comes back as a result. The frames are coded
// here (G4Encoder, the same bytes as libtiff's coder, several times faster) and written as raw strips.
#include "RasterPack.h"

#include "G4Encoder.h"

#include <tiffio.h>

#include <vector>

namespace {

// The handle OpenTiff gives out, and also libtiff's client handle, through which the I/O procs
// below reach the Win32 file; the encoder's work rows and the strip buffer are reused from frame
// to frame.
struct TiffFile {
    HANDLE file;
    TIFF* tiff;
    rasterpack::G4Encoder encoder;
    std::vector<uint8_t> strip;  // the coded frame, kept for the next one
};

// Both procs follow libtiff's convention: the byte count done, or -1 on failure.
tsize_t ReadProc(thandle_t h, tdata_t buf, tsize_t size)
{
    DWORD done = 0;
    if (!ReadFile(static_cast<TiffFile*>(h)->file, buf, static_cast<DWORD>(size), &done, nullptr)) return -1;
    return static_cast<tsize_t>(done);
}

tsize_t WriteProc(thandle_t h, tdata_t buf, tsize_t size)
{
    DWORD done = 0;
    if (!WriteFile(static_cast<TiffFile*>(h)->file, buf, static_cast<DWORD>(size), &done, nullptr)) return -1;
    return static_cast<tsize_t>(done);
}

// SEEK_SET and any unknown whence seek from the start; the new position is returned.
toff_t SeekProc(thandle_t h, toff_t off, int whence)
{
    LARGE_INTEGER dist, pos;
    dist.QuadPart = static_cast<LONGLONG>(off);
    DWORD method = whence == SEEK_CUR ? FILE_CURRENT : whence == SEEK_END ? FILE_END : FILE_BEGIN;
    if (!SetFilePointerEx(static_cast<TiffFile*>(h)->file, dist, &pos, method)) return static_cast<toff_t>(-1);
    return static_cast<toff_t>(pos.QuadPart);
}

// Does nothing, because CloseTiff closes the file handle itself after TIFFClose.
int CloseProc(thandle_t) { return 0; }

toff_t SizeProc(thandle_t h)
{
    LARGE_INTEGER size;
    if (!GetFileSizeEx(static_cast<TiffFile*>(h)->file, &size)) return 0;
    return static_cast<toff_t>(size.QuadPart);
}

// Reporting no mapping makes libtiff fall back to reading through ReadProc.
int MapProc(thandle_t, tdata_t*, toff_t*) { return 0; }
void UnmapProc(thandle_t, tdata_t, toff_t) {}

}  // namespace

extern "C" void* __cdecl OpenTiff(const char* path)
{
    if (!path || !*path) return nullptr;
    // With null handlers libtiff prints nothing, and failures reach the caller only as results;
    // this setting is process-wide.
    TIFFSetErrorHandler(nullptr);
    TIFFSetWarningHandler(nullptr);
    // CREATE_ALWAYS truncates an existing file; other processes may read it but not write it.
    HANDLE file = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return nullptr;
    auto* t = new TiffFile{file, nullptr, {}, {}};
    t->tiff = TIFFClientOpen(path, "w", static_cast<thandle_t>(t), ReadProc, WriteProc, SeekProc, CloseProc,
                             SizeProc, MapProc, UnmapProc);
    // The file just created is removed, so a failed open leaves nothing behind.
    if (!t->tiff) {
        CloseHandle(file);
        DeleteFileA(path);
        delete t;
        return nullptr;
    }
    return t;
}

extern "C" int __cdecl AddFrame(void* handle, const TiffFrame* f)
{
    auto* t = static_cast<TiffFile*>(handle);
    // Bad arguments are refused before any tag is set, so the directory in progress stays
    // untouched.
    if (!t || !t->tiff || !f || !f->bits || f->width <= 0 || f->width % 8 != 0 || f->width > 65535 ||
        f->height <= 0 || f->height > 65535 || f->index < 0 || f->xDpi <= 0 || f->yDpi <= 0)
        return RASTERPACK_BAD_ARGUMENT;
    TIFF* tif = t->tiff;
    const uint32_t width = static_cast<uint32_t>(f->width), height = static_cast<uint32_t>(f->height);
    // RowsPerStrip equal to the height makes the whole frame strip 0; the chain stops at the first
    // tag libtiff rejects.
    bool ok = TIFFSetField(tif, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE) &&
              TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width) && TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height) &&
              TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1) && TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1) &&
              TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4) &&
              TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE) &&
              TIFFSetField(tif, TIFFTAG_FILLORDER, FILLORDER_MSB2LSB) &&
              TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) &&
              TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, height) &&
              TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH) &&
              TIFFSetField(tif, TIFFTAG_XRESOLUTION, static_cast<float>(f->xDpi)) &&
              TIFFSetField(tif, TIFFTAG_YRESOLUTION, static_cast<float>(f->yDpi)) &&
              TIFFSetField(tif, TIFFTAG_PAGENUMBER, static_cast<uint16_t>(f->index), static_cast<uint16_t>(0));
    if (!ok) return RASTERPACK_WRITE_FAILED;
    // The encoder yields finished Group 4 data, so it is written raw rather than through libtiff's
    // codec.
    t->encoder.Encode(f->bits, f->width, f->height, width / 8, &t->strip);
    const tmsize_t size = static_cast<tmsize_t>(t->strip.size());
    if (TIFFWriteRawStrip(tif, 0, t->strip.data(), size) != size) return RASTERPACK_WRITE_FAILED;
    // Writing the directory closes this page; the next AddFrame sets its tags on a fresh
    // directory.
    if (!TIFFWriteDirectory(tif)) return RASTERPACK_WRITE_FAILED;
    return RASTERPACK_OK;
}

extern "C" int __cdecl CloseTiff(void* handle)
{
    auto* t = static_cast<TiffFile*>(handle);
    if (!t) return RASTERPACK_BAD_ARGUMENT;
    if (t->tiff) TIFFClose(t->tiff);  // flushes a pending directory through WriteProc
    // The result reflects only CloseHandle.
    BOOL closed = CloseHandle(t->file);
    delete t;
    return closed ? RASTERPACK_OK : RASTERPACK_WRITE_FAILED;
}
