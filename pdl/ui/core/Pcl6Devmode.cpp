#include "Pcl6Devmode.h"

#include "PaperSize.h"
#include "Pcl6Support.h"
#include "Pcl6UiRes.h"
#include "QoStrSafe.h"
#include "SettingsStore.h"
#include "QoWide.h"

#include <winspool.h>
#include <cstring>
#include <memory>

bool KnownOrientation(int orientation) { return orientation == DMORIENT_PORTRAIT || orientation == DMORIENT_LANDSCAPE; }
bool KnownCopies(int copies) { return copies >= 1 && copies <= 999; }
bool KnownCollate(int collate) { return collate == 0 || collate == 1; }
bool KnownDuplex(int duplex) { return (duplex >= 1 && duplex <= 3) || duplex == kPrivateDuplex; }
bool KnownPrintQuality(int quality) { return quality == 600 || quality == 1200; }
bool KnownYResolution(int resolution) { return resolution == 600; }
bool KnownColor(int color) { return color == DMCOLOR_MONOCHROME; }
bool KnownTTOption(int option) { return option >= DMTT_BITMAP && option <= DMTT_DOWNLOAD_OUTLINE; }
bool KnownScale(int scale) { return scale >= 25 && scale <= 400; }
bool KnownMediaType(DWORD type) { return type >= 1 && type <= 264; }
bool KnownSource(int source)
{
    for (const PaperBin& bin : PaperBins)
        if (bin.bin == source)
            return true;
    return false;
}
bool KnownPaper(int code) { return IsCustomPaperCode(code) || FindPaper(code) != nullptr; }

namespace {

WatermarkRecord MakeBuiltin(int16_t id, int16_t type, const WCHAR* name, const WCHAR* text, int16_t size,
                            int16_t lighten, int16_t angle, int16_t imageScale, int16_t faceChosen)
{
    WatermarkRecord record = {};
    record.id = id;
    record.type = type;
    lstrcpynW(record.name, name, 33);
    lstrcpynW(record.text, text, 65);
    lstrcpynW(record.faceName, L"Arial", 32);
    record.fontSize = size;
    record.lighten = lighten;
    record.angle = angle;
    record.imageScale = imageScale;
    record.position = 5;
    record.faceChosen = faceChosen;
    record.posX = 50;
    record.posY = 50;
    record.density = 1;
    return record;
}

WatermarkRecord MakeNewBitmapTemplate()
{
    WatermarkRecord record = MakeBuiltin(3, 2, L"<New>", L"", 72, 1, 0, 100, 1);
    record.faceName[0] = 0;
    record.posX = record.posY = 0;
    return record;
}

WatermarkRecord g_builtins[kBuiltinWatermarkRows] = {
    MakeBuiltin(0, 0, L"[No Watermark]", L"", 54, 0, 0, 100, 0),
    MakeBuiltin(1, 1, L"Confidential", L"Confidential", 114, 1, 45, 0, 1),
    MakeBuiltin(2, 1, L"Watermark", L"Watermark", 114, 1, 45, 0, 1),
    MakeBuiltin(3, 1, L"<New>", L"<New>", 72, 1, 0, 0, 1),
    MakeNewBitmapTemplate(),
};
SRWLOCK g_builtinLock = SRWLOCK_INIT;

template <size_t N>
void Terminate(WCHAR (&text)[N], size_t at = N - 1)
{
    text[at] = 0;
}

void Clamp(int16_t& value, int low, int high, int16_t fallback)
{
    if (value < low || value > high)
        value = fallback;
}

void Clamp(int32_t& value, int low, int high, int32_t fallback)
{
    if (value < low || value > high)
        value = fallback;
}

// Whether the string has a terminator within its field.
template <size_t N>
bool Terminated(const WCHAR (&text)[N])
{
    for (size_t i = 0; i < N; ++i)
        if (!text[i])
            return true;
    return false;
}

void ValidateWatermark(WatermarkRecord& w)
{
    Clamp(w.id, 0, 32, 0);
    Clamp(w.type, 0, 2, 0);
    TerminateWatermarkStrings(&w);
    Clamp(w.fontSize, 6, 600, 72);
    Clamp(w.bold, 0, 1, 0);
    Clamp(w.italic, 0, 1, 0);
    Clamp(w.lighten, 0, 1, 0);
    Clamp(w.frameStyle, 0, 2, 0);
    Clamp(w.angle, -90, 90, 0);
    Clamp(w.imageScale, 0, 1000, 0);
    Clamp(w.position, 0, 10, 0);
    Clamp(w.tile, 0, 1, 0);
    Clamp(w.faceChosen, 0, 1, 0);
    if (w.colour > 0xFFFFFF)
        w.colour = 0x33FF;
    Clamp(w.value07, 0, 7, 0);
}

// The public part of a DEVMODE and the private part that follows it, when it is one of ours.
const PrivateDevmode* PrivatePartOf(const DEVMODEW* dm)
{
    if (dm->dmDriverExtra != kPrivateDevmodeSize)
        return nullptr;
    auto priv = reinterpret_cast<const PrivateDevmode*>(reinterpret_cast<const BYTE*>(dm) + dm->dmSize);
    DWORD signature;
    memcpy(&signature, priv->signature, 4);
    return signature == kPrivSignature ? priv : nullptr;
}

// The form name of each paper of the PaperSizeTable: for the standard papers the name the spooler's forms go
// by, for this driver's own papers its English name. A DEVMODE names its form by it whatever the user's
// language (the names the pages show come from the language library).
struct PaperFormName {
    uint16_t code;
    const WCHAR* name;
};
constexpr PaperFormName kPaperFormNames[kPaperCount] = {
    {1, L"Letter"},
    {9, L"A4"},
    {5, L"Legal"},
    {13, L"B5 (JIS)"},
    {37, L"Envelope Monarch"},
    {27, L"Envelope DL"},
    {28, L"Envelope C5"},
    {20, L"Envelope #10"},
    {11, L"A5"},
    {43, L"Japanese Postcard"},
    {250, L"16K 195 x 270 mm"},
    {245, L"16K 185 x 260 mm"},
    {252, L"32K 135 x 195 mm"},
    {246, L"32K 130 x 185 mm"},
    {70, L"A6"},
    {34, L"Envelope B5"},
    {7, L"Executive"},
    {14, L"Folio"},
    {243, L"Oficio 216 x 343 mm"},
    {6, L"Statement"},
    {31, L"Envelope C6"},
    {242, L"Envelope 120 x 230 mm"},
    {241, L"Envelope B6"},
    {276, L"Envelope You 4"},
    {277, L"Double Japanese Postcard"},
    {278, L"Envelope Chou 3"},
    {279, L"Envelope Chou 3 Rotated"},
    {280, L"Envelope 114 x 162 mm"},
};

}  // namespace

