// The job TIFF through rasterpack.dll: binding, frames, closing.
#include "RasterpackBinding.h"

#include "DrvTrace.h"
#include "PageImaging.h"
#include "WorkFolder.h"

#include <cstdio>

// Each step runs only while its result is still missing, so a call after a partial failure retries
// just the missing pieces and never reloads what is already bound or open.
BOOL InitRasterpack(FaxPdev* pdev)
{
    FaxJobBlock& job = pdev->job;
    if (!job.rasterpack) {
        char dir[MAX_PATH] = "";
        DWORD needed = 0;
        // The directory is capped 20 bytes short of MAX_PATH so that, with "\\3\\rasterpack.dll"
        // (17 characters) appended, the full path still fits MAX_PATH.
        if (GetPrinterDriverDirectoryA(nullptr, nullptr, 1, reinterpret_cast<BYTE*>(dir), sizeof dir - 20, &needed)) {
            char path[MAX_PATH + 32];
            snprintf(path, sizeof path, "%s\\3\\rasterpack.dll", dir);
            job.rasterpack = LoadLibraryA(path);
            if (!job.rasterpack) {
                FaxDrvTrace(1, "Load %s failed! err: %d", path, static_cast<int>(GetLastError()));
                return FALSE;
            }
        }
    }
    if (!job.pfnOpenTiff) {
        // When the driver folder lookup failed no module was loaded, and this guard turns that
        // into a FALSE here.
        job.pfnOpenTiff = job.rasterpack ? reinterpret_cast<PFN_OpenTiff>(GetProcAddress(job.rasterpack, "OpenTiff")) : nullptr;
        if (!job.pfnOpenTiff) {
            FaxDrvTrace(1, "Get pfn_startTiff fn failed! err: %d", static_cast<int>(GetLastError()));
            return FALSE;
        }
    }
    if (!job.pfnCloseTiff) {
        // Reaching this lookup means OpenTiff was bound, so the module is loaded; FreeRasterpack
        // clears the module and the calls together.
        job.pfnCloseTiff = reinterpret_cast<PFN_CloseTiff>(GetProcAddress(job.rasterpack, "CloseTiff"));
        if (!job.pfnCloseTiff) {
            FaxDrvTrace(1, "Get pfn_endTiff fn failed! err: %d", static_cast<int>(GetLastError()));
            return FALSE;
        }
    }
    if (!job.pfnAddFrame) {
        job.pfnAddFrame = reinterpret_cast<PFN_AddFrame>(GetProcAddress(job.rasterpack, "AddFrame"));
        if (!job.pfnAddFrame) {
            FaxDrvTrace(1, "Get pfn_addFrame fn failed! err: %d", static_cast<int>(GetLastError()));
            return FALSE;
        }
    }
    // The TIFF is opened once per job, under a name built from the job's time stamp and id, so
    // InitFaxParam's GetLocalTime must come first.
    if (!job.tiff) {
        char path[MAX_PATH + 32];
        MakeTiffFileName(pdev, path, sizeof path);
        job.tiff = job.pfnOpenTiff(path);
        if (!job.tiff) {
            FaxDrvTrace(1, "Open Tiff failed! err: %d", static_cast<int>(GetLastError()));
            return FALSE;
        }
        FaxDrvTrace(1, "Open Tiff with : %s", path);
    }
    return TRUE;
}

// CloseTiff is not called here, so a still-open TIFF has to be closed with CloseJobTiff before
// this.
void FreeRasterpack(FaxPdev* pdev)
{
    FaxJobBlock& job = pdev->job;
    job.pfnOpenTiff = nullptr;
    job.pfnCloseTiff = nullptr;
    job.pfnAddFrame = nullptr;
    job.tiff = nullptr;
    if (job.rasterpack) FreeLibrary(job.rasterpack);
    job.rasterpack = nullptr;
}

bool JobTiffOpen(const FaxPdev* pdev) { return pdev->job.pfnCloseTiff && pdev->job.tiff; }

void CloseJobTiff(FaxPdev* pdev)
{
    FaxJobBlock& job = pdev->job;
    // The handle is dropped even when no CloseTiff is bound, so a later InitRasterpack opens a
    // fresh file.
    if (job.tiff && job.pfnCloseTiff) job.pfnCloseTiff(job.tiff);
    job.tiff = nullptr;
}

BOOL GrayImg2Tiff(FaxPdev* pdev, const BYTE* gray, int width, int height)
{
    FaxDrvTrace(1, "-> %s", "GrayImg2Tiff");
    // The frame lives in the record's imaging buffers, so AddFrame takes it before the next page
    // is imaged into the same block.
    const BYTE* frame =
        ImageFaxFrame(&pdev->imaging, gray, width, height, pdev->job.faxPageHeight, pdev->job.resolutionIndex);
    if (!frame) return FALSE;
    BOOL ok = FALSE;
    FaxJobBlock& job = pdev->job;
    if (job.tiff && job.pfnAddFrame) {
        // The frame's index is the count of frames already added: the first sheet is frame 0.
        TiffFrame f{frame, pdev->framesAdded, 0, job.faxPageWidth, job.faxPageHeight, job.xDpi, job.yDpi};
        FaxDrvTrace(1, "Compress tiff (%d / %d):", pdev->framesAdded + 1, 0);
        FaxDrvTrace(1, "%lf x %lf dpi", job.xDpi, job.yDpi);
        FaxDrvTrace(1, "w: %d h: %d", job.faxPageWidth, job.faxPageHeight);
        // AddFrame reports success with 0. framesAdded advances only on success, so a failed page
        // leaves its index to the next one.
        ok = job.pfnAddFrame(job.tiff, &f) == 0;
    }
    if (ok) {
        FaxDrvTrace(1, "Compress tiff OK!");
        ++pdev->framesAdded;
    } else {
        FaxDrvTrace(1, "!!! Compress2Tiff fnAddFrame failed! !!!");
    }
    return ok;
}
