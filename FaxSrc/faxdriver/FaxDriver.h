// The fax graphics driver: device record, job record and the steps of its page path.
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

// Private escapes between the fax user interface and this driver.
constexpr ULONG FAXESC_FILESIZEOUT = 101;
constexpr ULONG FAXESC_CANCEL = 102;
constexpr ULONG FAXESC_SETPREFIX = 103;

// Fax resolution indexes and paper classes.
enum FaxResolution { kStandard = 0, kFine = 1, kSuperfine = 2, k300Dpi = 3 };
enum FaxPaperClass { kA4 = 0, kLetter = 1, kLegal = 2 };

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
    const BYTE* sendBits;  // where QoSendPage left the send page (a turned page lies on the fax page already)
    LONG sendStride;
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

// ---- Trace ----------------------------------------------------------------------------------------------------------
void InitFaxDrvTrace();
void FaxDrvTrace(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
void FaxDrvWrite(const char* text);
void DumpRawPage(const BYTE* bytes, size_t count);
// The same for rows that lie `stride` bytes apart, written back to back.
void DumpRawRows(const BYTE* first, int width, int height, LONG stride);
bool FaxDrvTracing();
// Lets tests point the trace at a folder without the registry; empty switches tracing off.
void SetFaxDrvTraceFolder(const char* folder);

// ---- Life cycle --------------------------------------------------------------------------------------------------------
BOOL bValidatePDEV(const FaxPdev* pdev);
FaxPdev* ValidatePDEVFromSurfObj(SURFOBJ* pso);
BOOL SendEntiePage(FaxPdev* pdev, int kind);
// The page turned (landscape) and sized for sending; the start of DrvSendPage.
void QoSendPage(FaxPdev* pdev);
// Turns the width x height page counter-clockwise into `out`: output row i is source column width - 1 - i read
// top to bottom. Only the first outRows rows and outCols columns of the turned page are written.
BOOL Rotate90_8BPP(const BYTE* bits, int width, int height, LONG stride, BYTE* out, LONG outStride, int outRows,
                   int outCols);
// Gives up the job's TIFF, rasterpack module and files (after a finished or an aborted document).
void EndFaxJobState(FaxPdev* pdev);
// Removes the hand-off files and TIFFs of jobs that ended without cleaning up (their process died): files of
// the work folder that the spooler no longer has a job for and that nobody wrote for ten minutes.
void RemoveFilesOfEndedJobs(FaxPdev* pdev);

// ---- Geometry and settings ------------------------------------------------------------------------------------------
struct FaxPaperRow {
    int16_t code;
    int32_t width, height;  // 0.1 mm
    int32_t manualFeed;
};
extern const FaxPaperRow FaxPaperTable[];
extern const int32_t FaxPageTable[3][4][2];
BOOL FillDevData(FaxPdev* pdev, DEVMODEW* pdm, LPWSTR deviceName);
BOOL VaildateSetUIData(DEVMODEW* pdm);
void CalcPaperSize(FaxPdev* pdev, const DEVMODEW* pdm);
int GetPaperArrayIndex(int16_t code, const FaxPaperRow* table);
BOOL FillDevCaps(FaxPdev* pdev, ULONG cj, void* gdiInfo);
BOOL FillDevInfo(FaxPdev* pdev, ULONG cj, DEVINFO* devInfo);
// The private part of a DEVMODE, NULL when dmSize or dmDriverExtra do not cover the fields used here.
BYTE* PrivatePart(const DEVMODEW* pdm);

// ---- Imaging -----------------------------------------------------------------------------------------------------------
extern const BYTE DitherMatrixD[16][16];
extern const BYTE SuperfineMatrixS[16][16];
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
const BYTE* GenerateDestGrayImg(FaxPdev* pdev, int* width, int* height);
BOOL GrayImg2Tiff(FaxPdev* pdev, const BYTE* gray, int width, int height);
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

// ---- Job assembly --------------------------------------------------------------------------------------------------------
void* MemAllocRetry(size_t bytes);
void MemFree(void* block);
BOOL WritePrinterRetry(HANDLE printer, const void* bytes, DWORD count, DWORD* written);
BOOL CompressPage(FaxPdev* pdev);
BOOL InitFaxJob(FaxPdev* pdev);
BOOL ParseFaxInfoFile(const char* path, FaxPdev* pdev);
BOOL GetQuorelDir(char* folder, size_t size);
BOOL StartFaxJob(FaxPdev* pdev);
BOOL CheckTiffSize(FaxPdev* pdev, const char* path);
BOOL SendFaxJob(HANDLE printer, const FaxSettings* settings, const BYTE* tiff, DWORD tiffBytes);
void CancelSpoolerJob(FaxPdev* pdev);
ULONG FaxEscape(FaxPdev* pdev, SURFOBJ* pso, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut);

// ---- N-up and page cache ------------------------------------------------------------------------------------------------
int NupFit(int a, int b, int* p, int* q);
double NupScaleFactor(const FaxPdev* pdev);
BOOL Nup_Init(FaxPdev* pdev);
BOOL Nup_GetEntiePage(FaxPdev* pdev, int kind);
BOOL SP_Init(FaxPdev* pdev);
BOOL SP_Send(FaxPdev* pdev);
BOOL IsCaching(const FaxPdev* pdev);
void CloseNupAndCacheFiles(FaxPdev* pdev);
BOOL ResetNupAndCache(FaxPdev* oldPdev, FaxPdev* newPdev);
