/*
 * Implements the document and device property-sheet entry points and the DEVMODE conversion call
 * made without UI. At INIT, a DriverUiContext is created, pages whose dialog templates exist in
 * the sheet library are added with the context as their lParam, and the context is parked in
 * UserData. Later reasons read the context back from UserData. SET_RESULT and the release of the
 * first page commit it, and DESTROY frees it. The sheet library and the pages' activation context
 * are process-wide and each is made once on first use; the context is built from the library's
 * path, so the library must be loaded first.
 */
#include "PropertySheets.h"

#include "PageDescriptorTable.h"
#include "PageObjects.h"
#include "Pcl6Support.h"
#include "Pcl6UiRes.h"
#include "PrinterData.h"
#include "SheetLinks.h"
#include "QoStrSafe.h"
#include "QoWide.h"

#include <commctrl.h>
#include <new>

namespace {

constexpr DWORD kNoPermission = 0x20;   // fMode: the caller may not change the settings
constexpr UINT kFavoriteNameString = IDS_DEFAULT_SETTINGS;
constexpr ULONG_PTR kSheetIcon = 64082;
// Driver names containing this text get the full document page table; all others get the shorter
// table without the secure-print pages.
constexpr char16_t kSecurePrintSeries[] = u"Quorel Cedar";

INIT_ONCE g_libraryOnce = INIT_ONCE_STATIC_INIT;
HMODULE g_sheetLibrary;
INIT_ONCE g_actCtxOnce = INIT_ONCE_STATIC_INIT;
HANDLE g_actCtx = INVALID_HANDLE_VALUE;

// Returns TRUE even when loading fails, so the once is marked done and a missing library is never
// retried; only the driver name from the first call is used.
BOOL CALLBACK LoadSheetLibrary(INIT_ONCE*, void* driverName, void**)
{
    LoadResourceDll(static_cast<const WCHAR*>(driverName), &g_sheetLibrary);
    return TRUE;
}

BOOL CALLBACK MakeActivationContext(INIT_ONCE*, void*, void**)
{
    // Without the sheet library there is no path to build the context from, and since this also
    // returns TRUE, pages get no activation context for the rest of the process.
    if (!g_sheetLibrary)
        return TRUE;
    // The library's full path, in a buffer that doubles while the path fills it.
    DWORD cch = MAX_PATH;
    std::unique_ptr<WCHAR[]> path;
    // Makes up to eleven tries, from MAX_PATH to 1024 times MAX_PATH; a result equal to the buffer
    // size means the path was cut off, so the buffer doubles.
    for (int attempt = 0; attempt <= 10; ++attempt, cch *= 2) {
        path.reset(new (std::nothrow) WCHAR[cch]);
        if (!path)
            return TRUE;
        DWORD length = GetModuleFileNameW(g_sheetLibrary, path.get(), cch);
        if (length == 0)
            return TRUE;
        if (length < cch)
            break;
        if (attempt == 10)
            return TRUE;
    }
    ACTCTXW actCtx = {sizeof actCtx};
    actCtx.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
    actCtx.lpSource = path.get();
    // The context comes from the manifest resource with id 2 in the library.
    actCtx.lpResourceName = MAKEINTRESOURCEW(2);
    g_actCtx = CreateActCtxW(&actCtx);
    return TRUE;
}

bool NamesSecurePrintSeries(const WCHAR* driverName)
{
    return qo::U16(driverName).find(kSecurePrintSeries) != std::u16string::npos;
}

// Adds the pages whose templates the sheet library has, in table order; the first added page carries the
// callback. Returns the number of pages added.
int AddPages(PROPSHEETUI_INFO* info, DriverUiContext* ctx, const PageDescriptor* pages, int count)
{
    // Loading the library here also makes it available before CreatePageActivationContext builds
    // its context from the library's path.
    HMODULE library = SheetResourceLibrary(ctx->driverName);
    if (!library)
        return 0;
    ctx->hComPropSheet = info->hComPropSheet;
    ctx->pfnComPropSheet = reinterpret_cast<void*>(info->pfnComPropSheet);
    int added = 0;
    for (int i = 0; i < count; ++i) {
        const PageDescriptor& descriptor = pages[i];
        // Pages whose dialog template is missing from the library are skipped and not counted.
        if (!FindResourceW(library, MAKEINTRESOURCEW(descriptor.templateId), reinterpret_cast<LPCWSTR>(RT_DIALOG)))
            continue;
        WCHAR title[257] = {};
        PROPSHEETPAGEW page = {sizeof page};
        page.dwFlags = PSP_USEICONID | PSP_HASHELP;
        // When the title string fails to load, PSP_USETITLE stays off and the page shows its
        // template's own caption.
        if (LoadStringW(library, descriptor.titleId, title, 257) > 0) {
            page.dwFlags |= PSP_USETITLE;
            page.pszTitle = title;
        }
        page.hInstance = library;
        page.pszTemplate = MAKEINTRESOURCEW(descriptor.templateId);
        page.pfnDlgProc = descriptor.dialogProc;
        page.lParam = reinterpret_cast<LPARAM>(ctx);
        HANDLE actCtx = CreatePageActivationContext();
        if (actCtx != INVALID_HANDLE_VALUE) {
            page.dwFlags |= PSP_USEFUSIONCONTEXT;
            page.hActCtx = actCtx;
        }
        // Only the first page added gets SheetPageCallback, so its release commits the context
        // once per sheet rather than once per page.
        if (added == 0) {
            page.dwFlags |= PSP_USECALLBACK;
            page.pfnCallback = SheetPageCallback;
        }
        // A failed add stops the loop; pages already added stay counted.
        if (!info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_ADD_PROPSHEETPAGEW, reinterpret_cast<LPARAM>(&page), 0))
            break;
        ++added;
    }
    return added;
}

