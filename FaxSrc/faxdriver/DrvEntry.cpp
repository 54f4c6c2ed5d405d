// Driver entry points: enabling, the device record and its surface, documents and pages, banding.
#include "DrvEntry.h"

#include "DrawHooks.h"
#include "DrvMemory.h"
#include "DrvTrace.h"
#include "FaxEscape.h"
#include "FaxJob.h"
#include "JobStream.h"
#include "NupCache.h"
#include "PageGeometry.h"
#include "PageImaging.h"
#include "PdevCheck.h"
#include "WorkFolder.h"

#include <cstring>


namespace {

// The module instance recorded by DllEntryPoint at process attach.
HINSTANCE g_module;
// Process-wide locks: one page send at a time and one document end at a time, whatever device
// record the call is for. DrvEnableDriver creates them and DrvDisableDriver deletes them.
CRITICAL_SECTION g_sendPageLock, g_endDocLock;
// Set once both locks exist. It keeps a repeated DrvEnableDriver from initialising them twice and
// DrvDisableDriver from deleting locks that were never made.
bool g_locksReady = false;

// Pairs a DDI index with its entry point, cast to the generic PFN that a DRVFN entry holds.
#define HOOK(index, fn) {index, reinterpret_cast<PFN>(fn)}
// The hook table DrvEnableDriver hands to the engine; each entry tells the engine which function
// answers that DDI index.
const DRVFN g_hooks[] = {
    HOOK(INDEX_DrvDisableDriver, DrvDisableDriver),   HOOK(INDEX_DrvEnablePDEV, DrvEnablePDEV),
    HOOK(INDEX_DrvResetPDEV, DrvResetPDEV),           HOOK(INDEX_DrvCompletePDEV, DrvCompletePDEV),
    HOOK(INDEX_DrvDisablePDEV, DrvDisablePDEV),       HOOK(INDEX_DrvEnableSurface, DrvEnableSurface),
    HOOK(INDEX_DrvDisableSurface, DrvDisableSurface), HOOK(INDEX_DrvLineTo, DrvLineTo),
    HOOK(INDEX_DrvStrokePath, DrvStrokePath),         HOOK(INDEX_DrvStrokeAndFillPath, DrvStrokeAndFillPath),
    HOOK(INDEX_DrvFillPath, DrvFillPath),             HOOK(INDEX_DrvRealizeBrush, DrvRealizeBrush),
    HOOK(INDEX_DrvDitherColor, DrvDitherColor),       HOOK(INDEX_DrvBitBlt, DrvBitBlt),
    HOOK(INDEX_DrvStretchBlt, DrvStretchBlt),         HOOK(INDEX_DrvCopyBits, DrvCopyBits),
    HOOK(INDEX_DrvPlgBlt, DrvPlgBlt),                 HOOK(INDEX_DrvAlphaBlend, DrvAlphaBlend),
    HOOK(INDEX_DrvGradientFill, DrvGradientFill),     HOOK(INDEX_DrvTransparentBlt, DrvTransparentBlt),
    HOOK(INDEX_DrvPaint, DrvPaint),                   HOOK(INDEX_DrvGetGlyphMode, DrvGetGlyphMode),
    HOOK(INDEX_DrvTextOut, DrvTextOut),               HOOK(INDEX_DrvSendPage, DrvSendPage),
    HOOK(INDEX_DrvStartPage, DrvStartPage),           HOOK(INDEX_DrvStartDoc, DrvStartDoc),
    HOOK(INDEX_DrvEndDoc, DrvEndDoc),                 HOOK(INDEX_DrvStartBanding, DrvStartBanding),
    HOOK(INDEX_DrvNextBand, DrvNextBand),             HOOK(INDEX_DrvQueryPerBandInfo, DrvQueryPerBandInfo),
    HOOK(INDEX_DrvEscape, DrvEscape),
};
// Adding or dropping a hook without updating this count fails the build; DrvEnableDriver derives
// the count it reports from the same expression.
static_assert(sizeof g_hooks / sizeof g_hooks[0] == 31, "31 hooks");

// Releases every memory block behind the surface and leaves all surface pointers null and sizes
// zero, so a second call frees nothing twice.
void FreeSurfaceBlocks(FaxPdev* pdev)
{
    // Composition is freed only when it is a block of its own (an N-up sheet); when it equals
    // surfaceBits it is just an alias of the surface.
    if (pdev->composition && pdev->composition != pdev->surfaceBits) MemFree(pdev->composition);
    // When the surface was drawn in place, surfaceBlock is the imaging buffers' fax page; that
    // block is left to FreeImagingBuffers rather than freed here.
    if (pdev->surfaceBlock != pdev->imaging.page.bits) MemFree(pdev->surfaceBlock);
    FreeImagingBuffers(&pdev->imaging);
    pdev->composition = nullptr;
    pdev->surfaceBits = pdev->surfaceBlock = nullptr;
    pdev->surfaceBytes = 0;
    pdev->surfaceStride = 0;
}

// Banding surfaces are one rendered band; other surfaces cover the printable area.
// DrvEnableSurface and WhitenSurface both size by this, so allocation and whitening agree.
SIZEL SurfaceSize(const FaxPdev* pdev)
{
    return pdev->banding ? SIZEL{pdev->renderedWidth, pdev->renderedHeight}
                         : SIZEL{pdev->printableWidth, pdev->printableHeight};
}

// Whitens the surface to gray 255 for the next page. With contiguous rows a single memset covers
// it. When the surface lies in place on a wider fax page, only cx bytes per row are set, leaving
// the fax page's margins alone; for example, 1700-pixel rows on a 1728-byte stride get 1700 bytes
// each.
void WhitenSurface(FaxPdev* pdev)
{
    const SIZEL size = SurfaceSize(pdev);
    if (pdev->surfaceStride == size.cx) {
        memset(pdev->surfaceBits, 255, pdev->surfaceBytes);
        return;
    }
    for (LONG y = 0; y < size.cy; ++y) memset(pdev->surfaceBits + static_cast<size_t>(y) * pdev->surfaceStride, 255, size.cx);
}

// Undoes DrvEnableSurface's engine objects: the lock is dropped before the bitmap it locks is
// deleted. Nulling the fields makes a repeated call a no-op.
void ReleaseSurfaceObjects(FaxPdev* pdev)
{
    if (pdev->lockedBitmap) EngUnlockSurface(pdev->lockedBitmap);
    if (pdev->drawingBitmap) EngDeleteSurface(reinterpret_cast<HSURF>(pdev->drawingBitmap));
    if (pdev->deviceSurface) EngDeleteSurface(pdev->deviceSurface);
    pdev->lockedBitmap = nullptr;
    pdev->drawingBitmap = nullptr;
    pdev->deviceSurface = nullptr;
}


// Sends the page first, then whitens. The send page can point into the surface itself, so
// whitening before the send would blank the page being sent.
void QoEndPage(FaxPdev* pdev, const SendPage& page)
{
    SendEntiePage(pdev, kPageEnd, page);
    if (pdev->surfaceBits)
        WhitenSurface(pdev);
    else
        FaxDrvTrace(1, "! QoEndPage() : pPDev->pGDIImage == NULL.");
}

}  // namespace

