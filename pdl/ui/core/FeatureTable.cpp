/*
 * Maps names to fields of the private DEVMODE part and keeps a process-wide copy of the driver
 * defaults. kFeatureSlots gives each field its name, size and offset, and BuildFeatureTable copies
 * it into a context. GetFeatureByName and SetFeatureByName find a slot by name and copy bytes
 * between the caller's buffer and the private part, but only when the caller's size equals the
 * slot's. InitUiContext fills a context's defaults and copies them under an exclusive lock into
 * one heap context, which CopyDriverDefaultContext reads under a shared lock. GetDevmodeField and
 * SetDevmodeField move single public values chosen by DM_ code, plus the private Opposite and
 * Scale.
 */
#include "DriverUiContext.h"

#include "QoStrSafe.h"

#include <cstring>
#include <memory>

namespace {

// The slot name is the field's identifier exactly as declared, so a lookup must use that spelling;
// sizeof and offsetof fix size and offset at compile time.
#define QO_FEATURE(field) {#field, sizeof(PrivateDevmode::field), offsetof(PrivateDevmode, field)}
// An empty slot has size 0, so FindField gives it a null field: a get or set of the empty name
// with size 0 succeeds and copies nothing.
#define QO_EMPTY {"", 0, 0}

const FeatureSlot kFeatureSlots[kFeatureSlotCount] = {
    QO_FEATURE(OutputSize), QO_FEATURE(ScaleFlag), QO_FEATURE(ScaleRadio), QO_EMPTY,
    QO_FEATURE(FeedOrient), QO_FEATURE(PosterPrint), QO_FEATURE(MultipleUp), QO_FEATURE(PageOrder),
    QO_FEATURE(PageBorder), QO_FEATURE(MixedOrient), QO_FEATURE(PosterType), QO_FEATURE(CropMarks),
    QO_FEATURE(BookletPrint), QO_FEATURE(BookletBinding), QO_FEATURE(BookletSubsets), QO_FEATURE(BookletSheets),
    QO_FEATURE(BookletGutter), QO_FEATURE(BookletAutoFit), QO_FEATURE(BoookletMargins), QO_FEATURE(Rotate),
    QO_FEATURE(ImageShift), QO_FEATURE(MarginsAutoFit), QO_FEATURE(Side), QO_FEATURE(PrintPosition),
    QO_FEATURE(AdjustPrintPosition), QO_FEATURE(LeftRight), QO_FEATURE(UpDown), QO_EMPTY,
    QO_EMPTY, QO_FEATURE(FavoriteName), QO_FEATURE(FavoriteIndex), QO_FEATURE(FirstPageOnly),
    QO_FEATURE(WatermarkData), QO_FEATURE(OverlayFlag), QO_FEATURE(OverlayFileName), QO_FEATURE(HeaderBold),
    QO_FEATURE(HeaderItalic), QO_FEATURE(HeaderFontSize), QO_FEATURE(HeaderFontName), QO_FEATURE(PrintItems),
    QO_FEATURE(CustomPaperSize), QO_FEATURE(SourceTray), QO_FEATURE(ManualDuplex), QO_EMPTY,
    QO_EMPTY, QO_FEATURE(DuplexIndex), QO_FEATURE(HeaderColor), QO_FEATURE(HeaderColorIndex),
    QO_FEATURE(Side2), QO_FEATURE(TonerSavingMode), QO_FEATURE(ScreenType), QO_FEATURE(Duplex),
    QO_FEATURE(ColorMode), QO_EMPTY, QO_FEATURE(ImageAdjustMode), QO_FEATURE(ImageType),
    QO_FEATURE(ApplyElements), QO_FEATURE(DocumentElement), QO_FEATURE(Brightness), QO_FEATURE(Constrast),
    QO_FEATURE(AdjustBalance), QO_FEATURE(TargetColor), QO_FEATURE(Highlights), QO_FEATURE(Midtones),
    QO_FEATURE(Shadows), QO_FEATURE(Profile), QO_FEATURE(ColorTemperature), QO_FEATURE(GammaCorrection),
    QO_FEATURE(Monitor), QO_FEATURE(InputImage), QO_FEATURE(Saturation), QO_FEATURE(ImageInputIndex),
    QO_FEATURE(Mismatch), QO_FEATURE(Rotate180), QO_FEATURE(Mirror), QO_FEATURE(Thickness),
    QO_FEATURE(Negative), QO_FEATURE(SimpleBookle),
};
#undef QO_FEATURE
#undef QO_EMPTY

// Null until the first InitUiContext, then set once to the block owned by that function's static
// unique_ptr and never replaced; guarded by g_defaultLock.
DriverUiContext* g_defaultContext;
SRWLOCK g_defaultLock = SRWLOCK_INIT;

// The slot of that name, names compared as 8-bit strings over at most 20 bytes (the empty name finds the
// first empty slot).
const FeatureSlot* FindSlot(const DriverUiContext* ctx, const char* name)
{
    if (!name)
        return nullptr;
    // Linear search in table order, first match wins.
    for (const FeatureSlot& slot : ctx->featureTable)
        if (strncmp(slot.name, name, sizeof slot.name) == 0)
            return &slot;
    return nullptr;
}

}  // namespace

