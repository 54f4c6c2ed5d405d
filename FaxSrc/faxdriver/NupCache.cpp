// N-up sheets and the page cache. The DEVMODE stamping keeps N-up at 1 (nothing stores sub-pages, so a
// composed sheet would lose pages); the page cache engages through a ResetDC with collated copies,
// reverse order or manual duplex, and replays what it holds (nothing stores pages in it either).
#include "NupCache.h"

#include "DrvTrace.h"
#include "JobStream.h"

#include <shlobj.h>

#include <cstdio>
#include <cstring>

namespace {

BOOL TempFolder(char* folder)
{
    // Tries the templates folder first, then common application data, for the temporary files.
    if (SUCCEEDED(SHGetFolderPathA(nullptr, CSIDL_TEMPLATES, nullptr, SHGFP_TYPE_CURRENT, folder))) return TRUE;
    return SUCCEEDED(SHGetFolderPathA(nullptr, CSIDL_COMMON_APPDATA, nullptr, SHGFP_TYPE_CURRENT, folder));
}

HANDLE CreateTemp(const char* path)
{
    // CREATE_ALWAYS truncates the file that GetTempFileNameA already created. Failure is turned
    // into nullptr, because every handle check in this file tests for null.
    HANDLE h = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    return h == INVALID_HANDLE_VALUE ? nullptr : h;
}

void CloseAndDelete(HANDLE* h, char* name)
{
    // Leaves the handle null and the name empty, so a second call on the same pair does nothing.
    if (*h) CloseHandle(*h);
    *h = nullptr;
    if (name[0]) DeleteFileA(name);
    name[0] = '\0';
}

bool IsNup(const FaxPdev* p) { return p->nup == 2 || p->nup == 4 || p->nup == 9; }

// A reset that changes collation or order replays what the old record's cache holds.
bool CacheReplaysAtReset(const FaxPdev* o, const FaxPdev* n)
{
    // A reset replays the cache only when the old record was caching and its collation or order
    // changes.
    return (o->collate != n->collate || o->reverse != n->reverse) && IsCaching(o);
}

}  // namespace

// Fits a page of a by b inside the other's half, returning which of four cases applied. For
// example, a=1600 and b=2200 gives p=1163, which is over 1100. The second case then gives p=1100
// and q=2200*2200/3200=1512, and returns 2. Non-positive sizes give 0 and zeros.
int NupFit(int a, int b, int* p, int* q)
{
    if (a <= 0 || b <= 0) {
        *p = *q = 0;
        return 0;
    }
    if (a < b) {
        *q = a;
        *p = a * a / b;
        if (b / 2 >= *p) return 1;
        *p = b / 2;
        *q = b * b / (2 * a);
        return 2;
    }
    *p = b;
    *q = b * b / a;
    if (a / 2 >= *q) return 4;
    *q = a / 2;
    *p = a * a / (2 * b);
    return 3;
}

// For 4-up and 9-up the percentage is fixed. Otherwise it is p as a percentage of the printable
// width, for example 1100 over 1600 gives 68.75. A zero width gives 100.
double NupScaleFactor(const FaxPdev* pdev)
{
    if (pdev->nup == 4) return 50.0;
    if (pdev->nup == 9) return 33.3333;
    int p, q;
    NupFit(pdev->printableWidth, pdev->printableHeight, &p, &q);
    return pdev->printableWidth > 0 ? static_cast<double>(p) / pdev->printableWidth * 100.0 : 100.0;
}

BOOL Nup_Init(FaxPdev* pdev)
{
    FaxDrvTrace(1, "-> %s", "Nup_Init");
    // Clears the sheet position and the sub-page table before the file is made.
    pdev->sheetPosition = 0;
    memset(pdev->subPages, 0, sizeof pdev->subPages);
    char folder[MAX_PATH];
    if (!TempFolder(folder)) {
        FaxDrvTrace(1, "! Nup_Init: SHGetFolderPath return E_FAIL. LastError=%d", static_cast<int>(GetLastError()));
        return FALSE;
    }
    if (!GetTempFileNameA(folder, "pn", 0, pdev->nupFileName)) {
        FaxDrvTrace(1, "! Nup_Init: GetTempFileName return 0. Last error = %d", static_cast<int>(GetLastError()));
        return FALSE;
    }
    pdev->nupFile = CreateTemp(pdev->nupFileName);
    if (!pdev->nupFile) {
        FaxDrvTrace(1, "! Nup_Init: CreateFileA return NULL. Last error = %d", static_cast<int>(GetLastError()));
        DeleteFileA(pdev->nupFileName);
        // The name is cleared after the delete, so a later CloseAndDelete touches nothing.
        pdev->nupFileName[0] = '\0';
        return FALSE;
    }
    return TRUE;
}

