// The six driver UI entry points and their handlers. Every entry point runs its handler with a per-call
// context that lives for the call.
#include "Devmode.h"
#include "FaxDevmode.h"
#include "OSInterface.h"
#include "PrinterFeatures.h"
#include "QoPrinterUi.h"
#include "TraceLog.h"
#include "UIData.h"
#include "UserInterface.h"
#include "QoStrSafe.h"
#include "QoWide.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const WCHAR* const kEventNames[] = {
    L"DOCUMENTEVENT_CREATEDCPRE", L"DOCUMENTEVENT_CREATEDCPOST", L"DOCUMENTEVENT_RESETDCPRE",
    L"DOCUMENTEVENT_RESETDCPOST", L"DOCUMENTEVENT_STARTDOC",     L"DOCUMENTEVENT_STARTPAGE",
    L"DOCUMENTEVENT_ENDPAGE",     L"DOCUMENTEVENT_ENDDOC",       L"DOCUMENTEVENT_ABORTDOC",
    L"DOCUMENTEVENT_DELETEDC"};

CUIApp* ContextOf(CUIApp** cell) {
    if (!cell || !*cell) {
        QO_TRACE_ERROR(L"POINTER ERR!");
        return nullptr;
    }
    return *cell;
}

// Runs handler with a fresh per-call context; failure when the context cannot be made.
template <typename R, typename F>
R WithCallContext(R failure, F handler) {
    CUIApp context;
    if (!context.MakeHandleCell())
        return failure;
    return handler(context.HandleCell());
}

// The graphics driver could not be given a job: it is told to drop it, and the job is cancelled and deleted.
void CancelFaxJob(HANDLE printer, HDC hdc, const DWORD* jobId) {
    int ret = ExtEscape(hdc, FAXESC_CANCEL, 0, nullptr, 0, nullptr);
    QO_TRACE(L"Set cancel job to driver, extExcape return %d", ret);
    if (jobId) {
        SetJobW(printer, *jobId, 0, nullptr, JOB_CONTROL_CANCEL);
        SetJobW(printer, *jobId, 0, nullptr, JOB_CONTROL_DELETE);
    }
}

void OnStartDocPost(CUIApp* app, HANDLE printer, HDC hdc, ULONG cbIn, const void* pvIn) {
    QO_TRACE(L"DOCUMENTEVENT_STARTDOCPOST");
    if (!pvIn || cbIn < sizeof(DWORD)) {
        QO_TRACE_WARNING(L"DrvDocumentEvent STARTDOCPOST without a job id (input %d bytes)", (int)cbIn);
        CancelFaxJob(printer, hdc, nullptr);
        return;
    }
    DWORD jobId;
    memcpy(&jobId, pvIn, sizeof(jobId));
    int paperIndex = 0, resolutionIndex = 0;

    DWORD needed = 0;
    JOB_INFO_2W* job = nullptr;
    if (!GetJobW(printer, jobId, 2, nullptr, 0, &needed) && GetLastError() == ERROR_INSUFFICIENT_BUFFER &&
        needed > 0 && (job = static_cast<JOB_INFO_2W*>(malloc(needed))) != nullptr &&
        GetJobW(printer, jobId, 2, reinterpret_cast<BYTE*>(job), needed, &needed)) {
        QO_TRACE(L"=================  Job id: %d", (int)jobId);
        if (job->pDevMode) {
            CUIData* data = app->GetUIData(printer);
            if (data && data->Devmode()) {
                data->Devmode()->ModifyDevmode(job->pDevMode);
                data->UpdatePrinterFeatures();
                if (CPrinterFeatures* f = data->Features()) {
                    paperIndex = f->Paper() ? f->Paper()->m_selected : 0;
                    resolutionIndex = f->Resolution() ? f->Resolution()->m_selected : 0;
                }
            }
        }
    } else {
        QO_TRACE_WARNING(L"DrvDocumentEvent Get Job Devmode failed!");
    }
    free(job);

    char jobText[32] = {};
    snprintf(jobText, sizeof(jobText), "%d", (int)jobId);
    std::u16string jobWide = qo::Widen(jobText, CP_THREAD_ACP);
    if (LaunchFaxAddress(printer, qo::W(jobWide), resolutionIndex, paperIndex)) {
        int ret = ExtEscape(hdc, FAXESC_SETPREFIX, sizeof(jobText), jobText, 0, nullptr);
        QO_TRACE(L"Set prefix [%s]to driver, extExcape return %d", qo::W(jobWide), ret);
    } else {
        CancelFaxJob(printer, hdc, &jobId);
    }
}

