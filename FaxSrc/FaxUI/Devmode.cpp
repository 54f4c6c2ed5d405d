/*
 * Builds, merges, validates and writes out the fax printer's DEVMODE record, a public DEVMODEW
 * followed by private bytes in FaxDevmode. Default records get fixed header values, orientation
 * and resolution from the XML configuration, and A4 or Letter paper by the user's locale.
 * DevmodeOperation drives one document-properties call. It installs a temporary CPrinterFeatures,
 * starts m_dm from defaults merged with the printer's stored record, merges the caller's input,
 * and copies m_dm out with its form name. Every default record reads the configuration file anew.
 */
#include "Devmode.h"
#include "CfgFile.h"
#include "OSInterface.h"
#include "TraceLog.h"
#include "PrinterFeatures.h"
#include "QoStrSafe.h"
#include "QoWide.h"
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// These are the accepted dots per inch: 200 or 300 across, and 100 to 400 in steps of 100 down;
// GetDefDevmode and ValidDevmode both check against them.
bool ValidPrintQuality(int x) { return x == 200 || x == 300; }
bool ValidYResolution(int y) { return y == 100 || y == 200 || y == 300 || y == 400; }

}  // namespace

// Returns FALSE when the locale query for LOCALE_ICOUNTRY reports no length.
BOOL FaxIsMetricCountry() {
    int size = GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY, nullptr, 0);
    if (size <= 0)
        return FALSE;
    return IsMetricCountry(size);
}

CDevmode::CDevmode(const std::u16string& driverName, const std::u16string& cfgPath)
    : m_driverName(driverName), m_cfgPath(cfgPath) {}

void CDevmodeCfg::GetDefDevmode(FaxDevmode* fdm) {
    DEVMODEW& dm = fdm->dm;
    // A configuration without a sound orientation or resolution must not produce a record that validation
    // cannot repair: portrait and 200 x 200 dots per inch stand in for them.
    int orientation = IntAttr(FindOrientationNode(), "defIndex");
    dm.dmOrientation = (orientation == DMORIENT_PORTRAIT || orientation == DMORIENT_LANDSCAPE) ? orientation
                                                                                              : DMORIENT_PORTRAIT;
    int x = 200, y = 200;
    pugi::xml_node res = FindResolutionNode();
    if (res) {
        // defIndex counts element children only. Example: defIndex 1 over entries 200x100 and
        // 300x300 picks 300x300. A negative or too large index keeps 200x200, and a missing
        // defIndex reads as 0, the first entry.
        int pos = IntAttr(res, "defIndex");
        int i = 0;
        for (pugi::xml_node child = res.first_child(); child && pos >= 0; child = child.next_sibling()) {
            if (child.type() != pugi::node_element)
                continue;
            if (i++ == pos) {
                x = IntAttr(child, "width");
                y = IntAttr(child, "height");
                break;
            }
        }
    }
    // A pair outside the accepted sets, for example 600 x 600 or 300 x 150, falls back to 200 x
    // 200 as a whole.
    if (!ValidPrintQuality(x) || !ValidYResolution(y))
        x = y = 200;
    dm.dmPrintQuality = (short)x;
    dm.dmYResolution = (short)y;
}

// Builds a complete default record and returns FALSE only for an empty driver name or a null out.
// Each call constructs a CDevmodeCfg and so reads the configuration file again.
BOOL CDevmode::GetDefDevmode(FaxDevmode* out) {
    if (m_driverName.empty() || !out)
        return FALSE;
    CDevmodeCfg cfg = m_cfgPath.empty() ? CDevmodeCfg(m_driverName) : CDevmodeCfg(m_driverName, m_cfgPath);
    memset(out, 0, sizeof(*out));
    DEVMODEW& dm = out->dm;
    StringCchCopyNW(dm.dmDeviceName, CCHDEVICENAME, qo::W(m_driverName), CCHDEVICENAME - 1);
    dm.dmSpecVersion = kFaxDmSpecVersion;
    dm.dmDriverVersion = kFaxDmDriverVersion;
    dm.dmSize = kFaxDmSize;
    dm.dmDriverExtra = kFaxDmDriverExtra;
    dm.dmFields = kFaxDmFields;
    cfg.GetDefDevmode(out);
    // The paper comes from the locale, not the configuration: A4 is 2100 x 2970 and Letter 2159 x
    // 2794 tenths of a millimetre.
    if (FaxIsMetricCountry()) {
        dm.dmPaperSize = DMPAPER_A4;
        dm.dmPaperLength = 2970;
        dm.dmPaperWidth = 2100;
        StringCchCopyW(dm.dmFormName, CCHFORMNAME, L"A4");
    } else {
        dm.dmPaperSize = DMPAPER_LETTER;
        dm.dmPaperLength = 2794;
        dm.dmPaperWidth = 2159;
        StringCchCopyW(dm.dmFormName, CCHFORMNAME, L"Letter");
    }
    dm.dmCopies = 1;
    dm.dmColor = DMCOLOR_MONOCHROME;
    return TRUE;
}

