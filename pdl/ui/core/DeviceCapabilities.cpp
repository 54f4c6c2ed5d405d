/*
 * Answers the spooler's and applications' questions about the printer. DeviceCapabilities switches
 * on the capability code and fills the caller's array only when output is not null, but returns
 * the element count either way, so a first call with null can size the buffer for a second. Paper
 * lists join the built-in table with the custom papers read from the settings store under its file
 * lock, and names come from the driver's resource module. GetPdevAdjustment fills XPS print-path
 * properties from a DEVMODE whose bounds it checks first. QueryPrint decides whether a job's
 * DEVMODE prints, and otherwise writes a held-job message through FormatResourceMessageV.
 */
#include "DeviceCapabilities.h"

#include "PaperSize.h"
#include "Pcl6Support.h"
#include "Pcl6UiRes.h"
#include "PrinterData.h"
#include "PropertySheets.h"
#include "SettingsStore.h"
#include "CfgFile.h"
#include "UserSettingsFile.h"
#include "QoStrSafe.h"

#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace {

// The string resource that QueryPrint puts into a job's error text when it holds the job.
constexpr UINT kHeldJobMessage = IDS_HELD_JOB;
// Slot widths of the caller's bin-name and paper-name arrays, in characters and counting the
// terminator; a longer name is cut to fit its slot.
constexpr int kBinNameChars = 24;
constexpr int kPaperNameChars = 64;
// Returned for any capability the switch does not answer.
constexpr DWORD kNotHandled = static_cast<DWORD>(-1);

// The private part of a DEVMODE when it is ours and lies within the bytes the caller vouches for.
const PrivateDevmode* OurPrivatePart(const DEVMODEW* dm, DWORD bytes)
{
    // Rejects a DEVMODE in any of these cases: its header is short, its private part is not
    // exactly kPrivateDevmodeSize, or its public plus private bytes run past what the caller
    // vouched for. Only after these checks is the private part at dm + dmSize read.
    if (!dm || bytes < kDevmodeHeaderBytes || dm->dmSize < kDevmodeHeaderBytes ||
        dm->dmDriverExtra != kPrivateDevmodeSize || static_cast<DWORD>(dm->dmSize) + dm->dmDriverExtra > bytes)
        return nullptr;
    auto priv = reinterpret_cast<const PrivateDevmode*>(reinterpret_cast<const BYTE*>(dm) + dm->dmSize);
    DWORD signature;
    // The signature is copied out rather than read through a DWORD pointer, because the private
    // part starts at dmSize and need not be aligned.
    memcpy(&signature, priv->signature, 4);
    return signature == kPrivSignature ? priv : nullptr;
}

// The custom papers, all read from one listing of the store (at most its 32 names).
std::vector<CustomPaperRecord> ListCustomPapers()
{
    std::vector<CustomPaperRecord> papers;
    // The lock is held across the listing and every load, so the names and the records come from
    // one state of the file.
    auto lock = LockSettingsFile();
    CustomPaperStore store;
    // The name list is allocated without throwing; if that fails, the caller sees no custom
    // papers.
    std::unique_ptr<NameList> names(new (std::nothrow) NameList());
    if (!names)
        return papers;
    const int count = store.List(names.get(), NameList::kSlots);
    for (int i = 0; i < count; ++i) {
        CustomPaperRecord record = {};
        // A name whose record does not load is skipped, so fewer papers than names can come back.
        if (store.Load(names->names[i], &record))
            papers.push_back(record);
    }
    return papers;
}

// Converts 600-dpi dots to whole millimetres, rounding half up: 4960 dots gives 4960 * 25.4 / 600
// = 209.97, and adding 0.5 then truncating gives 210.
int DotsToMm(int dots) { return static_cast<int>(dots * 25.4 / 600.0 + 0.5); }

// Owns the driver's resource module for one lookup and frees it at scope exit; get() is null when
// no module was loaded.
class ResourceLibrary {
public:
    explicit ResourceLibrary(const WCHAR* driverName) { LoadResourceDll(driverName, &module_); }
    ~ResourceLibrary()
    {
        if (module_)
            FreeLibrary(module_);
    }
    HMODULE get() const { return module_; }

private:
    HMODULE module_ = nullptr;
};