bool FormNameOfPaper(int code, const PrivateDevmode* customPapers, WCHAR (&name)[CCHFORMNAME])
{
    name[0] = 0;
    for (const PaperFormName& paper : kPaperFormNames)
        if (paper.code == code) {
            lstrcpynW(name, paper.name, CCHFORMNAME);
            return true;
        }
    CustomPaperRecord record;
    if (IsCustomPaperCode(code) && customPapers && FindCustomPaperById(code, &record)) {
        TerminateCustomPaperName(&record);
        lstrcpynW(name, record.name, CCHFORMNAME);
        return name[0] != 0;
    }
    return false;
}

void NameFormOfPaper(DEVMODEW* dm, const PrivateDevmode* customPapers)
{
    const size_t formName = offsetof(DEVMODEW, dmFormName);
    if (!dm || dm->dmSize < offsetof(DEVMODEW, dmPaperSize) + sizeof dm->dmPaperSize)
        return;
    WCHAR name[CCHFORMNAME];
    const bool named = FormNameOfPaper(dm->dmPaperSize, customPapers, name);
    // Written only within the record: one whose dmSize ends inside the field takes what fits, terminated.
    if (dm->dmSize >= formName + sizeof(WCHAR)) {
        const size_t room = (dm->dmSize - formName) / sizeof(WCHAR);
        const size_t chars = room < CCHFORMNAME ? room : CCHFORMNAME;
        memset(dm->dmFormName, 0, chars * sizeof(WCHAR));
        lstrcpynW(dm->dmFormName, name, static_cast<int>(chars));
    }
    // A record claims its form name only when it names the paper it holds.
    if (!named && dm->dmSize >= offsetof(DEVMODEW, dmFields) + sizeof dm->dmFields)
        dm->dmFields &= ~static_cast<DWORD>(DM_FORMNAME);
}

