/*
 * Builds GIF byte streams in memory with giflib's encoder and reads them back with its decoder,
 * both through callbacks that move bytes between giflib and a std::vector. EncodeGif writes a
 * screen descriptor with a global colour table and a looping application block. For each frame it
 * then writes a graphic control extension, an image descriptor with an optional local table, and
 * the frame's rows. DecodeGif slurps the whole stream and copies each image's rectangle, pixels,
 * colour table in effect, delay and disposal into plain structs. StagePath builds a backslash path
 * to a staged file for the Windows side.
 */
#include "GifTestData.h"

#include "QoWide.h"

#include <gif_lib.h>

#include <cstdlib>

#include <cstring>

namespace giftest {

namespace {

// Read cursor handed to giflib as UserData: the source vector and how many of its bytes have been
// consumed so far.
struct Reader {
    const std::vector<BYTE>* data;
    size_t pos;
};

int WriteToVector(GifFileType* gif, const GifByteType* bytes, int length)
{
    // UserData is the output vector passed to EGifOpen; every block giflib writes is appended, and
    // returning the full length reports no short write.
    auto* out = static_cast<std::vector<BYTE>*>(gif->UserData);
    out->insert(out->end(), bytes, bytes + length);
    return length;
}

int ReadFromVector(GifFileType* gif, GifByteType* bytes, int length)
{
    auto* in = static_cast<Reader*>(gif->UserData);
    // Clamps the request to what is left, so a truncated stream yields fewer bytes, and 0 at its
    // end, instead of reading past the vector.
    size_t n = std::min(static_cast<size_t>(length), in->data->size() - in->pos);
    std::memcpy(bytes, in->data->data() + in->pos, n);
    in->pos += n;
    return static_cast<int>(n);
}

ColorMapObject* MakeMap(const std::vector<Rgb>& colors)
{
    // GIF colour tables hold a power of two entries, at least 2: 4 colours give 4 entries, 5 give
    // 8 with entries 5 to 7 black, and none give 2 black entries.
    int count = 2;
    while (count < static_cast<int>(colors.size()))
        count *= 2;
    ColorMapObject* map = GifMakeMapObject(count, nullptr);
    for (int i = 0; i < count; ++i) {
        Rgb c = i < static_cast<int>(colors.size()) ? colors[i] : Rgb{ 0, 0, 0 };
        map->Colors[i] = { c.r, c.g, c.b };
    }
    return map;
}

}  // namespace

FrameSpec SolidFrame(int left, int top, int width, int height, BYTE index, int delay, int disposal)
{
    // Aggregate order follows FrameSpec, so delay and disposal come before the pixels; the empty
    // last member leaves the frame on the global table.
    return { left, top, width, height, delay, disposal, std::vector<BYTE>(static_cast<size_t>(width) * height, index), {} };
}

std::vector<BYTE> EncodeGif(int width, int height, const std::vector<Rgb>& colors, const std::vector<FrameSpec>& frames)
{
    std::vector<BYTE> out;
    int error = 0;
    // Bytes reach `out` only through WriteToVector; a failed open returns an empty vector.
    GifFileType* gif = EGifOpen(&out, WriteToVector, &error);
    if (!gif)
        return {};
    // Selects the GIF89a header, which the extension blocks below belong to.
    EGifSetGifVersion(gif, true);
    ColorMapObject* global = MakeMap(colors);
    EGifPutScreenDesc(gif, width, height, 8, 0, global);
    GifFreeMapObject(global);
    const GifByteType loop[] = { 1, 0, 0 };
    EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE);
    EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0");
    EGifPutExtensionBlock(gif, 3, loop);
    EGifPutExtensionTrailer(gif);
    for (size_t i = 0; i < frames.size(); ++i) {
        const FrameSpec& f = frames[i];
        // The comment block is written only between the first and second frame, so a reader must
        // skip a non-image block mid-stream.
        if (i == 1)
            EGifPutComment(gif, "second frame follows");
        GraphicsControlBlock gcb = {};
        gcb.DisposalMode = f.disposal;
        gcb.DelayTime = f.delay;
        // No transparent index, so each frame paints every pixel of its rectangle.
        gcb.TransparentColor = NO_TRANSPARENT_COLOR;
        GifByteType ext[4];
        EGifGCBToExtension(&gcb, ext);
        EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, ext);
        ColorMapObject* local = f.localColors.empty() ? nullptr : MakeMap(f.localColors);
        EGifPutImageDesc(gif, f.left, f.top, f.width, f.height, false, local);
        if (local)
            GifFreeMapObject(local);
        // Rows go top to bottom, non-interlaced; pixels must hold at least width * height indices,
        // row y starting at y * width.
        for (int y = 0; y < f.height; ++y)
            EGifPutLine(gif, const_cast<GifPixelType*>(f.pixels.data()) + static_cast<size_t>(y) * f.width, f.width);
    }
    // Closing writes the trailer; only after this is `out` a complete file.
    EGifCloseFile(gif, &error);
    return out;
}

DecodedGif DecodeGif(const std::vector<BYTE>& data)
{
    DecodedGif result;
    Reader reader = { &data, 0 };
    int error = 0;
    GifFileType* gif = DGifOpen(&reader, ReadFromVector, &error);
    if (!gif)
        return result;
    // DGifSlurp reads every image into SavedImages; on failure the result keeps ok false and no
    // images.
    if (DGifSlurp(gif) != GIF_OK) {
        DGifCloseFile(gif, &error);
        return result;
    }
    result.ok = true;
    result.width = gif->SWidth;
    result.height = gif->SHeight;
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage& saved = gif->SavedImages[i];
        DecodedImage image;
        image.left = saved.ImageDesc.Left;
        image.top = saved.ImageDesc.Top;
        image.width = saved.ImageDesc.Width;
        image.height = saved.ImageDesc.Height;
        image.pixels.assign(saved.RasterBits, saved.RasterBits + static_cast<size_t>(image.width) * image.height);
        // The image's local table when it has one, else the global one; with neither, colors stays
        // empty.
        const ColorMapObject* map = saved.ImageDesc.ColorMap ? saved.ImageDesc.ColorMap : gif->SColorMap;
        for (int c = 0; map && c < map->ColorCount; ++c)
            image.colors.push_back({ map->Colors[c].Red, map->Colors[c].Green, map->Colors[c].Blue });
        GraphicsControlBlock gcb;
        // Without a graphic control extension the image keeps delay -1 and disposal 0.
        if (DGifSavedExtensionToGCB(gif, i, &gcb) == GIF_OK) {
            image.delay = gcb.DelayTime;
            image.disposal = gcb.DisposalMode;
        }
        result.images.push_back(std::move(image));
    }
    // Closing frees giflib's images, which is why everything needed is copied out above first.
    DGifCloseFile(gif, &error);
    return result;
}

std::u16string StagePath(const char* name)
{
    const char* stage = std::getenv("QO_STAGE_DIR");
    // E.g. QO_STAGE_DIR "/tmp/stage" and name "a.dll" give "Z:\tmp\stage\a.dll"; with the variable
    // unset the result is "Z:.\a.dll".
    std::u16string path = u"Z:" + qo::Widen(stage ? stage : ".") + u"/" + qo::Widen(name);
    for (auto& c : path)
        if (c == u'/')
            c = u'\\';
    return path;
}

}  // namespace giftest