// Loads the string into a 256-character buffer, then copies at most cch - 1 characters and a
// terminator into the slot.
void LoadName(HMODULE library, UINT id, WCHAR* slot, int cch)
{
    WCHAR text[256] = {};
    LoadResString(library, id, text, 256);
    lstrcpynW(slot, text, cch);
}

// True only when the running executable's file name, taken after the last slash or backslash, is
// MSPUB.EXE ignoring case; DC_COLORDEVICE reports colour for that process alone.
bool IsPublisher()
{
    WCHAR path[MAX_PATH] = {};
    if (!GetModuleFileNameW(nullptr, path, MAX_PATH))
        return false;
    const WCHAR* base = path;
    for (const WCHAR* p = path; *p; ++p)
        if (*p == L'\\' || *p == L'/')
            base = p + 1;
    return lstrcmpiW(base, L"MSPUB.EXE") == 0;
}

// Fills kPaperNameChars-wide slots with the built-in names first, in table order, then one name
// per custom paper, the same order DC_PAPERS and DC_PAPERSIZE use. With null output it only counts
// and loads no resources; a missing resource module gives 0.
DWORD PaperNames(const WCHAR* device, WCHAR* output, bool withCustom)
{
    std::vector<CustomPaperRecord> custom;
    if (withCustom)
        custom = ListCustomPapers();
    const DWORD count = kPaperCount + static_cast<DWORD>(custom.size());
    if (!output)
        return count;
    ResourceLibrary library(device);
    if (!library.get())
        return 0;
    for (int i = 0; i < kPaperCount; ++i)
        LoadName(library.get(), PaperNameIds[i], output + i * kPaperNameChars, kPaperNameChars);
    for (size_t i = 0; i < custom.size(); ++i) {
        WCHAR* slot = output + (kPaperCount + i) * kPaperNameChars;
        const CustomPaperRecord& paper = custom[i];
        WCHAR text[160];
        StringCchPrintfW(text, 160, L"%s (%d x %dmm)", paper.name, DotsToMm(paper.width), DotsToMm(paper.length));
        // A label that would not fit a slot with its terminator is replaced by the numbered form,
        // such as "Custom 2 (210 x 297mm)", where 2 is the custom paper's position.
        if (lstrlenW(text) > kPaperNameChars - 1)
            StringCchPrintfW(text, 160, L"Custom %d (%d x %dmm)", static_cast<int>(i), DotsToMm(paper.width),
                             DotsToMm(paper.length));
        lstrcpynW(slot, text, kPaperNameChars);
    }
    return count;
}

}  // namespace