// Counts the page and fixes its send size, swapping width and height for landscape; for example,
// rendered 1700 x 2200 is sent as 2200 x 1700. A portrait page is returned as the surface stands.
// A landscape page is turned into the imaging fax page, centred where PlaceOnFaxPage puts it.
SendPage QoSendPage(FaxPdev* pdev)
{
    // Counted before any step that can fail, so a page that fails to turn is still counted.
    ++pdev->pagesSent;
    // Without a composition block the surface itself is what gets sent.
    pdev->composition = pdev->composition ? pdev->composition : pdev->surfaceBits;
    const bool sheet = pdev->composition != pdev->surfaceBits;  // an N-up sheet of its own
    const bool landscape = pdev->orientation == DMORIENT_LANDSCAPE;
    pdev->sendWidth = landscape ? pdev->renderedHeight : pdev->renderedWidth;
    pdev->sendHeight = landscape ? pdev->renderedWidth : pdev->renderedHeight;
    // A sheet or a turned page has the send width as row length, the surface its own stride.
    SendPage sent{pdev->composition, pdev->sendWidth, pdev->sendHeight,
                  sheet || landscape ? pdev->sendWidth : pdev->surfaceStride};
    // Portrait needs no turning: the surface, perhaps already in place on the fax page, goes out
    // with its own stride.
    if (!landscape) return sent;
    // Turned straight onto the fax page the page path sends, centred there; the surface keeps the page as
    // drawn until it is whitened.
    const FaxPagePlace at = PlaceOnFaxPage(pdev, pdev->sendWidth, pdev->sendHeight);
    // Asked for only when there is a drawn surface to turn.
    BYTE* page = pdev->surfaceBits ? FaxPageBlock(pdev, at.width, at.height) : nullptr;
    if (pdev->surfaceBits && !page) {
        FaxDrvTrace(1, "! Rotate90_8BPP: maclloc memory error. ");
        return sent;
    }
    // Skips `top` rows and `left` bytes of the fax page; for example, top 100, left 14 and width
    // 1728 start at byte 172814.
    BYTE* origin = page ? page + static_cast<size_t>(at.top) * at.width + at.left : nullptr;
    // The send page is redirected to the turned copy only when the turn succeeds and the page is
    // not part of an N-up sheet; otherwise `sent` keeps the composition.
    if (Rotate90_8BPP(pdev->surfaceBits, pdev->renderedWidth, pdev->renderedHeight, pdev->surfaceStride, origin,
                      at.width, at.rows, at.cols) &&
        !sheet) {
        sent.bits = origin;
        sent.stride = at.width;
    }
    return sent;
}

