// The engine's own drawing calls, done by GDI on a DIB section: the target surface's bits are copied into
// a top-down DIB section, GDI draws there with the clip, brush and raster operation of the call, and the
// rows are copied back. 8-bit surfaces are gray (index i is gray i): as a target such a surface is drawn
// on a 32-bit working copy and each pixel comes back as its luminance, so GDI's colour matching never
// rounds white or black; as a source it carries the gray ramp. 1-bit sources are black and white unless
// the colour translation names the source palette.
#include "EngineInternal.h"

#include <algorithm>
#include <cstring>

using namespace qoeng;

namespace {

struct DibInfo {
    BITMAPINFOHEADER h;
    RGBQUAD colors[256];
};

class Dib {
public:
    enum Role { Source, Target };
    Dib(SURFOBJ* so, const XLATEOBJ* xlo = nullptr, Role role = Source) : so_(so)
    {
        // An empty, null or zero-sized surface or a format FormatBits does not know leaves ok_
        // false and creates no GDI objects, so every drawing call that needs this Dib returns
        // FALSE.
        if (!so || !so->pvScan0 || so->sizlBitmap.cx <= 0 || so->sizlBitmap.cy <= 0) return;
        int bits = FormatBits(so->iBitmapFormat);
        if (!bits) return;
        // Only an 8-bit target is widened to 32 bits; an 8-bit source stays 8-bit and is given the
        // gray ramp below as its palette.
        gray_ = role == Target && bits == 8;
        if (gray_) bits = 32;
        DibInfo info{};
        info.h.biSize = sizeof(BITMAPINFOHEADER);
        info.h.biWidth = so->sizlBitmap.cx;
        // A negative height makes the DIB top-down, so DIB row y and surface row y are the same
        // row and both copies can go row by row.
        info.h.biHeight = -so->sizlBitmap.cy;
        info.h.biPlanes = 1;
        info.h.biBitCount = static_cast<WORD>(bits);
        info.h.biCompression = BI_RGB;
        // Palettes are built only for 1-, 4- and 8-bit DIBs. Entries the translation's source
        // palette covers are taken from it; the rest form an even gray ramp i*255/(n-1): 0 and 255
        // for 1 bit, steps of 17 for 4 bits, i itself for 8 bits.
        if (bits <= 8) {
            int n = 1 << bits;
            const Xlate* x = FindXlate(const_cast<XLATEOBJ*>(xlo));
            for (int i = 0; i < n; ++i) {
                ULONG rgb;
                if (x && i < static_cast<int>(x->src.size()))
                    rgb = x->src[i];
                else {
                    BYTE g = static_cast<BYTE>(i * 255 / (n - 1));
                    rgb = g * 0x010101u;
                }
                info.colors[i] = RGBQUAD{BYTE(rgb & 0xFF), BYTE((rgb >> 8) & 0xFF), BYTE((rgb >> 16) & 0xFF), 0};
            }
            info.h.biClrUsed = n;
        }
        dc_ = CreateCompatibleDC(nullptr);
        bmp_ = CreateDIBSection(dc_, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS,
                                reinterpret_cast<void**>(&bits_), nullptr, 0);
        // If either object is missing, ok_ stays false and the destructor releases whichever one
        // exists.
        if (!dc_ || !bmp_) return;
        old_ = SelectObject(dc_, bmp_);
        // GDI rows are padded to whole DWORDs: for example, 101 pixels at 8 bits give (808+31)/32
        // = 26 DWORDs, so 104 bytes.
        stride_ = ((so->sizlBitmap.cx * bits + 31) / 32) * 4;
        // Each row copy is capped at the smaller of the DIB row and the surface row, so neither
        // buffer is overrun. lDelta is negative for bottom-up surfaces, hence abs.
        rowBytes_ = std::min<LONG>(stride_, std::abs(so->lDelta));
        const LONG w = so->sizlBitmap.cx;
        for (LONG y = 0; y < so->sizlBitmap.cy; ++y) {
            BYTE* out = bits_ + static_cast<size_t>(y) * stride_;
            if (gray_) {
                const BYTE* in = Row(y);
                // Multiplying by 0x010101 repeats the gray byte in blue, green and red, so gray i
                // becomes the 32-bit colour (i,i,i).
                for (LONG x = 0; x < w; ++x) reinterpret_cast<DWORD*>(out)[x] = in[x] * 0x010101u;
            } else {
                memcpy(out, Row(y), rowBytes_);
            }
        }
        ok_ = true;
    }
    // The original bitmap is put back before the DIB section is deleted, because a bitmap still
    // selected into a DC cannot be deleted.
    ~Dib()
    {
        if (old_) SelectObject(dc_, old_);
        if (bmp_) DeleteObject(bmp_);
        if (dc_) DeleteDC(dc_);
    }
    bool ok() const { return ok_; }
    HDC dc() const { return dc_; }
    // Copies the drawn rows back into the surface.
    void Commit()
    {
        if (!ok_) return;
        // GDI may batch drawing calls; flushing makes every pending call reach bits_ before the
        // rows are read.
        GdiFlush();
        const LONG w = so_->sizlBitmap.cx;
        for (LONG y = 0; y < so_->sizlBitmap.cy; ++y) {
            const BYTE* in = bits_ + static_cast<size_t>(y) * stride_;
            if (gray_) {
                BYTE* out = Row(y);
                for (LONG x = 0; x < w; ++x) {
                    const BYTE* p = in + 4 * x;  // blue, green, red
                    // The weights 77+150+29 add up to 256, and the +128 rounds the result. White
                    // gives (255*256+128)>>8 = 255 and black gives 0, so both come back exactly.
                    out[x] = static_cast<BYTE>((p[2] * 77 + p[1] * 150 + p[0] * 29 + 128) >> 8);
                }
            } else {
                memcpy(Row(y), in, rowBytes_);
            }
        }
    }

private:
    // lDelta is signed, so this finds row y for both top-down and bottom-up surfaces.
    BYTE* Row(LONG y) { return static_cast<BYTE*>(so_->pvScan0) + static_cast<ptrdiff_t>(y) * so_->lDelta; }
    SURFOBJ* so_;
    HDC dc_ = nullptr;
    HBITMAP bmp_ = nullptr;
    HGDIOBJ old_ = nullptr;
    BYTE* bits_ = nullptr;
    LONG stride_ = 0, rowBytes_ = 0;
    bool ok_ = false;
    bool gray_ = false;
};

// A colour of the surface's own format as GDI sees it.
COLORREF ColorOf(const SURFOBJ* so, ULONG iColor)
{
    // An 8-bit colour index is a gray level (index i is gray i). In a 1-bit surface only bit 0
    // counts: 1 is white and 0 is black. Other formats pass their low 24 bits through as a
    // COLORREF.
    if (so->iBitmapFormat == BMF_8BPP) {
        BYTE g = static_cast<BYTE>(iColor & 0xFF);
        return RGB(g, g, g);
    }
    if (so->iBitmapFormat == BMF_1BPP) return (iColor & 1) ? RGB(255, 255, 255) : RGB(0, 0, 0);
    return iColor & 0xFFFFFF;
}

// The GDI brush for a BRUSHOBJ; NULL when none (callers then use no pattern).
HBRUSH MakeBrush(const SURFOBJ* target, BRUSHOBJ* pbo)
{
    if (!pbo) return nullptr;
    // An iSolidColor of 0xFFFFFFFF marks a brush that is not solid. Any other value is a colour in
    // the target's own format.
    if (pbo->iSolidColor != 0xFFFFFFFF) return CreateSolidBrush(ColorOf(target, pbo->iSolidColor));
    Brush* b = FindBrush(pbo);
    // A brush object with no engine record is drawn as solid black.
    if (!b) return CreateSolidBrush(RGB(0, 0, 0));
    // A pattern surface is turned into a DIB in the same way as a source, so an 8-bit pattern
    // keeps its gray ramp. A brush with no pattern is drawn as a black hatch of style b->hatch.
    if (b->pattern) {
        Dib pattern(b->pattern);
        if (!pattern.ok()) return nullptr;
        HBITMAP copy = static_cast<HBITMAP>(GetCurrentObject(pattern.dc(), OBJ_BITMAP));
        return CreatePatternBrush(copy);
    }
    return CreateHatchBrush(static_cast<int>(b->hatch), RGB(0, 0, 0));
}

class Clip {
public:
    // Only the clip's bounding rectangle is applied, intersected into the DC's clip region.
    // DC_TRIVIAL means nothing is clipped. The clip lasts as long as the DC and needs no undo,
    // because the DC is deleted together with the Dib.
    Clip(HDC dc, const CLIPOBJ* pco)
    {
        if (pco && pco->iDComplexity != DC_TRIVIAL)
            IntersectClipRect(dc, pco->rclBounds.left, pco->rclBounds.top, pco->rclBounds.right,
                              pco->rclBounds.bottom);
    }
};

// The low byte of the ROP4 is moved into bits 16 to 23, where BitBlt and PatBlt read the ternary
// raster code. For example, 0xCCCC becomes 0x00CC0000.
DWORD Rop3(ROP4 rop4) { return (rop4 & 0xFF) << 16; }

// R2 mix codes 1..16 to ROP3.
BYTE MixRop3(MIX mix)
{
    static const BYTE table[16] = {0x00, 0x05, 0x0A, 0x0F, 0x50, 0x55, 0x5A, 0x5F,
                                   0xA0, 0xA5, 0xAA, 0xAF, 0xF0, 0xF5, 0xFA, 0xFF};
    // Only the low byte of the mix counts. A code outside 1..16 falls back to 0xF0.
    ULONG fg = mix & 0xFF;
    return fg >= 1 && fg <= 16 ? table[fg - 1] : 0xF0;
}

int R2(MIX mix)
{
    ULONG fg = mix & 0xFF;
    // Mix codes 1..16 are used directly as GDI ROP2 codes. Any other code becomes R2_COPYPEN.
    return fg >= 1 && fg <= 16 ? static_cast<int>(fg) : R2_COPYPEN;
}

// The surface changes only when draw returns TRUE, so a failed call leaves the target's bits as
// they were. The clip is applied before draw so that it limits every GDI call the draw makes.
template <typename Draw> BOOL WithTarget(SURFOBJ* pso, CLIPOBJ* pco, Draw draw)
{
    Dib dst(pso, nullptr, Dib::Target);
    if (!dst.ok()) return FALSE;
    Clip clip(dst.dc(), pco);
    BOOL ok = draw(dst);
    if (ok) dst.Commit();
    return ok;
}

bool Polyline(const Path* p, std::vector<POINT>& out)
{
    out.clear();
    // POINTFIX is 28.4 fixed point; the shift keeps the whole part. For example, 0x38 (3.5)
    // becomes 3, and -0x18 (-1.5) becomes -2.
    for (const POINTFIX& f : p->points) out.push_back(POINT{f.x >> 4, f.y >> 4});
    return !out.empty();
}

}  // namespace