DWORD DeviceCapabilities(HANDLE, const WCHAR* device, WORD capability, void* output, const DEVMODEW*)
{
    // Only the capabilities listed here build a default public DEVMODE; for the others it stays
    // zeroed.
    DEVMODEW defaults = {};
    switch (capability) {
    case DC_FIELDS: case DC_MINEXTENT: case DC_MAXEXTENT: case DC_SIZE: case DC_EXTRA: case DC_VERSION:
    case DC_DRIVER: case DC_TRUETYPE: case DC_PAPERSIZE:
        InitPublicDevmode(&defaults, device);
        break;
    default:
        break;
    }
    switch (capability) {
    case DC_FIELDS:
        return defaults.dmFields;
    case DC_PAPERS: {
        // Codes are written in the same order as the paper names: the built-in table first, then
        // each custom paper's stored paperId.
        std::vector<CustomPaperRecord> custom = ListCustomPapers();
        if (auto* codes = static_cast<WORD*>(output)) {
            for (int i = 0; i < kPaperCount; ++i)
                codes[i] = PaperSizeTable[i].code;
            for (size_t i = 0; i < custom.size(); ++i)
                codes[kPaperCount + i] = custom[i].paperId;
        }
        return kPaperCount + static_cast<DWORD>(custom.size());
    }
    case DC_PAPERSIZE: {
        std::vector<CustomPaperRecord> custom = ListCustomPapers();
        // Each point holds the portrait width and length, converted from dots by DotsToTenthMm.
        if (auto* sizes = static_cast<POINT*>(output)) {
            for (int i = 0; i < kPaperCount; ++i)
                sizes[i] = {DotsToTenthMm(PaperSizeTable[i].portrait.width),
                            DotsToTenthMm(PaperSizeTable[i].portrait.length)};
            for (size_t i = 0; i < custom.size(); ++i)
                sizes[kPaperCount + i] = {DotsToTenthMm(custom[i].width), DotsToTenthMm(custom[i].length)};
        }
        return kPaperCount + static_cast<DWORD>(custom.size());
    }
    case DC_MINEXTENT:
        // The low word is the width and the high word the length, in tenths of a millimetre as
        // DC_MINEXTENT defines; DC_MAXEXTENT packs its largest size the same way.
        return MAKELONG(762, 1270);
    case DC_MAXEXTENT:
        return MAKELONG(2159, 3556);
    case DC_BINS:
        // Only the first three entries of PaperBins are reported, here and under DC_BINNAMES.
        if (auto* bins = static_cast<WORD*>(output))
            for (int i = 0; i < 3; ++i)
                bins[i] = PaperBins[i].bin;
        return 3;
    case DC_DUPLEX:
        return 1;
    case DC_SIZE:
        return defaults.dmSize;
    case DC_EXTRA:
        return defaults.dmDriverExtra;
    case DC_VERSION:
        return defaults.dmSpecVersion;
    case DC_DRIVER:
        return defaults.dmDriverVersion;
    case DC_BINNAMES: {
        if (auto* names = static_cast<WCHAR*>(output)) {
            ResourceLibrary library(device);
            if (!library.get())
                return 0;
            for (int i = 0; i < 3; ++i)
                LoadName(library.get(), PaperBins[i].nameId, names + i * kBinNameChars, kBinNameChars);
        }
        return 3;
    }
    case DC_ENUMRESOLUTIONS:
        if (auto* resolutions = static_cast<LONG*>(output)) {
            // Two x,y pairs, 600 by 600 and 1200 by 600; the return value counts pairs, not LONGs.
            const LONG pairs[4] = {600, 600, 1200, 600};
            memcpy(resolutions, pairs, sizeof pairs);
        }
        return 2;
    // There are no dependent files: the output becomes an empty string and the count is zero.
    case DC_FILEDEPENDENCIES:
        if (output)
            *static_cast<WCHAR*>(output) = 0;
        return 0;
    case DC_TRUETYPE:
        return (defaults.dmFields & DM_TTOPTION) ? 1 : 0;
    case DC_PAPERNAMES:
        return PaperNames(device, static_cast<WCHAR*>(output), true);
    case DC_ORIENTATION:
        return 90;
    case DC_COPIES:
        return 999;
    case DC_BINADJUST: case DC_STAPLE: case DC_PRINTRATEPPM:
        return 0;
    case DC_COLLATE:
        return 1;
    // Media ready lists only the built-in papers, while DC_PAPERNAMES adds the custom ones.
    case DC_MEDIAREADY:
        return PaperNames(device, static_cast<WCHAR*>(output), false);
    case DC_COLORDEVICE:
        return IsPublisher() ? 1 : 0;
    default:
        return kNotHandled;
    }
}