void OnEndDocPost(HANDLE printer, HDC hdc) {
    QO_TRACE(L"DOCUMENTEVENT_ENDDOCPOST");
    DWORD refused = 0;
    if (ExtEscape(hdc, FAXESC_FILESIZEOUT, 0, nullptr, sizeof(refused), reinterpret_cast<LPSTR>(&refused)) == 0)
        QO_TRACE_WARNING(L"ExtEscape return 0");
    if (refused)
        LaunchFaxMonitor(printer);
}

INT OnDrvDocumentEvent(CUIApp** cell, HANDLE printer, HDC hdc, INT iEsc, ULONG cbIn, PVOID pvIn) {
    CUIApp* app = ContextOf(cell);
    if (!app)
        return DOCUMENTEVENT_FAILURE;
    int event = iEsc & 0xFFFF;
    if (event >= DOCUMENTEVENT_CREATEDCPRE && event <= DOCUMENTEVENT_DELETEDC) {
        QO_TRACE(L"%s", kEventNames[event - 1]);
        return DOCUMENTEVENT_SUCCESS;
    }
    switch (event) {
    case DOCUMENTEVENT_ENDDOCPOST:
        OnEndDocPost(printer, hdc);
        return DOCUMENTEVENT_SUCCESS;
    case DOCUMENTEVENT_STARTDOCPOST:
        OnStartDocPost(app, printer, hdc, cbIn, pvIn);
        return DOCUMENTEVENT_SUCCESS;
    case DOCUMENTEVENT_QUERYFILTER:
        return DOCUMENTEVENT_UNSUPPORTED;
    default:
        QO_TRACE(L"DEFAULT UNSUPPORTED");
        return DOCUMENTEVENT_UNSUPPORTED;
    }
}

DWORD InitializePrinter(CUIApp* app, WCHAR* printerName) {
    HANDLE printer = nullptr;
    PRINTER_DEFAULTSW defaults = {nullptr, nullptr, PRINTER_ALL_ACCESS};
    if (!OpenPrinterW(printerName, &printer, &defaults))
        return 0;
    FaxDevmode* dm = static_cast<FaxDevmode*>(calloc(1, sizeof(FaxDevmode)));
    CUIData* data = app->GetUIData(printer);
    if (!dm || !data || !data->Devmode() || !data->Devmode()->GetDefDevmode(dm)) {
        QO_TRACE_WARNING(L"DrvPrinterEvent GetDefDevmode failed!");
    } else {
        if (SetPrinterDataW(printer, const_cast<WCHAR*>(L"PrivateData"), REG_BINARY, reinterpret_cast<BYTE*>(dm),
                            kFaxDevmodeSize) != ERROR_SUCCESS)
            QO_TRACE_WARNING(L"DrvPrinterEvent SetPrinterData failed!");
        DWORD needed = 0;
        GetPrinterW(printer, 8, nullptr, 0, &needed);
        PRINTER_INFO_8W* info = needed ? static_cast<PRINTER_INFO_8W*>(malloc(needed)) : nullptr;
        if (!info) {
            QO_TRACE_WARNING(L"DrvPrinterEvent malloc failed!");
        } else if (!GetPrinterW(printer, 8, reinterpret_cast<BYTE*>(info), needed, &needed)) {
            QO_TRACE_WARNING(L"DrvPrinterEvent GetPrinter failed! err:%d", (int)GetLastError());
        } else {
            info->pDevMode = &dm->dm;
            if (!SetPrinterW(printer, 8, reinterpret_cast<BYTE*>(info), 0))
                QO_TRACE_WARNING(L"DrvPrinterEvent SetPrinter failed! err:%d", (int)GetLastError());
        }
        free(info);
    }
    free(dm);
    ClosePrinter(printer);
    return 1;
}