// The caption of either sheet: the printer's name, with "Properties" added by the service.
LONG FillInfoHeader(const WCHAR* printerName, const WCHAR* driverName, LPARAM lParam)
{
    auto* header = reinterpret_cast<PROPSHEETUI_INFO_HEADER*>(lParam);
    if (!header)
        return -1;
    header->Flags = PSUIHDRF_PROPTITLE;
    header->pTitle = const_cast<WCHAR*>(printerName);
    header->hInst = SheetResourceLibrary(driverName);
    header->IconID = kSheetIcon;
    return 1;
}

// The context of a sheet call: a new one at INIT, else the one INIT left in UserData.
DriverUiContext* SheetContext(PROPSHEETUI_INFO* info, HANDLE printer, const DEVMODEW* pdmIn, int deviceSheet)
{
    // For every reason but INIT, the context comes from UserData, which is 0 until INIT succeeds
    // and again after DESTROY.
    if (info->Reason != PROPSHEETUI_REASON_INIT)
        return reinterpret_cast<DriverUiContext*>(info->UserData);
    DriverUiContext* ctx = CreateUiContext(printer, pdmIn);
    if (ctx)
        ctx->deviceSheet = deviceSheet;
    return ctx;
}

}  // namespace

HMODULE SheetResourceLibrary(const WCHAR* driverName)
{
    // The driver name matters only on the first call in the process.
    InitOnceExecuteOnce(&g_libraryOnce, LoadSheetLibrary, const_cast<WCHAR*>(driverName), nullptr);
    return g_sheetLibrary;
}

HANDLE CreatePageActivationContext()
{
    InitOnceExecuteOnce(&g_actCtxOnce, MakeActivationContext, nullptr, nullptr);
    return g_actCtx;
}

// Frees both process-wide resources, but the once flags stay done, so afterwards
// SheetResourceLibrary returns nullptr and CreatePageActivationContext returns
// INVALID_HANDLE_VALUE.
void ReleaseSheetResources()
{
    if (g_actCtx != INVALID_HANDLE_VALUE) {
        ReleaseActCtx(g_actCtx);
        g_actCtx = INVALID_HANDLE_VALUE;
    }
    if (g_sheetLibrary) {
        FreeLibrary(g_sheetLibrary);
        g_sheetLibrary = nullptr;
    }
}