namespace {

// dmPaperSize with the width and length of that paper (a custom code's from the custom papers when
// customPapers is given) and its form name; a code this printer has no paper for gives the country's A4 or
// Letter.
void SetPaper(DEVMODEW& dm, int code, const PrivateDevmode* customPapers)
{
    if (KnownPaper(code)) {
        PaperSizeBlock size = {};
        GetPaperSize(customPapers, code, &size);
        dm.dmPaperSize = static_cast<short>(code);
        dm.dmPaperWidth = static_cast<short>(DotsToTenthMm(size.width));
        dm.dmPaperLength = static_cast<short>(DotsToTenthMm(size.length));
    } else if (IsMetricCountry()) {
        dm.dmPaperSize = DMPAPER_A4;
        dm.dmPaperWidth = 2100;
        dm.dmPaperLength = 2970;
    } else {
        dm.dmPaperSize = DMPAPER_LETTER;
        dm.dmPaperWidth = 2159;
        dm.dmPaperLength = 2794;
    }
    NameFormOfPaper(&dm, customPapers);
}

// The printer's driver name (DRIVER_INFO_2); empty when the printer or its driver cannot be read.
std::u16string DriverNameOf(const WCHAR* printerName)
{
    HANDLE printer = nullptr;
    if (!printerName || !OpenPrinterW(const_cast<WCHAR*>(printerName), &printer, nullptr))
        return {};
    std::u16string name;
    DWORD needed = 0;
    GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &needed);
    if (needed >= sizeof(DRIVER_INFO_2W)) {
        std::unique_ptr<BYTE[]> buffer(new BYTE[needed]);
        if (GetPrinterDriverW(printer, nullptr, 2, buffer.get(), needed, &needed))
            name = qo::U16(reinterpret_cast<DRIVER_INFO_2W*>(buffer.get())->pName);
    }
    ClosePrinter(printer);
    return name;
}

// A converted record's private part, when it has our layout: the input's own repaired, or our defaults in
// place of another driver's bytes (or of none); then its public settings repaired.
void RepairConverted(DEVMODEW* out, const DEVMODEW* in, const WCHAR* printerName)
{
    PrivateDevmode* priv = nullptr;
    // Our private part follows the public part, whatever size the output's public part has, so its fields may
    // lie at offsets they cannot be used at (the layout is packed): it is repaired on a copy of its own.
    BYTE* const privBytes = reinterpret_cast<BYTE*>(out) + out->dmSize;
    std::unique_ptr<PrivateDevmode> aligned;
    if (out->dmDriverExtra == kPrivateDevmodeSize) {
        aligned = std::make_unique<PrivateDevmode>();
        memcpy(aligned.get(), privBytes, sizeof(PrivateDevmode));
        priv = aligned.get();
        if (IsOwnDevmode(in)) {
            ValidatePrivateDevmode(priv);
        } else {
            const std::u16string driver = DriverNameOf(printerName);
            InitPrivateDevmode(priv, driver.empty() ? nullptr : qo::W(driver));
        }
    }
    RepairPublicDevmode(out, priv);
    if (aligned) memcpy(privBytes, aligned.get(), sizeof(PrivateDevmode));
}

// Takes the caller's public settings that hold values this printer prints with. Only the fields within the
// caller's dmSize are read: a record of an older DEVMODE version ends earlier. A field counts as given when
// its dmFields bit is set on both sides; a caller that sets no bit at all (dmFields 0) gives every field its
// record holds, and only the ones in range are taken, as a conversion keeps them.
void MergePublicFields(Pcl6Devmode* target, const DEVMODEW* in)
{
    DEVMODEW& out = target->pub;
    const size_t inBytes = in->dmSize < kPublicDevmodeSize ? in->dmSize : kPublicDevmodeSize;
    auto holds = [&](const auto& field) {
        const size_t offset = reinterpret_cast<const BYTE*>(&field) - reinterpret_cast<const BYTE*>(in);
        return offset + sizeof field <= inBytes;
    };
    const bool allFields = in->dmFields == 0;
    auto given = [&](DWORD bit, const auto& field) {
        return holds(field) && (out.dmFields & bit) && (allFields || (in->dmFields & bit));
    };
    if (given(DM_ORIENTATION, in->dmOrientation) && KnownOrientation(in->dmOrientation))
        out.dmOrientation = in->dmOrientation;
    if (given(DM_COPIES, in->dmCopies) && KnownCopies(in->dmCopies))
        out.dmCopies = in->dmCopies;
    if (given(DM_PRINTQUALITY, in->dmPrintQuality) && KnownPrintQuality(in->dmPrintQuality))
        out.dmPrintQuality = in->dmPrintQuality;
    if (given(DM_YRESOLUTION, in->dmYResolution) && (in->dmYResolution == 600 || in->dmYResolution == 1200))
        out.dmYResolution = 600;
    if (given(DM_DUPLEX, in->dmDuplex) && KnownDuplex(in->dmDuplex)) {
        out.dmDuplex = in->dmDuplex;
        if (in->dmDuplex == kPrivateDuplex)
            if (const PrivateDevmode* inPriv = PrivatePartOf(in))
                target->priv.Duplex = inPriv->Duplex;
    }
    if (holds(in->dmMediaType) && KnownMediaType(in->dmMediaType))
        out.dmMediaType = in->dmMediaType;
    const DWORD paperBits = DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH;
    if (holds(in->dmPaperSize) && (out.dmFields & paperBits) &&
        (allFields ? KnownPaper(in->dmPaperSize) : (in->dmFields & paperBits) != 0)) {
        const PrivateDevmode* source = in->dmDriverExtra == kPrivateDevmodeSize
            ? reinterpret_cast<const PrivateDevmode*>(reinterpret_cast<const BYTE*>(in) + in->dmSize)
            : &target->priv;
        SetPaper(out, in->dmPaperSize, source);
    }
    if (given(DM_DEFAULTSOURCE, in->dmDefaultSource) && KnownSource(in->dmDefaultSource))
        out.dmDefaultSource = in->dmDefaultSource;
    if (given(DM_SCALE, in->dmScale) && KnownScale(in->dmScale))
        out.dmScale = in->dmScale;
    if (given(DM_COLLATE, in->dmCollate) && KnownCollate(in->dmCollate))
        out.dmCollate = in->dmCollate;
    if (given(DM_COLOR, in->dmColor))
        out.dmColor = 1;
}

}  // namespace

