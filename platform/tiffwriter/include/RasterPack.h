// rasterpack.dll: writes fax frames into a multi-page TIFF file. The graphics driver loads it at run time
// from the printer-driver folder and finds the three operations by name.
#pragma once
#include <windows.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// One fax frame, passed by address to AddFrame.
typedef struct TiffFrame {
    const BYTE* bits;   // 1 bit per pixel, most significant bit first, 1 black, width/8 bytes per row
    int32_t index;      // frames added before this one (0 for the first)
    int32_t reserved;   // 0
    int32_t width;      // pixels, a multiple of 8
    int32_t height;     // rows
    double xDpi;        // horizontal resolution
    double yDpi;        // vertical resolution
} TiffFrame;

// Results of AddFrame and CloseTiff.
enum {
    RASTERPACK_OK = 0,
    RASTERPACK_BAD_ARGUMENT = 1,   // no handle, no bits, or a size the format cannot hold
    RASTERPACK_WRITE_FAILED = 2,   // the TIFF library could not encode or write the frame
};

typedef void* (__cdecl* PFN_OpenTiff)(const char* path);
typedef int (__cdecl* PFN_AddFrame)(void* tiff, const TiffFrame* frame);
typedef int (__cdecl* PFN_CloseTiff)(void* tiff);

// Creates (or truncates) the TIFF file at the ANSI Windows path. NULL when it cannot be created.
void* __cdecl OpenTiff(const char* path);
// Appends the frame as a new page: CCITT Group 4, min-is-white, FillOrder 1, resolution in inches,
// PageNumber (index, 0). 0 on success.
int __cdecl AddFrame(void* tiff, const TiffFrame* frame);
// Completes the file and frees the handle. 0 on success.
int __cdecl CloseTiff(void* tiff);

#ifdef __cplusplus
}
static_assert(sizeof(TiffFrame) == 40 && offsetof(TiffFrame, index) == 8 && offsetof(TiffFrame, width) == 16 &&
              offsetof(TiffFrame, xDpi) == 24 && offsetof(TiffFrame, yDpi) == 32, "TiffFrame is 40 bytes");
#endif
