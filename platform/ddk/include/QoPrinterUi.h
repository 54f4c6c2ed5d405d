// Printer-driver user-interface declarations: the headers a driver UI library receives from the spooler and
// the common property-sheet service, the document-event codes and the UI entry points. Wine's own headers
// declare the common property-sheet records and functions (compstui.h) and the printer events (winddiui.h);
// what they lack is declared here with the layout the spooler passes.
#pragma once
#include <windows.h>
#include <winspool.h>
#include <prsht.h>
#include <ddk/compstui.h>
#include <ddk/winddiui.h>
#include <cstddef>

#ifdef __cplusplus
extern "C" {
#endif

// fMode flags of DOCUMENTPROPERTYHEADER are the DM_* values of wingdi.h (DM_UPDATE 1, DM_COPY/DM_OUT_BUFFER 2,
// DM_PROMPT 4, DM_MODIFY/DM_IN_BUFFER 8).

typedef struct _DOCUMENTPROPERTYHEADER {
    WORD cbSize;
    WORD Reserved;
    HANDLE hPrinter;
    LPWSTR pszPrinterName;
    PDEVMODEW pdmIn;
    PDEVMODEW pdmOut;
    DWORD cbOut;
    DWORD fMode;
} DOCUMENTPROPERTYHEADER, *PDOCUMENTPROPERTYHEADER;

#define PDHF_READ_ONLY 0x0001

typedef struct _DEVICEPROPERTYHEADER {
    WORD cbSize;
    WORD Flags;
    HANDLE hPrinter;
    LPWSTR pszPrinterName;
} DEVICEPROPERTYHEADER, *PDEVICEPROPERTYHEADER;

// DrvConvertDevMode modes.
#define CDM_CONVERT 0x01
#define CDM_CONVERT351 0x02
#define CDM_DRIVER_DEFAULT 0x04

// DrvDocumentEvent codes (the low 16 bits of iEsc) and results.
#define DOCUMENTEVENT_FIRST 1
#define DOCUMENTEVENT_CREATEDCPRE 1
#define DOCUMENTEVENT_CREATEDCPOST 2
#define DOCUMENTEVENT_RESETDCPRE 3
#define DOCUMENTEVENT_RESETDCPOST 4
#define DOCUMENTEVENT_STARTDOC 5
#define DOCUMENTEVENT_STARTPAGE 6
#define DOCUMENTEVENT_ENDPAGE 7
#define DOCUMENTEVENT_ENDDOC 8
#define DOCUMENTEVENT_ABORTDOC 9
#define DOCUMENTEVENT_DELETEDC 10
#define DOCUMENTEVENT_ESCAPE 11
#define DOCUMENTEVENT_ENDDOCPOST 12
#define DOCUMENTEVENT_STARTDOCPOST 13
#define DOCUMENTEVENT_QUERYFILTER 14
#define DOCUMENTEVENT_LAST 15

#define DOCUMENTEVENT_SUCCESS 1
#define DOCUMENTEVENT_UNSUPPORTED 0
#define DOCUMENTEVENT_FAILURE (-1)

// The result the common property-sheet service hands a sheet with PROPSHEETUI_REASON_SET_RESULT.
typedef struct _SETRESULT_INFO {
    WORD cbSize;
    WORD wReserved;
    HANDLE hSetResult;
    LRESULT Result;
} SETRESULT_INFO, *PSETRESULT_INFO;

// What a sheet tells the service with PROPSHEETUI_REASON_GET_INFO_HEADER: the caption and its icon.
typedef struct _PROPSHEETUI_INFO_HEADER {
    WORD cbSize;
    WORD Flags;        // PSUIHDRF_*
    LPWSTR pTitle;
    HWND hWndParent;
    HINSTANCE hInst;
    union {
        HICON hIcon;
        ULONG_PTR IconID;
    };
} PROPSHEETUI_INFO_HEADER, *PPROPSHEETUI_INFO_HEADER;

// Job attributes the spooler asks of a driver (DrvQueryJobAttributes levels 3 and 4).
typedef struct _ATTRIBUTE_INFO_3 {
    DWORD dwJobNumberOfPagesPerSide;
    DWORD dwDrvNumberOfPagesPerSide;
    DWORD dwNupBorderFlags;
    DWORD dwJobPageOrderFlags;
    DWORD dwDrvPageOrderFlags;
    DWORD dwJobNumberOfCopies;
    DWORD dwDrvNumberOfCopies;
    DWORD dwColorOptimization;
    short dmPrintQuality;
    short dmYResolution;
} ATTRIBUTE_INFO_3, *PATTRIBUTE_INFO_3;

typedef struct _ATTRIBUTE_INFO_4 {
    DWORD dwJobNumberOfPagesPerSide;
    DWORD dwDrvNumberOfPagesPerSide;
    DWORD dwNupBorderFlags;
    DWORD dwJobPageOrderFlags;
    DWORD dwDrvPageOrderFlags;
    DWORD dwJobNumberOfCopies;
    DWORD dwDrvNumberOfCopies;
    DWORD dwColorOptimization;
    short dmPrintQuality;
    short dmYResolution;
    DWORD dwDuplexFlags;
    DWORD dwNupDirection;
    DWORD dwBookletFlags;
    DWORD dwScalingPercentX;
    DWORD dwScalingPercentY;
} ATTRIBUTE_INFO_4, *PATTRIBUTE_INFO_4;

#define NUP_BORDER_FLAG 0x01
#define BOOKLET_PAGE_ORDER 0x02

// DevQueryPrintEx: the job's DEVMODE in, a message for a held job out.
typedef struct _DEVQUERYPRINT_INFO {
    WORD cbSize;
    WORD Level;
    HANDLE hPrinter;
    DEVMODEW* pDevMode;
    LPWSTR pszErrorStr;
    DWORD cchErrorStr;
    DWORD cchNeeded;
} DEVQUERYPRINT_INFO, *PDEVQUERYPRINT_INFO;

// DrvUpgradePrinter level 1.
typedef struct _DRIVER_UPGRADE_INFO_1 {
    LPWSTR pPrinterName;
    LPWSTR pOldDriverDirectory;
} DRIVER_UPGRADE_INFO_1, *PDRIVER_UPGRADE_INFO_1;

// The property collection the XPS print path hands MxdcGetPDEVAdjustment.
typedef enum {
    kPropertyTypeString = 1,
    kPropertyTypeInt32,
    kPropertyTypeInt64,
    kPropertyTypeByte,
    kPropertyTypeTime,
    kPropertyTypeDevMode,
    kPropertyTypeSD,
    kPropertyTypeNotificationReply,
    kPropertyTypeNotificationOptions,
    kPropertyTypeBuffer
} EPrintPropertyType;

typedef struct {
    EPrintPropertyType ePropertyType;
    union {
        BYTE propertyByte;
        PWSTR propertyString;
        LONG propertyInt32;
        LONGLONG propertyInt64;
        struct {
            DWORD cbBuf;
            LPVOID pBuf;
        } propertyBlob;
    } value;
} PrintPropertyValue;

typedef struct {
    WCHAR* propertyName;
    PrintPropertyValue propertyValue;
} PrintNamedProperty;

typedef struct {
    ULONG numberOfProperties;
    PrintNamedProperty* propertiesCollection;
} PrintPropertiesCollection;

// The UI entry points (DrvDeviceCapabilities, DrvDriverEvent and DrvPrinterEvent are declared by winddiui.h).
BOOL WINAPI DrvConvertDevMode(LPWSTR pPrinterName, PDEVMODEW pdmIn, PDEVMODEW pdmOut, PLONG pcbNeeded, DWORD fMode);
LONG WINAPI DrvDevicePropertySheets(PPROPSHEETUI_INFO pPSUIInfo, LPARAM lParam);
LONG WINAPI DrvDocumentPropertySheets(PPROPSHEETUI_INFO pPSUIInfo, LPARAM lParam);
INT WINAPI DrvDocumentEvent(HANDLE hPrinter, HDC hdc, INT iEsc, ULONG cbIn, PVOID pvIn, ULONG cbOut, PVOID pvOut);
BOOL WINAPI DrvQueryJobAttributes(HANDLE hPrinter, PDEVMODEW pDevMode, DWORD dwLevel, LPBYTE lpAttributeInfo);
BOOL WINAPI DevQueryPrintEx(PDEVQUERYPRINT_INFO pDQPInfo);
BOOL WINAPI DrvUpgradePrinter(DWORD Level, LPBYTE pDriverUpgradeInfo);
HRESULT WINAPI MxdcGetPDEVAdjustment(HANDLE hPrinter, ULONG cbDevMode, const DEVMODEW* pDevMode, ULONG cbIn,
                                     const VOID* pvIn, ULONG cbPrintPropertiesCollection,
                                     PrintPropertiesCollection* pPrintPropertiesCollection);

#ifdef __cplusplus
}  // extern "C"
#endif

