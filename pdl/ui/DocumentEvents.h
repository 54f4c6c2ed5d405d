// DrvDocumentEvent and DrvDriverEvent of the PCL6 library.
#pragma once
#include "QoPrinterUi.h"

// DOCUMENTEVENT_SUCCESS for CREATEDCPRE, STARTDOC (which starts the status monitor), STARTPAGE, ENDPAGE (which
// draws the page's watermark) and STARTDOCPOST, else UNSUPPORTED.
int DocumentEvent(HANDLE hPrinter, HDC hdc, int escape);
// Tells the driver's pipe servers to close when the driver is deleted; FALSE for every event.
BOOL DriverEvent(DWORD event);