HRESULT GetPdevAdjustment(HANDLE, DWORD cbDevmode, const DEVMODEW* devmode, DWORD cbAdjustment,
                          PrintPropertiesCollection* adjustment)
{
    // Anything other than a non-empty property array, in a buffer at least the size of the
    // collection, is not handled.
    if (!adjustment || cbAdjustment < sizeof *adjustment || adjustment->numberOfProperties == 0 ||
        !adjustment->propertiesCollection)
        return E_NOTIMPL;
    // The header and the public fields read here (paper size, print quality) must lie within what the caller
    // gave and within the record's own public part; any other DEVMODE counts as none.
    constexpr DWORD kFieldsRead = offsetof(DEVMODEW, dmPrintQuality) + sizeof devmode->dmPrintQuality;
    if (devmode && (cbDevmode < kDevmodeHeaderBytes || devmode->dmSize < kFieldsRead || devmode->dmSize > cbDevmode))
        devmode = nullptr;
    // Stays E_NOTIMPL unless at least one property is filled.
    HRESULT result = E_NOTIMPL;
    for (ULONG i = 0; i < adjustment->numberOfProperties; ++i) {
        PrintNamedProperty& property = adjustment->propertiesCollection[i];
        PrintPropertyValue& value = property.propertyValue;
        if (!property.propertyName)
            continue;
        if (lstrcmpW(property.propertyName, L"MxdcImageableArea") == 0) {
            // A property of the wrong type or size, or a missing DEVMODE, ends the whole loop.
            // Later properties are left untouched, and the result stays as earlier properties set
            // it.
            if (value.ePropertyType != kPropertyTypeBuffer || value.value.propertyBlob.cbBuf != 16 ||
                !value.value.propertyBlob.pBuf || !devmode)
                break;
            const int code = devmode->dmPaperSize;
            PaperSizeBlock size = {};
            // A paper code that is neither custom nor in the table falls back to fixed dot sizes
            // chosen by IsMetricCountry. Known codes are measured by GetPaperSize, given our
            // private part when the DEVMODE carries one.
            if (!IsCustomPaperCode(code) && !FindPaper(code)) {
                size.width = IsMetricCountry() ? 4960 : 5100;
                size.length = IsMetricCountry() ? 7015 : 6600;
            } else {
                GetPaperSize(OurPrivatePart(devmode, cbDevmode), code, &size);
            }
            const LONG width = DotsToTenthMm(size.width) * 100;
            const LONG length = DotsToTenthMm(size.length) * 100;
            // Left, top, right and bottom of the imageable area, each 4000 units in from its edge,
            // in the same scale as the computed width and length.
            const LONG area[4] = {4000, 4000, width - 4000, length - 4000};
            memcpy(value.value.propertyBlob.pBuf, area, sizeof area);
            result = S_OK;
        } else if (lstrcmpW(property.propertyName, L"MxdcImageCompressionType") == 0) {
            if (value.ePropertyType != kPropertyTypeInt32)
                break;
            // Compression type 0 is reported for every job.
            value.value.propertyInt32 = 0;
            result = S_OK;
        } else if (lstrcmpW(property.propertyName, L"MxdcDotsPerInch") == 0) {
            if (value.ePropertyType != kPropertyTypeInt32)
                break;
            // 600 is filled only when the DEVMODE's print quality is zero or a negative predefined
            // value. A positive quality leaves both the property and the result as they were.
            if (devmode && devmode->dmPrintQuality <= 0) {
                value.value.propertyInt32 = 600;
                result = S_OK;
            }
        }
    }
    return result;
}

BOOL QueryJobAttributes(HANDLE, const DEVMODEW* devmode, DWORD level, BYTE* attributeInfo)
{
    // The byte count is taken from the DEVMODE's own dmSize and dmDriverExtra. OurPrivatePart
    // therefore checks the header, the private size and the signature here, not a caller-given
    // bound.
    const PrivateDevmode* priv =
        devmode ? OurPrivatePart(devmode, static_cast<DWORD>(devmode->dmSize) + devmode->dmDriverExtra) : nullptr;
    const int booklet = priv ? priv->SimpleBookle : 0;
    DebugPrintf("---------->DrvQueryJobAttributes  dwLevel:%d booklet:%d\n", static_cast<int>(level), booklet);
    // Levels 3 and 4 both fill only the ATTRIBUTE_INFO_3 fields.
    if ((level != 3 && level != 4) || !attributeInfo)
        return FALSE;
    if (level == 4)
        DebugPrintf("---------->Level 4\n");
    auto* info = reinterpret_cast<ATTRIBUTE_INFO_3*>(attributeInfo);
    // N-up and copy counts of zero or less read as 1.
    const DWORD pagesPerSide = priv && priv->MultipleUp > 0 ? priv->MultipleUp : 1;
    const DWORD copies = devmode && devmode->dmCopies > 0 ? devmode->dmCopies : 1;
    info->dwJobNumberOfPagesPerSide = pagesPerSide;
    info->dwDrvNumberOfPagesPerSide = pagesPerSide;
    info->dwNupBorderFlags = NUP_BORDER_FLAG;
    // Booklet page order is requested only when the private booklet field is exactly 1.
    info->dwJobPageOrderFlags = booklet == 1 ? BOOKLET_PAGE_ORDER : 0;
    info->dwDrvPageOrderFlags = 0;
    info->dwJobNumberOfCopies = copies;
    info->dwDrvNumberOfCopies = copies;
    info->dwColorOptimization = 0;
    info->dmPrintQuality = 600;
    info->dmYResolution = 600;
    return TRUE;
}