// Layouts the spooler and the common property-sheet service rely on (64-bit).
static_assert(sizeof(DEVMODEW) == 220, "public DEVMODEW is 220 bytes");
static_assert(offsetof(DEVMODEW, dmFields) == 72 && offsetof(DEVMODEW, dmFormName) == 102,
              "DEVMODEW field offsets");
static_assert(sizeof(DOCUMENTPROPERTYHEADER) == 48, "DOCUMENTPROPERTYHEADER is 48 bytes");
static_assert(offsetof(DOCUMENTPROPERTYHEADER, hPrinter) == 8 && offsetof(DOCUMENTPROPERTYHEADER, pdmIn) == 24 &&
              offsetof(DOCUMENTPROPERTYHEADER, pdmOut) == 32 && offsetof(DOCUMENTPROPERTYHEADER, cbOut) == 40 &&
              offsetof(DOCUMENTPROPERTYHEADER, fMode) == 44, "DOCUMENTPROPERTYHEADER field offsets");
static_assert(sizeof(DEVICEPROPERTYHEADER) == 24, "DEVICEPROPERTYHEADER is 24 bytes");
static_assert(sizeof(PROPSHEETUI_INFO) == 48 && offsetof(PROPSHEETUI_INFO, hComPropSheet) == 8 &&
              offsetof(PROPSHEETUI_INFO, pfnComPropSheet) == 16 && offsetof(PROPSHEETUI_INFO, lParamInit) == 24 &&
              offsetof(PROPSHEETUI_INFO, UserData) == 32 && offsetof(PROPSHEETUI_INFO, Result) == 40,
              "PROPSHEETUI_INFO layout");
