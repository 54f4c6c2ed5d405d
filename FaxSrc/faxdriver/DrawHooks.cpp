// Drawing hooks: each validates the device record and lets the engine draw on the locked 8-bit bitmap;
// the driver adds the stroke clip widening, the 8 x 8 pattern fill, brush realisation and font flags.
#include "DrawHooks.h"

#include "DrvTrace.h"
#include "PdevCheck.h"

#include <cstring>

namespace {

// Brush realised by the driver and kept in the engine's brush memory. The header comes first,
// then, for a pattern brush, its rows, top row first and rowBytes apart; the allocation sizes
// rows, not its declared length.
struct FaxBrush {
    ULONG kind;
    LONG patternWidth, patternHeight;
    ULONG patternFormat;
    USHORT patternFlags;
    LONG rowBytes;
    ULONG hatch;
    LONG cellWidth, cellHeight;
    BYTE rows[1];
};
// Size of everything before the rows; DrvRealizeBrush allocates this plus the row bytes plus one.
constexpr size_t kBrushHeader = offsetof(FaxBrush, rows);

// Traces entry at construction and exit at scope end, so every return of a hook, failures
// included, is bracketed.
struct HookTrace {
    explicit HookTrace(const char* name) : name_(name) { FaxDrvTrace(1, "-> %s", name_); }
    ~HookTrace() { FaxDrvTrace(1, "<- %s", name_); }
    const char* name_;
};

// The record's drawing bitmap stands in for its device surface wherever a hook passes a surface on.
SURFOBJ* Drawable(FaxPdev* pdev, SURFOBJ* pso)
{
    // Swaps only a device surface owned by this same record; engine bitmaps and other devices'
    // surfaces pass unchanged.
    if (pso && pso->iType == STYPE_DEVICE && pso->dhpdev == reinterpret_cast<DHPDEV>(pdev)) return pdev->lockedBitmap;
    return pso;
}

// The foreground (low byte) and background (next byte) of the mix are each an index from 1 to 16
// into the table; any other value gives 0 for that byte.
ROP4 MixToRop4(MIX mix)
{
    static const BYTE table[16] = {0x00, 0x05, 0x0A, 0x0F, 0x50, 0x55, 0x5A, 0x5F,
                                   0xA0, 0xA5, 0xAA, 0xAF, 0xF0, 0xF5, 0xFA, 0xFF};
    ULONG fg = mix & 0xFF, bg = (mix >> 8) & 0xFF;
    ROP4 rop = (fg >= 1 && fg <= 16 ? table[fg - 1] : 0) | ((bg >= 1 && bg <= 16 ? table[bg - 1] : 0) << 8);
    FaxDrvTrace(1, "MixToRop4:  before %lx after %lx", static_cast<unsigned long>(mix), static_cast<unsigned long>(rop));
    return rop;
}

// 8 x 8 pattern enlarged to its 32 x 32 cell and laid over the rectangle from its top-left corner,
// clipped to the surface.
bool PatternFill(FaxPdev* pdev, const FaxBrush* brush, const RECTL& target)
{
    // 1-bit rows are read most significant bit first, set bits becoming 255 and clear bits 0;
    // 8-bit rows are taken byte for byte.
    BYTE pattern[8][8];
    for (int y = 0; y < 8; ++y) {
        const BYTE* row = brush->rows + static_cast<size_t>(y) * brush->rowBytes;
        for (int x = 0; x < 8; ++x)
            pattern[y][x] = brush->patternFormat == BMF_1BPP ? ((row[x / 8] >> (7 - x % 8)) & 1 ? 255 : 0) : row[x];
    }
    // Each pattern pixel fills a 4 x 4 block: pattern[1][2] covers cell rows 4 to 7 and columns 8
    // to 11.
    BYTE cell[32][32];
    for (int i = 0; i < 32; ++i)
        for (int j = 0; j < 32; ++j) cell[i][j] = pattern[i / 4][j / 4];
    SURFOBJ* so = pdev->lockedBitmap;
    // False makes DrvBitBlt fall back to the engine.
    if (!so || !so->pvScan0) return false;
    // The loops cover the target clipped to the surface; a rectangle wholly outside it writes
    // nothing.
    const LONG left = target.left < 0 ? 0 : target.left, top = target.top < 0 ? 0 : target.top;
    const LONG right = target.right > so->sizlBitmap.cx ? so->sizlBitmap.cx : target.right;
    const LONG bottom = target.bottom > so->sizlBitmap.cy ? so->sizlBitmap.cy : target.bottom;
    for (LONG y = top; y < bottom; ++y) {
        BYTE* out = static_cast<BYTE*>(so->pvScan0) + static_cast<ptrdiff_t>(y) * so->lDelta;
        // The phase comes from the unclipped corner, so clipping does not shift the pattern: with
        // target.left at -5, surface column 0 uses cell column 5. x and y never fall below the
        // corner, so the remainder stays non-negative.
        const BYTE* c = cell[(y - target.top) % 32];
        for (LONG x = left; x < right; ++x) out[x] = c[(x - target.left) % 32];
    }
    return true;
}

}  // namespace