void BuildFeatureTable(FeatureSlot* table)
{
    memcpy(table, kFeatureSlots, sizeof kFeatureSlots);
}

void InitUiContext(DriverUiContext* ctx)
{
    BuildFeatureTable(ctx->featureTable);
    ctx->ActivePage = 0;
    ctx->reserved = 0;
    // The pointers are set first because the Init calls below write through them.
    ctx->publicPart = &ctx->devmode.pub;
    ctx->privatePart = &ctx->devmode.priv;
    // Private defaults are filled only when the public ones succeed with the expected
    // dmDriverExtra; otherwise the private part keeps what it held.
    if (SUCCEEDED(InitPublicDevmode(ctx->publicPart, ctx->driverName)) &&
        ctx->publicPart->dmDriverExtra == kPrivateDevmodeSize)
        InitPrivateDevmode(ctx->privatePart, ctx->driverName);
    {
        // Sheets on other threads copy the defaults while this one replaces them.
        AcquireSRWLockExclusive(&g_defaultLock);
        if (!g_defaultContext) {
            // Created under the exclusive lock, so only one thread allocates it.
            static std::unique_ptr<DriverUiContext> storage(new DriverUiContext());
            g_defaultContext = storage.get();
        }
        *g_defaultContext = *ctx;
        g_defaultContext->publicPart = &g_defaultContext->devmode.pub;
        g_defaultContext->privatePart = &g_defaultContext->devmode.priv;
        g_defaultContext->pageObjects = nullptr;
        ReleaseSRWLockExclusive(&g_defaultLock);
    }
    // Cleared only after the snapshot: the defaults keep the CustomPaperSize that
    // InitPrivateDevmode wrote, while the caller's context starts at zero.
    memset(ctx->privatePart->CustomPaperSize, 0, sizeof ctx->privatePart->CustomPaperSize);
}

bool CopyDriverDefaultContext(DriverUiContext* copy)
{
    if (!copy)
        return false;
    AcquireSRWLockShared(&g_defaultLock);
    const bool have = g_defaultContext != nullptr;
    if (have)
        *copy = *g_defaultContext;
    ReleaseSRWLockShared(&g_defaultLock);
    // Re-pointed outside the lock because only the caller's copy is touched; pageObjects arrives
    // null from the defaults.
    if (have) {
        copy->publicPart = &copy->devmode.pub;
        copy->privatePart = &copy->devmode.priv;
    }
    return have;
}

namespace {

// The private field of that name when size is its size: S_OK with *field set (null for an empty slot).
HRESULT FindField(DriverUiContext* ctx, const char* name, DWORD size, const void* buffer, BYTE** field)
{
    const FeatureSlot* slot = FindSlot(ctx, name);
    if (!slot)
        return E_INVALIDARG;
    // The size must match exactly: a larger buffer is refused too, e.g. size 8 for a 4-byte slot.
    if (size != slot->size)
        return STRSAFE_E_INSUFFICIENT_BUFFER;
    // A null buffer is accepted only with size 0.
    if (size != 0 && !buffer)
        return E_INVALIDARG;
    *field = size ? reinterpret_cast<BYTE*>(ctx->privatePart) + slot->offset : nullptr;
    return S_OK;
}

}  // namespace

HRESULT GetFeatureByName(DriverUiContext* ctx, const char* name, void* buffer, DWORD size)
{
    // A missing context or private part gives E_PENDING here, but E_FAIL in the setter.
    if (!ctx || !ctx->privatePart)
        return E_PENDING;
    BYTE* field = nullptr;
    HRESULT result = FindField(ctx, name, size, buffer, &field);
    if (result == S_OK && field)
        memcpy(buffer, field, size);
    return result;
}

HRESULT SetFeatureByName(DriverUiContext* ctx, const char* name, const void* buffer, DWORD size)
{
    if (!ctx || !ctx->privatePart)
        return E_FAIL;
    BYTE* field = nullptr;
    HRESULT result = FindField(ctx, name, size, buffer, &field);
    if (result == S_OK && field)
        memcpy(field, buffer, size);
    return result;
}