extern "C" {

BOOL APIENTRY EngBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                        RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush,
                        ROP4 rop4)
{
    if (!psoTrg || !prclTrg) return FALSE;
    // The brush is created and selected before the blit, so that raster codes which use the
    // pattern see it. It is deselected and deleted after the blit, whatever the result.
    return WithTarget(psoTrg, pco, [&](Dib& dst) -> BOOL {
        HBRUSH brush = MakeBrush(psoTrg, pbo);
        HGDIOBJ oldBrush = brush ? SelectObject(dst.dc(), brush) : nullptr;
        if (pptlBrush) SetBrushOrgEx(dst.dc(), pptlBrush->x, pptlBrush->y, nullptr);
        const RECTL& r = *prclTrg;
        BOOL ok;
        if (psoSrc) {
            Dib src(psoSrc, pxlo);
            // A missing source point means the source rectangle starts at the source's top-left
            // corner.
            POINTL s = pptlSrc ? *pptlSrc : POINTL{0, 0};
            ok = src.ok() && BitBlt(dst.dc(), r.left, r.top, r.right - r.left, r.bottom - r.top, src.dc(), s.x, s.y,
                                    Rop3(rop4));
        } else {
            // With no source surface, only the pattern and the destination take part, so PatBlt is
            // used.
            ok = PatBlt(dst.dc(), r.left, r.top, r.right - r.left, r.bottom - r.top, Rop3(rop4));
        }
        if (oldBrush) SelectObject(dst.dc(), oldBrush);
        if (brush) DeleteObject(brush);
        return ok;
    });
}

