#include "GifFrames.h"

#include <cstring>

namespace qo::status {

namespace {

unsigned U16At(const BYTE* p) { return p[0] | (p[1] << 8); }

// Size of a colour table given the packed flags of a screen or image descriptor (0 without a table).
size_t ColorTableBytes(BYTE flags) { return (flags & 0x80) ? 3u * (1u << ((flags & 7) + 1)) : 0; }

// Passes over data sub-blocks starting at pos (each a length byte and that many bytes, up to and including
// the zero-length terminator). Answers the position after the terminator, or 0 when they run past size.
size_t SkipSubBlocks(const BYTE* data, size_t size, size_t pos)
{
    while (pos < size) {
        BYTE length = data[pos];
        pos += 1 + length;
        if (length == 0)
            return pos <= size ? pos : 0;
    }
    return 0;
}

// The length of the block at pos, 0 when it is not a block a frame may contain or run past the data. kind
// receives the block's kind: 0x2C image, 0xF9 graphic control, 0xFE/0xFF other extension, 0x01 plain text,
// 0x3B trailer.
size_t BlockLength(const BYTE* data, size_t size, size_t pos, BYTE& kind)
{
    kind = 0;
    if (pos >= size)
        return 0;
    size_t end = 0;
    if (data[pos] == 0x3B) {
        kind = 0x3B;
        return 1;
    }
    if (data[pos] == 0x2C) {
        kind = 0x2C;
        if (pos + 11 > size)
            return 0;
        size_t lzw = pos + 10 + ColorTableBytes(data[pos + 9]);
        if (lzw + 1 > size)
            return 0;
        end = SkipSubBlocks(data, size, lzw + 1);
    } else if (data[pos] == 0x21 && pos + 2 <= size) {
        kind = data[pos + 1];
        switch (kind) {
        case 0xF9:
            end = pos + 8;
            break;
        case 0x01:
            end = pos + 15 <= size ? SkipSubBlocks(data, size, pos + 15) : 0;
            break;
        case 0xFE:
            end = SkipSubBlocks(data, size, pos + 2);
            break;
        case 0xFF:
            end = pos + 14 <= size ? SkipSubBlocks(data, size, pos + 14) : 0;
            break;
        default:
            kind = 0;
            return 0;
        }
    } else {
        return 0;
    }
    if (end == 0 || end > size)
        return 0;
    return end - pos;
}

}  // namespace

bool ReadGifScreen(const BYTE* data, size_t size, GifScreen& screen)
{
    screen = {};
    if (!data || size < 13 || std::memcmp(data, "GIF", 3) != 0 ||
        (std::memcmp(data + 3, "87a", 3) != 0 && std::memcmp(data + 3, "89a", 3) != 0))
        return false;
    screen.width = static_cast<int>(U16At(data + 6));
    screen.height = static_cast<int>(U16At(data + 8));
    screen.colorTableSize = ColorTableBytes(data[10]);
    screen.headerSize = 13 + screen.colorTableSize;
    return screen.headerSize <= size;
}

std::vector<GifFrameSpan> FindGifFrames(const BYTE* data, size_t size, const GifScreen& screen)
{
    std::vector<GifFrameSpan> frames;
    size_t pos = screen.headerSize;
    GifFrameSpan frame;
    bool haveControl = false;
    for (;;) {
        BYTE kind = 0;
        size_t length = BlockLength(data, size, pos, kind);
        if (length == 0 || kind == 0x3B || kind == 0x01)
            break;
        if (kind == 0xF9) {
            frame = {};
            frame.begin = pos;
            frame.disposal = (data[pos + 3] >> 2) & 7;
            frame.delay = static_cast<int>(U16At(data + pos + 4));
            haveControl = true;
        } else if (kind == 0x2C) {
            if (!haveControl) {
                frame = {};
                frame.begin = pos;
            }
            frame.left = static_cast<int>(U16At(data + pos + 1));
            frame.top = static_cast<int>(U16At(data + pos + 3));
            frame.width = static_cast<int>(U16At(data + pos + 5));
            frame.height = static_cast<int>(U16At(data + pos + 7));
            frame.end = pos + length;
            frames.push_back(frame);
            haveControl = false;
        }
        pos += length;
    }
    return frames;
}

std::vector<BYTE> BuildFrameGif(const BYTE* data, const GifScreen& screen, const GifFrameSpan& frame)
{
    std::vector<BYTE> gif;
    gif.reserve(screen.headerSize + (frame.end - frame.begin) + 1);
    gif.insert(gif.end(), data, data + screen.headerSize);
    gif.insert(gif.end(), data + frame.begin, data + frame.end);
    gif.push_back(0x3B);
    return gif;
}

DWORD FrameWaitMs(int delay) { return delay > 4 ? static_cast<DWORD>(delay) * 10 : 100; }

}  // namespace qo::status
