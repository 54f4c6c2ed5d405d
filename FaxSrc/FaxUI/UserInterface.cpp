/*
 * Builds one property sheet per object, for a document or a device, and applies it in a fixed
 * order. First the caller's output buffer is checked, then the pages apply their selection. Next
 * the features are written into the DEVMODE and the caller's buffer is filled. Only then is an OK
 * result reported to the common property-sheet code.
 */
#include "UserInterface.h"
#include "Devmode.h"
#include "PrinterFeatures.h"
#include "PropSheet.h"
#include "TraceLog.h"
#include "UIData.h"
#include <new>

CUserInterface::~CUserInterface() { delete m_sheet; }

LONG CUserInterface::CreateDocSheet(PROPSHEETUI_INFO* info, DOCUMENTPROPERTYHEADER* header) {
    // Only the first call creates a sheet; a later call of either kind reuses whatever sheet
    // already exists. A failed allocation returns -1.
    if (!m_sheet)
        m_sheet = new (std::nothrow) CDocPropSheet(m_owner);
    return m_sheet ? m_sheet->InitAndDisplay(info, header, nullptr, 0) : -1;
}

LONG CUserInterface::CreateDevSheet(PROPSHEETUI_INFO* info, DEVICEPROPERTYHEADER* header) {
    if (!m_sheet)
        m_sheet = new (std::nothrow) CDevPropSheet(m_owner);
    return m_sheet ? m_sheet->InitAndDisplay(info, nullptr, header, 1) : -1;
}

BOOL CUserInterface::ApplyResult() {
    if (!m_sheet) {
        QO_TRACE_ERROR(L"POINTER ERR!");
        return FALSE;
    }
    CUIData* data = m_owner->GetUIData();
    DOCUMENTPROPERTYHEADER* header = data ? data->m_docHeader : nullptr;
    // Output is wanted when the mode carries DM_UPDATE or DM_OUT_BUFFER; with no UI data or no
    // header, only the internal record is updated.
    bool writesOut = header && (header->fMode & (DM_UPDATE | DM_OUT_BUFFER));
    // A caller's buffer that cannot take the record refuses the apply before the selection or the
    // record change.
    if (writesOut && !CDevmode::OutputHoldsRecord(header->pdmOut, header->cbOut)) {
        QO_TRACE_WARNING(L"ApplyResult: output DEVMODE of %d bytes cannot take the record", (int)header->cbOut);
        return FALSE;
    }
    if (!m_sheet->Apply())
        return FALSE;
    if (!data || !data->Features() || !data->Features()->FeaturesToDevmode())
        return FALSE;
    if (writesOut && !data->Devmode()->ConvertDevmodeOut(header->pdmOut, header->cbOut)) {
        QO_TRACE_WARNING(L"ApplyResult: output DEVMODE of %d bytes not written", (int)header->cbOut);
        return FALSE;
    }
    // Reached only after every step has succeeded, so any FALSE above leaves the common sheet's
    // result unset.
    if (data->m_pfnComPropSheet)
        data->m_pfnComPropSheet(data->m_hComPropSheet, CPSFUNC_SET_RESULT, 0, CPSUI_OK);
    return TRUE;
}