BOOL OnDrvPrinterEvent(CUIApp** cell, WCHAR* printerName, INT event) {
    CUIApp* app = ContextOf(cell);
    if (!app)
        return FALSE;
    QO_TRACE(L"DrvPrinterEvent event:%d------------->", event);
    BOOL result = TRUE;
    if (event == PRINTER_EVENT_INITIALIZE) {
        QO_TRACE(L"DrvPrinterEvent Initialize");
        result = InitializePrinter(app, printerName);
    }
    QO_TRACE(L"<----------- DrvPrinterEvent return=%d\n\n", result);
    return result;
}

// Writes count entries of the paper list into output (when given) and traces them.
LONG PaperCapability(CUIData* data, WORD capability, void* output) {
    CPrinterFeatures* features = data ? data->Features() : nullptr;
    CPaper* paper = features ? features->Paper() : nullptr;
    if (!paper) {
        QO_TRACE_WARNING(L"DrvDeviceCap getpaperlist falied!");
        return -1;
    }
    CPaperValue papers;
    papers.CopyFrom(paper->m_value);
    int count = papers.Count();
    if (!output)
        return count;
    switch (capability) {
    case DC_PAPERS: {
        QO_TRACE(L"Query papers");
        WORD* out = static_cast<WORD*>(output);
        for (int i = 0; i < count; ++i) {
            out[i] = (WORD)papers.PaperNum(i);
            QO_TRACE(L"%d", out[i]);
        }
        break;
    }
    case DC_PAPERSIZE: {
        QO_TRACE(L"Query paperSize");
        POINT* out = static_cast<POINT*>(output);
        for (int i = 0; i < count; ++i) {
            out[i].x = papers.WidthTenthMm(i);
            out[i].y = papers.LengthTenthMm(i);
            QO_TRACE(L"%d,%d", (int)out[i].x, (int)out[i].y);
        }
        break;
    }
    case DC_PAPERNAMES: {
        QO_TRACE(L"Query paperNames");
        papers.LoadPaperNames(data->ResourceLibrary());
        WCHAR* out = static_cast<WCHAR*>(output);
        for (int i = 0; i < count; ++i) {
            StringCchCopyNW(out + 64 * i, 64, papers.At(i).name, 63);
            QO_TRACE(L"%s", out + 64 * i);
        }
        break;
    }
    }
    return count;
}

LONG ResolutionCapability(CUIData* data, void* output) {
    CPrinterFeatures* features = data ? data->Features() : nullptr;
    CResolution* res = features ? features->Resolution() : nullptr;
    if (!res) {
        QO_TRACE_WARNING(L"DrvDeviceCap getpaperlist falied!");
        return -1;
    }
    int count = res->m_value.Count();
    if (output) {
        QO_TRACE(L"Query Resolution");
        LONG* out = static_cast<LONG*>(output);
        for (int i = 0; i < count; ++i) {
            SIZE r = res->m_value.At(i);
            out[2 * i] = r.cx;
            out[2 * i + 1] = r.cy;
            QO_TRACE(L"%d,%d", (int)r.cx, (int)r.cy);
        }
    }
    return count;
}

