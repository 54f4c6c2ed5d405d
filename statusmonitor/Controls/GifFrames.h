// Splitting an animated GIF (87a or 89a) into stand-alone one-frame GIFs that the system's picture loader
// reads: the blocks are passed over by their lengths only; the image data is never decoded here.
#pragma once
#include <windows.h>
#include <cstddef>
#include <vector>

namespace qo::status {

// The logical screen of a GIF.
struct GifScreen {
    int width = 0;
    int height = 0;
    size_t colorTableSize = 0;  // bytes of the global colour table
    size_t headerSize = 0;      // 13 + colorTableSize: where the first block starts
};

// One image of a GIF: where its bytes lie and how it is shown.
struct GifFrameSpan {
    size_t begin = 0;  // its graphic control extension, or its image descriptor when it has none
    size_t end = 0;    // one past the last byte of its image data
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    int delay = -1;    // hundredths of a second; -1 without a graphic control extension
    int disposal = 0;  // 0..7
};

// TRUE when data starts with "GIF87a" or "GIF89a" and holds a whole logical screen descriptor and its
// global colour table.
bool ReadGifScreen(const BYTE* data, size_t size, GifScreen& screen);

// The images of a GIF in order. The walk stops at the trailer, at a plain text extension, at an unknown
// block and at a block that does not lie wholly inside the data; the images found before stay.
std::vector<GifFrameSpan> FindGifFrames(const BYTE* data, size_t size, const GifScreen& screen);

// A GIF of its own for one image: the source's header and global colour table, the frame's bytes and the
// trailer.
std::vector<BYTE> BuildFrameGif(const BYTE* data, const GifScreen& screen, const GifFrameSpan& frame);

// The wait after showing a frame: delay x 10 ms, and 100 ms for a delay below 5 hundredths.
DWORD FrameWaitMs(int delay);

}  // namespace qo::status
