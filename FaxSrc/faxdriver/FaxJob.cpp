// Fax job assembly: the hand-off files read at the first sheet, rasterpack and the job TIFF, one frame per
// sheet (the cover first), and at the end of the document the job stream written to the spooler.
#include "FaxDriver.h"
#include "MsgHead.h"

#include <shlobj.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr char kInfoMagic[] = "000000-FAXINFO-00001";
// Ten minutes in FILETIME ticks of 100 ns.
constexpr ULONGLONG kEndedJobFileAge = 10ull * 60 * 10000000;

void MakeJobFileName(char* out, size_t size, DWORD jobId, const char* suffix)
{
    char folder[MAX_PATH] = "";
    GetQuorelDir(folder, sizeof folder);
    snprintf(out, size, "%s%lu%s", folder, static_cast<unsigned long>(jobId), suffix);
}

void MakeTiffFileName(const FaxPdev* pdev, char* out, size_t size)
{
    char folder[MAX_PATH] = "";
    GetQuorelDir(folder, sizeof folder);
    const SYSTEMTIME& t = pdev->job.jobTime;
    // The time stamp alone repeats every hour; the job id keeps two jobs of one user apart.
    snprintf(out, size, "%s%04d%02d%02d%d_%lu", folder, t.wYear, t.wMinute, t.wSecond, t.wMilliseconds,
             static_cast<unsigned long>(pdev->jobId));
    FaxDrvTrace(1, "-----------");
    FaxDrvTrace(1, "%s", out);
}

bool ReadExact(HANDLE h, void* buf, DWORD count)
{
    DWORD done = 0;
    return ReadFile(h, buf, count, &done, nullptr) && done == count;
}

// The 32-byte header of one part of the fax job.
void FaxJobHead(BYTE out[MSGHEAD_SIZE], DWORD subType, DWORD length)
{
    msgHead head;
    BuildMsgHead(&head, MSGCMD_FAXJOB, subType, length);
    PutMsgHead(out, &head);
}

BOOL InitFaxParam(FaxPdev* pdev)
{
    char path[MAX_PATH + 32];
    MakeJobFileName(path, sizeof path, pdev->jobId, "INFO");
    OutputDebugStringA("============");
    OutputDebugStringA(path);
    if (!ParseFaxInfoFile(path, pdev)) return FALSE;
    GetLocalTime(&pdev->job.jobTime);
    return TRUE;
}

