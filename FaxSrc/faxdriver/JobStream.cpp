// The fax job stream and the spooler calls that carry it.
#include "JobStream.h"

#include "DrvTrace.h"
#include "MsgHead.h"

namespace {

// The 32-byte header of one part of the fax job.
void FaxJobHead(BYTE out[MSGHEAD_SIZE], DWORD subType, DWORD length)
{
    // The header carries the fax-job command, the part's subtype and the byte length of the part
    // that follows it.
    msgHead head;
    BuildMsgHead(&head, MSGCMD_FAXJOB, subType, length);
    PutMsgHead(out, &head);
}

}  // namespace

BOOL WritePrinterRetry(HANDLE printer, const void* bytes, DWORD count, DWORD* written)
{
    const BYTE* p = static_cast<const BYTE*>(bytes);
    DWORD total = 0;
    int retries = 0;
    while (total < count) {
        DWORD done = 0;
        BOOL ok = WritePrinter(printer, const_cast<BYTE*>(p + total), count - total, &done);
        // Clamps an overlong reported count, so total never exceeds count.
        if (done > count - total) done = count - total;
        total += done;
        // Progress resets the counter, so only consecutive failures count. The fourth failure in a
        // row ends the loop after three 150 ms waits.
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

// Writes in a fixed order: the mark, the settings header, the settings, the TIFF header, then the
// TIFF bytes through writeTiff.
BOOL SendFaxJobStream(HANDLE printer, const FaxSettings* settings, DWORD tiffBytes,
                      const std::function<BOOL()>& writeTiff, bool* started)
{
    *started = false;
    if (!printer || !settings) return FALSE;
    // With no recipients nothing is written and started stays false.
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
    // Only this leading part of FaxSettings is sent: 2 bytes plus kNumberBytes per number. For
    // example, 3 numbers take 2 + 3*kNumberBytes bytes.
    const DWORD settingsBytes = 2 + kNumberBytes * settings->phoneNumberCount;
    BYTE head[MSGHEAD_SIZE];
    FaxJobHead(head, MSGSUB_FAXSETTINGS, settingsBytes);
    if (!WritePrinterRetry(printer, head, MSGHEAD_SIZE, &written) || !WritePrinterRetry(printer, settings, settingsBytes, &written)) {
        FaxDrvTrace(1, "! CmdSendFaxSettings: EngWritePrinter return FALSE. Last error = %d", static_cast<int>(GetLastError()));
        FaxDrvTrace(1, "! SendFaxJob() : CmdSendFaxSettings return false.");
        return FALSE;
    }
    FaxDrvTrace(1, "SendFaxSettings: res: %d  phoneNum: %d", settings->resolution, settings->phoneNumberCount);
    // The header declares tiffBytes, so writeTiff has to write exactly that many bytes.
    FaxJobHead(head, MSGSUB_FAXTIFF, tiffBytes);
    if (!WritePrinterRetry(printer, head, MSGHEAD_SIZE, &written) || !writeTiff()) {
        FaxDrvTrace(1, "! CmdSendFaxTiffData: EngWritePrinter return FALSE. Last error = %d", static_cast<int>(GetLastError()));
        FaxDrvTrace(1, "! SendFaxJob() : CmdSendFaxTiffData return false.");
        return FALSE;
    }
    return TRUE;
}

void CancelSpoolerJob(FaxPdev* pdev)
{
    // Cancels first, then deletes the job from the queue.
    SetJobW(pdev->printer, pdev->jobId, 0, nullptr, JOB_CONTROL_CANCEL);
    SetJobW(pdev->printer, pdev->jobId, 0, nullptr, JOB_CONTROL_DELETE);
}

// Sets the status text of the spooler job. For example, 5,000,000 bytes gives (50,000,000 +
// 1,048,575) >> 20 = 48 tenths, shown as 4.8 MB.
void TellSpoolerTooLarge(FaxPdev* pdev, LONGLONG bytes)
{
    // Tenths of a MiB, rounded up: a fax one byte over the limit does not read as 12.0 MB.
    LONGLONG tenths = (bytes * 10 + (1 << 20) - 1) >> 20;
    WCHAR text[160];
    wsprintfW(text, L"the fax is %u.%u MB, larger than the %u MB the device takes: send fewer pages or use a lower "
                    L"resolution",
              unsigned(tenths / 10), unsigned(tenths % 10), unsigned(kTiffSizeLimit >> 20));
    JOB_INFO_1W info{};
    info.pStatus = text;
    // A failure is only traced, and the caller goes on.
    if (!SetJobW(pdev->printer, pdev->jobId, 1, reinterpret_cast<BYTE*>(&info), 0))
        FaxDrvTrace(1, "SetJob(status) failed! err: %d", static_cast<int>(GetLastError()));
}