struct CapabilityName {
    WORD id;
    const WCHAR* name;
};
const CapabilityName kCapabilityNames[] = {
    {DC_FIELDS, L"DC_FIELDS"},       {DC_PAPERS, L"DC_PAPERS"},
    {DC_PAPERSIZE, L"DC_PAPERSIZE"}, {DC_BINS, L"DC_BINS"},
    {DC_DUPLEX, L"DC_DUPLEX"},       {DC_SIZE, L"DC_SIZE"},
    {DC_EXTRA, L"DC_EXTRA"},         {DC_VERSION, L"DC_VERSION"},
    {DC_DRIVER, L"DC_DRIVER"},       {DC_BINNAMES, L"DC_BINNAMES"},
    {DC_ENUMRESOLUTIONS, L"DC_ENUMRESOLUTIONS"}, {DC_PAPERNAMES, L"DC_PAPERNAMES"},
    {DC_ORIENTATION, L"DC_ORIENTATION"},         {DC_COPIES, L"DC_COPIES"},
    {DC_BINADJUST, L"DC_BINADJUST"}, {DC_COLLATE, L"DC_COLLATE"},
    {DC_PRINTRATE, L"DC_PRINTRATE"}, {DC_PRINTRATEUNIT, L"DC_PRINTRATEUNIT"},
    {DC_STAPLE, L"DC_STAPLE"},       {DC_PRINTRATEPPM, L"DC_PRINTRATEPPM"},
    {DC_COLORDEVICE, L"DC_COLORDEVICE"},
};

DWORD OnDrvDeviceCapabilities(CUIApp** cell, HANDLE printer, WORD capability, void* output, DEVMODEW* dmIn) {
    CUIApp* app = ContextOf(cell);
    if (!app)
        return (DWORD)-1;
    QO_TRACE(L"DrvDeviceCapabilities ------------->");
    QO_TRACE(L"DrvDeviceCapabilities enter with printer:0x%X, lpOutput:0x%X, lpdm_in:0x%X",
             (unsigned)(ULONG_PTR)printer, (unsigned)(ULONG_PTR)output, (unsigned)(ULONG_PTR)dmIn);
    CUIData* data = app->GetUIData(printer);
    FaxDevmode* def = static_cast<FaxDevmode*>(calloc(1, sizeof(FaxDevmode)));
    if (!def || !data || !data->Devmode() || !data->Devmode()->GetDefDevmode(def))
        QO_TRACE_ERROR(L"DrvDevCap GetDefDevmode falied!");
    free(def);
    for (const CapabilityName& c : kCapabilityNames)
        if (c.id == capability)
            QO_TRACE(L"%s", c.name);

    LONG result;
    switch (capability) {
    case DC_FIELDS: result = (LONG)kFaxDmFields; break;
    case DC_PAPERS:
    case DC_PAPERSIZE:
    case DC_PAPERNAMES:
        if (data)
            data->UpdatePrinterFeatures();
        result = PaperCapability(data, capability, output);
        break;
    case DC_ENUMRESOLUTIONS:
        if (data)
            data->UpdatePrinterFeatures();
        result = ResolutionCapability(data, output);
        break;
    case DC_BINS: case DC_DUPLEX: case DC_BINNAMES: case DC_BINADJUST: case DC_COLLATE: case DC_STAPLE:
    case DC_PRINTRATEPPM: case DC_COLORDEVICE:
        result = 0;
        break;
    case DC_SIZE: result = kFaxDmSize; break;
    case DC_EXTRA: result = kFaxDmDriverExtra; break;
    case DC_VERSION: result = kFaxDmSpecVersion; break;
    case DC_DRIVER: result = kFaxDmDriverVersion; break;
    case DC_ORIENTATION: result = 90; break;
    case DC_COPIES: result = 1; break;
    default: result = -1; break;
    }
    QO_TRACE(L"<------------- DrvDeviceCapabilities case: %d return %ld\n\n", capability, result);
    return (DWORD)result;
}