BOOL APIENTRY EngCopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest,
                          POINTL* pptlSrc)
{
    // Apart from the fast path below, a copy is an EngBitBlt with ROP4 0xCCCC, so it goes through
    // Rop3 and the source's translation in the same way.
    if (!psoSrc) return FALSE;
    // Gray onto gray without translation: the rows are copied as they are (the print host's whole pages).
    if (psoDest && prclDest && psoDest->iBitmapFormat == BMF_8BPP && psoSrc->iBitmapFormat == BMF_8BPP &&
        (!pxlo || !(pxlo->flXlate & XO_TABLE)) && psoDest->pvScan0 && psoSrc->pvScan0) {
        // Without a translation table, gray index i stays gray i, so bytes can be copied as they
        // are.
        RECTL r = *prclDest;
        if (pco && pco->iDComplexity != DC_TRIVIAL) {
            r.left = std::max(r.left, pco->rclBounds.left);
            r.top = std::max(r.top, pco->rclBounds.top);
            r.right = std::min(r.right, pco->rclBounds.right);
            r.bottom = std::min(r.bottom, pco->rclBounds.bottom);
        }
        const POINTL s0 = pptlSrc ? *pptlSrc : POINTL{0, 0};
        // Keep both rectangles inside their surfaces.
        LONG dx = s0.x - prclDest->left, dy = s0.y - prclDest->top;
        // dx and dy map a destination pixel to its source pixel. For example, a destination left
        // of 10 with a source x of 0 gives dx = -10, so r.left is at least 10 and the source
        // column r.left+dx never goes below 0. An empty result skips the loop.
        r.left = std::max<LONG>({r.left, 0, -dx});
        r.top = std::max<LONG>({r.top, 0, -dy});
        r.right = std::min<LONG>({r.right, psoDest->sizlBitmap.cx, psoSrc->sizlBitmap.cx - dx});
        r.bottom = std::min<LONG>({r.bottom, psoDest->sizlBitmap.cy, psoSrc->sizlBitmap.cy - dy});
        // Within one surface a copy downwards runs from the bottom row up, so no row is read after it was written.
        const bool upwards = psoDest->pvScan0 == psoSrc->pvScan0 && dy < 0;
        for (LONG i = r.top; i < r.bottom; ++i) {
            // The source lies above the destination only when dy < 0 (same bits), so then the rows
            // are walked from r.bottom-1 up to r.top. memmove handles overlap inside a row.
            const LONG y = upwards ? r.bottom - 1 - (i - r.top) : i;
            BYTE* to = static_cast<BYTE*>(psoDest->pvScan0) + static_cast<ptrdiff_t>(y) * psoDest->lDelta + r.left;
            const BYTE* from =
                static_cast<const BYTE*>(psoSrc->pvScan0) + static_cast<ptrdiff_t>(y + dy) * psoSrc->lDelta + r.left + dx;
            memmove(to, from, static_cast<size_t>(r.right - r.left));
        }
        return TRUE;
    }
    // This path also covers 1-, 4- and 32-bit surfaces and any copy that carries a translation
    // table.
    return EngBitBlt(psoDest, psoSrc, nullptr, pco, pxlo, prclDest, pptlSrc, nullptr, nullptr, nullptr, 0xCCCC);
}