extern "C" {

// Validates the device record from the surface, then lets the engine draw on the locked bitmap
// with the caller's arguments.
BOOL APIENTRY DrvLineTo(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, LONG x1, LONG y1, LONG x2, LONG y2, RECTL* prclBounds,
                        MIX mix)
{
    HookTrace t("DrvLineTo");
    FaxPdev* pdev = ValidatePDEVFromSurfObj(pso);
    if (!pdev) {
        FaxDrvTrace(1, "! DrvLineTo: Invalid pPDev");
        return FALSE;
    }
    return EngLineTo(pdev->lockedBitmap, pco, pbo, x1, y1, x2, y2, prclBounds, mix);
}

BOOL APIENTRY DrvStrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo, POINTL* pptlBrushOrg,
                            LINEATTRS* pla, MIX mix)
{
    HookTrace t("DrvStrokePath");
    FaxPdev* pdev = ValidatePDEVFromSurfObj(pso);
    if (!pdev) {
        FaxDrvTrace(1, "! DrvStrokePath: Invalid pPDev");
        return FALSE;
    }
    // Stays null unless a single-rectangle clip matches the path's top-left corner and its right
    // or bottom bound; in that case, a copy widened by one pixel on each matching side is used
    // instead.
    CLIPOBJ* widened = nullptr;
    if (pco && pco->iDComplexity == DC_RECT && ppo) {
        RECTFX fx;
        PATHOBJ_vGetBounds(ppo, &fx);
        // Path bounds are 28.4 fixed point; shifting right by 4 gives whole pixels, so 1600
        // becomes 100.
        LONG left = fx.xLeft >> 4, top = fx.yTop >> 4, right = fx.xRight >> 4, bottom = fx.yBottom >> 4;
        if (left < 0) left = 0;
        if (top < 0) top = 0;
        // Clip right and bottom are exclusive, so a clip ending exactly at the path's right or
        // bottom bound would cut that edge's pixels; widening by one keeps them.
        const bool rightFlag = pco->rclBounds.right == right, bottomFlag = pco->rclBounds.bottom == bottom;
        if (pco->rclBounds.left == left && pco->rclBounds.top == top && (rightFlag || bottomFlag) &&
            (widened = EngCreateClip())) {
            widened->iDComplexity = DC_RECT;
            widened->rclBounds = pco->rclBounds;
            if (rightFlag) ++widened->rclBounds.right;
            if (bottomFlag) ++widened->rclBounds.bottom;
        }
    }
    // If EngCreateClip failed, the original clip is used; a created clip is deleted once stroking
    // is done.
    BOOL ok = EngStrokePath(pdev->lockedBitmap, ppo, widened ? widened : pco, pxo, pbo, pptlBrushOrg, pla, mix);
    if (widened) EngDeleteClip(widened);
    return ok;
}

BOOL APIENTRY DrvStrokeAndFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pboStroke,
                                   LINEATTRS* pla, BRUSHOBJ* pboFill, POINTL* pptlBrushOrg, MIX mixFill, FLONG flOptions)
{
    HookTrace t("DrvStrokeAndFillPath");
    FaxPdev* pdev = ValidatePDEVFromSurfObj(pso);
    if (!pdev) {
        FaxDrvTrace(1, "! DrvStrokeAndFillPath: Invalid pPDev in pso. ");
        return FALSE;
    }
    // Only traces the translated mix; the engine receives mixFill unchanged.
    MixToRop4(mixFill);
    return EngStrokeAndFillPath(pdev->lockedBitmap, ppo, pco, pxo, pboStroke, pla, pboFill, pptlBrushOrg, mixFill,
                                flOptions);
}