BOOL OnDrvConvertDevMode(CUIApp** cell, LPWSTR printerName, PDEVMODEW dmIn, PDEVMODEW dmOut, PLONG cbNeeded,
                         DWORD mode) {
    CUIApp* app = ContextOf(cell);
    if (!app)
        return FALSE;
    QO_TRACE(L"DrvConvertDevMode mode:%d ------------->", (int)mode);
    BOOL result = FALSE;
    DWORD error = 0;
    HANDLE printer = nullptr;
    if (!cbNeeded) {
        error = ERROR_INVALID_PARAMETER;
    } else if (!dmOut || *cbNeeded < (LONG)kFaxDevmodeSize) {
        *cbNeeded = kFaxDevmodeSize;
        error = ERROR_INSUFFICIENT_BUFFER;
    } else if (!OpenPrinterW(printerName, &printer, nullptr)) {
        error = ERROR_INVALID_PRINTER_NAME;
    } else {
        DOCUMENTPROPERTYHEADER dph = {sizeof(DOCUMENTPROPERTYHEADER), 0, printer, printerName, dmIn, dmOut,
                                      kFaxDevmodeSize, DM_IN_BUFFER | DM_OUT_BUFFER};
        CUIData* data = app->GetUIData(printer);
        if (data && data->Devmode())
            result = data->Devmode()->DevmodeOperation(&dph) != -1;
        ClosePrinter(printer);
    }
    QO_TRACE(L"<------------- DrvConvertDevMode return %d, err:%d\n\n", result, (int)error);
    SetLastError(error);
    return result;
}

LONG OnDrvDocumentPropertySheets(CUIApp** cell, PPROPSHEETUI_INFO info, LPARAM lParam) {
    CUIApp* app = ContextOf(cell);
    if (!app)
        return -1;
    auto* header = reinterpret_cast<DOCUMENTPROPERTYHEADER*>(info ? info->lParamInit : lParam);
    QO_TRACE(L"DrvDocumentPropertySheets ------------->\n\t\t \t\t\tDrvDocumentPropertySheets with PrinterName='%ls'  "
             L"\t\t\tpPSUIInfo=0x%08lX pdmIn=0x%08X pdmOut=0x%08X'\n",
             header && header->pszPrinterName ? header->pszPrinterName : L"", (unsigned)(ULONG_PTR)info,
             header ? (unsigned)(ULONG_PTR)header->pdmIn : 0u, header ? (unsigned)(ULONG_PTR)header->pdmOut : 0u);
    LONG result;
    if (!info) {
        QO_TRACE(L"To operate devmode");
        CUIData* data = header ? app->GetUIData(header->hPrinter) : nullptr;
        result = data && data->Devmode() ? data->Devmode()->DevmodeOperation(header) : -1;
    } else if (!header || !(header->fMode & DM_PROMPT)) {
        return 1;
    } else {
        switch (info->Reason) {
        case PROPSHEETUI_REASON_INIT: {
            QO_TRACE(L"DrvDocumentPropertySheets: reason_init \n");
            CUIApp* listed = NewListedContext();
            CUserInterface* ui = listed ? listed->GetUserInterface() : nullptr;
            result = ui ? ui->CreateDocSheet(info, header) : -1;
            break;
        }
        case PROPSHEETUI_REASON_DESTROY:
            QO_TRACE(L"DrvDocumentPropertySheets: reason_destroy \n");
            FreeListedContext(reinterpret_cast<CUIApp*>(info->UserData));
            result = 1;
            break;
        case PROPSHEETUI_REASON_SET_RESULT:
            QO_TRACE(L"DrvDocumentPropertySheets: reason_set_result \n");
            result = 1;
            break;
        default:
            QO_TRACE_WARNING(L"DrvDocumentPropertySheets: ERROR: Unprocessed reason=%d\n", info->Reason);
            result = 1;
            break;
        }
        info->Result = result;
    }
    QO_TRACE(L"<----------- DrvDocumentPropertySheets return=%ld\n\n", result);
    return result;
}