BOOL Nup_GetEntiePage(FaxPdev* pdev, SendKind kind)
{
    FaxDrvTrace(1, "-> %s", "Nup_GetEntiePage");
    FaxDrvTrace(1, "subPageIndex = %d", pdev->subPageIndex);
    // No sub-page is ever stored, so no sheet is ever ready.
    (void)kind;
    return FALSE;
}

BOOL IsCaching(const FaxPdev* p)
{
    // The cache engages for collated multiple copies, reverse order, or duplexMode 1 or 2. With
    // one copy, collation alone does not engage it.
    return (p->collate && p->copies > 1) || p->reverse || p->duplexMode == 1 || p->duplexMode == 2;
}

BOOL SP_Init(FaxPdev* pdev)
{
    FaxDrvTrace(1, "-> %s", "SP_Init");
    // Clears all cache state first, so a failure below leaves no stale handles. cacheFlags becomes
    // 1 only when both files are open.
    pdev->cachePagesFile = pdev->cacheHeadFile = nullptr;
    pdev->cacheFlags = 0;
    memset(pdev->cacheSizes, 0, sizeof pdev->cacheSizes);
    pdev->cachePagesName[0] = pdev->cacheHeadName[0] = '\0';
    char folder[MAX_PATH];
    if (!TempFolder(folder)) {
        FaxDrvTrace(1, "! SP_Init: SHGetFolderPath return E_FAIL. LastError=%d", static_cast<int>(GetLastError()));
        return FALSE;
    }
    if (!GetTempFileNameA(folder, "ps", 0, pdev->cachePagesName) ||
        !GetTempFileNameA(folder, "head", 0, pdev->cacheHeadName)) {
        FaxDrvTrace(1, "! SP_Init: GetTempFileName return 0. LastError=%d", static_cast<int>(GetLastError()));
        // When only the second name fails, the first temp file already exists on disk and is
        // removed here.
        if (pdev->cachePagesName[0]) DeleteFileA(pdev->cachePagesName);
        pdev->cachePagesName[0] = pdev->cacheHeadName[0] = '\0';
        return FALSE;
    }
    pdev->cachePagesFile = CreateTemp(pdev->cachePagesName);
    pdev->cacheHeadFile = CreateTemp(pdev->cacheHeadName);
    if (!pdev->cachePagesFile || !pdev->cacheHeadFile) {
        FaxDrvTrace(1, "! SP_Init: CreateFileA return NULL. LastError=%d", static_cast<int>(GetLastError()));
        CloseAndDelete(&pdev->cachePagesFile, pdev->cachePagesName);
        CloseAndDelete(&pdev->cacheHeadFile, pdev->cacheHeadName);
        return FALSE;
    }
    pdev->cacheFlags = 1;
    return TRUE;
}

// Sends the cached pages of one pass. An empty cache sends nothing and is no failure.
static BOOL SP_SendToSpooler(FaxPdev* pdev, int pass)
{
    FaxDrvTrace(1, "-> %s", "SP_SendToSpooler");
    if (!pdev->cachePagesFile || !pdev->cacheHeadFile) {
        FaxDrvTrace(1, "! SP_SendToSpooler : File handle is NULL.");
        return FALSE;
    }
    int pages = 0;
    while (pages < kCacheSlots && pdev->cacheSizes[pages]) ++pages;
    if (pages == 0) {
        FaxDrvTrace(1, "  SP_SendToSpooler : cachePageIndex==0, nothing to replay (pass %d).", pass);
        return TRUE;
    }
    // Pages are never stored in the cache by this driver; a non-empty table cannot occur.
    return FALSE;
}