BOOL APIENTRY EngStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ*, CLIPOBJ* pco, XLATEOBJ* pxlo,
                            COLORADJUSTMENT*, POINTL*, RECTL* prclDest, RECTL* prclSrc, POINTL*, ULONG iMode)
{
    if (!psoDest || !psoSrc || !prclDest || !prclSrc) return FALSE;
    return WithTarget(psoDest, pco, [&](Dib& dst) -> BOOL {
        Dib src(psoSrc, pxlo);
        if (!src.ok()) return FALSE;
        // Only HALFTONE is passed on. Every other mode becomes COLORONCOLOR, which drops the rows
        // and columns it skips instead of blending them.
        SetStretchBltMode(dst.dc(), iMode == HALFTONE ? HALFTONE : COLORONCOLOR);
        const RECTL &d = *prclDest, &s = *prclSrc;
        return StretchBlt(dst.dc(), d.left, d.top, d.right - d.left, d.bottom - d.top, src.dc(), s.left, s.top,
                          s.right - s.left, s.bottom - s.top, SRCCOPY);
    });
}

BOOL APIENTRY EngPlgBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ*, CLIPOBJ* pco, XLATEOBJ* pxlo,
                        COLORADJUSTMENT*, POINTL*, POINTFIX* pptfx, RECTL* prcl, POINTL*, ULONG)
{
    if (!psoTrg || !psoSrc || !pptfx || !prcl) return FALSE;
    return WithTarget(psoTrg, pco, [&](Dib& dst) -> BOOL {
        Dib src(psoSrc, pxlo);
        if (!src.ok()) return FALSE;
        POINT pts[3];
        // The three points are the parallelogram's upper-left, upper-right and lower-left corners,
        // converted from 28.4 fixed point by truncating. No mask bitmap is given, so every pixel
        // is drawn.
        for (int i = 0; i < 3; ++i) pts[i] = POINT{pptfx[i].x >> 4, pptfx[i].y >> 4};
        return PlgBlt(dst.dc(), pts, src.dc(), prcl->left, prcl->top, prcl->right - prcl->left,
                      prcl->bottom - prcl->top, nullptr, 0, 0);
    });
}

