// Page imaging: the rendered gray page turned and centred on a white fax page, reduced, sharpened and
// halftoned into the 1-bit fax frame, in the record's imaging buffers.
#pragma once
#include "FaxDriver.h"

extern const BYTE DitherMatrixD[16][16];
extern const BYTE SuperfineMatrixS[16][16];
// Turns the width x height page counter-clockwise into `out`: output row i is source column width - 1 - i read
// top to bottom. Only the first outRows rows and outCols columns of the turned page are written.
BOOL Rotate90_8BPP(const BYTE* bits, int width, int height, LONG stride, BYTE* out, LONG outStride, int outRows,
                   int outCols);
void GetFaxPageSize(const FaxPdev* pdev, int* width, int* height);
void GetFaxPageSizeFor(int resolutionIndex, int faxWidth, int faxHeight, int* width, int* height);
// Where a send page of the given size lies on the fax page: centred, cut to the page when larger.
struct FaxPagePlace {
    int width, height;  // the fax page (GetFaxPageSize)
    int left, top;      // the send page's first pixel on it
    int cols, rows;     // the part of the send page that is on it
};
FaxPagePlace PlaceOnFaxPage(const FaxPdev* pdev, int sendWidth, int sendHeight);
// The white fax page of width x height in the record's imaging buffers, kept for the job: whitened when it is
// allocated or laid out for another size; NULL when memory runs out.
BYTE* FaxPageBlock(FaxPdev* pdev, int width, int height);
// The centred page lives in the record's imaging buffers (the next page reuses it); a send page drawn or
// turned in place on it is not copied.
const BYTE* GenerateDestGrayImg(FaxPdev* pdev, const SendPage& sent, int* width, int* height);
BOOL Scale200x100(const BYTE* src, int width, int rows, BYTE* dst);
void sharpenImage(const BYTE* src, BYTE* dst, int width, int height, const int kernel[5][5]);
extern const int KernelA[5][5];
extern const int KernelB[5][5];
void OrderedDither(const BYTE* gray, int width, int height, BYTE* frame);
void SuperfineHalftone(const BYTE* gray, int width, int height, BYTE* frame);
// The whole chain for one centred gray page at the gray row density: the frame of width x faxHeight / 8
// bytes (white where the page does not reach) in the frame block of `buffers`; NULL when memory runs out.
const BYTE* ImageFaxFrame(ImagingBuffers* buffers, const BYTE* gray, int width, int height, int faxHeight,
                          int resolutionIndex);
// Frees the blocks, all but `keep` (the fax page the surface is drawn on, which stays as it is laid out).
void FreeImagingBuffers(ImagingBuffers* buffers, const BYTE* keep = nullptr);