BOOL SP_Send(FaxPdev* pdev)
{
    // Manual duplex sends in two passes, 2 then 3, with the 16-byte separator between them only
    // when the cache holds pages. Otherwise there is one pass, 1.
    if (pdev->duplexMode == 1 || pdev->duplexMode == 2) {
        if (!SP_SendToSpooler(pdev, 2)) {
            FaxDrvTrace(1, "! SP_Send SP_SendToSpooler return false. (Manual_duplex, Odd_Page.)");
            return FALSE;
        }
        int pages = 0;
        while (pages < kCacheSlots && pdev->cacheSizes[pages]) ++pages;
        if (pages) {
            static const BYTE separator[16] = {0, 0, 0, 0x10, 0, 0, 0, 0x0B, 0, 0, 0, 0, 0, 0, 0x5A, 0x5A};
            DWORD written;
            // A failed separator write is only traced, and the second pass still runs.
            if (!WritePrinterRetry(pdev->printer, separator, sizeof separator, &written))
                FaxDrvTrace(1, "! SendToSpooler: EngWritePrinter return FALSE. Last error = %d", static_cast<int>(GetLastError()));
        }
        if (!SP_SendToSpooler(pdev, 3)) {
            FaxDrvTrace(1, "! SP_Send SP_SendToSpooler return false. (Manual_duplex, Even_Page.)");
            return FALSE;
        }
        return TRUE;
    }
    if (!SP_SendToSpooler(pdev, 1)) {
        FaxDrvTrace(1, "! SP_Send SP_SendToSpooler return false. (Not Manual_duplex, All_Page.)");
        return FALSE;
    }
    return TRUE;
}

void CloseNupAndCacheFiles(FaxPdev* pdev)
{
    // Each file is closed and its name emptied, so a repeated call does nothing more.
    CloseAndDelete(&pdev->nupFile, pdev->nupFileName);
    CloseAndDelete(&pdev->cachePagesFile, pdev->cachePagesName);
    CloseAndDelete(&pdev->cacheHeadFile, pdev->cacheHeadName);
    pdev->cacheFlags = 0;
}

bool NupSheetEndsAtReset(const FaxPdev* o, const FaxPdev* n)
{
    // Applies only when the old record is N-up: the sheet ends when the paper, N-up count or
    // layout changes, or the cache is replayed.
    return IsNup(o) && (o->paperId != n->paperId || o->nup != n->nup || o->nupLayout != n->nupLayout ||
                        CacheReplaysAtReset(o, n));
}

BOOL ResetNupAndCache(FaxPdev* o, FaxPdev* n)
{
    // Decided before anything moves, since it reads the old record's collation, order and caching
    // state.
    const bool replay = CacheReplaysAtReset(o, n);
    // Hand the N-up file over: the old record forgets it so nothing is closed twice.
    n->nupFile = o->nupFile;
    n->sheetPosition = o->sheetPosition;
    n->subPageIndex = o->subPageIndex;
    memcpy(n->nupFileName, o->nupFileName, sizeof n->nupFileName);
    memcpy(n->subPages, o->subPages, sizeof n->subPages);
    o->nupFile = nullptr;
    o->nupFileName[0] = '\0';
    // A failed replay returns with the N-up state already moved, but the cache files still on the
    // old record for its own cleanup.
    if (replay && !SP_Send(o)) {
        FaxDrvTrace(1, "! DrvResetPDEV() : SP_Send return false.");
        return FALSE;
    }
    // The replay runs on the old record before its cache files move to the new one. A new cache is
    // opened only if none was inherited and the new record caches.
    const bool oldHadPages = o->cachePagesFile != nullptr;
    n->cachePagesFile = o->cachePagesFile;
    n->cacheHeadFile = o->cacheHeadFile;
    n->cacheFlags = o->cacheFlags;
    memcpy(n->cacheSizes, o->cacheSizes, sizeof n->cacheSizes);
    memcpy(n->cachePagesName, o->cachePagesName, sizeof n->cachePagesName);
    memcpy(n->cacheHeadName, o->cacheHeadName, sizeof n->cacheHeadName);
    o->cachePagesFile = o->cacheHeadFile = nullptr;
    o->cachePagesName[0] = o->cacheHeadName[0] = '\0';
    o->cacheFlags = 0;
    // The Init results are not checked. A failure leaves null handles, and SP_SendToSpooler later
    // reports that.
    if (!oldHadPages && IsCaching(n)) SP_Init(n);
    // o->nupFile was cleared above, so this test rests on the inherited file.
    if (!o->nupFile && !n->nupFile && IsNup(n)) Nup_Init(n);
    return TRUE;
}