BOOL APIENTRY EngAlphaBlend(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest,
                            RECTL* prclSrc, BLENDOBJ* pBlendObj)
{
    if (!psoDest || !psoSrc || !prclDest || !prclSrc || !pBlendObj) return FALSE;
    return WithTarget(psoDest, pco, [&](Dib& dst) -> BOOL {
        Dib src(psoSrc, pxlo);
        if (!src.ok()) return FALSE;
        const RECTL &d = *prclDest, &s = *prclSrc;
        // The blend function is passed to GDI unchanged; the source is translated by its own Dib.
        return GdiAlphaBlend(dst.dc(), d.left, d.top, d.right - d.left, d.bottom - d.top, src.dc(), s.left, s.top,
                             s.right - s.left, s.bottom - s.top, pBlendObj->BlendFunction);
    });
}

BOOL APIENTRY EngGradientFill(SURFOBJ* psoDest, CLIPOBJ* pco, XLATEOBJ*, TRIVERTEX* pVertex, ULONG nVertex,
                              PVOID pMesh, ULONG nMesh, RECTL*, POINTL*, ULONG ulMode)
{
    if (!psoDest || !pVertex || !pMesh) return FALSE;
    return WithTarget(psoDest, pco, [&](Dib& dst) -> BOOL {
        // The vertices and the mesh are passed to GDI as they are, so their coordinates are taken
        // as pixels of the target.
        return GdiGradientFill(dst.dc(), pVertex, nVertex, pMesh, nMesh, ulMode);
    });
}

BOOL APIENTRY EngTransparentBlt(SURFOBJ* psoDst, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDst,
                                RECTL* prclSrc, ULONG iTransColor, ULONG)
{
    if (!psoDst || !psoSrc || !prclDst || !prclSrc) return FALSE;
    return WithTarget(psoDst, pco, [&](Dib& dst) -> BOOL {
        Dib src(psoSrc, pxlo);
        if (!src.ok()) return FALSE;
        const RECTL &d = *prclDst, &s = *prclSrc;
        return GdiTransparentBlt(dst.dc(), d.left, d.top, d.right - d.left, d.bottom - d.top, src.dc(), s.left,
                                 s.top, s.right - s.left, s.bottom - s.top, ColorOf(psoSrc, iTransColor));
    });
}

