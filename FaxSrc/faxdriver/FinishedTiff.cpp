// The finished job TIFF: one open at the end of the document for the size check and the sending.
#include "FinishedTiff.h"

#include "DrvMemory.h"
#include "DrvTrace.h"
#include "JobStream.h"
#include "WorkFolder.h"

namespace {
// The largest amount read and written at once. A smaller file gets a block of its own size.
constexpr DWORD kTiffBlockBytes = 256 * 1024;
}  // namespace

BOOL FinishedTiff::Open(FaxPdev* pdev, const char* path)
{
    file_ = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file_ == INVALID_HANDLE_VALUE) {
        FaxDrvTrace(1, "CreateFileA open  %s failed!", path);
        return FALSE;
    }
    LARGE_INTEGER size{};
    // The result is not checked. If the call fails, size stays 0, so no block is taken and Open
    // returns FALSE.
    GetFileSizeEx(file_, &size);
    if (size.QuadPart > kTiffSizeLimit) {
        FaxDrvTrace(1, "The Tiff Size is bigger than 12M!");
        // The 1 is what the FAXESC_FILESIZEOUT escape reports back to the user interface.
        pdev->job.fileSizeOut = 1;
        TellSpoolerTooLarge(pdev, size.QuadPart);
        // Refused before any byte is read: the file goes with the job's other files.
        CloseHandle(file_);
        file_ = INVALID_HANDLE_VALUE;
        return FALSE;
    }
    if (size.QuadPart > 0) {
        bytes_ = static_cast<DWORD>(size.QuadPart);
        // For example, a 100 KiB file gets a 100 KiB block and goes out in one round. A 1 MiB file
        // gets a 256 KiB block and goes out in four rounds.
        blockBytes_ = bytes_ < kTiffBlockBytes ? bytes_ : kTiffBlockBytes;
        block_ = static_cast<BYTE*>(MemAllocRetry(blockBytes_));
    }
    if (!block_) FaxDrvTrace(1, "MEMALLOC\xA3\xA8%ld\xA3\xA9 for tiff file failed!", static_cast<long>(size.QuadPart));
    return block_ != nullptr;
}

BOOL FinishedTiff::Send(HANDLE printer)
{
    // Each round reads exactly the bytes it writes, the last round taking only the remainder. A
    // failure returns FALSE and leaves the bytes already written with the spooler.
    for (DWORD sent = 0; sent < bytes_;) {
        DWORD want = bytes_ - sent < blockBytes_ ? bytes_ - sent : blockBytes_, written = 0;
        if (!ReadExact(file_, block_, want)) {
            FaxDrvTrace(1, "Read tiff file failed! err: %d", static_cast<int>(GetLastError()));
            return FALSE;
        }
        if (!WritePrinterRetry(printer, block_, want, &written)) return FALSE;
        sent += want;
    }
    return TRUE;
}

void FinishedTiff::Close(const char* path)
{
    MemFree(block_);
    block_ = nullptr;
    // A file refused for its size was closed in Open, so it is not deleted here.
    if (file_ == INVALID_HANDLE_VALUE) return;
    CloseHandle(file_);
    file_ = INVALID_HANDLE_VALUE;
    if (!FaxDrvTracing()) DeleteFileA(path);
}