BOOL APIENTRY DrvFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix,
                          FLONG flOptions)
{
    HookTrace t("DrvFillPath");
    FaxPdev* pdev = ValidatePDEVFromSurfObj(pso);
    if (!pdev) {
        FaxDrvTrace(1, "! DrvFillPath: Invalid pPDev in pso");
        return FALSE;
    }
    // As in DrvStrokeAndFillPath, the translation only feeds the trace.
    MixToRop4(mix);
    return EngFillPath(pdev->lockedBitmap, ppo, pco, pbo, pptlBrushOrg, mix, flOptions);
}

BOOL APIENTRY DrvRealizeBrush(BRUSHOBJ* pbo, SURFOBJ* psoTarget, SURFOBJ* psoPattern, SURFOBJ* psoMask, XLATEOBJ* pxlo,
                              ULONG iHatch)
{
    FaxDrvTrace(1, "-> %s", "DrvRealizeBrush");
    if (!ValidatePDEVFromSurfObj(psoTarget)) {
        FaxDrvTrace(1, "! DrvRealizeBrush : invalid pPDev. ");
        return FALSE;
    }
    // Only 8-pixel-wide patterns without a mask are realised; all others are refused.
    if (!pbo || !psoPattern || psoPattern->sizlBitmap.cx != 8 || psoMask) return FALSE;
    // lDelta is negative for bottom-up surfaces, and its magnitude is the bytes per row.
    const LONG rowBytes = psoPattern->lDelta < 0 ? -psoPattern->lDelta : psoPattern->lDelta;
    const LONG height = psoPattern->sizlBitmap.cy;
    // Hatch values up to 5 store only the header, while above 5 the pattern rows are copied as
    // well.
    const bool pattern = iHatch > 5;
    // Heights outside 1 to 4096 are refused, which also bounds the allocation size.
    if (height <= 0 || height > 4096 || (pattern && !psoPattern->pvScan0)) return FALSE;
    const size_t rowsBytes = pattern ? static_cast<size_t>(rowBytes) * height : 0;
    // Memory comes from the engine's allocator and is tied to pbo; no hook here frees it. The
    // extra byte covers rows' declared length when no rows are copied.
    auto* brush = static_cast<FaxBrush*>(BRUSHOBJ_pvAllocRbrush(pbo, static_cast<ULONG>(kBrushHeader + rowsBytes + 1)));
    if (!brush) return FALSE;
    brush->kind = 2;
    brush->hatch = iHatch;
    brush->cellWidth = brush->cellHeight = 32;
    if (pattern) {
        brush->patternWidth = psoPattern->sizlBitmap.cx;
        brush->patternHeight = height;
        brush->patternFormat = psoPattern->iBitmapFormat;
        brush->patternFlags = psoPattern->fjBitmap;
        brush->rowBytes = rowBytes;
        // Top row first, whichever way the pattern surface stores its rows.
        for (LONG y = 0; y < height; ++y)
            memcpy(brush->rows + static_cast<size_t>(y) * rowBytes,
                   static_cast<const BYTE*>(psoPattern->pvScan0) + static_cast<ptrdiff_t>(y) * psoPattern->lDelta,
                   rowBytes);
    }
    // The palette test only chooses a trace line; the brush is kept whether or not its palette is
    // plain black and white.
    if (pxlo && (pxlo->flXlate & XO_TABLE)) {
        ULONG pal[3] = {};
        ULONG n = XLATEOBJ_cGetPalette(pxlo, XO_SRCPALETTE, 3, pal);
        if (!(n == 2 && (pal[0] & 0xFFFFFF) == 0 && (pal[1] & 0xFFFFFF) == 0xFFFFFF))
            FaxDrvTrace(1, "DrvRealizeBrush : dithering pattern ");
    } else {
        FaxDrvTrace(1, "! DrvRealizeBrush : not compatiable with device");
    }
    // DrvBitBlt looks here first before asking the engine for the brush.
    pbo->pvRbrush = brush;
    FaxDrvTrace(1, "<- %s", "DrvRealizeBrush");
    return TRUE;
}