DriverUiContext* CreateUiContext(HANDLE hPrinter, const DEVMODEW* pdmIn)
{
    std::unique_ptr<DriverUiContext> ctx(new (std::nothrow) DriverUiContext());
    if (!ctx)
        return nullptr;
    ctx->publicPart = &ctx->devmode.pub;
    ctx->privatePart = &ctx->devmode.priv;
    ctx->hPrinter = hPrinter;
    PrinterInfoPtr<PRINTER_INFO_2W> info = GetPrinterInfo2(hPrinter);
    // Returns before any library is loaded let the unique_ptr delete the context on its own; a
    // driver name of 260 or more characters is refused rather than cut.
    if (!info || !info->pDriverName || lstrlenW(info->pDriverName) >= 260)
        return nullptr;
    lstrcpynW(ctx->driverName, info->pDriverName, 260);
    InitUiContext(ctx.get());
    LoadResourceDll(ctx->driverName, &ctx->resourceLibrary);
    if (IsRightToLeft()) {
        // Right-to-left UIs take their pictures from the resource library itself, which is why
        // FreeUiContext frees the image library only when it is a different module.
        ctx->imageLibrary = ctx->resourceLibrary;
    } else {
        WCHAR path[MAX_PATH];
        ctx->imageLibrary = BuildImageDllPath(path) ? LoadLibraryW(path) : nullptr;
        if (!ctx->imageLibrary) {
            DebugPrintf("CreateUiContext: no picture library, error %lu\n", (unsigned long)GetLastError());
            // From here on a library may be loaded, so this failure goes through FreeUiContext;
            // the context is released from the unique_ptr first so it is deleted only once.
            FreeUiContext(ctx.release());
            return nullptr;
        }
    }
    const std::vector<DWORD> stored = AlignedDevmodeCopy(info->pDevMode);
    // The printer's stored DEVMODE, copied into aligned storage, is merged first and the caller's
    // is merged after it; an empty copy merges nullptr.
    MergeDevmode(&ctx->devmode, stored.empty() ? nullptr : reinterpret_cast<const DEVMODEW*>(stored.data()));
    MergeDevmode(&ctx->devmode, pdmIn);
    if (!ctx->privatePart->FavoriteName[0]) {
        WCHAR name[256] = {};
        LoadResString(ctx->resourceLibrary, kFavoriteNameString, name, 256);
        lstrcpynW(ctx->privatePart->FavoriteName, name, 256);
    }
    memset(ctx->privatePart->CustomPaperSize, 0, sizeof ctx->privatePart->CustomPaperSize);
    return ctx.release();
}

void FreeUiContext(DriverUiContext* ctx)
{
    if (!ctx)
        return;
    ReleasePageObjects(ctx);
    if (ctx->imageLibrary && ctx->imageLibrary != ctx->resourceLibrary)
        FreeLibrary(ctx->imageLibrary);
    if (ctx->resourceLibrary)
        FreeLibrary(ctx->resourceLibrary);
    delete ctx;
}

LONG ConvertDocumentDevmode(DOCUMENTPROPERTYHEADER* header)
{
    if (!header)
        return -1;
    // The caller's buffer size is read before the answer replaces it.
    const DWORD capacity = header->cbOut;
    header->cbOut = kPcl6DevmodeSize;
    // fMode 0 or a missing output buffer is a size query: the answer is the DEVMODE size, which is
    // also left in cbOut.
    if (header->fMode == 0 || !header->pdmOut)
        return kPcl6DevmodeSize;
    DriverUiContext* ctx = CreateUiContext(header->hPrinter, header->pdmIn);
    if (!ctx)
        return -1;
    LONG result = 1;
    // Without DM_UPDATE or DM_COPY nothing is written, and the call still returns 1.
    if (header->fMode & (DM_UPDATE | DM_COPY)) {
        if (!CopyDevmodeOut(&ctx->devmode, header->pdmIn, header->pdmOut, capacity))
            result = -1;
    }
    // The error from the copy is saved across FreeUiContext so the caller sees it rather than an
    // error from freeing.
    const DWORD error = GetLastError();
    FreeUiContext(ctx);
    SetLastError(error);
    return result;
}