// Starts m_dm from the defaults and lays the printer's stored record over them; when the printer's
// details cannot be read, m_dm keeps whatever it held.
void CDevmode::InitDevmode(HANDLE printer) {
    PRINTER_INFO_2W* info = GetPrinterInfo2(printer);
    if (!info) {
        QO_TRACE_ERROR(L"InitDevmode with error hPrinter: 0x%X", (unsigned)(ULONG_PTR)printer);
        return;
    }
    if (!GetDefDevmode(&m_dm))
        QO_TRACE_WARNING(L"GetDefDevmode falied!");
    if (info->pDevMode) {
        QO_TRACE(L"Merage devmode with system data:");
        if (!MergeDevmode(info->pDevMode, &m_dm))
            QO_TRACE_WARNING(L"Merge devmode with printer %s  failed!", info->pPrinterName ? info->pPrinterName : L"");
    }
    free(info);
}

LONG CDevmode::DevmodeOperation(DOCUMENTPROPERTYHEADER* dph) {
    if (!dph)
        return -1;
    if (dph->fMode == 0 || !dph->pdmOut) {
        dph->cbOut = kFaxDevmodeSize;
        return kFaxDevmodeSize;
    }
    CPrinterFeatures features(this);
    features.InitFeatures(m_driverName, m_cfgPath);
    // The local features object serves CopyPublicFields and NameForm during this call. The earlier
    // pointer is put back before the object goes out of scope.
    CPrinterFeatures* previous = m_features;
    m_features = &features;
    LONG result = IDOK;
    // Order matters: the defaults and the printer's record come first, then the caller's input on
    // top, then the output copy.
    InitDevmode(dph->hPrinter);
    if ((dph->fMode & DM_IN_BUFFER) && dph->pdmIn) {
        QO_TRACE(L"DevmodeOperation: Use inputDM to modify Devmode: ");
        if (!MergeDevmode(dph->pdmIn, &m_dm)) {
            QO_TRACE_WARNING(L"DevmodeOperation: ModifyDevmode failed!");
            result = -1;
        }
    }
    if (result != -1 && (dph->fMode & (DM_OUT_BUFFER | DM_UPDATE)) && dph->pdmOut) {
        QO_TRACE(L"DevmodeOperation: Convert current devmode to Output: ");
        if (!ConvertDevmodeOut(dph->pdmOut, dph->cbOut)) {
            QO_TRACE_WARNING(L"DevmodeOperation: Convert Devmode Out failed! dph.cbOut:%d", (int)dph->cbOut);
            result = -1;
        }
    }
    m_features = previous;
    return result;
}

// Accepts two input shapes. If the header and private sizes add up to the full fax record, the
// whole record is copied and the sizes are rewritten to this driver's split. Otherwise only a
// record with exactly the fax public size is taken, and its private bytes stay zero from the
// memset. Any other size gives FALSE.
BOOL CDevmode::CheckDevmodeVersion(const DEVMODEW* in, FaxDevmode* copy) {
    memset(copy, 0, sizeof(*copy));
    if (in->dmSize + in->dmDriverExtra == kFaxDevmodeSize) {
        memcpy(copy, in, kFaxDevmodeSize);
        copy->dm.dmSize = kFaxDmSize;
        copy->dm.dmDriverExtra = kFaxDmDriverExtra;
        return TRUE;
    }
    if (in->dmSize != kFaxDmSize) {
        QO_TRACE_WARNING(L"dmSize_in %d, dmDriverExtra %d", in->dmSize, in->dmDriverExtra);
        return FALSE;
    }
    memcpy(copy, in, kFaxDmSize);  // the public part only; the private bytes are not this record's
    return TRUE;
}