void RepairPublicDevmode(DEVMODEW* dm, const PrivateDevmode* customPapers)
{
    if (!dm)
        return;
    auto holds = [&](size_t offset, size_t size) { return offset + size <= dm->dmSize; };
    // Only the fields within the record's dmSize are read or written.
    auto repair = [&](auto& field, auto known, auto fallback) {
        const size_t offset = reinterpret_cast<const BYTE*>(&field) - reinterpret_cast<const BYTE*>(dm);
        if (holds(offset, sizeof field) && !known(field))
            field = fallback;
    };
    repair(dm->dmOrientation, KnownOrientation, DMORIENT_PORTRAIT);
    if (holds(offsetof(DEVMODEW, dmPaperWidth), sizeof dm->dmPaperWidth))
        SetPaper(*dm, dm->dmPaperSize, customPapers);
    repair(dm->dmScale, KnownScale, 100);
    repair(dm->dmCopies, KnownCopies, 1);
    repair(dm->dmDefaultSource, KnownSource, DMBIN_AUTO);
    repair(dm->dmPrintQuality, KnownPrintQuality, 600);
    repair(dm->dmColor, KnownColor, DMCOLOR_MONOCHROME);
    repair(dm->dmDuplex, KnownDuplex, DMDUP_SIMPLEX);
    repair(dm->dmYResolution, KnownYResolution, 600);
    repair(dm->dmTTOption, KnownTTOption, DMTT_BITMAP);
    repair(dm->dmCollate, KnownCollate, DMCOLLATE_FALSE);
    repair(dm->dmMediaType, KnownMediaType, 1u);
    // The form name ends within its field, or within the record where the record ends inside it.
    const size_t formName = offsetof(DEVMODEW, dmFormName);
    if (dm->dmSize >= formName + sizeof(WCHAR)) {
        const size_t chars = (dm->dmSize - formName) / sizeof(WCHAR);
        dm->dmFormName[(chars < CCHFORMNAME ? chars : CCHFORMNAME) - 1] = 0;
    }
}

bool IsOwnDevmode(const DEVMODEW* dm)
{
    // The public part may be of any DEVMODE version: a caller of an older one gets our record back in its
    // own public size, with our whole private part behind it.
    return dm && dm->dmDriverVersion == kPcl6DriverVersion && dm->dmSize >= kDevmodeHeaderBytes &&
           DevmodeSpecVersion(dm) != 0 && PrivatePartOf(dm);
}

const WatermarkRecord* BuiltinWatermarks() { return g_builtins; }

WatermarkRecord BuiltinWatermark(int row)
{
    AcquireSRWLockShared(&g_builtinLock);
    WatermarkRecord record = g_builtins[row];
    ReleaseSRWLockShared(&g_builtinLock);
    return record;
}

void LocalizeBuiltinWatermarks(const WCHAR* noWatermark, const WCHAR* newLabel)
{
    AcquireSRWLockExclusive(&g_builtinLock);
    for (WatermarkRecord& record : g_builtins) {
        if (noWatermark && noWatermark[0] && !lstrcmpW(record.name, L"[No Watermark]"))
            lstrcpynW(record.name, noWatermark, 32);
        if (newLabel && newLabel[0] && !lstrcmpW(record.name, L"<New>"))
            lstrcpynW(record.name, newLabel, 32);
        if (newLabel && newLabel[0] && !lstrcmpW(record.text, L"<New>"))
            lstrcpynW(record.text, newLabel, 32);
    }
    ReleaseSRWLockExclusive(&g_builtinLock);
}

