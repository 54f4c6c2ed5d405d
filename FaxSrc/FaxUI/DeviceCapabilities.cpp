// DrvDeviceCapabilities: the fax DEVMODE's fields and sizes, the paper list and the resolutions from the
// printer's features; every other capability is 0 or unsupported.
#include "SysInterface.h"

#include "Devmode.h"
#include "FaxDevmode.h"
#include "PaperValue.h"
#include "PrinterFeatures.h"
#include "TraceLog.h"
#include "UIData.h"
#include "QoStrSafe.h"
#include <cstdlib>

namespace {

// Writes count entries of the paper list into output (when given) and traces them.
LONG PaperCapability(CUIData* data, WORD capability, void* output) {
    // A missing CUIData, features or paper object gives -1, the failure value of
    // DrvDeviceCapabilities.
    CPrinterFeatures* features = data ? data->Features() : nullptr;
    CPaper* paper = features ? features->Paper() : nullptr;
    if (!paper) {
        QO_TRACE_WARNING(L"DrvDeviceCap getpaperlist falied!");
        return -1;
    }
    // Names are later loaded into this local list, not into paper->m_value.
    CPaperValue papers;
    papers.CopyFrom(paper->m_value);
    int count = papers.Count();
    // With no buffer only the count is returned, so a caller can size its buffer first and then
    // ask again.
    if (!output)
        return count;
    switch (capability) {
    case DC_PAPERS: {
        QO_TRACE(L"Query papers");
        WORD* out = static_cast<WORD*>(output);
        for (int i = 0; i < count; ++i) {
            out[i] = (WORD)papers.PaperNum(i);
            QO_TRACE(L"%d", out[i]);
        }
        break;
    }
    case DC_PAPERSIZE: {
        QO_TRACE(L"Query paperSize");
        POINT* out = static_cast<POINT*>(output);
        for (int i = 0; i < count; ++i) {
            // Sizes go out in tenths of a millimetre, the unit DC_PAPERSIZE uses.
            out[i].x = papers.WidthTenthMm(i);
            out[i].y = papers.LengthTenthMm(i);
            QO_TRACE(L"%d,%d", (int)out[i].x, (int)out[i].y);
        }
        break;
    }
    case DC_PAPERNAMES: {
        QO_TRACE(L"Query paperNames");
        papers.LoadPaperNames(data->ResourceLibrary());
        WCHAR* out = static_cast<WCHAR*>(output);
        for (int i = 0; i < count; ++i) {
            // DC_PAPERNAMES takes 64 WCHARs per name; at most 63 characters are copied, so each
            // slot stays terminated.
            StringCchCopyNW(out + 64 * i, 64, papers.At(i).name, 63);
            QO_TRACE(L"%s", out + 64 * i);
        }
        break;
    }
    }
    return count;
}

// Follows the same pattern as PaperCapability, but for resolutions: with a buffer, each entry is
// written as two LONGs, x then y, and the count is returned either way.
LONG ResolutionCapability(CUIData* data, void* output) {
    CPrinterFeatures* features = data ? data->Features() : nullptr;
    CResolution* res = features ? features->Resolution() : nullptr;
    if (!res) {
        QO_TRACE_WARNING(L"DrvDeviceCap getpaperlist falied!");
        return -1;
    }
    int count = res->m_value.Count();
    if (output) {
        QO_TRACE(L"Query Resolution");
        LONG* out = static_cast<LONG*>(output);
        for (int i = 0; i < count; ++i) {
            SIZE r = res->m_value.At(i);
            out[2 * i] = r.cx;
            out[2 * i + 1] = r.cy;
            QO_TRACE(L"%d,%d", (int)r.cx, (int)r.cy);
        }
    }
    return count;
}

// This table is used only to trace the capability's name; an id not listed in it is not traced by
// name.
struct CapabilityName {
    WORD id;
    const WCHAR* name;
};
const CapabilityName kCapabilityNames[] = {
    {DC_FIELDS, L"DC_FIELDS"},       {DC_PAPERS, L"DC_PAPERS"},
    {DC_PAPERSIZE, L"DC_PAPERSIZE"}, {DC_BINS, L"DC_BINS"},
    {DC_DUPLEX, L"DC_DUPLEX"},       {DC_SIZE, L"DC_SIZE"},
    {DC_EXTRA, L"DC_EXTRA"},         {DC_VERSION, L"DC_VERSION"},
    {DC_DRIVER, L"DC_DRIVER"},       {DC_BINNAMES, L"DC_BINNAMES"},
    {DC_ENUMRESOLUTIONS, L"DC_ENUMRESOLUTIONS"}, {DC_PAPERNAMES, L"DC_PAPERNAMES"},
    {DC_ORIENTATION, L"DC_ORIENTATION"},         {DC_COPIES, L"DC_COPIES"},
    {DC_BINADJUST, L"DC_BINADJUST"}, {DC_COLLATE, L"DC_COLLATE"},
    {DC_PRINTRATE, L"DC_PRINTRATE"}, {DC_PRINTRATEUNIT, L"DC_PRINTRATEUNIT"},
    {DC_STAPLE, L"DC_STAPLE"},       {DC_PRINTRATEPPM, L"DC_PRINTRATEPPM"},
    {DC_COLORDEVICE, L"DC_COLORDEVICE"},
};

}  // namespace