HRESULT GetDevmodeField(DriverUiContext* ctx, DWORD code, int16_t* out)
{
    if (!ctx || !ctx->publicPart || !ctx->privatePart || !out)
        return E_FAIL;
    DEVMODEW* dm = ctx->publicPart;
    PrivateDevmode* priv = ctx->privatePart;
    switch (code) {
    // A value out of the ranges of Pcl6Devmode.h is repaired as a conversion repairs it, and written back.
    case DM_ORIENTATION:
        if (!KnownOrientation(dm->dmOrientation))
            dm->dmOrientation = DMORIENT_PORTRAIT;
        *out = dm->dmOrientation;
        break;
    case DM_PAPERSIZE: *out = dm->dmPaperSize; break;
    case DM_PAPERLENGTH: *out = dm->dmPaperLength; break;
    case DM_PAPERWIDTH: *out = dm->dmPaperWidth; break;
    case DM_SCALE: *out = 100; break;  // the private Scale holds the user's scale
    case DM_COPIES:
        if (!KnownCopies(dm->dmCopies))
            dm->dmCopies = 1;
        *out = dm->dmCopies;
        break;
    case DM_DEFAULTSOURCE: *out = dm->dmDefaultSource; break;
    case DM_COLLATE:
        if (!KnownCollate(dm->dmCollate))
            dm->dmCollate = DMCOLLATE_FALSE;
        *out = dm->dmCollate;
        break;
    // A negative Opposite is stored back as 0.
    case kFieldOpposite:
        if (priv->Opposite < 0)
            priv->Opposite = 0;
        *out = priv->Opposite;
        break;
    // The DWORD media type is narrowed to 16 bits for the caller.
    case DM_MEDIATYPE:
        if (!KnownMediaType(dm->dmMediaType))
            dm->dmMediaType = 1;
        *out = static_cast<int16_t>(dm->dmMediaType);
        break;
    // An unhandled code (for example DM_DUPLEX, which SetDevmodeField accepts) leaves *out
    // unchanged and still returns S_OK.
    default:
        break;
    }
    return S_OK;
}

HRESULT SetDevmodeField(DriverUiContext* ctx, DWORD code, const void* in)
{
    // in may be null only for kFieldFormFlags, which reads no value.
    if (!ctx || !ctx->publicPart || !ctx->privatePart || (!in && code != kFieldFormFlags))
        return E_FAIL;
    DEVMODEW* dm = ctx->publicPart;
    if (code == DM_FORMNAME) {
        // The name is cut to CCHFORMNAME-1 characters and terminated; dmFields is not touched.
        lstrcpynW(dm->dmFormName, static_cast<const WCHAR*>(in), CCHFORMNAME);
        return S_OK;
    }
    int16_t value = 0;
    // Copied bytewise, so in need not be aligned for an int16_t.
    if (code != kFieldFormFlags)
        memcpy(&value, in, sizeof value);
    switch (code) {
    case DM_ORIENTATION: dm->dmOrientation = value; break;
    case DM_PAPERSIZE: dm->dmPaperSize = value; break;
    case DM_PAPERLENGTH: dm->dmPaperLength = value; break;
    case DM_PAPERWIDTH: dm->dmPaperWidth = value; break;
    // The scale is kept in both places, while GetDevmodeField always reports 100 for DM_SCALE.
    case DM_SCALE:
        dm->dmScale = value;
        ctx->privatePart->Scale = value;
        break;
    case DM_COPIES: dm->dmCopies = value; break;
    case DM_DEFAULTSOURCE: dm->dmDefaultSource = value; break;
    case DM_PRINTQUALITY: dm->dmPrintQuality = value; break;
    case DM_DUPLEX: dm->dmDuplex = value; break;
    case DM_YRESOLUTION: dm->dmYResolution = value; break;
    case DM_COLLATE: dm->dmCollate = value; break;
    case kFieldOpposite: ctx->privatePart->Opposite = value; break;
    // The value is sign-extended, so -1 becomes 0xFFFFFFFF.
    case DM_MEDIATYPE: dm->dmMediaType = static_cast<DWORD>(static_cast<int32_t>(value)); break;
    case kFieldFormFlags: dm->dmFields |= DM_FORMNAME | DM_PAPERWIDTH | DM_PAPERLENGTH; break;
    // An unknown code fails here, unlike in GetDevmodeField.
    default: return E_FAIL;
    }
    return S_OK;
}