HRESULT InitPublicDevmode(DEVMODEW* dm, const WCHAR* name)
{
    if (!dm)
        return E_FAIL;
    memset(dm, 0, sizeof *dm);
    if (name)
        lstrcpynW(dm->dmDeviceName, name, CCHDEVICENAME);
    dm->dmSpecVersion = kPcl6SpecVersion;
    dm->dmDriverVersion = kPcl6DriverVersion;
    dm->dmSize = kPublicDevmodeSize;
    dm->dmDriverExtra = kPrivateDevmodeSize;
    dm->dmFields = 0xBF1F;
    dm->dmOrientation = DMORIENT_PORTRAIT;
    dm->dmScale = 100;
    dm->dmCopies = 1;
    dm->dmDefaultSource = DMBIN_AUTO;
    dm->dmPrintQuality = 600;
    dm->dmColor = 1;
    dm->dmDuplex = 1;
    dm->dmYResolution = 600;
    dm->dmTTOption = 1;
    dm->dmCollate = 0;
    dm->dmMediaType = 1;
    dm->dmDitherType = 0;
    if (IsMetricCountry()) {
        dm->dmPaperSize = DMPAPER_A4;
        dm->dmPaperWidth = 2100;
        dm->dmPaperLength = 2970;
        lstrcpynW(dm->dmFormName, L"A4", CCHFORMNAME);
    } else {
        dm->dmPaperSize = DMPAPER_LETTER;
        dm->dmPaperWidth = 2159;
        dm->dmPaperLength = 2794;
        lstrcpynW(dm->dmFormName, L"Letter", CCHFORMNAME);
    }
    return S_OK;
}

HRESULT InitPrivateDevmode(PrivateDevmode* p, const WCHAR* driverName)
{
    if (!p)
        return E_PENDING;
    memset(p, 0, sizeof *p);
    memcpy(p->signature, "PRIV", 4);
    p->ColorMode = 1;
    p->Duplex = 1;
    p->ScaleRadio = 100;
    p->MultipleUp = 1;
    p->FeedOrient = 1;
    p->MarginsAutoFit = 1;
    p->FavoriteIndex = 26;
    p->ColorTemperature = 1;
    p->GammaCorrection = 3;
    p->Thickness = 1;
    p->Scale = 100;
    lstrcpynW(p->HeaderFontName, L"Times New Roman", 32);
    p->HeaderFontSize = 9;
    p->HeaderBold = 1;
    p->UseSoftFont = 1;
    for (int n = 0; n < 20; ++n) {
        CustomPaperRecord& paper = p->CustomPaperSize[n];
        paper.width = 4960;
        paper.length = 7015;
        StringCchPrintfW(paper.name, 26, L"Custom %d", n + 1);
    }

    HMODULE resources = nullptr;
    LoadResourceDll(driverName, &resources);
    LoadResString(resources, IDS_DEFAULT_SETTINGS, p->FavoriteName, 256);
    // The no-watermark record takes the language's name; without a library it keeps its own (a "missing"
    // text would go into the user's store with the first seeding).
    WCHAR noWatermark[32];
    if (resources && LoadStringW(resources, IDS_NO_WATERMARK, noWatermark, 32) > 0)
        LocalizeBuiltinWatermarks(noWatermark, nullptr);
    p->WatermarkData = BuiltinWatermark(0);
    if (resources)
        FreeLibrary(resources);
    return S_OK;
}

void TerminateWatermarkStrings(WatermarkRecord* w)
{
    Terminate(w->name, 32);
    Terminate(w->text, 64);
    Terminate(w->faceName, 31);
    Terminate(w->bitmapPath, 259);
}

void TerminateCustomPaperName(CustomPaperRecord* record)
{
    record->name[24] = 0;
    record->name[25] = 0;
}

void TerminatePrivateStrings(PrivateDevmode* p)
{
    Terminate(p->FavoriteName);
    Terminate(p->OverlayFileName);
    Terminate(p->SecurePrintPassword);
    Terminate(p->SecureUserName);
    Terminate(p->SecureJobName);
    Terminate(p->HeaderFontName, 31);
    if (!Terminated(p->Monitor))
        p->Monitor[0] = 0;
    if (!Terminated(p->InputImage))
        p->InputImage[0] = 0;
    TerminateWatermarkStrings(&p->WatermarkData);
    for (CustomPaperRecord& paper : p->CustomPaperSize)
        TerminateCustomPaperName(&paper);
}