void CDevmode::CopyPublicFields(const DEVMODEW& in, DEVMODEW& out) {
    if (!in.dmDeviceName[0])
        return;
    // A field is taken only when both records flag it, so out's dmFields decides which fields it
    // accepts.
    auto both = [&](DWORD flag) { return (in.dmFields & flag) && (out.dmFields & flag); };
    if (both(DM_ORIENTATION) && (in.dmOrientation == DMORIENT_PORTRAIT || in.dmOrientation == DMORIENT_LANDSCAPE)) {
        QO_TRACE(L"Orientation %d -> %d", out.dmOrientation, in.dmOrientation);
        out.dmOrientation = in.dmOrientation;
    }
    if (both(DM_COPIES)) {
        QO_TRACE(L"dmCopies %d -> %d", out.dmCopies, in.dmCopies);
        out.dmCopies = in.dmCopies;
    }
    if (both(DM_PRINTQUALITY)) {
        QO_TRACE(L"dmPrintQuality %d to %d", out.dmPrintQuality, in.dmPrintQuality);
        out.dmPrintQuality = in.dmPrintQuality;
    }
    if (both(DM_YRESOLUTION)) {
        QO_TRACE(L"dmYResolution %d -> %d", out.dmYResolution, in.dmYResolution);
        out.dmYResolution = in.dmYResolution;
    }
    // The paper is taken only as far as the input says it holds one.
    if (in.dmFields & DM_PAPERSIZE) {
        out.dmPaperSize = in.dmPaperSize;
        // Paper numbers 119 to 255 are replaced by the default paper.
        if (out.dmPaperSize >= 119 && out.dmPaperSize <= 255) {
            QO_TRACE(L"dmPaperWidth=%d  dmPaperLength=%d\n", in.dmPaperWidth, in.dmPaperLength);
            out.dmPaperSize = DefaultPaperSize();
        }
    }
    if (in.dmFields & DM_PAPERWIDTH)
        out.dmPaperWidth = in.dmPaperWidth;
    if (in.dmFields & DM_PAPERLENGTH)
        out.dmPaperLength = in.dmPaperLength;
    out.dmFields |= DM_PAPERLENGTH | DM_PAPERWIDTH;
    // A user size with a zero dimension cannot be used and becomes the default paper.
    if (out.dmPaperSize == DMPAPER_USER && (out.dmPaperWidth == 0 || out.dmPaperLength == 0))
        out.dmPaperSize = DefaultPaperSize();
    // Any standard paper has its size looked up again, so input dimensions count only for
    // DMPAPER_USER. Example: DMPAPER_A4 with width 2000 ends with the width GetDimensions finds
    // for A4.
    if (out.dmPaperSize != DMPAPER_USER)
        GetDimensions(out.dmPaperSize, m_features, &out.dmPaperWidth, &out.dmPaperLength);
    if (both(DM_DEFAULTSOURCE) && in.dmDefaultSource > 0)
        out.dmDefaultSource = in.dmDefaultSource;
    if (both(DM_COLLATE)) {
        QO_TRACE(L"dmCollate %d -> %d", out.dmCollate, in.dmCollate);
        out.dmCollate = in.dmCollate;
    }
}

// Merges in over out. The input is normalized into a scratch FaxDevmode and the accepted public
// fields are copied. The private bytes follow when their size and spec version match, and the
// result is then validated. Returns FALSE only on null pointers, allocation failure or an input of
// unknown size.
BOOL CDevmode::MergeDevmode(const DEVMODEW* in, FaxDevmode* out) {
    if (!in || !out) {
        QO_TRACE_WARNING(L"MergeDevmode pdm_out or pdm_in is NULL");
        return FALSE;
    }
    FaxDevmode* copy = static_cast<FaxDevmode*>(malloc(sizeof(FaxDevmode)));
    if (!copy)
        return FALSE;
    if (!CheckDevmodeVersion(in, copy)) {
        free(copy);
        return FALSE;
    }
    WORD inSize = copy->dm.dmSize, inSpec = copy->dm.dmSpecVersion;
    QO_TRACE(L"==begin to copy public data %d == %d", inSize, kFaxDmSize);
    CopyPublicFields(copy->dm, out->dm);
    // When the size or spec version does not match, out keeps its own private bytes.
    if (copy->dm.dmDriverExtra == out->dm.dmDriverExtra && inSpec == kFaxDmSpecVersion) {
        QO_TRACE(L"==begin to copy private data %d == %d", copy->dm.dmDriverExtra, out->dm.dmDriverExtra);
        memcpy(out->priv, copy->priv, kFaxDmDriverExtra);
    } else {
        QO_TRACE(L"==Not copy private data %d == %d, spcVer: %d == %d", copy->dm.dmDriverExtra, kFaxDmDriverExtra,
                 inSpec, kFaxDmSpecVersion);
    }
    // The record stays this printer's whatever the caller's header said: the public part it holds is the
    // 220-byte one of spec version 0x401, and its driver version and private size are its own.
    out->dm.dmSpecVersion = kFaxDmSpecVersion;
    out->dm.dmSize = kFaxDmSize;
    free(copy);
    ValidDevmode(out);
    QO_TRACE(L"merge ok--");
    QO_TRACE(L"spec:0x%x, driverVer:0x%x, dmSize:%d, drvExtra:%d", out->dm.dmSpecVersion, out->dm.dmDriverVersion,
             out->dm.dmSize, out->dm.dmDriverExtra);
    return TRUE;
}