LONG OnDrvDevicePropertySheets(CUIApp** cell, PPROPSHEETUI_INFO info, LPARAM lParam) {
    CUIApp* app = ContextOf(cell);
    if (!app || !info)
        return -1;
    QO_TRACE(L"DrvDevicePropertySheets ------------->");
    LONG result;
    switch (info->Reason) {
    case PROPSHEETUI_REASON_INIT: {
        QO_TRACE(L"DrvDevicePropertySheets reason_init");
        CUIApp* listed = NewListedContext();
        CUserInterface* ui = listed ? listed->GetUserInterface() : nullptr;
        result = ui ? ui->CreateDevSheet(info, reinterpret_cast<DEVICEPROPERTYHEADER*>(info->lParamInit)) : -1;
        break;
    }
    case PROPSHEETUI_REASON_DESTROY:
        QO_TRACE(L"DrvDevicePropertySheets reason_destroy");
        FreeListedContext(reinterpret_cast<CUIApp*>(info->UserData));
        result = 1;
        break;
    case PROPSHEETUI_REASON_SET_RESULT:
        QO_TRACE(L"DrvDevicePropertySheets reason_result");
        result = 1;
        break;
    default:
        QO_TRACE_WARNING(L"DrvDevicePropertySheets: Unprocessed reason=%ld", (long)info->Reason);
        result = 1;
        break;
    }
    QO_TRACE(L"<----------- DrvDevicePropertySheets return=%ld\n\n", result);
    return result;
}

}  // namespace

extern "C" {

BOOL WINAPI DrvConvertDevMode(LPWSTR pPrinterName, PDEVMODEW pdmIn, PDEVMODEW pdmOut, PLONG pcbNeeded, DWORD fMode) {
    return WithCallContext<BOOL>(FALSE, [&](CUIApp** cell) {
        return OnDrvConvertDevMode(cell, pPrinterName, pdmIn, pdmOut, pcbNeeded, fMode);
    });
}

DWORD WINAPI DrvDeviceCapabilities(HANDLE hPrinter, WCHAR* pDeviceName, WORD iDevCap, void* pvOutput,
                                   DEVMODEW* pDevMode) {
    return WithCallContext<DWORD>((DWORD)-1, [&](CUIApp** cell) {
        return OnDrvDeviceCapabilities(cell, hPrinter, iDevCap, pvOutput, pDevMode);
    });
}

LONG WINAPI DrvDevicePropertySheets(PPROPSHEETUI_INFO pPSUIInfo, LPARAM lParam) {
    return WithCallContext<LONG>(-1, [&](CUIApp** cell) { return OnDrvDevicePropertySheets(cell, pPSUIInfo, lParam); });
}

INT WINAPI DrvDocumentEvent(HANDLE hPrinter, HDC hdc, INT iEsc, ULONG cbIn, PVOID pvIn, ULONG cbOut, PVOID pvOut) {
    return WithCallContext<INT>(DOCUMENTEVENT_FAILURE, [&](CUIApp** cell) {
        return OnDrvDocumentEvent(cell, hPrinter, hdc, iEsc, cbIn, pvIn);
    });
}

LONG WINAPI DrvDocumentPropertySheets(PPROPSHEETUI_INFO pPSUIInfo, LPARAM lParam) {
    return WithCallContext<LONG>(-1, [&](CUIApp** cell) { return OnDrvDocumentPropertySheets(cell, pPSUIInfo, lParam); });
}

BOOL WINAPI DrvPrinterEvent(LPWSTR pPrinterName, INT DriverEvent, DWORD Flags, LPARAM lParam) {
    return WithCallContext<BOOL>(FALSE, [&](CUIApp** cell) { return OnDrvPrinterEvent(cell, pPrinterName, DriverEvent); });
}

}  // extern "C"
