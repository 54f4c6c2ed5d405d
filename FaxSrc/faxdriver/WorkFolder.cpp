// The fax work folder and the job's files in it: names, the info file, and their removal.
#include "WorkFolder.h"

#include "DrvTrace.h"

#include <shlobj.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr char kInfoMagic[] = "000000-FAXINFO-00001";
// Ten minutes in FILETIME ticks of 100 ns.
constexpr ULONGLONG kEndedJobFileAge = 10ull * 60 * 10000000;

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

}  // namespace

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