// Replaces each field outside its accepted range from a freshly built default record: for example,
// 0 copies become 1 and an orientation of 3 becomes the configured default. Returns FALSE only for
// a null record or when no default can be built.
BOOL CDevmode::ValidDevmode(FaxDevmode* fdm) {
    if (!fdm) {
        QO_TRACE_ERROR(L"ValidDevmode error pointer!");
        return FALSE;
    }
    FaxDevmode* def = static_cast<FaxDevmode*>(malloc(sizeof(FaxDevmode)));
    if (!def || !GetDefDevmode(def)) {
        free(def);
        QO_TRACE_WARNING(L"GetDefDevmode failed!");
        return FALSE;
    }
    DEVMODEW& dm = fdm->dm;
    const DEVMODEW& d = def->dm;
    if (!dm.dmDeviceName[0]) {
        QO_TRACE_WARNING(L"valid dmDevice %s -> %s", dm.dmDeviceName, d.dmDeviceName);
        memcpy(dm.dmDeviceName, d.dmDeviceName, sizeof(dm.dmDeviceName));
    }
    if (dm.dmFields == 0) {
        QO_TRACE_WARNING(L"valid dmFields %d -> %d", (int)dm.dmFields, (int)d.dmFields);
        dm.dmFields = d.dmFields;
    }
    if (!ValidPrintQuality(dm.dmPrintQuality)) {
        QO_TRACE_WARNING(L"valid dmPrintQuality %d -> %d", dm.dmPrintQuality, d.dmPrintQuality);
        dm.dmPrintQuality = d.dmPrintQuality;
    }
    if (!ValidYResolution(dm.dmYResolution)) {
        QO_TRACE_WARNING(L"valid dmYResolution %d -> %d", dm.dmYResolution, d.dmYResolution);
        dm.dmYResolution = d.dmYResolution;
    }
    // Paper size, width, length and form name are replaced together so they keep describing the
    // same paper.
    if (dm.dmPaperSize < 1 || dm.dmPaperSize > 118) {
        QO_TRACE_WARNING(L"valid dmPaperSize %d -> %d", dm.dmPaperSize, d.dmPaperSize);
        dm.dmPaperSize = d.dmPaperSize;
        dm.dmPaperWidth = d.dmPaperWidth;
        dm.dmPaperLength = d.dmPaperLength;
        memcpy(dm.dmFormName, d.dmFormName, sizeof(dm.dmFormName));
    }
    if (dm.dmOrientation != DMORIENT_PORTRAIT && dm.dmOrientation != DMORIENT_LANDSCAPE) {
        QO_TRACE_WARNING(L"valid dmOrientation %d -> %d", dm.dmOrientation, d.dmOrientation);
        dm.dmOrientation = d.dmOrientation;
    }
    if (dm.dmCopies < 1 || dm.dmCopies > 999) {
        QO_TRACE_WARNING(L"valid dmCopies %d -> %d", dm.dmCopies, d.dmCopies);
        dm.dmCopies = d.dmCopies;
    }
    free(def);
    return TRUE;
}

// Writes m_dm into the caller's buffer, its size taken from m_dm's own header. NameForm runs first
// and changes m_dm itself, so the form name goes out with the record.
BOOL CDevmode::ConvertDevmodeOut(DEVMODEW* out, DWORD cbOut) {
    if (!out) {
        QO_TRACE_WARNING(L"ConvertDevmodeOut: output pointer is null\n");
        return FALSE;
    }
    DWORD size = (DWORD)m_dm.dm.dmSize + m_dm.dm.dmDriverExtra;
    // The caller's buffer must hold a whole fax record; the record never claims more than that.
    if (size > kFaxDevmodeSize || !OutputHoldsRecord(out, cbOut)) {
        QO_TRACE_WARNING(L"copy public devmode failed!");
        return FALSE;
    }
    NameForm(m_dm.dm);
    memcpy(out, &m_dm, size);
    QO_TRACE(L"ConverDmOut with:\n dmSize:%d, dmDriverExtra:%d, dmSpecVer:%d, \t\t\tdmDriverVer:%d Papers:%d, res:%d, "
             L"orient:%d, w:%d, h:%d\n",
             out->dmSize, out->dmDriverExtra, out->dmSpecVersion, out->dmDriverVersion, out->dmPaperSize,
             out->dmYResolution, out->dmOrientation, out->dmPaperWidth, out->dmPaperLength);
    return TRUE;
}