namespace {

// The N-up sheet in the composition buffer, as the document's end and a reset send it.
SendPage ComposedSheet(const FaxPdev* pdev)
{
    // Rows are packed sendWidth apart, matching the sendWidth x sendHeight block DrvEnableSurface
    // allocates for the sheet.
    return SendPage{pdev->composition, pdev->sendWidth, pdev->sendHeight, pdev->sendWidth};
}

}  // namespace

// Returns TRUE on every path; a failed compression is reported by cancelling the spooler job
// instead.
BOOL SendEntiePage(FaxPdev* pdev, SendKind kind, const SendPage& page)
{
    // For 2-, 4- and 9-up, Nup_GetEntiePage decides whether the sheet is complete. Otherwise only
    // a page end sends: with nup 1, kDocumentEnd or kResetFlush returns without compressing
    // anything.
    bool ready = (pdev->nup == 2 || pdev->nup == 4 || pdev->nup == 9) ? Nup_GetEntiePage(pdev, kind) : kind == kPageEnd;
    if (!ready) return TRUE;
    if (CompressPage(pdev, page)) {
        // A composition block of its own is whitened here; the surface itself is whitened by QoEndPage.
        if (pdev->composition && pdev->composition != pdev->surfaceBits)
            memset(pdev->composition, 255, static_cast<size_t>(pdev->sendWidth) * pdev->sendHeight);
    } else {
        FaxDrvTrace(1, "! QoEndPage() : CompressAndSend return false.");
        CancelSpoolerJob(pdev);
    }
    return TRUE;
}

// Records the instance at process attach and accepts every reason.
extern "C" BOOL WINAPI DllEntryPoint(HINSTANCE instance, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH) g_module = instance;
    return TRUE;
}

