// Animated GIF pictures split into frames for the status programs: every frame lies inside the file, and
// giflib (nobody's code here) reads each frame GIF that the split builds.
#include "FuzzEngine.h"
#include <gif_lib.h>
#include <cstring>
#include "GifFrames.h"

using namespace qo::status;

namespace {

struct Reader {
    const std::vector<BYTE>* bytes;
    size_t pos;
};

int ReadFromMemory(GifFileType* gif, GifByteType* out, int n)
{
    Reader* r = static_cast<Reader*>(gif->UserData);
    size_t left = r->bytes->size() - r->pos;
    size_t take = n < 0 ? 0 : (static_cast<size_t>(n) < left ? static_cast<size_t>(n) : left);
    memcpy(out, r->bytes->data() + r->pos, take);
    r->pos += take;
    return static_cast<int>(take);
}

void Run(const BYTE* data, size_t size)
{
    GifScreen screen;
    if (!ReadGifScreen(data, size, screen)) return;
    FUZZ_CHECK(screen.headerSize == 13 + screen.colorTableSize && screen.headerSize <= size);
    size_t previousEnd = screen.headerSize;
    for (const GifFrameSpan& frame : FindGifFrames(data, size, screen)) {
        FUZZ_CHECK(frame.begin >= previousEnd && frame.begin < frame.end && frame.end <= size);
        previousEnd = frame.end;
        std::vector<BYTE> one = BuildFrameGif(data, screen, frame);
        FUZZ_CHECK(one.size() == screen.headerSize + (frame.end - frame.begin) + 1 && one.back() == 0x3B);
        // giflib walks the frame GIF's blocks as the picture loader will. It decodes a frame whole into memory:
        // frames far beyond any status picture only time the allocator (49487 x 39895 pixels took more than
        // the hang limit under the sanitizer), so they stop at the split.
        if (static_cast<long long>(frame.width) * frame.height > (1 << 22)) continue;
        Reader reader{&one, 0};
        int error = 0;
        GifFileType* gif = DGifOpen(&reader, ReadFromMemory, &error);
        if (gif) {
            DGifSlurp(gif);
            DGifCloseFile(gif, &error);
        }
    }
}

}  // namespace

QOFUZZ_MAIN("gif", Run, {"GIF89a", "GIF87a", "\x21\xf9\x04", "\x2c", "\x3b", "\x21\xff\x0bNETSCAPE2.0", "\x21\x01"},
            65536)
