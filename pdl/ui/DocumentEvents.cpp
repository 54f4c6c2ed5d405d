// The spooler's document and driver events: the status monitor starts with a job's document, every page ends
// with its watermark, the driver's pipe servers are told to close when the driver is deleted.
#include "DocumentEvents.h"

#include "PageWatermark.h"
#include "Pcl6Support.h"
#include "PrinterData.h"

int DocumentEvent(HANDLE hPrinter, HDC hdc, int escape)
{
    switch (escape) {
    case DOCUMENTEVENT_STARTDOC:
        if (hPrinter) {
            if (PrinterInfoPtr<PRINTER_INFO_2W> info = GetPrinterInfo2(hPrinter))
                LaunchStatusMonitor(info->pDriverName);
        }
        return DOCUMENTEVENT_SUCCESS;
    case DOCUMENTEVENT_ENDPAGE:
        if (hdc) {
            ExtEscape(hdc, DRVESC_PAGE_DC, sizeof(hdc), reinterpret_cast<LPCSTR>(&hdc), 0, nullptr);
            RenderPageWatermark(hdc);
        }
        return DOCUMENTEVENT_SUCCESS;
    case DOCUMENTEVENT_CREATEDCPRE:
    case DOCUMENTEVENT_STARTPAGE:
    case DOCUMENTEVENT_STARTDOCPOST:
        return DOCUMENTEVENT_SUCCESS;
    default:
        return DOCUMENTEVENT_UNSUPPORTED;
    }
}

BOOL DriverEvent(DWORD event)
{
    if (event == DRIVER_EVENT_DELETE) {
        SendPipeClose(kXpsPipeName);
        SendPipeClose(kDuplexPipeName);
    }
    return FALSE;
}
