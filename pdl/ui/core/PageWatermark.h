// The watermark drawn at the end of every printed page. The PCL6 rendering driver owns the job's watermark:
// this library asks it for the watermark of the page through private escapes on the printer DC, draws the
// text or bitmap with GDI on the page's DC and brackets the drawing, and each drawing step, with escapes so
// that the rendering driver can treat it as watermark output.
#pragma once
#include <windows.h>
#include <cstddef>
#include <cstdint>

// Private escapes of the PCL6 rendering driver (ExtEscape on the printer DC).
constexpr int DRVESC_PAGE_DC = 6002;            // in: the page's HDC value, 8 bytes
constexpr int DRVESC_GET_WATERMARK = 20481;     // out: WatermarkEscapeData
constexpr int DRVESC_WATERMARK_BEGIN = 20482;
constexpr int DRVESC_WATERMARK_BAND = 20483;    // in: WatermarkBandRecord, or nothing
constexpr int DRVESC_WATERMARK_END = 20484;
constexpr int DRVESC_GET_PAGE_INFO = 20492;     // out: one 32-bit value (0 when nothing comes back)

#pragma pack(push, 1)

// The page's watermark as the rendering driver gives it (3236 bytes, little-endian). The driver's text area
// is 512 bytes from offset 124, so it runs on into the face field at 524: only the 200 units before the face
// are text.
struct WatermarkEscapeData {
    uint32_t draw;              // 0: no watermark on this page
    BYTE reserved4[120];
    WCHAR text[200];
    WCHAR faceOrPath[260];      // font face (32 characters) for text, bitmap file path for a bitmap
    BYTE reserved1044[4];
    uint32_t color;             // RGB of the text
    BYTE reserved1052[70];
    int16_t size;               // points for text, scale percent for a bitmap
    BYTE reserved1124[8];
    int16_t position;           // 1..9 a 3 x 3 grid (1 top-left ... 9 bottom-right), 10 free position
    int16_t angle;              // degrees
    BYTE kind;                  // 0 text, other values bitmap
    BYTE reserved1137[3];
    BYTE italic;
    BYTE bold;
    BYTE doubled;               // text and frame filled twice; a bitmap drawn with SRCAND
    BYTE frame;                 // 0 none, 1 circle, 2 rectangle
    uint32_t tiled;             // repeat over the whole page
    int32_t xPercent;           // free position (10), 50 = centre
    int32_t yPercent;
    BYTE reserved1156[2080];
};

// One drawing step of a tiled watermark (nine 32-bit values).
struct WatermarkBandRecord {
    int32_t v[9];
};

#pragma pack(pop)

static_assert(sizeof(WatermarkEscapeData) == 3236, "the rendering driver's watermark record");
static_assert(offsetof(WatermarkEscapeData, text) == 124 && offsetof(WatermarkEscapeData, faceOrPath) == 524 &&
                  offsetof(WatermarkEscapeData, color) == 1048 && offsetof(WatermarkEscapeData, size) == 1122 &&
                  offsetof(WatermarkEscapeData, position) == 1132 && offsetof(WatermarkEscapeData, angle) == 1134 &&
                  offsetof(WatermarkEscapeData, kind) == 1136 && offsetof(WatermarkEscapeData, italic) == 1140 &&
                  offsetof(WatermarkEscapeData, frame) == 1143 && offsetof(WatermarkEscapeData, tiled) == 1144 &&
                  offsetof(WatermarkEscapeData, xPercent) == 1148 && offsetof(WatermarkEscapeData, yPercent) == 1152,
              "watermark record offsets");
static_assert(sizeof(WatermarkBandRecord) == 36, "band record");

// The watermark of one page: asks the rendering driver for it and draws it on hdc between
// DRVESC_WATERMARK_BEGIN and DRVESC_WATERMARK_END. Called at the end of each page (after DRVESC_PAGE_DC).
// Returns 1 when a watermark was drawn, 0 when the page has none. The DC is left as it was found.
int RenderPageWatermark(HDC hdc);

// The text watermark of data on the page rectangle (a bitmap watermark goes to DrawImageWatermark).
// pageInfo is the value of DRVESC_GET_PAGE_INFO; scale multiplies the font height.
void DrawTextWatermark(HDC hdc, const RECT& page, const WatermarkEscapeData& data, uint32_t pageInfo, double scale,
                       SIZE pageSize);
void DrawImageWatermark(HDC hdc, const RECT& page, const WatermarkEscapeData& data);

// style bit 0 bold, bit 1 italic; escapement in tenths of a degree. The caller deletes the font.
HFONT CreateWatermarkFont(HDC hdc, const WCHAR* face, int tenthsOfPoint, int style, int escapement);

// The steps of the drawing that callers and tests name.
int WatermarkAngleTenths(int degrees);           // 0..3599
int WatermarkFontTenths(int points, double scale);