LONG DocumentPropertySheets(PROPSHEETUI_INFO* info, LPARAM lParam)
{
    INITCOMMONCONTROLSEX controls = {sizeof controls, 0x3FFF};
    InitCommonControlsEx(&controls);
    // A null info is the call made without UI, where lParam carries the document header.
    if (!info)
        return ConvertDocumentDevmode(reinterpret_cast<DOCUMENTPROPERTYHEADER*>(lParam));
    auto* header = reinterpret_cast<DOCUMENTPROPERTYHEADER*>(info->lParamInit);
    if (!header)
        return -1;
    // Every reason but INIT needs the context INIT made.
    DriverUiContext* ctx = SheetContext(info, header->hPrinter, header->pdmIn, 0);
    if (!ctx)
        return -1;
    ctx->readOnly = (header->fMode & kNoPermission) ? 1 : 0;
    switch (info->Reason) {
    case PROPSHEETUI_REASON_INIT: {
        const int count =
            NamesSecurePrintSeries(ctx->driverName) ? kDocumentPageCount : kDocumentPagesWithoutSecurePrint;
        // When no page was added, the context is freed here and UserData stays unset.
        if (AddPages(info, ctx, PageDescriptorTable, count) == 0) {
            FreeUiContext(ctx);
            return -1;
        }
        ctx->header = header;
        info->UserData = reinterpret_cast<ULONG_PTR>(ctx);
        info->Result = 0;
        return 1;
    }
    case PROPSHEETUI_REASON_GET_INFO_HEADER:
        return FillInfoHeader(header->pszPrinterName, ctx->driverName, lParam);
    case PROPSHEETUI_REASON_DESTROY:
        FreeUiContext(ctx);
        info->UserData = 0;
        return 1;
    case PROPSHEETUI_REASON_SET_RESULT:
        // Commits before copying the result; the device sheet does the same two steps in the
        // opposite order.
        CommitUiContext(nullptr, ctx);
        if (lParam)
            info->Result = reinterpret_cast<const SETRESULT_INFO*>(lParam)->Result;
        return 1;
    default:
        return -1;
    }
}

LONG DevicePropertySheets(PROPSHEETUI_INFO* info, LPARAM lParam)
{
    INITCOMMONCONTROLSEX controls = {sizeof controls, 0x3FFF};
    InitCommonControlsEx(&controls);
    if (!info)
        return -1;
    auto* header = reinterpret_cast<DEVICEPROPERTYHEADER*>(info->lParamInit);
    if (!header)
        return -1;
    // The device sheet has no incoming DEVMODE and marks its context with deviceSheet 1.
    DriverUiContext* ctx = SheetContext(info, header->hPrinter, nullptr, 1);
    if (!ctx)
        return -1;
    ctx->readOnly = (header->Flags & PDHF_READ_ONLY) ? 1 : 0;
    switch (info->Reason) {
    case PROPSHEETUI_REASON_INIT:
        if (AddPages(info, ctx, DevicePageDescriptorTable, kDevicePageCount) == 0) {
            FreeUiContext(ctx);
            return -1;
        }
        info->UserData = reinterpret_cast<ULONG_PTR>(ctx);
        info->Result = 0;
        return 1;
    case PROPSHEETUI_REASON_GET_INFO_HEADER:
        return FillInfoHeader(header->pszPrinterName, ctx->driverName, lParam);
    case PROPSHEETUI_REASON_DESTROY:
        FreeUiContext(ctx);
        info->UserData = 0;
        return 1;
    case PROPSHEETUI_REASON_SET_RESULT:
        if (lParam)
            info->Result = reinterpret_cast<const SETRESULT_INFO*>(lParam)->Result;
        CommitUiContext(nullptr, ctx);
        return 1;
    default:
        return -1;
    }
}

UINT CALLBACK SheetPageCallback(HWND, UINT message, PROPSHEETPAGEW* page)
{
    switch (message) {
    case PSPCB_CREATE:
        return 1;
    case PSPCB_RELEASE: {
        auto* ctx = page ? reinterpret_cast<DriverUiContext*>(page->lParam) : nullptr;
        // The context comes from the page's lParam, set in AddPages; a null page or context
        // commits nothing.
        if (ctx && ctx->commitDone == 1)
            CommitUiContext(nullptr, ctx);
        return 1;
    }
    default:
        return 0;
    }
}
