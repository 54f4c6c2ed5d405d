// The cover page: the gray fax page the address book drew into the job's cover file, added as the job's
// first frame.
#include "FaxCover.h"

#include "DrvMemory.h"
#include "DrvTrace.h"
#include "PageImaging.h"
#include "RasterpackBinding.h"
#include "WorkFolder.h"

#include <cstdio>

// Builds the path from the work folder and the job's cover name. The file must be exactly W x H
// bytes; for example, a 1000 x 1500 fax page needs 1500000 bytes. A match is read whole and added
// as a gray frame. The file is deleted on every outcome unless tracing, and the block is freed
// whether or not it was allocated.
BOOL DrawFaxCover(FaxPdev* pdev)
{
    char folder[MAX_PATH] = "", path[MAX_PATH + 160];
    GetQuorelDir(folder, sizeof folder);
    snprintf(path, sizeof path, "%s%s", folder, pdev->job.coverFileName);
    HANDLE h = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        FaxDrvTrace(1, "CreateFileA %s failed!", path);
        return FALSE;
    }
    int W, H;
    GetFaxPageSize(pdev, &W, &H);
    const DWORD expected = static_cast<DWORD>(W) * H;
    LARGE_INTEGER size{};
    GetFileSizeEx(h, &size);
    BOOL ok = FALSE;
    BYTE* block = nullptr;
    if (size.QuadPart != expected) {
        FaxDrvTrace(1, "Cover file size not match! %d == %d", static_cast<int>(size.QuadPart), static_cast<int>(expected));
    } else if (!(block = static_cast<BYTE*>(MemAllocRetry(expected)))) {
        FaxDrvTrace(1, "MEMALLOC for cover file %d failed!", static_cast<int>(expected));
    } else {
        DWORD done = 0;
        if (!ReadFile(h, block, expected, &done, nullptr))
            FaxDrvTrace(1, "Read cover file failed! err: %d", static_cast<int>(GetLastError()));
        else if (done != expected)
            FaxDrvTrace(1, "error: Read cover file size %d == %d", static_cast<int>(done), static_cast<int>(expected));
        else
            ok = GrayImg2Tiff(pdev, block, W, H);
    }
    CloseHandle(h);
    if (!FaxDrvTracing()) DeleteFileA(path);
    MemFree(block);
    return ok;
}