BOOL APIENTRY EngPaint(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix)
{
    if (!pso) return FALSE;
    // With no clip, or a trivial one, the whole surface is painted.
    RECTL r = pco && pco->iDComplexity != DC_TRIVIAL
                  ? pco->rclBounds
                  : RECTL{0, 0, pso->sizlBitmap.cx, pso->sizlBitmap.cy};
    BYTE rop3 = MixRop3(mix);
    // The same ROP3 in both bytes makes foreground and background alike. EngBitBlt has no source
    // here, so it uses PatBlt with the brush.
    return EngBitBlt(pso, nullptr, nullptr, pco, nullptr, &r, nullptr, nullptr, pbo, pptlBrushOrg,
                     static_cast<ROP4>(rop3) | (static_cast<ROP4>(rop3) << 8));
}

BOOL APIENTRY EngLineTo(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, LONG x1, LONG y1, LONG x2, LONG y2, RECTL*,
                        MIX mix)
{
    if (!pso || !pbo) return FALSE;
    return WithTarget(pso, pco, [&](Dib& dst) -> BOOL {
        // A brush that is not solid draws in colour 0 of the target's format.
        HPEN pen = CreatePen(PS_SOLID, 1, ColorOf(pso, pbo->iSolidColor == 0xFFFFFFFF ? 0 : pbo->iSolidColor));
        HGDIOBJ old = SelectObject(dst.dc(), pen);
        SetROP2(dst.dc(), R2(mix));
        BOOL ok = MoveToEx(dst.dc(), x1, y1, nullptr) && LineTo(dst.dc(), x2, y2);
        SelectObject(dst.dc(), old);
        DeleteObject(pen);
        return ok;
    });
}

BOOL APIENTRY EngStrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ*, BRUSHOBJ* pbo, POINTL*,
                            LINEATTRS* pla, MIX mix)
{
    Path* path = FindPath(ppo);
    if (!pso || !path || !pbo) return FALSE;
    return WithTarget(pso, pco, [&](Dib& dst) -> BOOL {
        std::vector<POINT> pts;
        if (!Polyline(path, pts)) return FALSE;
        // A geometric width is rounded to the nearest pixel and is never below 1: 2.4 gives 2 and
        // 0.3 gives 1. A cosmetic line is always 1 pixel wide.
        int width = pla && (pla->fl & LA_GEOMETRIC) ? std::max(1, static_cast<int>(pla->elWidth.e + 0.5f)) : 1;
        HPEN pen = CreatePen(PS_SOLID, width, ColorOf(pso, pbo->iSolidColor == 0xFFFFFFFF ? 0 : pbo->iSolidColor));
        HGDIOBJ old = SelectObject(dst.dc(), pen);
        SetROP2(dst.dc(), R2(mix));
        // A closed path ends with its first point again, so the closing segment is drawn.
        if (path->closed) pts.push_back(pts.front());
        BOOL ok = ::Polyline(dst.dc(), pts.data(), static_cast<int>(pts.size()));
        // GDI leaves out a line's last pixel; the engine's strokes include it.
        if (ok && pts.size() >= 1) SetPixelV(dst.dc(), pts.back().x, pts.back().y,
                                             ColorOf(pso, pbo->iSolidColor == 0xFFFFFFFF ? 0 : pbo->iSolidColor));
        // The pen is deselected before it is deleted, because a GDI object still selected into a
        // DC cannot be deleted.
        SelectObject(dst.dc(), old);
        DeleteObject(pen);
        return ok;
    });
}