BOOL QueryPrint(DEVQUERYPRINT_INFO* info)
{
    // Level 0 fails; a query without a DEVMODE passes.
    if (!info || info->Level == 0)
        return FALSE;
    if (!info->pDevMode)
        return TRUE;
    WCHAR device[CCHDEVICENAME + 1] = {};
    lstrcpynW(device, info->pDevMode->dmDeviceName, CCHDEVICENAME + 1);
    // A job prints with a whole DEVMODE of the current version that names its device and the fields it sets;
    // the sheets and conversions take older and partial records, a job is held with them.
    const DEVMODEW* job = info->pDevMode;
    std::unique_ptr<Pcl6Devmode> settings(new (std::nothrow) Pcl6Devmode());
    // The job prints only when every one of these holds: the DEVMODE has the current public size,
    // a device name and some fields set; defaults for that device build; and MergeDevmode returns
    // exactly 1 when it merges the job over them.
    bool printable = settings && job->dmSize == kPublicDevmodeSize && job->dmDeviceName[0] && job->dmFields != 0 && SUCCEEDED(InitPublicDevmode(&settings->pub, device)) &&
                     SUCCEEDED(InitPrivateDevmode(&settings->priv, device)) &&
                     MergeDevmode(settings.get(), info->pDevMode) == 1;
    if (printable)
        return TRUE;
    WCHAR driverName[260] = {};
    PrinterInfoPtr<PRINTER_INFO_2W> printer;
    if (info->hPrinter)
        printer = GetPrinterInfo2(info->hPrinter);
    // The message comes from the sheets' resource library of the printer's driver. It falls back
    // to the DEVMODE's device name when the printer record or its driver name is missing.
    lstrcpynW(driverName, printer && printer->pDriverName ? printer->pDriverName : device, 260);
    // With no error buffer, cch is 0 and the call only measures; cchNeeded is that length plus one
    // for the terminator.
    const int length = FormatResourceMessage(SheetResourceLibrary(driverName), info->pszErrorStr,
                                             info->pszErrorStr ? static_cast<int>(info->cchErrorStr) : 0, L"%!",
                                             kHeldJobMessage);
    info->cchNeeded = static_cast<DWORD>(length) + 1;
    return FALSE;
}

int FormatResourceMessage(HMODULE library, WCHAR* buffer, int cch, const WCHAR* format, ...)
{
    va_list args;
    va_start(args, format);
    int length = FormatResourceMessageV(library, buffer, cch, format, args);
    va_end(args);
    return length;
}

int FormatResourceMessageV(HMODULE library, WCHAR* buffer, int cch, const WCHAR* format, va_list args)
{
    int length = 0;
    // put counts every character but stores one only while room remains for a terminator, so the
    // returned length is the whole text. With cch 4 and text "Held", "Hel" is stored and 4 is
    // returned.
    auto put = [&](WCHAR c) {
        if (buffer && length < cch - 1)
            buffer[length] = c;
        ++length;
    };
    auto putText = [&](const WCHAR* text) {
        for (; *text; ++text)
            put(*text);
    };
    for (const WCHAR* p = format ? format : L""; *p; ++p) {
        // A lone trailing % is copied as it stands.
        if (*p != L'%' || !p[1]) {
            put(*p);
            continue;
        }
        WCHAR number[16];
        switch (*++p) {
        case L'!': {
            WCHAR text[256] = {};
            // Without a library or a loadable string, a single space is inserted instead.
            if (!library || LoadStringW(library, va_arg(args, UINT), text, 256) <= 0)
                lstrcpyW(text, L" ");
            putText(text);
            break;
        }
        case L's': {
            const WCHAR* text = va_arg(args, const WCHAR*);
            putText(text ? text : L" ");
            break;
        }
        case L'd': case L'u': case L'x': case L'X': {
            // Builds a one-conversion format such as "%x", so each numeric directive takes one int
            // argument into the 16-character buffer.
            const WCHAR conversion[3] = {L'%', *p, 0};
            wsprintfW(number, conversion, va_arg(args, int));
            putText(number);
            break;
        }
        case L'c':
            put(static_cast<WCHAR>(va_arg(args, int)));
            break;
        default:
            put(*p);
            break;
        }
    }
    // The terminator goes right after the text, or in the last slot when the text was cut; a cch
    // of zero writes nothing.
    if (buffer && cch > 0)
        buffer[length < cch - 1 ? length : cch - 1] = 0;
    return length;
}