BOOL InitRasterpack(FaxPdev* pdev)
{
    FaxJobBlock& job = pdev->job;
    if (!job.rasterpack) {
        char dir[MAX_PATH] = "";
        DWORD needed = 0;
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
        job.pfnOpenTiff = job.rasterpack ? reinterpret_cast<PFN_OpenTiff>(GetProcAddress(job.rasterpack, "OpenTiff")) : nullptr;
        if (!job.pfnOpenTiff) {
            FaxDrvTrace(1, "Get pfn_startTiff fn failed! err: %d", static_cast<int>(GetLastError()));
            return FALSE;
        }
    }
    if (!job.pfnCloseTiff) {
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

void DeleteJobFiles(FaxPdev* pdev)
{
    char folder[MAX_PATH] = "";
    // Without the work folder a job file name would name a file of the current folder.
    if (FaxDrvTracing() || !GetQuorelDir(folder, sizeof folder)) return;
    char path[MAX_PATH + 32];
    MakeJobFileName(path, sizeof path, pdev->jobId, "Cover");
    DeleteFileA(path);
    MakeTiffFileName(pdev, path, sizeof path);
    DeleteFileA(path);
}

// The job id of a job file's name: "<id>INFO", "<id>Cover" or the job TIFF "<time stamp>_<id>".
bool JobIdOfFileName(const char* name, DWORD* jobId)
{
    const char* p = name;
    while (*p >= '0' && *p <= '9') ++p;
    if (p == name) return false;
    const char* idText = name;
    if (*p == '_') {
        idText = ++p;
        while (*p >= '0' && *p <= '9') ++p;
        if (p == idText || *p) return false;
    } else if (strcmp(p, "INFO") != 0 && strcmp(p, "Cover") != 0) {
        return false;
    }
    if (p - idText > 10) return false;
    unsigned long long id = strtoull(idText, nullptr, 10);
    if (id == 0 || id > 0xFFFFFFFFull) return false;
    *jobId = static_cast<DWORD>(id);
    return true;
}

// Whether the spooler still has the job; only its plain "no such job" answer counts as gone.
bool SpoolerHasJob(HANDLE printer, DWORD jobId)
{
    DWORD needed = 0;
    SetLastError(ERROR_INVALID_PARAMETER);
    if (GetJobW(printer, jobId, 1, nullptr, 0, &needed)) return true;
    return GetLastError() != ERROR_INVALID_PARAMETER;
}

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

// The job TIFF as the end of the document sends it: written to the spooler a block at a time straight from its
// file, so the job's bytes are held once (by the spooler), not read whole into a block of their own first.
constexpr DWORD kTiffBlockBytes = 256 * 1024;

struct TiffFile {
    HANDLE file = INVALID_HANDLE_VALUE;
    DWORD bytes = 0;
    BYTE* block = nullptr;
    DWORD blockBytes = 0;

    // Opens the file and takes the block it is sent through; FALSE (traced) when either cannot be had.
    BOOL Open(const char* path)
    {
        file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            FaxDrvTrace(1, "CreateFileA %s failed!", path);
            return FALSE;
        }
        LARGE_INTEGER size{};
        GetFileSizeEx(file, &size);
        if (size.QuadPart > 0 && size.QuadPart <= kTiffSizeLimit) {
            bytes = static_cast<DWORD>(size.QuadPart);
            blockBytes = bytes < kTiffBlockBytes ? bytes : kTiffBlockBytes;
            block = static_cast<BYTE*>(MemAllocRetry(blockBytes));
        }
        if (!block) FaxDrvTrace(1, "MEMALLOC\xA3\xA8%ld\xA3\xA9 for tiff file failed!", static_cast<long>(size.QuadPart));
        return block != nullptr;
    }
    // Writes the whole file to the printer; FALSE at a failed read or write.
    BOOL Send(HANDLE printer)
    {
        for (DWORD sent = 0; sent < bytes;) {
            DWORD want = bytes - sent < blockBytes ? bytes - sent : blockBytes, written = 0;
            if (!ReadExact(file, block, want)) {
                FaxDrvTrace(1, "Read tiff file failed! err: %d", static_cast<int>(GetLastError()));
                return FALSE;
            }
            if (!WritePrinterRetry(printer, block, want, &written)) return FALSE;
            sent += want;
        }
        return TRUE;
    }
    // Closes the file and deletes it unless tracing is on.
    void Close(const char* path)
    {
        MemFree(block);
        block = nullptr;
        if (file == INVALID_HANDLE_VALUE) return;
        CloseHandle(file);
        file = INVALID_HANDLE_VALUE;
        if (!FaxDrvTracing()) DeleteFileA(path);
    }
};

}  // namespace

void* MemAllocRetry(size_t bytes)
{
    for (int i = 0; i < 30; ++i) {
        if (void* p = HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, bytes)) return p;
        if (i < 29) Sleep(100);
    }
    return nullptr;
}

void MemFree(void* block)
{
    if (block) HeapFree(GetProcessHeap(), 0, block);
}

BOOL WritePrinterRetry(HANDLE printer, const void* bytes, DWORD count, DWORD* written)
{
    // Every byte goes out: a partial write continues with the rest; an attempt that fails or writes
    // nothing is retried three times, 150 ms apart.
    const BYTE* p = static_cast<const BYTE*>(bytes);
    DWORD total = 0;
    int retries = 0;
    while (total < count) {
        DWORD done = 0;
        BOOL ok = WritePrinter(printer, const_cast<BYTE*>(p + total), count - total, &done);
        if (done > count - total) done = count - total;
        total += done;
        if (ok && done) {
            retries = 0;
            continue;
        }
        if (++retries > 3) break;
        Sleep(150);
    }
    if (written) *written = total;
    return total == count;
}

BOOL GetQuorelDir(char* folder, size_t size)
{
    folder[0] = '\0';
    char appData[MAX_PATH] = "";
    if (FAILED(SHGetFolderPathA(nullptr, CSIDL_APPDATA | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT, appData)))
        return FALSE;
    char path[MAX_PATH + 16];
    snprintf(path, sizeof path, "%s\\QUOREL", appData);
    CreateDirectoryA(path, nullptr);
    snprintf(path, sizeof path, "%s\\QUOREL\\Fax\\", appData);
    CreateDirectoryA(path, nullptr);
    if (strlen(path) >= size) return FALSE;
    strcpy(folder, path);
    return TRUE;
}