HRESULT ValidatePrivateDevmode(PrivateDevmode* p)
{
    if (!p)
        return E_PENDING;
    memcpy(p->signature, "PRIV", 4);
    p->ColorMode = 1;
    Clamp(p->Duplex, 1, kPrivateDuplex, 1);
    Clamp(p->DuplexIndex, 0, 2, 0);
    if (p->OutputSize < 0)
        p->OutputSize = 0;
    Clamp(p->ScaleFlag, 0, 2, 0);
    Clamp(p->ScaleRadio, 25, 400, 100);
    if (!IsPagesPerSheet(p->MultipleUp))   // only the numbers of pages per sheet the driver prints
        p->MultipleUp = 1;
    Clamp(p->PageOrder, 0, 5, 0);
    Clamp(p->PageBorder, 0, 1, 0);
    Clamp(p->MixedOrient, 0, 2, 0);
    Clamp(p->PosterPrint, 0, 1, 0);
    Clamp(p->PosterType, 0, 2, 0);
    Clamp(p->CropMarks, 0, 1, 0);
    Clamp(p->SourceTray, 0, 2, 0);
    Clamp(p->Rotate, 0, 3, 0);
    Clamp(p->FeedOrient, 1, 2, 1);
    Clamp(p->ManualDuplex, 0, 1, 0);
    Clamp(p->ImageShift, 0, 8, 0);
    Clamp(p->MarginsAutoFit, 0, 1, 1);
    Clamp(p->Side, 0, 1181, 0);
    Clamp(p->Side2, 0, 1181, 0);
    Clamp(p->PrintPosition, 0, 4, 0);
    Clamp(p->AdjustPrintPosition, 0, 1, 0);
    Clamp(p->LeftRight, -1181, 1181, 0);
    Clamp(p->UpDown, -1181, 1181, 0);
    Clamp(p->FavoriteIndex, 0, 29, 26);
    Clamp(p->ImageAdjustMode, 0, 2, 0);
    Clamp(p->ImageType[0], 0, 2, 0);
    Clamp(p->ImageType[1], 0, 3, 0);
    Clamp(p->ApplyElements, 0, 1, 0);
    Clamp(p->DocumentElement, 0, 2, 0);
    for (int i = 0; i < 4; ++i) {
        Clamp(p->Brightness[i], -100, 100, 0);
        Clamp(p->Constrast[i], -100, 100, 0);
        Clamp(p->Saturation[i], -100, 100, 0);
        Clamp(p->Highlights[i], -3, 3, 0);
        Clamp(p->Midtones[i], -3, 3, 0);
        Clamp(p->Shadows[i], -3, 3, 0);
    }
    Clamp(p->AdjustBalance, 0, 1, 0);
    Clamp(p->TargetColor, 0, 3, 0);
    Clamp(p->Profile, 0, 2, 0);
    Clamp(p->ColorTemperature, 0, 2, 1);
    Clamp(p->GammaCorrection, 0, 4, 3);
    Clamp(p->ImageInputIndex, 0, 2, 0);
    Clamp(p->ScreenType, 0, 3, 0);
    Clamp(p->TonerSavingMode, 0, 3, 0);
    Clamp(p->Rotate180, 0, 1, 0);
    Clamp(p->Mirror, 0, 1, 0);
    Clamp(p->Thickness, 0, 2, 1);
    Clamp(p->Negative, 0, 1, 0);
    Clamp(p->SimpleBookle, 0, 1, 0);
    Clamp(p->FirstPageOnly, 0, 1, 0);
    ValidateWatermark(p->WatermarkData);
    Clamp(p->HeaderFontSize, 5, 24, 9);
    Clamp(p->HeaderBold, 0, 1, 1);
    Clamp(p->HeaderItalic, 0, 1, 0);
    if (p->HeaderColor > 0xFFFFFF)
        p->HeaderColor = 0;
    Clamp(p->HeaderColorIndex, 0, 6, 0);
    for (int i = 0; i < 12; i += 2) {
        Clamp(p->PrintItems[i], 0, 1, 0);
        Clamp(p->PrintItems[i + 1], 0, 5, 0);
    }
    for (CustomPaperRecord& paper : p->CustomPaperSize) {
        if (paper.width < 1800 || paper.width > 5100)
            paper.width = 4960;
        if (paper.length < 3000 || paper.length > 8400)
            paper.length = 7015;
    }
    if (p->UseSoftFont != 0 && p->UseSoftFont != 1)
        p->UseSoftFont = 1;
    if (p->SoftFontBMP != 0 && p->SoftFontBMP != 1)
        p->SoftFontBMP = 0;
    TerminatePrivateStrings(p);
    return S_OK;
}

