// DrvDocumentEvent: a fax job's document starts with the address book (its job id handed to the graphics
// driver as the files' prefix) and ends with the fax monitor when the graphics driver refused the job for
// its size.
#include "SysInterface.h"

#include "Devmode.h"
#include "FaxDevmode.h"
#include "OSInterface.h"
#include "PrinterFeatures.h"
#include "TraceLog.h"
#include "UIData.h"
#include "QoWide.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Each entry is read as kEventNames[event - 1], so the names must stay in the order of the event
// constants from DOCUMENTEVENT_CREATEDCPRE to DOCUMENTEVENT_DELETEDC, with one name per value. The
// range check in OnDrvDocumentEvent relies on those values being contiguous.
const WCHAR* const kEventNames[] = {
    L"DOCUMENTEVENT_CREATEDCPRE", L"DOCUMENTEVENT_CREATEDCPOST", L"DOCUMENTEVENT_RESETDCPRE",
    L"DOCUMENTEVENT_RESETDCPOST", L"DOCUMENTEVENT_STARTDOC",     L"DOCUMENTEVENT_STARTPAGE",
    L"DOCUMENTEVENT_ENDPAGE",     L"DOCUMENTEVENT_ENDDOC",       L"DOCUMENTEVENT_ABORTDOC",
    L"DOCUMENTEVENT_DELETEDC"};

// The graphics driver could not be given a job: it is told to drop it, and the job is cancelled and deleted.
void CancelFaxJob(HANDLE printer, HDC hdc, const DWORD* jobId) {
    // The driver is told to drop the job even when no job id is known.
    int ret = ExtEscape(hdc, FAXESC_CANCEL, 0, nullptr, 0, nullptr);
    QO_TRACE(L"Set cancel job to driver, extExcape return %d", ret);
    // Without a job id, only the graphics driver is told to drop the job and the spooler job is
    // left alone; with one, the job is first cancelled and then deleted.
    if (jobId) {
        SetJobW(printer, *jobId, 0, nullptr, JOB_CONTROL_CANCEL);
        SetJobW(printer, *jobId, 0, nullptr, JOB_CONTROL_DELETE);
    }
}

// The first DWORD of pvIn is the spooler job id. The job's DEVMODE is handed to this printer's
// record and the feature selection is refreshed. The address book is then launched with the id and
// the selected paper and resolution indices, both 0 when they cannot be read. If the launch fails,
// the job is cancelled.
void OnStartDocPost(CUIApp* app, HANDLE printer, HDC hdc, ULONG cbIn, const void* pvIn) {
    QO_TRACE(L"DOCUMENTEVENT_STARTDOCPOST");
    if (!pvIn || cbIn < sizeof(DWORD)) {
        QO_TRACE_WARNING(L"DrvDocumentEvent STARTDOCPOST without a job id (input %d bytes)", (int)cbIn);
        CancelFaxJob(printer, hdc, nullptr);
        return;
    }
    DWORD jobId;
    // Copying the id avoids reading a DWORD through a pointer that may be unaligned.
    memcpy(&jobId, pvIn, sizeof(jobId));
    int paperIndex = 0, resolutionIndex = 0;

    DWORD needed = 0;
    JOB_INFO_2W* job = nullptr;
    // This uses the two-call pattern: the first GetJobW only sizes the buffer. The && chain stops
    // at the first failure and leaves job null, so free(job) below runs on every path.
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
                    // The indices are read only after ModifyDevmode and UpdatePrinterFeatures have
                    // both run, so they reflect the job's DEVMODE; a missing list keeps its index
                    // at 0.
                    paperIndex = f->Paper() ? f->Paper()->m_selected : 0;
                    resolutionIndex = f->Resolution() ? f->Resolution()->m_selected : 0;
                }
            }
        }
    } else {
        QO_TRACE_WARNING(L"DrvDocumentEvent Get Job Devmode failed!");
    }
    free(job);

    // The buffer is 32 bytes because FAXESC_SETPREFIX takes 32 bytes of 8-bit text, and the whole
    // buffer is sent. For example, job 57 goes as "57" followed by 30 zero bytes.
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
    // If the escape writes nothing, refused stays 0; a zero return is only traced.
    DWORD refused = 0;
    if (ExtEscape(hdc, FAXESC_FILESIZEOUT, 0, nullptr, sizeof(refused), reinterpret_cast<LPSTR>(&refused)) == 0)
        QO_TRACE_WARNING(L"ExtEscape return 0");
    if (refused)
        LaunchFaxMonitor(printer);
}

}  // namespace

// Only the low 16 bits of iEsc name the event. Events CREATEDCPRE to DELETEDC are only traced and
// answered with success. STARTDOCPOST and ENDDOCPOST do the fax work, and every other event is
// unsupported. A cell without a context fails every event.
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