BOOL ParseFaxInfoFile(const char* path, FaxPdev* pdev)
{
    HANDLE h = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        FaxDrvTrace(1, "OpenFile %s  err %d !", path, static_cast<int>(GetLastError()));
        return FALSE;
    }
    FaxJobBlock& job = pdev->job;
    BOOL ok = FALSE;
    char magic[20];
    BYTE count = 0;
    if (!ReadExact(h, magic, 20) || memcmp(magic, kInfoMagic, 20) != 0) {
        FaxDrvTrace(1, "PaseFlag filed!");
    } else if (!ReadExact(h, &count, 1) || count > kMaxNumbers) {
        FaxDrvTrace(1, "ParseFaxNumber filed!");
    } else {
        ok = TRUE;
        for (int i = 0; i < count && ok; ++i) {
            if (!ReadExact(h, job.settings.numbers[i], kNumberBytes)) {
                FaxDrvTrace(1, "read phone num %d failed!", i + 1);
                FaxDrvTrace(1, "ParseFaxNumber filed!");
                ok = FALSE;
            } else {
                FaxDrvTrace(1, "read phone num:%d  %.32s", i + 1, job.settings.numbers[i]);
            }
        }
        if (ok) job.settings.phoneNumberCount = count;
        BYTE cover = 0;
        memset(job.coverFileName, 0, sizeof job.coverFileName);
        if (ok && (!ReadExact(h, &cover, 1) || !ReadExact(h, job.coverFileName, 32))) {
            FaxDrvTrace(1, "ParseCoverInfo filed!");
            ok = FALSE;
        }
        job.coverFileName[31] = '\0';
        job.coverFlag = cover == 1;
        // The cover is only ever this job's own cover file: any other name stays unread.
        char expected[32];
        snprintf(expected, sizeof expected, "%luCover", static_cast<unsigned long>(pdev->jobId));
        if (ok && job.coverFlag && strcmp(job.coverFileName, expected) != 0) {
            FaxDrvTrace(1, "Cover name %.31s is not %s; no cover page", job.coverFileName, expected);
            job.coverFlag = 0;
        }
        // A job without a single number cannot be sent: it ends here, before anything reaches the spooler.
        if (ok && count == 0) {
            FaxDrvTrace(1, "pFaxSettings->PhoneNumberCount is 0");
            ok = FALSE;
        }
    }
    CloseHandle(h);
    DeleteFileA(path);
    return ok;
}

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

BOOL CompressPage(FaxPdev* pdev)
{
    FaxDrvTrace(1, "-> %s", "CompressPage");
    if (pdev->framesAdded == 0 && !pdev->job.tiff) {
        if (!InitFaxJob(pdev)) {
            FaxDrvTrace(1, "InitFaxJob failed!");
            return FALSE;
        }
        if (pdev->job.coverFlag && !DrawFaxCover(pdev)) FaxDrvTrace(1, "DrawFaxCover failed");
    }
    FaxDrvTrace(1, "output original 8bit raw GDI rendered: %dx%d", pdev->sendWidth, pdev->sendHeight);
    DumpRawRows(pdev->sendBits, pdev->sendWidth, pdev->sendHeight, pdev->sendStride);
    int W, H;
    const BYTE* page = GenerateDestGrayImg(pdev, &W, &H);
    if (!page) {
        FaxDrvTrace(1, "! CompressPage() : GenerateDestGrayImg failed");
        return FALSE;
    }
    FaxDrvTrace(1, "output 8bit raw GDI rendered: %dx%d", W, H);
    DumpRawPage(page, static_cast<size_t>(W) * H);
    BOOL ok = GrayImg2Tiff(pdev, page, W, H);
    if (ok) FaxDrvTrace(1, "! CompressPage() page %d OK!", pdev->framesAdded);
    return ok;
}

void CancelSpoolerJob(FaxPdev* pdev)
{
    SetJobW(pdev->printer, pdev->jobId, 0, nullptr, JOB_CONTROL_CANCEL);
    SetJobW(pdev->printer, pdev->jobId, 0, nullptr, JOB_CONTROL_DELETE);
}

BOOL CheckTiffSize(FaxPdev* pdev, const char* path)
{
    HANDLE h = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        FaxDrvTrace(1, "CreateFileA open  %s failed!", path);
        return FALSE;
    }
    LARGE_INTEGER size{};
    GetFileSizeEx(h, &size);
    CloseHandle(h);
    if (size.QuadPart > kTiffSizeLimit) {
        FaxDrvTrace(1, "The Tiff Size is bigger than 12M!");
        pdev->job.fileSizeOut = 1;
        return FALSE;
    }
    return TRUE;
}