// Every colour is left to the engine's halftoning.
ULONG APIENTRY DrvDitherColor(DHPDEV, ULONG, ULONG, ULONG*) { return DCR_HALFTONE; }

BOOL APIENTRY DrvBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclTrg,
                        POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush, ROP4 rop4)
{
    HookTrace t("DrvBitBlt");
    FaxPdev* pdev = ValidatePDEVFromSurfObj(psoTrg);
    if (!pdev) {
        FaxDrvTrace(1, "! DrvBithBlt: invalid pPDev");
        return FALSE;
    }
    // Pattern fast path: no source, a brush that is not solid (iSolidColor all ones), the
    // pattern-copy rop 0xF0F0, and a trivial clip exactly equal to the target.
    if (!psoSrc && pbo && pbo->iSolidColor == 0xFFFFFFFF && rop4 == 0xF0F0 && prclTrg && pco &&
        pco->iDComplexity == DC_TRIVIAL && memcmp(&pco->rclBounds, prclTrg, sizeof(RECTL)) == 0) {
        // A brush not yet realised is realised now through the engine, which calls
        // DrvRealizeBrush.
        auto* brush = static_cast<const FaxBrush*>(pbo->pvRbrush ? pbo->pvRbrush : BRUSHOBJ_pvGetRbrush(pbo));
        // Only 8 x 8 patterns in 1- or 8-bit format, with enough bytes per row for PatternFill's
        // reads, qualify. A failed check, or PatternFill returning false, falls through to
        // EngBitBlt.
        if (brush && brush->hatch > 5 && brush->patternWidth == 8 && brush->patternHeight == 8 &&
            (brush->patternFormat == BMF_1BPP || brush->patternFormat == BMF_8BPP) &&
            brush->rowBytes >= (brush->patternFormat == BMF_1BPP ? 1 : 8) && PatternFill(pdev, brush, *prclTrg))
            return TRUE;
    }
    // A source that is this record's device surface is also replaced by its bitmap.
    return EngBitBlt(pdev->lockedBitmap, Drawable(pdev, psoSrc), psoMask, pco, pxlo, prclTrg, pptlSrc, pptlMask, pbo,
                     pptlBrush, rop4);
}

BOOL APIENTRY DrvStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                            COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask,
                            ULONG iMode)
{
    HookTrace t("DrvStretchBlt");
    FaxPdev* pdev = ValidatePDEVFromSurfObj(psoDest);
    if (!pdev) {
        FaxDrvTrace(1, "DrvStretchBlt: invalid pPDev");
        return FALSE;
    }
    return EngStretchBlt(pdev->lockedBitmap, Drawable(pdev, psoSrc), psoMask, pco, pxlo, pca, pptlHTOrg, prclDest,
                         prclSrc, pptlMask, iMode);
}

BOOL APIENTRY DrvCopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest,
                          POINTL* pptlSrc)
{
    HookTrace t("DrvCopyBits");
    if (psoDest && psoDest->iType != STYPE_DEVICE) {
        // An engine bitmap as the target: the engine copies, from this device's bitmap where asked.
        FaxPdev* src = psoSrc ? reinterpret_cast<FaxPdev*>(psoSrc->dhpdev) : nullptr;
        // A source whose dhpdev does not validate as a record is passed to the engine as given.
        SURFOBJ* from = bValidatePDEV(src) ? Drawable(src, psoSrc) : psoSrc;
        return EngCopyBits(psoDest, from, pco, pxlo, prclDest, pptlSrc);
    }
    FaxPdev* pdev = ValidatePDEVFromSurfObj(psoDest);
    if (!pdev) {
        FaxDrvTrace(1, "! DrvCopyBits: Invalid pPDev in pso");
        return FALSE;
    }
    return EngCopyBits(pdev->lockedBitmap, Drawable(pdev, psoSrc), pco, pxlo, prclDest, pptlSrc);
}