BOOL APIENTRY EngFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix,
                          FLONG flOptions)
{
    Path* path = FindPath(ppo);
    if (!pso || !path || !pbo) return FALSE;
    return WithTarget(pso, pco, [&](Dib& dst) -> BOOL {
        std::vector<POINT> pts;
        if (!Polyline(path, pts)) return FALSE;
        HBRUSH brush = MakeBrush(pso, pbo);
        HGDIOBJ oldBrush = SelectObject(dst.dc(), brush);
        // The null pen means only the brush paints: the outline is not stroked.
        HGDIOBJ oldPen = SelectObject(dst.dc(), GetStockObject(NULL_PEN));
        if (pptlBrushOrg) SetBrushOrgEx(dst.dc(), pptlBrushOrg->x, pptlBrushOrg->y, nullptr);
        SetROP2(dst.dc(), R2(mix));
        // Bit 2 of flOptions chooses winding fill. Any other value fills in alternate (even-odd)
        // mode.
        SetPolyFillMode(dst.dc(), (flOptions & 2) ? WINDING : ALTERNATE);
        // A null pen leaves out the right and bottom edges; one pixel more keeps the fill inclusive.
        BOOL ok = Polygon(dst.dc(), pts.data(), static_cast<int>(pts.size()));
        SelectObject(dst.dc(), oldPen);
        SelectObject(dst.dc(), oldBrush);
        DeleteObject(brush);
        return ok;
    });
}

BOOL APIENTRY EngStrokeAndFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pboStroke,
                                   LINEATTRS* pla, BRUSHOBJ* pboFill, POINTL* pptlBrushOrg, MIX mixFill,
                                   FLONG flOptions)
{
    // The fill is drawn first and the stroke on top of it. If the fill fails, the stroke is not
    // attempted. The stroke always uses R2_COPYPEN, whatever mixFill is.
    return EngFillPath(pso, ppo, pco, pboFill, pptlBrushOrg, mixFill, flOptions) &&
           EngStrokePath(pso, ppo, pco, pxo, pboStroke, pptlBrushOrg, pla, R2_COPYPEN);
}

BOOL APIENTRY EngTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL*, RECTL* prclOpaque,
                         BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL*, MIX)
{
    if (!pso || !pstro || !pstro->pwszOrg) return FALSE;
    return WithTarget(pso, pco, [&](Dib& dst) -> BOOL {
        // The opaque rectangle is filled before the glyphs, so the text lands on top of it. A
        // brush that cannot be made leaves the rectangle unfilled.
        if (prclOpaque && pboOpaque) {
            HBRUSH b = MakeBrush(pso, pboOpaque);
            RECT r{prclOpaque->left, prclOpaque->top, prclOpaque->right, prclOpaque->bottom};
            if (b) {
                FillRect(dst.dc(), &r, b);
                DeleteObject(b);
            }
        }
        // The font's style size is preferred; without it, the background rectangle's height
        // serves. A negative value asks CreateFontW for the character height, never less than 1
        // pixel.
        LONG height = pfo && pfo->ulStyleSize ? static_cast<LONG>(pfo->ulStyleSize)
                                              : pstro->rclBkGround.bottom - pstro->rclBkGround.top;
        HFONT font = CreateFontW(-std::max<LONG>(height, 1), 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0,
                                 ANTIALIASED_QUALITY, 0, L"Arial");
        HGDIOBJ old = SelectObject(dst.dc(), font);
        // A transparent background means only glyph pixels are drawn. The opaque rectangle above
        // does the background filling.
        SetBkMode(dst.dc(), TRANSPARENT);
        SetTextColor(dst.dc(), ColorOf(pso, pboFore && pboFore->iSolidColor != 0xFFFFFFFF ? pboFore->iSolidColor : 0));
        SetTextAlign(dst.dc(), TA_BASELINE | TA_LEFT);
        BOOL ok = TRUE;
        // With glyph positions, each character is drawn alone at its own baseline point. Without
        // them, the whole string starts at the background rectangle's bottom-left, which serves as
        // the baseline.
        if (pstro->pgp) {
            for (ULONG i = 0; i < pstro->cGlyphs && ok; ++i)
                ok = TextOutW(dst.dc(), pstro->pgp[i].ptl.x, pstro->pgp[i].ptl.y, pstro->pwszOrg + i, 1);
        } else {
            ok = TextOutW(dst.dc(), pstro->rclBkGround.left, pstro->rclBkGround.bottom, pstro->pwszOrg,
                          static_cast<int>(pstro->cGlyphs));
        }
        SelectObject(dst.dc(), old);
        DeleteObject(font);
        return ok;
    });
}

}  // extern "C"
