/*
 * Collects the pages a driver adds through the common property-sheet callback and shows them as a
 * modeless sheet.
 */
#include "SheetHost.h"

#include "QoPrinterUi.h"

LONG_PTR CALLBACK SheetHost::ComPropSheet(HANDLE handle, UINT function, LPARAM lParam1, LPARAM lParam2)
{
    // handle is the SheetHost given to the library. A page that cannot be created is not kept, and
    // null is returned.
    auto* host = static_cast<SheetHost*>(handle);
    if (function == CPSFUNC_ADD_PROPSHEETPAGEW) {
        HPROPSHEETPAGE page = CreatePropertySheetPageW(reinterpret_cast<PROPSHEETPAGEW*>(lParam1));
        if (page)
            host->pages.push_back(page);
        return reinterpret_cast<LONG_PTR>(page);
    }
    if (function == CPSFUNC_SET_RESULT) {
        host->result = lParam2;
        return 1;
    }
    return 0;
}

HWND SheetHost::Show(const WCHAR* caption)
{
    INITCOMMONCONTROLSEX icc = {sizeof(icc), ICC_WIN95_CLASSES};
    InitCommonControlsEx(&icc);
    PROPSHEETHEADERW header = {sizeof(header)};
    header.dwFlags = PSH_MODELESS;
    header.pszCaption = caption;
    header.nPages = static_cast<UINT>(pages.size());
    header.phpage = pages.data();
    // PSH_MODELESS makes PropertySheetW return the sheet's window at once.
    return reinterpret_cast<HWND>(PropertySheetW(&header));
}