BOOL APIENTRY DrvPlgBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMsk, CLIPOBJ* pco, XLATEOBJ* pxlo,
                        COLORADJUSTMENT* pca, POINTL* pptlBrushOrg, POINTFIX* pptfx, RECTL* prcl, POINTL* pptl, ULONG iMode)
{
    HookTrace t("DrvPlgBlt");
    FaxPdev* pdev = ValidatePDEVFromSurfObj(psoTrg);
    if (!pdev) {
        FaxDrvTrace(1, "! DrvPlgBlt: invalid pPDev");
        return FALSE;
    }
    return EngPlgBlt(pdev->lockedBitmap, Drawable(pdev, psoSrc), psoMsk, pco, pxlo, pca, pptlBrushOrg, pptfx, prcl, pptl,
                     iMode);
}

BOOL APIENTRY DrvAlphaBlend(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest,
                            RECTL* prclSrc, BLENDOBJ* pBlendObj)
{
    HookTrace t("DrvAlphaBlend");
    FaxPdev* pdev = ValidatePDEVFromSurfObj(psoDest);
    if (!pdev) {
        FaxDrvTrace(1, "DrvAlphaBlend: invalid pPDev");
        return FALSE;
    }
    return EngAlphaBlend(pdev->lockedBitmap, Drawable(pdev, psoSrc), pco, pxlo, prclDest, prclSrc, pBlendObj);
}

BOOL APIENTRY DrvGradientFill(SURFOBJ* psoDest, CLIPOBJ* pco, XLATEOBJ* pxlo, TRIVERTEX* pVertex, ULONG nVertex,
                              PVOID pMesh, ULONG nMesh, RECTL* prclExtents, POINTL* pptlDitherOrg, ULONG ulMode)
{
    HookTrace t("DrvGradientFill");
    FaxPdev* pdev = ValidatePDEVFromSurfObj(psoDest);
    if (!pdev) {
        FaxDrvTrace(1, "! DrvGradientFill: invalid pPDev");
        return FALSE;
    }
    // No source surface is involved, so only the target is replaced.
    return EngGradientFill(pdev->lockedBitmap, pco, pxlo, pVertex, nVertex, pMesh, nMesh, prclExtents, pptlDitherOrg,
                           ulMode);
}

BOOL APIENTRY DrvTransparentBlt(SURFOBJ* psoDst, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDst,
                                RECTL* prclSrc, ULONG iTransColor, ULONG ulReserved)
{
    HookTrace t("DrvTransparentBlt");
    FaxPdev* pdev = ValidatePDEVFromSurfObj(psoDst);
    if (!pdev) {
        FaxDrvTrace(1, "!DrvTransparentBlt: invalid pPDev");
        return FALSE;
    }
    return EngTransparentBlt(pdev->lockedBitmap, Drawable(pdev, psoSrc), pco, pxlo, prclDst, prclSrc, iTransColor,
                             ulReserved);
}

BOOL APIENTRY DrvPaint(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix)
{
    HookTrace t("DrvPaint");
    FaxPdev* pdev = ValidatePDEVFromSurfObj(pso);
    if (!pdev) {
        FaxDrvTrace(1, "! DrvPaint: Invalid pPDev in pso");
        return FALSE;
    }
    return EngPaint(pdev->lockedBitmap, pco, pbo, pptlBrushOrg, mix);
}

// Glyphs are requested as bitmaps.
ULONG APIENTRY DrvGetGlyphMode(DHPDEV, FONTOBJ*) { return FO_GLYPHBITS; }

BOOL APIENTRY DrvTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra, RECTL* prclOpaque,
                         BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix)
{
    HookTrace t("DrvTextOut");
    // Cleared before validation, so the caller's font object loses simulated bold and the
    // double-byte flag even when the hook then fails.
    if (pfo) pfo->flFontType &= ~(FO_SIM_BOLD | FO_DBCS_FONT);
    FaxPdev* pdev = ValidatePDEVFromSurfObj(pso);
    if (!pdev) {
        FaxDrvTrace(1, "! DrvTextOut: Invalid pPDev in pso");
        return FALSE;
    }
    return EngTextOut(pdev->lockedBitmap, pstro, pfo, pco, prclExtra, prclOpaque, pboFore, pboOpaque, pptlOrg, mix);
}

}  // extern "C"