// Trace setup comes first, so every failure below can be traced. The locks are made once per
// process. The engine version and the size of the enable data are then checked before the hook
// table is handed over.
extern "C" BOOL APIENTRY DrvEnableDriver(ULONG iEngineVersion, ULONG cj, DRVENABLEDATA* pded)
{
    InitFaxDrvTrace();
    if (!g_locksReady) {
        if (!InitializeCriticalSectionAndSpinCount(&g_sendPageLock, 0x80000400)) {
            FaxDrvTrace(1, "! DrvEnableDriver: Init critical section objects fail.\n");
            return FALSE;
        }
        // If the second lock fails, the first is deleted so g_locksReady stays false and a later
        // call retries both.
        if (!InitializeCriticalSectionAndSpinCount(&g_endDocLock, 0x80000400)) {
            DeleteCriticalSection(&g_sendPageLock);
            FaxDrvTrace(1, "! DrvEnableDriver: Init critical section objects fail.\n");
            return FALSE;
        }
        g_locksReady = true;
    }
    // Engines older than the NT5 DDI are refused with ERROR_BAD_DRIVER_LEVEL.
    if (iEngineVersion < DDI_DRIVER_VERSION_NT5) {
        FaxDrvTrace(1, "! DrvEnableDriver: EARLIER VERSION: EngineVersion(%08lx) < Request(%08lx)",
                    static_cast<unsigned long>(iEngineVersion), static_cast<unsigned long>(DDI_DRIVER_VERSION_NT5));
        SetLastError(ERROR_BAD_DRIVER_LEVEL);
        return FALSE;
    }
    // A null pointer or a buffer too small for DRVENABLEDATA is refused before anything is
    // written.
    if (cj < sizeof(DRVENABLEDATA) || !pded) {
        FaxDrvTrace(1, "! DrvEnableDriver: cb=%ld, should be %ld", static_cast<long>(cj), static_cast<long>(sizeof(DRVENABLEDATA)));
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    pded->iDriverVersion = DDI_DRIVER_VERSION_NT5;
    pded->c = sizeof g_hooks / sizeof g_hooks[0];
    pded->pdrvfn = const_cast<DRVFN*>(g_hooks);
    return TRUE;
}

// Deletes the locks only if DrvEnableDriver made them, and clears the flag so a later enable
// recreates them.
extern "C" VOID APIENTRY DrvDisableDriver(void)
{
    if (!g_locksReady) return;
    DeleteCriticalSection(&g_sendPageLock);
    DeleteCriticalSection(&g_endDocLock);
    g_locksReady = false;
}

// Only DRVQUERY_USERMODE is answered, with a DWORD of 1. The size needed is reported before the
// buffer is checked, so a caller with no buffer or a small one still learns it.
extern "C" BOOL APIENTRY DrvQueryDriverInfo(DWORD dwMode, PVOID pBuffer, DWORD cbBuf, PDWORD pcbNeeded)
{
    if (dwMode != DRVQUERY_USERMODE) {
        FaxDrvTrace(1, "DrvQueryDriverInfo: Unknown dwMode in DrvQueryDriverInfo: %lu", static_cast<unsigned long>(dwMode));
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (pcbNeeded) *pcbNeeded = sizeof(DWORD);
    if (!pBuffer || cbBuf < sizeof(DWORD)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    *static_cast<DWORD*>(pBuffer) = 1;
    return TRUE;
}

// Traces the DEVMODE's paper, orientation, resolution and private text, then builds a zeroed
// device record. The record is filled by FillDevData, FillDevCaps and FillDevInfo in that order;
// any failure frees it and returns null.
extern "C" DHPDEV APIENTRY DrvEnablePDEV(DEVMODEW* pdm, LPWSTR, ULONG cPat, HSURF* phsurfPatterns, ULONG cjCaps,
                                         ULONG* pdevcaps, ULONG cjDevInfo, DEVINFO* pdi, HDEV, LPWSTR pwszDeviceName,
                                         HANDLE hDriver)
{
    if (pdm) {
        const BYTE* p = PrivatePart(pdm);
        // 33 zeroed bytes: the 32 copied from the private part always keep a terminator.
        char text[33] = "";
        if (p) memcpy(text, p + priv::kText, 32);
        FaxDrvTrace(1, "paper:%d; orient:%d; res:(%d x %d); fName:%s ", pdm->dmPaperSize, pdm->dmOrientation,
                    pdm->dmPrintQuality, pdm->dmYResolution, text);
    }
    // LPTR zero-fills the record, so every pointer, handle and count starts null or zero, as
    // FreeSurfaceBlocks, ReleaseSurfaceObjects and the job checks expect.
    auto* pdev = static_cast<FaxPdev*>(LocalAlloc(LPTR, sizeof(FaxPdev)));
    if (!pdev) {
        FaxDrvTrace(1, "! DrvEnablePDEV : mallco PDEV fail. ");
        return nullptr;
    }
    pdev->printer = hDriver;
    if (!FillDevData(pdev, pdm, pwszDeviceName)) {
        FaxDrvTrace(1, "! DrvEnablePDEV : FillDevData fail. ");
        LocalFree(pdev);
        return nullptr;
    }
    if (!FillDevCaps(pdev, cjCaps, pdevcaps)) {
        FaxDrvTrace(1, "! DrvEnablePDEV : FillDevCaps fail. ");
        LocalFree(pdev);
        return nullptr;
    }
    if (!FillDevInfo(pdev, cjDevInfo, pdi)) {
        FaxDrvTrace(1, "! DrvEnablePDEV : FillDevInfo fail. ");
        LocalFree(pdev);
        return nullptr;
    }
    // No pattern surfaces are supplied: each of the cPat handles is set to null.
    if (phsurfPatterns) memset(phsurfPatterns, 0, sizeof(HSURF) * cPat);
    return reinterpret_cast<DHPDEV>(pdev);
}

// Keeps the engine's device handle, which DrvEnableSurface passes to EngAssociateSurface.
extern "C" VOID APIENTRY DrvCompletePDEV(DHPDEV dhpdev, HDEV hdev)
{
    auto* pdev = reinterpret_cast<FaxPdev*>(dhpdev);
    if (bValidatePDEV(pdev)) pdev->engineDevice = hdev;
}

// Allocates the 8-bit gray surface, either in place on the fax page or as a block of its own, plus
// an N-up sheet when needed. It then wraps the surface in an engine bitmap and creates a device
// surface hooked with kHookFlags.
extern "C" HSURF APIENTRY DrvEnableSurface(DHPDEV dhpdev)
{
    auto* pdev = reinterpret_cast<FaxPdev*>(dhpdev);
    if (!bValidatePDEV(pdev)) {
        FaxDrvTrace(1, "! DrvEnableSurface:  bValidatePDEV Fail. ");
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const SIZEL size = SurfaceSize(pdev);
    // One byte per pixel, so a row is width bytes.
    const LONG rowBytes = size.cx;  // 8 bits per pixel
    const size_t bytes = static_cast<size_t>(rowBytes) * size.cy;
    // Frees any blocks from an earlier enable before new ones are taken.
    FreeSurfaceBlocks(pdev);
    pdev->surfaceBytes = static_cast<ULONG>(bytes);
    pdev->surfaceStride = rowBytes;
    const bool sheet = pdev->nup == 2 || pdev->nup == 4 || pdev->nup == 9;
    if (!sheet && !pdev->banding && pdev->orientation != DMORIENT_LANDSCAPE) {
        // A portrait surface is drawn in place on the white fax page the page path sends, where that would
        // centre it, so that no page is copied; the fax page's width is then the surface's stride.
        const FaxPagePlace at = PlaceOnFaxPage(pdev, size.cx, size.cy);
        // The fax page is used only when the whole surface fits the placement exactly; otherwise
        // the surface gets a block of its own.
        BYTE* page = at.cols == size.cx && at.rows == size.cy ? FaxPageBlock(pdev, at.width, at.height) : nullptr;
        if (page) {
            pdev->surfaceBlock = page;
            // For example, top 50, left 14 and fax width 1728 put the first pixel at byte 86414,
            // with rows 1728 bytes apart.
            pdev->surfaceBits = page + static_cast<size_t>(at.top) * at.width + at.left;
            pdev->surfaceStride = at.width;
        }
    }
    // Fallback block: MemAllocRetry returns it zeroed (black), so it is set to 255 to start white.
    if (!pdev->surfaceBlock && (pdev->surfaceBlock = static_cast<BYTE*>(MemAllocRetry(bytes))) != nullptr) {
        pdev->surfaceBits = pdev->surfaceBlock;
        memset(pdev->surfaceBits, 255, bytes);
    }
    // The sheet is sendWidth x sendHeight, packed, and starts white; on failure the surface block
    // is released too.
    if (sheet) {
        const size_t sheetBytes = static_cast<size_t>(pdev->sendWidth) * pdev->sendHeight;
        pdev->composition = static_cast<BYTE*>(MemAllocRetry(sheetBytes));
        if (!pdev->composition) {
            FaxDrvTrace(1, "! DrvEnableSurface: MEMALLOC NUP/Poster buffer fail .  Request: %d Byte", static_cast<int>(sheetBytes));
            FreeSurfaceBlocks(pdev);
            return nullptr;
        }
        memset(pdev->composition, 255, sheetBytes);
    } else {
        // Without N-up, composition aliases the surface; FreeSurfaceBlocks and SendEntiePage
        // recognise that by pointer equality.
        pdev->composition = pdev->surfaceBits;
    }
    // Checked after the sheet step so that one FreeSurfaceBlocks call covers both blocks.
    if (!pdev->surfaceBits) {
        FaxDrvTrace(1, "! DrvEnableSurface: MEMALLOC surface buffer fail .  Request: %d Byte", static_cast<int>(bytes));
        FreeSurfaceBlocks(pdev);
        return nullptr;
    }
    FaxDrvTrace(1, "   <Size> BMP_SurfaceSize:[w-%d, h-%d] pixels", static_cast<int>(size.cx), static_cast<int>(size.cy));

    // Each engine step runs only if all earlier ones succeeded; the first failure's message is the
    // one traced.
    const char* failure = nullptr;
    pdev->drawingBitmap = EngCreateBitmap(size, pdev->surfaceStride, BMF_8BPP, BMF_TOPDOWN, pdev->surfaceBits);
    if (!pdev->drawingBitmap) failure = "! DrvEnableSurface: EngCreateBitmap drawing surface fail. ";
    if (!failure && !(pdev->lockedBitmap = EngLockSurface(reinterpret_cast<HSURF>(pdev->drawingBitmap))))
        failure = "! DrvEnableSurface: EngLockSurface bmp surface fail. ";
    if (!failure && !EngAssociateSurface(reinterpret_cast<HSURF>(pdev->drawingBitmap), pdev->engineDevice, 0))
        failure = "! DrvEnableSurface: EngAssociateSurface bmp surface fail. ";
    // The record is the device surface's handle, so the engine hands this record back on drawing
    // calls.
    if (!failure && !(pdev->deviceSurface = EngCreateDeviceSurface(reinterpret_cast<DHSURF>(pdev), size, BMF_8BPP)))
        failure = "! DrvEnableSurface: EngCreateDeviceSurface device surface fail. ";
    if (!failure && pdev->banding) EngMarkBandingSurface(pdev->deviceSurface);
    if (!failure && !EngAssociateSurface(pdev->deviceSurface, pdev->engineDevice, kHookFlags))
        failure = "! DrvEnableSurface: EngAssociateSurface device surface fail. ";
    // Only engine objects are released here; the memory blocks stay until the next enable or
    // DrvDisableSurface frees them.
    if (failure) {
        FaxDrvTrace(1, "%s", failure);
        ReleaseSurfaceObjects(pdev);
        return nullptr;
    }
    return pdev->deviceSurface;
}

// Engine objects go first, then the memory they wrap.
extern "C" VOID APIENTRY DrvDisableSurface(DHPDEV dhpdev)
{
    auto* pdev = reinterpret_cast<FaxPdev*>(dhpdev);
    if (!bValidatePDEV(pdev)) {
        FaxDrvTrace(1, "! DrvDisableSurface: pPDev invalid. ");
        return;
    }
    ReleaseSurfaceObjects(pdev);
    FreeSurfaceBlocks(pdev);
}

// Ends any job still open and closes the N-up and cache files. It then deletes the palette,
// surface objects and blocks, and clears both marks before the record is freed.
extern "C" VOID APIENTRY DrvDisablePDEV(DHPDEV dhpdev)
{
    auto* pdev = reinterpret_cast<FaxPdev*>(dhpdev);
    if (!bValidatePDEV(pdev)) {
        FaxDrvTrace(1, "! DrvDisablePDEV: pPDev invalid. ");
        return;
    }
    // A document that never reached its end still owns its TIFF, module and files.
    if (pdev->job.tiff || pdev->job.rasterpack) EndFaxJobState(pdev);
    CloseNupAndCacheFiles(pdev);
    if (pdev->palette) EngDeletePalette(pdev->palette);
    ReleaseSurfaceObjects(pdev);
    FreeSurfaceBlocks(pdev);
    pdev->beginId = pdev->endId = 0;
    LocalFree(pdev);
}

// Carries the job id and cancel state to the new record. If a document is under way, it also
// flushes an N-up sheet the reset would end and moves the N-up and cache state, counters, flags
// and the fax job across.
extern "C" BOOL APIENTRY DrvResetPDEV(DHPDEV dhpdevOld, DHPDEV dhpdevNew)
{
    auto* o = reinterpret_cast<FaxPdev*>(dhpdevOld);
    auto* n = reinterpret_cast<FaxPdev*>(dhpdevNew);
    if (!bValidatePDEV(o) || !bValidatePDEV(n)) return FALSE;
    n->jobId = o->jobId;
    n->cancelled = o->cancelled;
    if (o->documentFlags & kDocStarted) {
        if (NupSheetEndsAtReset(o, n) && !SendEntiePage(o, kResetFlush, ComposedSheet(o))) {
            FaxDrvTrace(1, "! DrvResetPDEV() : SendEntiePage return false.");
            return FALSE;
        }
        if (!ResetNupAndCache(o, n)) return FALSE;
        n->framesAdded = o->framesAdded;
        n->pagesSent = o->pagesSent;
        n->documentFlags = o->documentFlags;
        // The fax job moves to the new record; the old one keeps nothing it could close a second time.
        n->job = o->job;
        memset(&o->job, 0, sizeof o->job);
        o->framesAdded = 0;
        o->documentFlags = 0;
    }
    return TRUE;
}

// A job id of 0 keeps the current one, such as one carried over by DrvResetPDEV. The output size
// restarts and leftover files of ended jobs are removed.
extern "C" BOOL APIENTRY DrvStartDoc(SURFOBJ* pso, LPWSTR, DWORD dwJobId)
{
    FaxPdev* pdev = ValidatePDEVFromSurfObj(pso);
    if (!pdev) {
        FaxDrvTrace(1, "! DrvStartDoc: invalid pPDev");
        return FALSE;
    }
    if (dwJobId) pdev->jobId = dwJobId;
    pdev->job.fileSizeOut = 0;
    RemoveFilesOfEndedJobs(pdev);
    FaxDrvTrace(1, "JobId = %lu", static_cast<unsigned long>(pdev->jobId));
    return TRUE;
}

extern "C" BOOL APIENTRY DrvStartPage(SURFOBJ* pso)
{
    FaxPdev* pdev = ValidatePDEVFromSurfObj(pso);
    if (!pdev) {
        FaxDrvTrace(1, "! DrvStartPage: invalid pPDev");
        return FALSE;
    }
    // The first page marks the document started; DrvResetPDEV checks this flag to decide whether
    // there is a document to move.
    if (!(pdev->documentFlags & kDocStarted)) pdev->documentFlags |= kDocStarted;  // QoStartDoc has no work
    return TRUE;
}

// Holds the send lock across turning, compressing and whitening the page, so pages from any record
// are sent one at a time.
extern "C" BOOL APIENTRY DrvSendPage(SURFOBJ* pso)
{
    EnterCriticalSection(&g_sendPageLock);
    FaxPdev* pdev = ValidatePDEVFromSurfObj(pso);
    if (!pdev) {
        FaxDrvTrace(1, "! DrvSendPage: invalid pPDev");
        LeaveCriticalSection(&g_sendPageLock);
        return FALSE;
    }
    QoEndPage(pdev, QoSendPage(pdev));
    LeaveCriticalSection(&g_sendPageLock);
    return TRUE;
}

// On an invalid surface, it still looks at the raw record and, if that passes bValidatePDEV and
// the size check, ends its job and files before returning FALSE. Otherwise it sends the last N-up
// sheet (plain pages were sent at their page end) and starts the fax job. Job state, counters,
// files and the started flag are cleared whatever the result.
extern "C" BOOL APIENTRY DrvEndDoc(SURFOBJ* pso, FLONG)
{
    EnterCriticalSection(&g_endDocLock);
    FaxPdev* pdev = ValidatePDEVFromSurfObj(pso);
    if (!pdev) {
        FaxDrvTrace(1, "! DrvEndDoc: invalid pPDev");
        // An aborted job still owns its TIFF, module and files: give them up while the record is sound.
        auto* record = pso ? reinterpret_cast<FaxPdev*>(pso->dhpdev) : nullptr;
        if (bValidatePDEV(record) && record->size == sizeof(FaxPdev)) {
            EndFaxJobState(record);
            CloseNupAndCacheFiles(record);
            record->pagesSent = 0;
            record->documentFlags &= ~kDocStarted;
        }
        LeaveCriticalSection(&g_endDocLock);
        return FALSE;
    }
    BOOL result = TRUE;
    if (!SendEntiePage(pdev, kDocumentEnd, ComposedSheet(pdev))) {
        FaxDrvTrace(1, "! QoEndDoc() : SendEntiePage return false.");
        result = FALSE;
    } else if (!StartFaxJob(pdev)) {
        FaxDrvTrace(1, "! QoEndDoc() : StartFaxJob return false.");
        result = FALSE;
    }
    // Also a document without pages: its info file (the recipients' numbers) and cover go now.
    EndFaxJobState(pdev);
    pdev->framesAdded = 0;
    pdev->pagesSent = 0;
    CloseNupAndCacheFiles(pdev);
    pdev->documentFlags &= ~kDocStarted;
    LeaveCriticalSection(&g_endDocLock);
    return result;
}

// Bands start at the origin with the band counter reset; DrvStartPage marks the document started.
extern "C" BOOL APIENTRY DrvStartBanding(SURFOBJ* pso, POINTL* pptl)
{
    FaxPdev* pdev = ValidatePDEVFromSurfObj(pso);
    if (pptl) *pptl = POINTL{0, 0};
    if (pdev) pdev->bandCounter = 0;
    DrvStartPage(pso);
    return TRUE;
}

// Each finished band is sent as a page. For poster values 2 to 4, the next origins are top-right,
// bottom-left, then bottom-right; for example, a 1700 x 2200 printable area gives (850,0),
// (0,1100), (850,1100). After that, or without poster, (-1,-1) ends the page.
extern "C" BOOL APIENTRY DrvNextBand(SURFOBJ* pso, POINTL* pptl)
{
    DrvSendPage(pso);
    FaxPdev* pdev = ValidatePDEVFromSurfObj(pso);
    POINTL next{-1, -1};
    if (pdev && pdev->poster >= 2 && pdev->poster <= 4) {
        switch (++pdev->bandCounter) {
        case 1: next = POINTL{pdev->printableWidth / 2, 0}; break;
        case 2: next = POINTL{0, pdev->printableHeight / 2}; break;
        case 3: next = POINTL{pdev->printableWidth / 2, pdev->printableHeight / 2}; break;
        default: break;
        }
    }
    if (pptl) *pptl = next;
    return TRUE;
}

// Every band is the rendered size and is never repeated; the resolution fields carry the printable
// width and height. Returns 0 without a valid record or output.
extern "C" ULONG APIENTRY DrvQueryPerBandInfo(SURFOBJ* pso, PERBANDINFO* pbi)
{
    FaxPdev* pdev = ValidatePDEVFromSurfObj(pso);
    if (!pdev || !pbi) return FALSE;
    pbi->bRepeatThisBand = FALSE;
    pbi->szlBand = SIZEL{pdev->renderedWidth, pdev->renderedHeight};
    pbi->ulHorizontalRes = pdev->printableWidth;
    pbi->ulVerticalRes = pdev->printableHeight;
    return TRUE;
}

// Escapes go to FaxEscape; 0 when the record is invalid.
extern "C" ULONG APIENTRY DrvEscape(SURFOBJ* pso, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut)
{
    FaxDrvTrace(1, "-> %s", "DrvEscape");
    FaxPdev* pdev = ValidatePDEVFromSurfObj(pso);
    if (!pdev) {
        FaxDrvTrace(1, "! DrvEscape: Invalid pPDev");
        return 0;
    }
    ULONG result = FaxEscape(pdev, pso, iEsc, cjIn, pvIn, cjOut, pvOut);
    FaxDrvTrace(1, "<- %s", "DrvEscape");
    return result;
}