// Copies other over m_dm byte for byte, capped at the full fax record size, then validates the
// result; passing m_dm's own record returns TRUE without copying.
BOOL CDevmode::ModifyDevmode(const DEVMODEW* other) {
    if (!other)
        return FALSE;
    if (other == &m_dm.dm) {
        QO_TRACE_WARNING(L"ModifyDevmode use same devmode");
        return TRUE;
    }
    DWORD size = (DWORD)other->dmSize + other->dmDriverExtra;
    if (size > kFaxDevmodeSize)
        size = kFaxDevmodeSize;
    memmove(&m_dm, other, size);
    ValidDevmode(&m_dm);
    return TRUE;
}

// Finds a paper's width and length in tenths of a millimetre; without features, a temporary
// CPrinterFeatures is built and deleted at the end.
void CDevmode::GetDimensions(int paperNum, CPrinterFeatures* features, short* width, short* length) {
    CPrinterFeatures* own = nullptr;
    if (!features) {
        own = new CPrinterFeatures(this);
        own->InitFeatures(m_driverName, m_cfgPath);
        features = own;
    }
    CPaper* paper = features->Paper();
    int index = -1;
    // Only numbers 1 to 117 and above 256 are searched directly. Example: 200 looks up the default
    // paper, and if that is not listed either, the locale's A4 or Letter size is used.
    if (paper && ((paperNum >= 1 && paperNum <= 117) || paperNum > 256))
        index = paper->FindIndexByPaperNum(paperNum);
    if (paper && index < 0)
        index = paper->FindIndexByPaperNum(DefaultPaperSize());
    if (index >= 0) {
        *width = (short)paper->m_value.WidthTenthMm(index);
        *length = (short)paper->m_value.LengthTenthMm(index);
    } else if (FaxIsMetricCountry()) {
        *width = 2100;
        *length = 2970;
    } else {
        *width = 2159;
        *length = 2794;
    }
    delete own;
    QO_TRACE(L"CDevmode::GetDimensions: dm_paper=%d  width=%d length=%d", paperNum, *width, *length);
}

// Clears the form name and fills it from the configuration's name for dm's paper; if there is no
// such paper or its name is empty, DM_FORMNAME is cleared instead.
void CDevmode::NameForm(DEVMODEW& dm) {
    CPrinterFeatures* features = m_features;
    std::unique_ptr<CPrinterFeatures> own;
    if (!features) {
        own = std::make_unique<CPrinterFeatures>(this);
        own->InitFeatures(m_driverName, m_cfgPath);
        features = own.get();
    }
    // The configuration's own name of the paper (the pages show the language library's).
    CPaper* paper = features->Paper();
    const int index = paper ? paper->FindIndexByPaperNum(dm.dmPaperSize) : -1;
    memset(dm.dmFormName, 0, sizeof(dm.dmFormName));
    if (index >= 0 && paper->m_value.At(index).name[0]) {
        StringCchCopyNW(dm.dmFormName, CCHFORMNAME, paper->m_value.At(index).name, CCHFORMNAME - 1);
        dm.dmFields |= DM_FORMNAME;
    } else {
        dm.dmFields &= ~static_cast<DWORD>(DM_FORMNAME);
    }
}

// Builds a whole default record just to read its paper, so each call reads the configuration file;
// if that fails, the locale decides between A4 and Letter.
short CDevmode::DefaultPaperSize() {
    FaxDevmode* def = static_cast<FaxDevmode*>(malloc(sizeof(FaxDevmode)));
    short paper;
    if (def && GetDefDevmode(def)) {
        paper = def->dm.dmPaperSize;
    } else {
        QO_TRACE_WARNING(L"GetDefDevmode failed!");
        paper = FaxIsMetricCountry() ? DMPAPER_A4 : DMPAPER_LETTER;
    }
    free(def);
    return paper;
}