// Answers one DrvDeviceCapabilities query for a printer: fixed DEVMODE facts come from
// FaxDevmode.h constants, and papers and resolutions come from the printer's features after data
// is asked to update them.
DWORD OnDrvDeviceCapabilities(CUIApp** cell, HANDLE printer, WORD capability, void* output, DEVMODEW* dmIn) {
    CUIApp* app = ContextOf(cell);
    // -1 cast to DWORD, 0xFFFFFFFF, is the failure result when the cell yields no context.
    if (!app)
        return (DWORD)-1;
    QO_TRACE(L"DrvDeviceCapabilities ------------->");
    QO_TRACE(L"DrvDeviceCapabilities enter with printer:0x%X, lpOutput:0x%X, lpdm_in:0x%X",
             (unsigned)(ULONG_PTR)printer, (unsigned)(ULONG_PTR)output, (unsigned)(ULONG_PTR)dmIn);
    CUIData* data = app->GetUIData(printer);
    FaxDevmode* def = static_cast<FaxDevmode*>(calloc(1, sizeof(FaxDevmode)));
    if (!def || !data || !data->Devmode() || !data->Devmode()->GetDefDevmode(def))
        QO_TRACE_ERROR(L"DrvDevCap GetDefDevmode falied!");
    free(def);
    for (const CapabilityName& c : kCapabilityNames)
        if (c.id == capability)
            QO_TRACE(L"%s", c.name);

    LONG result;
    switch (capability) {
    case DC_FIELDS: result = (LONG)kFaxDmFields; break;
    // UpdatePrinterFeatures runs before every paper or resolution query; when data is null it is
    // skipped and the helper then returns -1.
    case DC_PAPERS:
    case DC_PAPERSIZE:
    case DC_PAPERNAMES:
        if (data)
            data->UpdatePrinterFeatures();
        result = PaperCapability(data, capability, output);
        break;
    case DC_ENUMRESOLUTIONS:
        if (data)
            data->UpdatePrinterFeatures();
        result = ResolutionCapability(data, output);
        break;
    // Bins, duplex, collation, stapling, pages per minute and colour are all reported as 0.
    case DC_BINS: case DC_DUPLEX: case DC_BINNAMES: case DC_BINADJUST: case DC_COLLATE: case DC_STAPLE:
    case DC_PRINTRATEPPM: case DC_COLORDEVICE:
        result = 0;
        break;
    case DC_SIZE: result = kFaxDmSize; break;
    case DC_EXTRA: result = kFaxDmDriverExtra; break;
    case DC_VERSION: result = kFaxDmSpecVersion; break;
    case DC_DRIVER: result = kFaxDmDriverVersion; break;
    // 90 means landscape is portrait turned 90 degrees, as DC_ORIENTATION expresses it.
    case DC_ORIENTATION: result = 90; break;
    // At most one copy is reported.
    case DC_COPIES: result = 1; break;
    // Any other capability, including DC_PRINTRATE and DC_PRINTRATEUNIT, gets -1.
    default: result = -1; break;
    }
    QO_TRACE(L"<------------- DrvDeviceCapabilities case: %d return %ld\n\n", capability, result);
    return (DWORD)result;
}

