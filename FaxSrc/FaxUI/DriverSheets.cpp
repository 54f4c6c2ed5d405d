// DrvDocumentPropertySheets and DrvDevicePropertySheets: the DEVMODE operation without a sheet, and the
// document and device sheets (UserInterface.h) made and freed by the common property-sheet service's reasons.
#include "SysInterface.h"

#include "Devmode.h"
#include "TraceLog.h"
#include "UIData.h"
#include "UserInterface.h"

// With no info, lParam carries a DOCUMENTPROPERTYHEADER. The printer context's DevmodeOperation
// then runs without a sheet, and its result is returned (-1 when there is no header, data or
// record). With info, a sheet is built only when fMode has DM_PROMPT; otherwise the function
// returns 1 and leaves info->Result unset.
LONG OnDrvDocumentPropertySheets(CUIApp** cell, PPROPSHEETUI_INFO info, LPARAM lParam) {
    CUIApp* app = ContextOf(cell);
    if (!app)
        return -1;
    // The sheet service passes the header in lParamInit; a direct call passes it as lParam.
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
            // INIT makes a fresh listed context for this sheet, and that context's user interface
            // builds the document sheet.
            CUIApp* listed = NewListedContext();
            CUserInterface* ui = listed ? listed->GetUserInterface() : nullptr;
            result = ui ? ui->CreateDocSheet(info, header) : -1;
            break;
        }
        case PROPSHEETUI_REASON_DESTROY:
            QO_TRACE(L"DrvDocumentPropertySheets: reason_destroy \n");
            // info->UserData holds the sheet's owning context, which CPropSheet::DoDisplay stored
            // there; DESTROY frees it.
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
        // info->Result mirrors the return value for every sheet reason.
        info->Result = result;
    }
    QO_TRACE(L"<----------- DrvDocumentPropertySheets return=%ld\n\n", result);
    return result;
}

// The device sheet follows the same reasons as the document sheet. It has no DM_PROMPT gate and no
// path without a sheet: a null info returns -1. It also never writes info->Result.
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
        // For the device sheet, lParamInit carries the DEVICEPROPERTYHEADER.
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