// Writes the job stream, the TIFF's T bytes through writeTiff. Returns FALSE at the first part that fails;
// *started tells whether any byte reached the spooler before that.
template <typename WriteTiff>
static BOOL SendFaxJobParts(HANDLE printer, const FaxSettings* settings, DWORD tiffBytes, WriteTiff writeTiff,
                            bool* started)
{
    *started = false;
    if (!printer || !settings) return FALSE;
    if (settings->phoneNumberCount == 0) {
        FaxDrvTrace(1, "pFaxSettings->PhoneNumberCount is 0");
        FaxDrvTrace(1, "! SendFaxJob() : CmdSendFaxSettings return false.");
        return FALSE;
    }
    DWORD written = 0;
    BOOL ok = WritePrinterRetry(printer, FaxMark, FAXMARK_SIZE, &written);
    *started = written > 0;
    if (!ok) {
        FaxDrvTrace(1, "! CmdSendFaxMask: EngWritePrinter return FALSE. Last error = %d", static_cast<int>(GetLastError()));
        FaxDrvTrace(1, "! SendFaxJob() : CmdSendFaxMark return false.");
        return FALSE;
    }
    const DWORD settingsBytes = 2 + kNumberBytes * settings->phoneNumberCount;
    BYTE head[MSGHEAD_SIZE];
    FaxJobHead(head, MSGSUB_FAXSETTINGS, settingsBytes);
    if (!WritePrinterRetry(printer, head, MSGHEAD_SIZE, &written) || !WritePrinterRetry(printer, settings, settingsBytes, &written)) {
        FaxDrvTrace(1, "! CmdSendFaxSettings: EngWritePrinter return FALSE. Last error = %d", static_cast<int>(GetLastError()));
        FaxDrvTrace(1, "! SendFaxJob() : CmdSendFaxSettings return false.");
        return FALSE;
    }
    FaxDrvTrace(1, "SendFaxSettings: res: %d  phoneNum: %d", settings->resolution, settings->phoneNumberCount);
    FaxJobHead(head, MSGSUB_FAXTIFF, tiffBytes);
    if (!WritePrinterRetry(printer, head, MSGHEAD_SIZE, &written) || !writeTiff()) {
        FaxDrvTrace(1, "! CmdSendFaxTiffData: EngWritePrinter return FALSE. Last error = %d", static_cast<int>(GetLastError()));
        FaxDrvTrace(1, "! SendFaxJob() : CmdSendFaxTiffData return false.");
        return FALSE;
    }
    return TRUE;
}

BOOL SendFaxJob(HANDLE printer, const FaxSettings* settings, const BYTE* tiff, DWORD tiffBytes)
{
    bool started;
    if (!tiff) return FALSE;
    return SendFaxJobParts(printer, settings, tiffBytes, [&] {
        DWORD written = 0;
        return WritePrinterRetry(printer, tiff, tiffBytes, &written);
    }, &started);
}

BOOL StartFaxJob(FaxPdev* pdev)
{
    FaxJobBlock& job = pdev->job;
    BOOL result = TRUE;
    if (job.pfnCloseTiff && job.tiff) {
        FaxDrvTrace(1, "Close and save Tiff");
        job.pfnCloseTiff(job.tiff);
        job.tiff = nullptr;
        char path[MAX_PATH + 32];
        MakeTiffFileName(pdev, path, sizeof path);
        TiffFile tiff;
        if (!CheckTiffSize(pdev, path) || !tiff.Open(path)) {
            FaxDrvTrace(1, "MakeTiffDataParam failed!");
            result = FALSE;
        } else {
            bool started = false;
            if (!SendFaxJobParts(pdev->printer, &job.settings, tiff.bytes, [&] { return tiff.Send(pdev->printer); },
                                 &started)) {
                FaxDrvTrace(1, "SendFaxJob failed!");
                // A stream cut short would reach the device as a broken job.
                if (started) CancelSpoolerJob(pdev);
                result = FALSE;
            }
        }
        tiff.Close(path);
    }
    FreeRasterpack(pdev);
    DeleteJobFiles(pdev);
    return result;
}