static_assert(sizeof(SETRESULT_INFO) == 24 && offsetof(SETRESULT_INFO, hSetResult) == 8 &&
              offsetof(SETRESULT_INFO, Result) == 16, "SETRESULT_INFO layout");
static_assert(sizeof(PROPSHEETUI_INFO_HEADER) == 40 && offsetof(PROPSHEETUI_INFO_HEADER, pTitle) == 8 &&
              offsetof(PROPSHEETUI_INFO_HEADER, hWndParent) == 16 && offsetof(PROPSHEETUI_INFO_HEADER, hInst) == 24 &&
              offsetof(PROPSHEETUI_INFO_HEADER, IconID) == 32, "PROPSHEETUI_INFO_HEADER layout");
static_assert(sizeof(ATTRIBUTE_INFO_3) == 36 && offsetof(ATTRIBUTE_INFO_3, dmPrintQuality) == 32,
              "ATTRIBUTE_INFO_3 layout");
static_assert(sizeof(ATTRIBUTE_INFO_4) == 56 && offsetof(ATTRIBUTE_INFO_4, dwDuplexFlags) == 36,
              "ATTRIBUTE_INFO_4 layout");
static_assert(sizeof(DEVQUERYPRINT_INFO) == 40 && offsetof(DEVQUERYPRINT_INFO, hPrinter) == 8 &&
              offsetof(DEVQUERYPRINT_INFO, pDevMode) == 16 && offsetof(DEVQUERYPRINT_INFO, pszErrorStr) == 24 &&
              offsetof(DEVQUERYPRINT_INFO, cchErrorStr) == 32 && offsetof(DEVQUERYPRINT_INFO, cchNeeded) == 36,
              "DEVQUERYPRINT_INFO layout");
static_assert(sizeof(DRIVER_UPGRADE_INFO_1) == 16, "DRIVER_UPGRADE_INFO_1 layout");
static_assert(sizeof(PrintPropertyValue) == 24 && offsetof(PrintPropertyValue, value) == 8,
              "PrintPropertyValue layout");
static_assert(sizeof(PrintNamedProperty) == 32 && offsetof(PrintNamedProperty, propertyValue) == 8,
              "PrintNamedProperty layout");
static_assert(sizeof(PrintPropertiesCollection) == 16 &&
              offsetof(PrintPropertiesCollection, propertiesCollection) == 8, "PrintPropertiesCollection layout");
