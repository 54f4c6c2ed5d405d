// Engine objects: surfaces, devices with their abort flag, palettes, clips, paths, brushes and colour
// translations. Handles are the addresses of engine records, checked against the live set before use.
#include "EngineInternal.h"

#include <algorithm>
#include <mutex>
#include <set>

using namespace qoeng;

namespace {
std::mutex g_lock;
std::set<const void*> g_live;

// Returns the record only while its address is in the live set, and null for a null or deleted
// handle. The caller names the type; the set holds no type, so any live address is cast to T.
template <typename T> T* Find(const void* p)
{
    std::lock_guard<std::mutex> guard(g_lock);
    return p && g_live.count(p) ? static_cast<T*>(const_cast<void*>(p)) : nullptr;
}
void Track(const void* p)
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_live.insert(p);
}
// Reports whether the address was live. Delete functions free only on true, so a second delete of
// the same handle frees nothing.
bool Untrack(const void* p)
{
    std::lock_guard<std::mutex> guard(g_lock);
    return g_live.erase(p) != 0;
}

// Takes a bitmap off the list of the device it was associated with.
void ForgetBitmap(Surface* s)
{
    if (Device* d = qoeng::FindDevice(s->so.hdev))
        d->bitmaps.erase(std::remove(d->bitmaps.begin(), d->bitmaps.end(), s), d->bitmaps.end());
}

// Rounds each row up to whole 32-bit words. For example, width 10 at 4 bpp gives 40 bits, and
// (40+31)/32*4 = 8 bytes.
LONG DefaultStride(LONG width, ULONG iFormat)
{
    return ((width * FormatBits(iFormat) + 31) / 32) * 4;
}
}  // namespace

namespace qoeng {
Surface* FindSurface(HSURF h) { return Find<Surface>(h); }
Device* FindDevice(HDEV h) { return Find<Device>(h); }
Brush* FindBrush(BRUSHOBJ* p) { return Find<Brush>(p); }
Xlate* FindXlate(XLATEOBJ* p) { return Find<Xlate>(p); }
Path* FindPath(PATHOBJ* p) { return Find<Path>(p); }

// An unknown format gives 0, which EngCreateBitmap treats as a refusal.
int FormatBits(ULONG iFormat)
{
    switch (iFormat) {
    case BMF_1BPP: return 1;
    case BMF_4BPP: return 4;
    case BMF_8BPP: return 8;
    case BMF_16BPP: return 16;
    case BMF_24BPP: return 24;
    case BMF_32BPP: return 32;
    default: return 0;
    }
}
}  // namespace qoeng

