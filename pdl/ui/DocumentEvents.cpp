// The spooler's document and driver events: the status monitor starts with a job's document, the driver's
// pipe servers are told to close when the driver is deleted.
#include "DocumentEvents.h"

#include "Pcl6Support.h"
#include "PrinterData.h"

// The watermark drawn at the end of each page, where the library is built with it.
int RenderPageWatermark(HDC hdc) __attribute__((weak));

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
        if (hdc && RenderPageWatermark)
            RenderPageWatermark(hdc);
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
