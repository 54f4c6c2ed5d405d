// The fax graphics driver's device record and job record, and the constants they hold. The steps of the page
// path are declared one concern a header beside their sources (PageImaging.h, FaxJob.h, ...).
#pragma once
#include <windows.h>
#include <winspool.h>

#include "QoGraphicsDdi.h"
#include "RasterPack.h"

#include <stdint.h>

// ---- Constants --------------------------------------------------------------------------------------------------
constexpr ULONG kPdevBeginId = 0x73745044;    // "DPts"
constexpr ULONG kPdevEndId = 0x656e5044;      // "DPne"
constexpr ULONG kPrivSignature = 0x56495250;  // "PRIV"
constexpr ULONG kHookFlags = 0x385FF;
constexpr int kMaxNumbers = 99;
constexpr int kNumberBytes = 32;
constexpr DWORD kTiffSizeLimit = 12582912;  // 12 MiB, the largest job TIFF the device takes
constexpr int kCacheSlots = 3000;

// Fax resolution indexes and paper classes.
enum FaxResolution { kStandard = 0, kFine = 1, kSuperfine = 2, k300Dpi = 3 };
enum FaxPaperClass { kA4 = 0, kLetter = 1, kLegal = 2 };

// Why the page path is asked to send: a page has ended, the document has, or a reset flushes the N-up sheet.
enum SendKind { kPageEnd = 1, kDocumentEnd = 2, kResetFlush = 3 };

// The page the page path sends, as QoSendPage leaves it: width x height gray bytes, each row `stride` bytes
// after the one before (a turned page lies on the fax page already).
struct SendPage {
    const BYTE* bits;
    int32_t width, height;
    LONG stride;
};

// Offsets of the driver-private fields, counted from the start of the private part.
namespace priv {
constexpr int kSignature = 0, kVersion = 4, kOutputFormat = 6, kReverse = 10, kPercentage = 276, kNup = 280,
              kNupOrder = 282, kText = 336, kOption = 1952, kScale = 1956;
constexpr int kUsedBytes = 1958;  // the private part must reach past the last field this driver uses
constexpr int kSize = 4844;
}  // namespace priv

#pragma pack(push, 1)
struct FaxSettings {
    BYTE resolution;
    BYTE phoneNumberCount;
    char numbers[kMaxNumbers][kNumberBytes];
};
#pragma pack(pop)
static_assert(sizeof(FaxSettings) == 2 + 99 * 32, "FaxSettings wire record");

struct FaxJobBlock {
    int32_t coverFlag;
    char coverFileName[128];
    int16_t paperClass;
    int16_t resolutionIndex;
    SYSTEMTIME jobTime;
    HMODULE rasterpack;
    void* tiff;
    int32_t faxPageWidth, faxPageHeight;
    double xDpi, yDpi;
    PFN_OpenTiff pfnOpenTiff;
    PFN_CloseTiff pfnCloseTiff;
    PFN_AddFrame pfnAddFrame;
    FaxSettings settings;
    uint32_t fileSizeOut;
    char jobPrefix[32];
};

// A page-sized block of the imaging chain, kept from page to page (bytes: its size as allocated).
struct ImagingBlock {
    BYTE* bits;
    size_t bytes;
};
// The blocks every page goes through, allocated at the first page that needs them and kept for the job.
struct ImagingBuffers {
    ImagingBlock page;    // the white fax page the send page is centred on
    int32_t pageWidth, pageHeight;  // the fax page it is laid out for (0 x 0 before its first use)
    ImagingBlock scaled;  // standard resolution: the page with its rows averaged in pairs
    ImagingBlock sharp;   // the sharpened page
    ImagingBlock frame;   // the 1-bit fax frame
};

struct NupSubPage {
    uint32_t rowBytes, rows, reserved1, reserved2, fileOffset;
};

struct FaxPdev {
    ULONG beginId;
    ULONG size;
    HANDLE printer;
    DWORD jobId;
    HPALETTE palette;
    HDEV engineDevice;
    HBITMAP drawingBitmap;
    HSURF deviceSurface;
    SURFOBJ* lockedBitmap;
    int32_t framesAdded;
    int32_t pagesSent;
    SURFOBJ* lastSurface;
    ULONG bitmapFormat;
    BYTE* surfaceBits;
    ULONG surfaceBytes;
    LONG surfaceStride;  // bytes from one surface row to the next: the fax page's width when drawn in place on it
    BYTE* surfaceBlock;  // the block the surface lies in: its own, or the fax page of the imaging buffers
    BYTE* composition;
    int32_t renderedWidth, renderedHeight;
    int32_t sendWidth, sendHeight;
    int16_t paperId;
    int32_t entireWidth, entireHeight;
    int32_t printableWidth, printableHeight;
    int32_t renderX, renderY;
    // N-up
    int32_t nup;
    HANDLE nupFile;
    char nupFileName[MAX_PATH];
    int32_t nupLayout;
    int32_t sheetPosition;
    int32_t subPageIndex;
    NupSubPage subPages[9];
    double scale;
    double userScale;
    int32_t orientation;
    // page cache
    int32_t copies;
    BOOL collate;
    BOOL reverse;
    HANDLE cachePagesFile;
    HANDLE cacheHeadFile;
    uint32_t cacheFlags;
    uint32_t cacheSizes[kCacheSlots];
    char cachePagesName[MAX_PATH];
    char cacheHeadName[MAX_PATH];
    BYTE poster;
    BYTE bandCounter;
    BYTE duplexMode;
    int32_t banding;
    int32_t cancelled;
    ULONG documentFlags;
    ImagingBuffers imaging;
    ULONG endId;
    FaxJobBlock job;
};

constexpr ULONG kDocStarted = 1;