extern "C" {

HBITMAP APIENTRY EngCreateBitmap(SIZEL sizl, LONG lWidth, ULONG iFormat, FLONG fl, PVOID pvBits)
{
    // The format is checked before any allocation, so a 0 from FormatBits cannot reach the stride
    // arithmetic.
    if (sizl.cx <= 0 || sizl.cy <= 0 || !FormatBits(iFormat)) return nullptr;
    // A positive lWidth is taken as the caller's stride in bytes. Zero or less asks for
    // DefaultStride.
    LONG stride = lWidth > 0 ? lWidth : DefaultStride(sizl.cx, iFormat);
    // For example, 10 pixels at 4 bpp need (40+7)/8 = 5 bytes, so a given stride of 4 is refused.
    if (stride < (sizl.cx * FormatBits(iFormat) + 7) / 8) return nullptr;  // a row must hold its pixels
    auto* s = new Surface{};
    size_t bytes = static_cast<size_t>(stride) * sizl.cy;
    // Bits are allocated here only when the caller passes none. ownBits records that this record
    // must free them on delete; caller-supplied bits are never freed here.
    if (!pvBits) {
        // Zeroed unless BMF_NOZEROINIT is set.
        s->ownBits = static_cast<BYTE*>(HeapAlloc(GetProcessHeap(), (fl & BMF_NOZEROINIT) ? 0 : HEAP_ZERO_MEMORY, bytes));
        if (!s->ownBits) {
            delete s;
            return nullptr;
        }
        pvBits = s->ownBits;
    }
    SURFOBJ& so = s->so;
    so.hsurf = reinterpret_cast<HSURF>(s);
    so.sizlBitmap = sizl;
    so.cjBits = static_cast<ULONG>(bytes);
    so.pvBits = pvBits;
    // Top-down bitmaps start at the first row and step forward. Otherwise scan 0 is the last row
    // in memory and lDelta is negative. For example, stride 8 and cy 3 give pvScan0 = bits+16 and
    // lDelta = -8.
    if (fl & BMF_TOPDOWN) {
        so.pvScan0 = pvBits;
        so.lDelta = stride;
    } else {
        so.pvScan0 = static_cast<BYTE*>(pvBits) + static_cast<size_t>(stride) * (sizl.cy - 1);
        so.lDelta = -stride;
    }
    so.iBitmapFormat = iFormat;
    so.iType = STYPE_BITMAP;
    so.fjBitmap = static_cast<USHORT>(fl & BMF_TOPDOWN);
    // A new surface starts at uniqueness 1.
    so.iUniq = 1;
    Track(s);
    return reinterpret_cast<HBITMAP>(s);
}

// A device surface has no bits or stride. Only its size, format and driver handle are recorded.
HSURF APIENTRY EngCreateDeviceSurface(DHSURF dhsurf, SIZEL sizl, ULONG iFormatCompat)
{
    if (sizl.cx <= 0 || sizl.cy <= 0) return nullptr;
    auto* s = new Surface{};
    s->so.dhsurf = dhsurf;
    s->so.hsurf = reinterpret_cast<HSURF>(s);
    s->so.sizlBitmap = sizl;
    s->so.iBitmapFormat = iFormatCompat;
    s->so.iType = STYPE_DEVICE;
    Track(s);
    return reinterpret_cast<HSURF>(s);
}

BOOL APIENTRY EngAssociateSurface(HSURF hsurf, HDEV hdev, FLONG flHooks)
{
    Surface* s = FindSurface(hsurf);
    if (!s) return FALSE;
    Device* d = FindDevice(hdev);
    // Only bitmaps with bits join a device's list. ForgetBitmap runs first, while so.hdev still
    // names the old device, so re-association moves the bitmap without leaving or duplicating an
    // entry.
    if (s->so.iType == STYPE_BITMAP && s->so.pvScan0) {
        ForgetBitmap(s);
        if (d) d->bitmaps.push_back(s);
    }
    s->so.hdev = hdev;
    // An unknown hdev still gets stored, but with a null dhpdev.
    s->so.dhpdev = d ? d->dhpdev : nullptr;
    s->hooks = flHooks;
    return TRUE;
}

BOOL APIENTRY EngMarkBandingSurface(HSURF hsurf)
{
    Surface* s = FindSurface(hsurf);
    if (!s) return FALSE;
    s->banding = true;
    return TRUE;
}

SURFOBJ* APIENTRY EngLockSurface(HSURF hsurf)
{
    Surface* s = FindSurface(hsurf);
    return s ? &s->so : nullptr;
}

// Locking hands out the record's own SURFOBJ, so unlocking has nothing to undo.
VOID APIENTRY EngUnlockSurface(SURFOBJ*) {}

BOOL APIENTRY EngDeleteSurface(HSURF hsurf)
{
    Surface* s = FindSurface(hsurf);
    // Untrack is checked as well as the lookup, so two racing deletes cannot both reach the free.
    if (!s || !Untrack(s)) return FALSE;
    ForgetBitmap(s);
    if (s->ownBits) HeapFree(GetProcessHeap(), 0, s->ownBits);
    delete s;
    return TRUE;
}

HDEV APIENTRY EngQoCreateDevice(DHPDEV dhpdev)
{
    // The abort flag starts at 0.
    auto* d = new Device{dhpdev, 0};
    Track(d);
    return reinterpret_cast<HDEV>(d);
}

VOID APIENTRY EngQoDeleteDevice(HDEV hdev)
{
    Device* d = FindDevice(hdev);
    if (d && Untrack(d)) delete d;
}

SURFOBJ* APIENTRY EngQoDeviceBitmap(HDEV hdev)
{
    Device* d = FindDevice(hdev);
    // Answers only when exactly one bitmap is associated with the device. Zero bitmaps, or two or
    // more, give null.
    return d && d->bitmaps.size() == 1 ? &d->bitmaps[0]->so : nullptr;
}

VOID APIENTRY EngQoSetAbort(HDEV hdev, BOOL aborted)
{
    // The flag is stored as 1 or 0 with an interlocked exchange, since EngCheckAbort may read it
    // from another thread.
    if (Device* d = FindDevice(hdev)) InterlockedExchange(&d->aborted, aborted ? 1 : 0);
}

BOOL APIENTRY EngCheckAbort(SURFOBJ* pso)
{
    if (!pso) return FALSE;
    Device* d = FindDevice(pso->hdev);
    return d && d->aborted ? TRUE : FALSE;
}

HPALETTE APIENTRY EngCreatePalette(ULONG iMode, ULONG cColors, ULONG* pulColors, FLONG, FLONG, FLONG)
{
    // An indexed palette must come with at least one colour. Other modes keep an empty colour
    // list.
    if (iMode == PAL_INDEXED && (cColors == 0 || !pulColors)) return nullptr;
    auto* p = new Palette{iMode, {}};
    if (iMode == PAL_INDEXED) p->colors.assign(pulColors, pulColors + cColors);
    Track(p);
    return reinterpret_cast<HPALETTE>(p);
}

BOOL APIENTRY EngDeletePalette(HPALETTE hpal)
{
    auto* p = Find<Palette>(hpal);
    if (!p || !Untrack(p)) return FALSE;
    delete p;
    return TRUE;
}

XLATEOBJ* APIENTRY EngQoCreateXlate(const ULONG* srcPalette, ULONG cSrc)
{
    // pulXlate points into x->src, so src must not be resized while the XLATEOBJ is in use.
    auto* x = new Xlate{};
    if (srcPalette && cSrc) {
        x->src.assign(srcPalette, srcPalette + cSrc);
        x->xlo.flXlate = XO_TABLE;
        x->xlo.cEntries = cSrc;
        x->xlo.pulXlate = x->src.data();
        x->xlo.iSrcType = PAL_INDEXED;
    } else {
        // No table, or an empty one, gives a trivial translation.
        x->xlo.flXlate = XO_TRIVIAL;
    }
    Track(x);
    return &x->xlo;
}

VOID APIENTRY EngQoDeleteXlate(XLATEOBJ* pxlo)
{
    Xlate* x = FindXlate(pxlo);
    if (x && Untrack(x)) delete x;
}

ULONG APIENTRY XLATEOBJ_cGetPalette(XLATEOBJ* pxlo, ULONG iPal, ULONG cPal, ULONG* pPal)
{
    Xlate* x = FindXlate(pxlo);
    if (!x || iPal != XO_SRCPALETTE) return 0;
    // With no output buffer, the answer is the entry count, so a caller can size its buffer first.
    if (!pPal) return static_cast<ULONG>(x->src.size());
    // Copies at most cPal entries. For example, cPal 4 against 16 entries copies 4 and returns 4.
    ULONG n = std::min<ULONG>(cPal, static_cast<ULONG>(x->src.size()));
    std::copy(x->src.begin(), x->src.begin() + n, pPal);
    return n;
}

CLIPOBJ* APIENTRY EngCreateClip(void)
{
    auto* c = new CLIPOBJ{};
    // A new clip is trivial (no clipping), with a rectangular fill complexity.
    c->iDComplexity = DC_TRIVIAL;
    c->iFComplexity = DC_RECT;
    Track(c);
    return c;
}

VOID APIENTRY EngDeleteClip(CLIPOBJ* pco)
{
    // No Find step is needed here, because Untrack alone proves the clip is live before it is
    // deleted.
    if (pco && Untrack(pco)) delete pco;
}

PATHOBJ* APIENTRY EngQoCreatePath(const POINTFIX* points, ULONG count, BOOL closed)
{
    if (!points || !count) return nullptr;
    auto* p = new Path{};
    p->points.assign(points, points + count);
    p->closed = closed != FALSE;
    // cCurves is set to the number of points, not counted in curves.
    p->po.cCurves = count;
    Track(p);
    return &p->po;
}

VOID APIENTRY EngQoDeletePath(PATHOBJ* ppo)
{
    Path* p = FindPath(ppo);
    if (p && Untrack(p)) delete p;
}

VOID APIENTRY PATHOBJ_vGetBounds(PATHOBJ* ppo, RECTFX* r)
{
    if (!r) return;
    *r = RECTFX{};
    Path* p = FindPath(ppo);
    if (!p || p->points.empty()) return;
    // Starts from the first point so the min/max fold needs no sentinel. For example, points (2,5)
    // and (-1,3) give left -1, right 2, top 3, bottom 5.
    r->xLeft = r->xRight = p->points[0].x;
    r->yTop = r->yBottom = p->points[0].y;
    for (const POINTFIX& pt : p->points) {
        r->xLeft = std::min(r->xLeft, pt.x);
        r->xRight = std::max(r->xRight, pt.x);
        r->yTop = std::min(r->yTop, pt.y);
        r->yBottom = std::max(r->yBottom, pt.y);
    }
}

BRUSHOBJ* APIENTRY EngQoCreateBrush(ULONG iSolidColor, ULONG iHatch, SURFOBJ* psoPattern)
{
    auto* b = new Brush{};
    b->hatch = iHatch;
    b->pattern = psoPattern;
    // A pattern surface or a hatch value up to 5 marks the brush as not solid (0xFFFFFFFF).
    // Otherwise the given colour is kept.
    b->bo.iSolidColor = (psoPattern || iHatch <= 5) ? 0xFFFFFFFF : iSolidColor;
    Track(b);
    return &b->bo;
}

VOID APIENTRY EngQoDeleteBrush(BRUSHOBJ* pbo)
{
    Brush* b = FindBrush(pbo);
    if (!b || !Untrack(b)) return;
    if (b->realisation) HeapFree(GetProcessHeap(), 0, b->realisation);
    delete b;
}

PVOID APIENTRY BRUSHOBJ_pvAllocRbrush(BRUSHOBJ* pbo, ULONG cj)
{
    Brush* b = FindBrush(pbo);
    if (!b || !cj) return nullptr;
    // The new block is allocated before the old one is freed, so a failed allocation leaves the
    // previous realisation in place.
    void* block = HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, cj);
    if (!block) return nullptr;
    if (b->realisation) HeapFree(GetProcessHeap(), 0, b->realisation);
    b->realisation = block;
    return block;
}

PVOID APIENTRY BRUSHOBJ_pvGetRbrush(BRUSHOBJ* pbo)
{
    return pbo ? pbo->pvRbrush : nullptr;
}

}  // extern "C"