DWORD DevmodeSpecVersion(const DEVMODEW* dm)
{
    if (!dm)
        return 0;
    switch (dm->dmSize) {
    case 192: return 0x320;
    case 216: return 0x400;
    case 224: return 0x401;
    default: return dm->dmSpecVersion;
    }
}

int MergeDevmode(Pcl6Devmode* target, const DEVMODEW* in)
{
    if (!in)
        return 1;
    // A record of any DEVMODE version is taken as far as its dmSize reaches, with or without a device name,
    // as DrvConvertDevMode takes it; one too short to say which fields it sets, or of no known version, is not.
    if (!target || in->dmSize < offsetof(DEVMODEW, dmFields) + sizeof in->dmFields ||
        DevmodeSpecVersion(&target->pub) == 0 || DevmodeSpecVersion(in) == 0)
        return 0;
    DWORD specVersion = DevmodeSpecVersion(&target->pub);
    WORD driverVersion = target->pub.dmDriverVersion;
    WORD size = target->pub.dmSize;
    WORD driverExtra = target->pub.dmDriverExtra;
    if (driverVersion == 0) {
        specVersion = DevmodeSpecVersion(in);
        driverVersion = in->dmDriverVersion;
        driverExtra = in->dmDriverExtra;
        size = kPublicDevmodeSize;
    }
    MergePublicFields(target, in);
    if (target->pub.dmDriverExtra == kPrivateDevmodeSize && IsOwnDevmode(in)) {
        target->priv = *PrivatePartOf(in);
        ValidatePrivateDevmode(&target->priv);
    }
    target->pub.dmSpecVersion = static_cast<WORD>(specVersion);
    target->pub.dmDriverVersion = driverVersion;
    target->pub.dmSize = size;
    target->pub.dmDriverExtra = driverExtra;
    return 1;
}

std::vector<DWORD> AlignedDevmodeCopy(const DEVMODEW* devmode)
{
    if (!devmode)
        return {};
    const BYTE* bytes = reinterpret_cast<const BYTE*>(devmode);
    WORD size = 0, extra = 0;
    memcpy(&size, bytes + offsetof(DEVMODEW, dmSize), sizeof size);
    memcpy(&extra, bytes + offsetof(DEVMODEW, dmDriverExtra), sizeof extra);
    const size_t total = static_cast<size_t>(size) + extra;
    const size_t room = total > sizeof(DEVMODEW) ? total : sizeof(DEVMODEW);
    std::vector<DWORD> copy((room + sizeof(DWORD) - 1) / sizeof(DWORD), 0);
    memcpy(copy.data(), bytes, total);
    return copy;
}

