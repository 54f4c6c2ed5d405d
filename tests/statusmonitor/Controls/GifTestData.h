// Animated GIFs for the control tests, written by giflib's encoder (an encoder we did not write), and
// giflib's decoder to read frames back.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace giftest {

struct Rgb {
    BYTE r, g, b;
};

struct FrameSpec {
    int left, top, width, height;
    int delay;                     // hundredths of a second
    int disposal;                  // 0..3
    std::vector<BYTE> pixels;      // width * height colour indices
    std::vector<Rgb> localColors;  // empty: the global colour table
};

// A GIF89a with a global colour table, a looping application extension, a comment before the second frame
// and one graphic control extension per frame.
std::vector<BYTE> EncodeGif(int width, int height, const std::vector<Rgb>& colors, const std::vector<FrameSpec>& frames);

// A frame of one colour index.
FrameSpec SolidFrame(int left, int top, int width, int height, BYTE index, int delay, int disposal);

// What giflib reads from a GIF.
struct DecodedImage {
    int left, top, width, height;
    std::vector<BYTE> pixels;
    std::vector<Rgb> colors;  // the colour table in effect for the image
    int delay = -1;
    int disposal = 0;
};
struct DecodedGif {
    bool ok = false;
    int width = 0, height = 0;
    std::vector<DecodedImage> images;
};
DecodedGif DecodeGif(const std::vector<BYTE>& data);

// The Windows path of a file of the stage (QO_STAGE_DIR).
std::u16string StagePath(const char* name);

}  // namespace giftest
