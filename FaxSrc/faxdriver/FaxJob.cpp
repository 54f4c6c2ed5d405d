// The fax job as the page path drives it: started at the first sheet (the hand-off files read, rasterpack
// and the job TIFF, the cover first), one frame per sheet, and at the end of the document the finished TIFF
// sent in the job stream.
#include "FaxJob.h"

#include "DrvTrace.h"
#include "FaxCover.h"
#include "FinishedTiff.h"
#include "JobStream.h"
#include "PageImaging.h"
#include "RasterpackBinding.h"
#include "WorkFolder.h"

// Reads the job parameters first, then opens rasterpack. Either failure stops the job start, and
// the caller gets FALSE.
BOOL InitFaxJob(FaxPdev* pdev)
{
    FaxDrvTrace(1, "-> %s", " ****** InitFaxJob ******** ");
    if (!InitFaxParam(pdev)) {
        FaxDrvTrace(1, "InitFaxParam failed!");
        return FALSE;
    }
    if (!InitRasterpack(pdev)) {
        FaxDrvTrace(1, "InitRasterpack failed!");
        return FALSE;
    }
    FaxDrvTrace(1, "TotalPage:(%d) res:(%d)  phoneNum:(%d)", 0, pdev->job.resolutionIndex,
                pdev->job.settings.phoneNumberCount);
    FaxDrvTrace(1, "<- %s", " ****** InitFaxJob ******** ");
    return TRUE;
}

BOOL CompressPage(FaxPdev* pdev, const SendPage& page)
{
    FaxDrvTrace(1, "-> %s", "CompressPage");
    // The job starts lazily, only when no frame has been added and no TIFF is open, that is, at a
    // document's first sheet. A failed cover is traced, but the page is still added.
    if (pdev->framesAdded == 0 && !pdev->job.tiff) {
        if (!InitFaxJob(pdev)) {
            FaxDrvTrace(1, "InitFaxJob failed!");
            return FALSE;
        }
        if (pdev->job.coverFlag && !DrawFaxCover(pdev)) FaxDrvTrace(1, "DrawFaxCover failed");
    }
    FaxDrvTrace(1, "output original 8bit raw GDI rendered: %dx%d", page.width, page.height);
    DumpRawRows(page.bits, page.width, page.height, page.stride);
    int W, H;
    // Produces the destination gray image and its size. The dump multiplies W by H in size_t so
    // that a large page does not overflow int.
    const BYTE* gray = GenerateDestGrayImg(pdev, page, &W, &H);
    if (!gray) {
        FaxDrvTrace(1, "! CompressPage() : GenerateDestGrayImg failed");
        return FALSE;
    }
    FaxDrvTrace(1, "output 8bit raw GDI rendered: %dx%d", W, H);
    DumpRawPage(gray, static_cast<size_t>(W) * H);
    BOOL ok = GrayImg2Tiff(pdev, gray, W, H);
    if (ok) FaxDrvTrace(1, "! CompressPage() page %d OK!", pdev->framesAdded);
    return ok;
}

// Runs at the end of the document despite its name. With no TIFF open, because no page was added,
// nothing is sent and the result stays TRUE, but rasterpack and the job files are still released.
BOOL StartFaxJob(FaxPdev* pdev)
{
    FaxJobBlock& job = pdev->job;
    BOOL result = TRUE;
    if (JobTiffOpen(pdev)) {
        FaxDrvTrace(1, "Close and save Tiff");
        // The job TIFF must be closed and complete before its file is reopened by name for the
        // size check and the reading.
        CloseJobTiff(pdev);
        char path[MAX_PATH + 32];
        MakeTiffFileName(pdev, path, sizeof path);
        FinishedTiff tiff;
        if (!tiff.Open(pdev, path)) {
            FaxDrvTrace(1, "MakeTiffDataParam failed!");
            result = FALSE;
        } else {
            bool started = false;
            // SendFaxJobStream writes the headers and then calls the lambda to stream the file's
            // body. started tells whether any byte reached the spooler, which decides the cancel
            // below.
            if (!SendFaxJobStream(pdev->printer, &job.settings, tiff.Bytes(), [&] { return tiff.Send(pdev->printer); },
                                  &started)) {
                FaxDrvTrace(1, "SendFaxJob failed!");
                // A stream cut short would reach the device as a broken job.
                if (started) CancelSpoolerJob(pdev);
                result = FALSE;
            }
        }
        // Runs on every path, including a failed Open, so the block is freed and the file is
        // closed.
        tiff.Close(path);
    }
    FreeRasterpack(pdev);
    DeleteJobFiles(pdev);
    return result;
}

// Teardown after a finished or aborted document. The INFO file is kept while tracing is on.
// framesAdded is reset to 0 so that the next document's first CompressPage starts a new job.
void EndFaxJobState(FaxPdev* pdev)
{
    CloseJobTiff(pdev);
    FreeRasterpack(pdev);
    char folder[MAX_PATH] = "";
    if (!FaxDrvTracing() && pdev->jobId && GetQuorelDir(folder, sizeof folder)) {
        char path[MAX_PATH + 32];
        MakeJobFileName(path, sizeof path, pdev->jobId, "INFO");
        DeleteFileA(path);
    }
    DeleteJobFiles(pdev);
    pdev->framesAdded = 0;
    FreeImagingBuffers(&pdev->imaging, pdev->surfaceBlock);
}
