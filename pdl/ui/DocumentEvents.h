// DrvDocumentEvent and DrvDriverEvent of the PCL6 library.
#pragma once
#include "QoPrinterUi.h"

// DOCUMENTEVENT_SUCCESS for CREATEDCPRE, STARTDOC, STARTPAGE, ENDPAGE and STARTDOCPOST, else UNSUPPORTED.
int DocumentEvent(HANDLE hPrinter, HDC hdc, int escape);
// Tells the driver's pipe servers to close when the driver is deleted; FALSE for every event.
BOOL DriverEvent(DWORD event);