namespace {

// The header fields a conversion gives its output record.
struct DevmodeShape {
    DWORD specVersion;
    WORD size;
    WORD driverVersion;
    WORD driverExtra;
};

DevmodeShape ShapeOf(const DEVMODEW* dm)
{
    return {DevmodeSpecVersion(dm), dm->dmSize, dm->dmDriverVersion, dm->dmDriverExtra};
}

constexpr DevmodeShape kOwnShape = {kPcl6SpecVersion, kPublicDevmodeSize, kPcl6DriverVersion, kPrivateDevmodeSize};

// Converts in into out with the given header. Every byte it would read or write is checked against the two
// buffer sizes before anything is written.
DWORD ConvertDevmodeAs(DEVMODEW* out, DWORD outBytes, DevmodeShape shape, const DEVMODEW* in, DWORD inBytes)
{
    const WORD inSize = in->dmSize;
    const WORD inExtra = in->dmDriverExtra;
    if (shape.specVersion == 0 || shape.size < kDevmodeHeaderBytes || inSize < kDevmodeHeaderBytes ||
        inSize > inBytes || (shape.driverExtra == inExtra && inSize + inExtra > inBytes)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (static_cast<DWORD>(shape.size) + shape.driverExtra > outBytes) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    const WORD publicBytes = inSize < shape.size ? inSize : shape.size;
    memmove(out, in, publicBytes);
    out->dmSpecVersion = static_cast<WORD>(shape.specVersion);
    out->dmDriverVersion = shape.driverVersion;
    out->dmSize = shape.size;
    out->dmDriverExtra = shape.driverExtra;
    BYTE* outPriv = reinterpret_cast<BYTE*>(out) + shape.size;
    if (shape.driverExtra == inExtra)
        memmove(outPriv, reinterpret_cast<const BYTE*>(in) + inSize, shape.driverExtra);
    else
        memset(outPriv, 0, shape.driverExtra);
    return publicBytes + shape.driverExtra;
}

}  // namespace

DWORD ConvertDevmode(DEVMODEW* out, DWORD outBytes, const DEVMODEW* in, DWORD inBytes)
{
    if (!out || !in || outBytes < kDevmodeHeaderBytes || DevmodeSpecVersion(in) == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // An output without a driver version takes this driver's own sizes.
    const DevmodeShape shape = out->dmDriverVersion == 0 ? kOwnShape : ShapeOf(out);
    return ConvertDevmodeAs(out, outBytes, shape, in, inBytes);
}

int CopyDevmodeOut(const Pcl6Devmode* devmode, const DEVMODEW* pdmIn, DEVMODEW* pdmOut, DWORD cbOut)
{
    if (!pdmOut || !devmode) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const DEVMODEW* ours = &devmode->pub;
    if (!pdmIn) {
        const DWORD bytes = ours->dmSize + ours->dmDriverExtra;
        if (bytes > sizeof(Pcl6Devmode)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        if (bytes > cbOut) {
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return 0;
        }
        memcpy(pdmOut, ours, bytes);
        NameFormOfPaper(pdmOut, &devmode->priv);
        return 1;
    }
    // The caller's record is the only measure of its output buffer that DocumentPropertiesW gives: the output
    // takes the smaller public size and the smaller private size of the two, whoever's record it is. A record
    // too short to hold its own sizes measures nothing, and nothing is written.
    if (pdmIn->dmSize < kDevmodeHeaderBytes) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const DEVMODEW* bySize = pdmIn->dmSize < ours->dmSize ? pdmIn : ours;
    const DEVMODEW* byExtra = pdmIn->dmDriverExtra < ours->dmDriverExtra ? pdmIn : ours;
    const DevmodeShape shape = {DevmodeSpecVersion(bySize), bySize->dmSize, byExtra->dmDriverVersion,
                                byExtra->dmDriverExtra};
    if (ConvertDevmodeAs(pdmOut, cbOut, shape, ours, sizeof(Pcl6Devmode)) == 0)
        return 0;
    NameFormOfPaper(pdmOut, &devmode->priv);
    return 1;
}

BOOL Pcl6ConvertDevMode(const WCHAR* printerName, const DEVMODEW* pdmIn, DEVMODEW* pdmOut, LONG* pcbNeeded,
                        DWORD fMode)
{
    if (!pcbNeeded) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    switch (fMode) {
    case kCdmDriverDefault: {
        if (*pcbNeeded < static_cast<LONG>(kPcl6DevmodeSize) || !pdmOut) {
            *pcbNeeded = kPcl6DevmodeSize;
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return FALSE;
        }
        *pcbNeeded = kPcl6DevmodeSize;
        const std::u16string driver = DriverNameOf(printerName);
        if (driver.empty())
            return FALSE;
        InitPublicDevmode(pdmOut, qo::W(driver));
        InitPrivateDevmode(reinterpret_cast<PrivateDevmode*>(reinterpret_cast<BYTE*>(pdmOut) + kPublicDevmodeSize),
                           qo::W(driver));
        return TRUE;
    }
    case kCdmConvert351: {
        constexpr LONG k351Size = 304;
        if (*pcbNeeded < k351Size || !pdmOut) {
            *pcbNeeded = k351Size;
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return FALSE;
        }
        if (!pdmIn)
            break;
        pdmOut->dmSpecVersion = 0x320;
        pdmOut->dmSize = 192;
        pdmOut->dmDriverVersion = 0x350;
        pdmOut->dmDriverExtra = 112;
        if (ConvertDevmode(pdmOut, static_cast<DWORD>(*pcbNeeded), pdmIn, pdmIn->dmSize + pdmIn->dmDriverExtra) == 0)
            return FALSE;
        RepairConverted(pdmOut, pdmIn, printerName);
        *pcbNeeded = k351Size;
        return TRUE;
    }
    case kCdmConvert: {
        if (!pdmOut || !pdmIn)
            break;
        // The buffer size is the caller's *pcbNeeded; the conversion checks what it writes against it.
        if (*pcbNeeded <= 0 ||
            ConvertDevmode(pdmOut, static_cast<DWORD>(*pcbNeeded), pdmIn, pdmIn->dmSize + pdmIn->dmDriverExtra) == 0)
            return FALSE;
        RepairConverted(pdmOut, pdmIn, printerName);
        *pcbNeeded = pdmOut->dmSize + pdmOut->dmDriverExtra;
        return TRUE;
    }
    default:
        break;
    }
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
}