void EndFaxJobState(FaxPdev* pdev)
{
    FaxJobBlock& job = pdev->job;
    if (job.tiff && job.pfnCloseTiff) job.pfnCloseTiff(job.tiff);
    job.tiff = nullptr;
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

void RemoveFilesOfEndedJobs(FaxPdev* pdev)
{
    char folder[MAX_PATH] = "";
    if (FaxDrvTracing() || !GetQuorelDir(folder, sizeof folder)) return;
    char pattern[MAX_PATH + 4];
    snprintf(pattern, sizeof pattern, "%s*", folder);
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(pattern, &found);
    if (search == INVALID_HANDLE_VALUE) return;
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    ULARGE_INTEGER nowTicks{{now.dwLowDateTime, now.dwHighDateTime}};
    do {
        DWORD jobId = 0;
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || !JobIdOfFileName(found.cFileName, &jobId) ||
            jobId == pdev->jobId)
            continue;
        // Only files left alone for a while: a job's files are written and read within moments of each other.
        ULARGE_INTEGER written{{found.ftLastWriteTime.dwLowDateTime, found.ftLastWriteTime.dwHighDateTime}};
        if (nowTicks.QuadPart < written.QuadPart || nowTicks.QuadPart - written.QuadPart < kEndedJobFileAge)
            continue;
        if (SpoolerHasJob(pdev->printer, jobId)) continue;
        char path[MAX_PATH + 280];
        snprintf(path, sizeof path, "%s%s", folder, found.cFileName);
        if (DeleteFileA(path))
            FaxDrvTrace(1, "removed %s of ended job %lu", found.cFileName, static_cast<unsigned long>(jobId));
    } while (FindNextFileA(search, &found));
    FindClose(search);
}

ULONG FaxEscape(FaxPdev* pdev, SURFOBJ* pso, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut)
{
    switch (iEsc) {
    case QUERYESCSUPPORT: {
        if (cjIn < 4 || !pvIn) return 0;
        DWORD query;
        memcpy(&query, pvIn, 4);
        FaxDrvTrace(1, "   QUERYESCAPESUPPORT (%lu)", static_cast<unsigned long>(query));
        return query == QUERYESCSUPPORT || query == SETCOPYCOUNT || query == PASSTHROUGH ? 1 : 0;
    }
    case SETCOPYCOUNT:
        return 0;
    case PASSTHROUGH: {
        FaxDrvTrace(1, "DrvEscape: in PASSTHROUGH");
        if (EngCheckAbort(pso)) {
            pdev->cancelled = 1;
            FaxDrvTrace(1, "! DrvEscape(PASSTHROUGH): Job Canceled");
            return 0;
        }
        if (cjIn <= 2 || !pvIn) {
            SetLastError(ERROR_INVALID_PARAMETER);
            FaxDrvTrace(1, "! DrvEscape(PASSTHROUGH): cjIn <= 2 or pvIn=NULL, nothing to output");
            return 0;
        }
        WORD count;
        memcpy(&count, pvIn, 2);
        if (count == 0 || count > cjIn - 2) {
            FaxDrvTrace(1, "! DrvEscape(PASSTHROUGH): cjIn to small OR wCount is zero/too big");
            SetLastError(ERROR_INVALID_DATA);
            return 0;
        }
        DWORD written = 0;
        if (WritePrinter(pdev->printer, static_cast<BYTE*>(pvIn) + 2, count, &written) && written == count) return count;
        FaxDrvTrace(1, "DrvEscape(PASSTHROUGH): WritePrinter() FAILED, cbWritten=%ld bytes", static_cast<long>(written));
        return 0;
    }
    case FAXESC_FILESIZEOUT:
        if (cjOut < 4 || !pvOut) return 0;
        memcpy(pvOut, &pdev->job.fileSizeOut, 4);
        FaxDrvTrace(1, "DrvEscape: return FileSizeOut=%u", pdev->job.fileSizeOut);
        return 1;
    case FAXESC_CANCEL:
        pdev->cancelled = 1;
        return 1;
    case FAXESC_SETPREFIX:
        if (cjIn && pvIn) {
            size_t n = cjIn < sizeof pdev->job.jobPrefix - 1 ? cjIn : sizeof pdev->job.jobPrefix - 1;
            const char* in = static_cast<const char*>(pvIn);
            size_t len = strnlen(in, n);
            memcpy(pdev->job.jobPrefix, in, len);
            pdev->job.jobPrefix[len] = '\0';
            FaxDrvTrace(1, "DrvEscape: Set prefix=%s", pdev->job.jobPrefix);
        }
        return 1;
    default:
        FaxDrvTrace(1, "DrvEscape: Unsupported Escape Code : %lu\n", static_cast<unsigned long>(iEsc));
        SetLastError(ERROR_INVALID_FUNCTION);
        return 0;
    }
}
