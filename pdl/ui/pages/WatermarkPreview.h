// The small picture of a sheet with its watermark that the Watermark page and the watermark dialogs show: a
// page frame on white with the text mark (face, size mapped to preview pixels, angle, grey level, frame,
// position, tiling) or the bitmap mark (grey, lightened, scaled, tiled). Everything is drawn into a memory
// bitmap and reaches the control with one copy. The print-time watermark is another drawing (PageWatermark).
#pragma once
#include "Pcl6Devmode.h"

#include <windows.h>

// The text mark's font size parameter f for a size in points on a screen of logPixelsX dots per inch.
int PreviewFontSize(int points, int logPixelsX);
// The angle in tenths of a degree, 0..3599 (negative angles count from 3600).
int PreviewEscapement(int angle);
// lfHeight of the preview font of parameter f for logical height units of logPixelsY per inch (the DC's
// mapping left aside).
int PreviewFontHeight(int f, int logPixelsY);
// The text colour of a density: four greys, black for any other value.
COLORREF PreviewDensityColour(int density);

// Where the text mark goes in a page of W x H pixels, for a text extent cx x cy in the preview font.
struct TextMarkLayout {
    int t = 0;                 // escapement in tenths of a degree
    bool negative = false;     // t > 900: the box is placed from its right side
    double c = 1, s = 0;       // |cos| and |sin| of the angle
    int ex = 0, ey = 0;        // widening of an italic text, plus the padding of a rectangle frame
    int cx = 0, cy = 0;        // the text extent with them
    double bareW = 0, bareH = 0;   // rotated extent of the text before any rectangle padding
    int penWidth = 1;
    int inset = 4;             // distance of a grid position from the page's edge
    bool circle = false;
    bool framed = false;       // a circle or a rectangle: a tiled grid keeps the pen's width between cells
    bool tiled = false;
    int boxW = 0, boxH = 0;    // the mark's box (a square of the circle's diameter for a circle)
    int columns = 1, rows = 1; // the grid of a tiled mark
    int x0 = 0, y0 = 0;        // the box of column 0, row 0: its left side (right side when negative), top
    POINT shift = {0, 0};      // the free position's offset
};
// Lays out a text mark: record fields as stored, W x H the page, cx x cy the extent of the text, length its
// number of characters. A tiled mark whose box is empty gets no columns and no rows.
TextMarkLayout LayoutTextMark(const WatermarkRecord& record, int W, int H, int cx, int cy, int length);
// The box corner (P, M) of one cell of the grid.
POINT TextMarkBoxCorner(const TextMarkLayout& layout, int column, int row);
// The point at which the text is drawn in the box with corner (P, M).
POINT TextMarkReferencePoint(const TextMarkLayout& layout, POINT corner);

// The bitmap mark's cell for a bitmap of bitmapW x bitmapH pixels on a W x H page at scale percent, in 64-bit
// arithmetic (iw, ih of 0: nothing is drawn).
SIZE PreviewImageCell(int bitmapW, int bitmapH, int W, int H, int scale);
// Centres the source cut of the bitmap on the page at the record's scale, cropping what falls outside: page
// becomes the destination, source the part of the bitmap drawn; an empty page when nothing can be drawn.
void FitCentredImage(RECT* page, RECT* source, const WatermarkRecord& record);
// The lightening table applied to every byte of a bits buffer.
BYTE LightenValue(BYTE value);
void LightenCurve(const BITMAPINFOHEADER& info, BYTE* bits);
// The largest DIB the preview loads (bytes of 24-bit bits).
constexpr uint64_t kPreviewImageMaxBytes = 128ull << 20;

// The preview font: face, parameter f, style bits (1 bold, 2 italic, 4 underline, 8 strike out), escapement.
HFONT CreatePreviewFont(HDC dc, const WCHAR* face, int f, int style, int escapement);
// The bitmap mark on the page rectangle; false when the bitmap could not be loaded.
bool DrawPreviewImageMark(HDC dc, const RECT& page, const WatermarkRecord& record);
// The mark of the record on the page rectangle; origin is the inner offset of the page's white.
void DrawWatermarkContent(HDC dc, POINT origin, const RECT& page, WatermarkRecord& record);
// Draws the preview into the control at once and validates it. The orientation is the caller's choice of
// control (portrait 117 x 163, landscape 155 x 119) and is not otherwise used.
void DrawWatermarkPreview(HWND control, int orientation, const WatermarkRecord& record);
// The same picture into dc at the client size given (for the control's own drawing and for tests); a mirrored
// dc gets the picture unmirrored, as the sheet prints.
void DrawWatermarkPicture(HDC dc, SIZE client, const WatermarkRecord& record);
