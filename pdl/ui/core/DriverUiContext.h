// The context every PCL6 property sheet works on: the DEVMODE being edited, its two part pointers, the
// FeatureTable over the private part and the number of the page last activated.
#pragma once
#include "Pcl6Devmode.h"

// One named field of the private part.
struct FeatureSlot {
    char name[20];
    uint32_t size;
    uint32_t offset;
};
constexpr int kFeatureSlotCount = 78;

class PageObjectStore;

struct DriverUiContext {
    HANDLE hComPropSheet;
    void* header;                  // the caller's DOCUMENTPROPERTYHEADER (document sheet only)
    Pcl6Devmode devmode;
    void* pfnComPropSheet;         // callback of the common property sheet library
    PrivateDevmode* privatePart;   // points into devmode
    DEVMODEW* publicPart;          // points into devmode
    HANDLE hPrinter;
    FeatureSlot featureTable[kFeatureSlotCount];
    int32_t ActivePage;            // the page last activated (its number, SheetPages.h), 0 none yet
    int32_t reserved;
    WCHAR driverName[260];
    int32_t commitDone;
    int32_t deviceSheet;
    int32_t readOnly;
    HMODULE resourceLibrary;
    HMODULE imageLibrary;
    int32_t SilentPrintChoice;
    PageObjectStore* pageObjects;  // the sheet's page and dialog objects and the links through which its pages
                                   // hear of each other's changes (PageObjects.h, SheetLinks.h); null until a
                                   // page needs them, and always null in the driver defaults' copy. Owned by
                                   // the context: FreeUiContext frees it with the context
};

void BuildFeatureTable(FeatureSlot* table);
// Points the part pointers at the context's own DEVMODE, builds the feature table and fills the defaults for
// ctx->driverName; the process-wide DriverDefaultContext is refreshed with them.
void InitUiContext(DriverUiContext* ctx);
// A copy of the driver defaults as the last InitUiContext made them, its part pointers into the copy; false
// before the first.
bool CopyDriverDefaultContext(DriverUiContext* copy);

// Single private fields by FeatureTable name, and single DEVMODE values by DM_ bit.
HRESULT GetFeatureByName(DriverUiContext* ctx, const char* name, void* buffer, DWORD size);
HRESULT SetFeatureByName(DriverUiContext* ctx, const char* name, const void* buffer, DWORD size);
HRESULT GetDevmodeField(DriverUiContext* ctx, DWORD code, int16_t* out);
// in points at an i16, or at the wide form name for DM_FORMNAME; it is not read for kFieldFormFlags.
HRESULT SetDevmodeField(DriverUiContext* ctx, DWORD code, const void* in);

constexpr DWORD kFieldOpposite = 0x404000;
constexpr DWORD kFieldFormFlags = 0x7FFF;
