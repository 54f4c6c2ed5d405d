// Graphics driver interface: the records, constants and engine services a printer graphics driver and the
// host that loads it (our print host playing the graphics engine) agree on. Written for this package from
// the interface as the drivers use it; the engine services live in qoengine.dll (platform/engine).
//
// Calling convention: every Drv* entry point and every Eng*/..OBJ_* service is APIENTRY (the Windows x64
// convention); a host calls the driver's hooks through the DRVFN table with the PFN_Drv* types below.
#pragma once
#include <windows.h>
#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

// ---- Handles and scalar types ----------------------------------------------------------------------------
DECLARE_HANDLE(HDEV);
DECLARE_HANDLE(HSURF);
DECLARE_HANDLE(DHSURF);
DECLARE_HANDLE(DHPDEV);
typedef ULONG FLONG;
typedef ULONG ROP4;
typedef ULONG MIX;
typedef LONG FIX;            // 28.4 fixed point
typedef ULONG_PTR (APIENTRY* PFN)(void);

typedef struct _POINTFIX { FIX x; FIX y; } POINTFIX, *PPOINTFIX;
typedef struct _RECTFX { FIX xLeft; FIX yTop; FIX xRight; FIX yBottom; } RECTFX, *PRECTFX;

// ---- Driver enabling ----------------------------------------------------------------------------------------
typedef struct _DRVFN { ULONG iFunc; PFN pfn; } DRVFN, *PDRVFN;
typedef struct _DRVENABLEDATA { ULONG iDriverVersion; ULONG c; DRVFN* pdrvfn; } DRVENABLEDATA, *PDRVENABLEDATA;

#define DDI_DRIVER_VERSION_NT5 0x00020000
#define DRVQUERY_USERMODE 1

// Function indexes of the DRVFN table.
#define INDEX_DrvEnablePDEV          0
#define INDEX_DrvCompletePDEV        1
#define INDEX_DrvDisablePDEV         2
#define INDEX_DrvEnableSurface       3
#define INDEX_DrvDisableSurface      4
#define INDEX_DrvDisableDriver       8
#define INDEX_DrvResetPDEV           7
#define INDEX_DrvRealizeBrush       12
#define INDEX_DrvDitherColor        13
#define INDEX_DrvStrokePath         14
#define INDEX_DrvFillPath           15
#define INDEX_DrvStrokeAndFillPath  16
#define INDEX_DrvPaint              17
#define INDEX_DrvBitBlt             18
#define INDEX_DrvCopyBits           19
#define INDEX_DrvStretchBlt         20
#define INDEX_DrvTextOut            23
#define INDEX_DrvEscape             24
#define INDEX_DrvLineTo             31
#define INDEX_DrvSendPage           32
#define INDEX_DrvStartPage          33
#define INDEX_DrvEndDoc             34
#define INDEX_DrvStartDoc           35
#define INDEX_DrvGetGlyphMode       37
#define INDEX_DrvStartBanding       57
#define INDEX_DrvNextBand           58
#define INDEX_DrvGradientFill       68
#define INDEX_DrvPlgBlt             70
#define INDEX_DrvAlphaBlend         71
#define INDEX_DrvTransparentBlt     74
#define INDEX_DrvQueryPerBandInfo   75

// ---- Surfaces -----------------------------------------------------------------------------------------------
#define BMF_1BPP  1
#define BMF_4BPP  2
#define BMF_8BPP  3
#define BMF_16BPP 4
#define BMF_24BPP 5
#define BMF_32BPP 6

#define BMF_TOPDOWN     0x0001
#define BMF_NOZEROINIT  0x0002

#define STYPE_BITMAP 0
#define STYPE_DEVICE 1

typedef struct _SURFOBJ {
    DHSURF dhsurf;
    HSURF hsurf;
    DHPDEV dhpdev;      // the device record of the driver the surface is associated with
    HDEV hdev;
    SIZEL sizlBitmap;
    ULONG cjBits;
    PVOID pvBits;       // start of the bits block
    PVOID pvScan0;      // first (top) scan line
    LONG lDelta;        // bytes from one scan line to the next, negative for bottom-up bitmaps
    ULONG iUniq;
    ULONG iBitmapFormat;
    USHORT iType;
    USHORT fjBitmap;
} SURFOBJ;

#define HOOK_BITBLT            0x00000001
#define HOOK_STRETCHBLT        0x00000002
#define HOOK_PLGBLT            0x00000004
#define HOOK_TEXTOUT           0x00000008
#define HOOK_PAINT             0x00000010
#define HOOK_STROKEPATH        0x00000020
#define HOOK_FILLPATH          0x00000040
#define HOOK_STROKEANDFILLPATH 0x00000080
#define HOOK_LINETO            0x00000100
#define HOOK_COPYBITS          0x00000400
#define HOOK_GRADIENTFILL      0x00008000
#define HOOK_ALPHABLEND        0x00010000
#define HOOK_TRANSPARENTBLT    0x00020000

// ---- Clips, brushes, colour translation, paths, fonts ---------------------------------------------------------
#define DC_TRIVIAL 0
#define DC_RECT    1
#define DC_COMPLEX 3

typedef struct _CLIPOBJ {
    ULONG iUniq;
    RECTL rclBounds;
    BYTE iDComplexity;
    BYTE iFComplexity;
    BYTE iMode;
    BYTE fjOptions;
} CLIPOBJ;

typedef struct _BRUSHOBJ {
    ULONG iSolidColor;  // 0xFFFFFFFF for a pattern or hatch brush
    PVOID pvRbrush;     // the driver's realisation
    FLONG flColorType;
} BRUSHOBJ;

#define XO_TABLE       0x00000001
#define XO_TRIVIAL     0x00000002
#define XO_SRCPALETTE  1
#define XO_DESTPALETTE 2

typedef struct _XLATEOBJ {
    ULONG iUniq;
    FLONG flXlate;
    USHORT iSrcType;
    USHORT iDstType;
    ULONG cEntries;
    ULONG* pulXlate;
} XLATEOBJ;

#define PAL_INDEXED  0x00000001
#define PAL_BITFIELDS 0x00000002
#define PAL_RGB      0x00000004
#define PAL_BGR      0x00000008

typedef struct _PATHOBJ { FLONG fl; ULONG cCurves; } PATHOBJ;

typedef union _FLOAT_LONG { FLOAT e; LONG l; } FLOAT_LONG;
typedef struct _LINEATTRS {
    FLONG fl;
    ULONG iJoin;
    ULONG iEndCap;
    FLOAT_LONG elWidth;
    FLOAT eMiterLimit;
    ULONG cstyle;
    FLOAT_LONG* pstyle;
    FLOAT_LONG elStyleState;
} LINEATTRS;
#define LA_GEOMETRIC 0x00000001

#define FO_TYPE_RASTER 0x00000001
#define FO_SIM_BOLD    0x00002000
#define FO_DBCS_FONT   0x01000000
#define FO_GLYPHBITS   1

typedef struct _FONTOBJ {
    ULONG iUniq;
    ULONG iFace;
    ULONG cxMax;
    FLONG flFontType;
    ULONG_PTR iTTUniq;
    ULONG_PTR iFile;
    SIZE sizLogResPpi;
    ULONG ulStyleSize;  // em height in pixels, used by our engine's text output
    PVOID pvConsumer;
    PVOID pvProducer;
} FONTOBJ;

typedef struct _GLYPHPOS { ULONG hg; PVOID pgdf; POINTL ptl; } GLYPHPOS;
typedef struct _STROBJ {
    ULONG cGlyphs;
    FLONG flAccel;
    ULONG ulCharInc;
    RECTL rclBkGround;
    GLYPHPOS* pgp;
    LPWSTR pwszOrg;
} STROBJ;

typedef struct _BLENDOBJ { BLENDFUNCTION BlendFunction; } BLENDOBJ;
typedef struct _XFORMOBJ { ULONG ulReserved; } XFORMOBJ;

#define DCR_SOLID     0
#define DCR_DRIVER    1
#define DCR_HALFTONE  2

// ---- Device capabilities ------------------------------------------------------------------------------------
typedef struct _CIECHROMA { LONG x; LONG y; LONG Y; } CIECHROMA;
typedef struct _COLORINFO {
    CIECHROMA Red, Green, Blue, Cyan, Magenta, Yellow, AlignmentWhite;
    LONG RedGamma, GreenGamma, BlueGamma;
    LONG MagentaInCyanDye, YellowInCyanDye, CyanInMagentaDye, YellowInMagentaDye, CyanInYellowDye,
        MagentaInYellowDye;
} COLORINFO;

typedef struct _GDIINFO {
    ULONG ulVersion;
    ULONG ulTechnology;
    ULONG ulHorzSize;       // millimetres
    ULONG ulVertSize;
    ULONG ulHorzRes;        // pixels
    ULONG ulVertRes;
    ULONG cBitsPixel;
    ULONG cPlanes;
    ULONG ulNumColors;
    ULONG flRaster;
    ULONG ulLogPixelsX;
    ULONG ulLogPixelsY;
    ULONG flTextCaps;
    ULONG ulDACRed;
    ULONG ulDACGreen;
    ULONG ulDACBlue;
    ULONG ulAspectX;
    ULONG ulAspectY;
    ULONG ulAspectXY;
    LONG xStyleStep;
    LONG yStyleStep;
    LONG denStyleStep;
    POINTL ptlPhysOffset;
    SIZEL szlPhysSize;
    ULONG ulNumPalReg;
    COLORINFO ciDevice;
    ULONG ulDevicePelsDPI;
    ULONG ulPrimaryOrder;
    ULONG ulHTPatternSize;
    ULONG ulHTOutputFormat;
    ULONG flHTFlags;
    ULONG ulVRefresh;
    ULONG ulBltAlignment;
    ULONG ulPanningHorzRes;
    ULONG ulPanningVertRes;
    ULONG xPanningAlignment;
    ULONG yPanningAlignment;
    ULONG cxHTPat;
    ULONG cyHTPat;
    LPBYTE pHTPatA;
    LPBYTE pHTPatB;
    LPBYTE pHTPatC;
    ULONG flShadeBlend;
    ULONG ulPhysicalPixelCharacteristics;
    ULONG ulPhysicalPixelGamma;
} GDIINFO;

#define DT_RASPRINTER 2
#define HT_FORMAT_8BPP 4

typedef struct _DEVINFO {
    FLONG flGraphicsCaps;
    LOGFONTW lfDefaultFont;
    LOGFONTW lfAnsiVarFont;
    LOGFONTW lfAnsiFixFont;
    ULONG cFonts;
    ULONG iDitherFormat;
    USHORT cxDither;
    USHORT cyDither;
    HPALETTE hpalDefault;
    FLONG flGraphicsCaps2;
} DEVINFO;

#define GCAPS_HALFTONE       0x00000010
#define GCAPS_MONO_DITHER    0x00000400
#define GCAPS_ARBRUSHOPAQUE  0x00008000

typedef struct _PERBANDINFO {
    BOOL bRepeatThisBand;
    SIZEL szlBand;
    ULONG ulHorizontalRes;
    ULONG ulVerticalRes;
} PERBANDINFO;

// Escapes every printer driver knows.
#define QUERYESCSUPPORT 8
#define SETCOPYCOUNT    17
#define PASSTHROUGH     19

// ---- Driver entry points (the host calls these) -----------------------------------------------------------------
typedef BOOL (APIENTRY* PFN_DrvEnableDriver)(ULONG iEngineVersion, ULONG cj, DRVENABLEDATA* pded);
typedef VOID (APIENTRY* PFN_DrvDisableDriver)(void);
typedef BOOL (APIENTRY* PFN_DrvQueryDriverInfo)(DWORD dwMode, PVOID pBuffer, DWORD cbBuf, PDWORD pcbNeeded);
typedef DHPDEV (APIENTRY* PFN_DrvEnablePDEV)(DEVMODEW* pdm, LPWSTR pwszLogAddress, ULONG cPat, HSURF* phsurfPatterns,
                                             ULONG cjCaps, ULONG* pdevcaps, ULONG cjDevInfo, DEVINFO* pdi, HDEV hdev,
                                             LPWSTR pwszDeviceName, HANDLE hDriver);
typedef VOID (APIENTRY* PFN_DrvCompletePDEV)(DHPDEV dhpdev, HDEV hdev);
typedef VOID (APIENTRY* PFN_DrvDisablePDEV)(DHPDEV dhpdev);
typedef BOOL (APIENTRY* PFN_DrvResetPDEV)(DHPDEV dhpdevOld, DHPDEV dhpdevNew);
typedef HSURF (APIENTRY* PFN_DrvEnableSurface)(DHPDEV dhpdev);
typedef VOID (APIENTRY* PFN_DrvDisableSurface)(DHPDEV dhpdev);
typedef BOOL (APIENTRY* PFN_DrvStartDoc)(SURFOBJ* pso, LPWSTR pwszDocName, DWORD dwJobId);
typedef BOOL (APIENTRY* PFN_DrvEndDoc)(SURFOBJ* pso, FLONG fl);
typedef BOOL (APIENTRY* PFN_DrvStartPage)(SURFOBJ* pso);
typedef BOOL (APIENTRY* PFN_DrvSendPage)(SURFOBJ* pso);
typedef ULONG (APIENTRY* PFN_DrvEscape)(SURFOBJ* pso, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut);
typedef BOOL (APIENTRY* PFN_DrvStartBanding)(SURFOBJ* pso, POINTL* pptl);
typedef BOOL (APIENTRY* PFN_DrvNextBand)(SURFOBJ* pso, POINTL* pptl);
typedef ULONG (APIENTRY* PFN_DrvQueryPerBandInfo)(SURFOBJ* pso, PERBANDINFO* pbi);
typedef BOOL (APIENTRY* PFN_DrvBitBlt)(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                                       XLATEOBJ* pxlo, RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask,
                                       BRUSHOBJ* pbo, POINTL* pptlBrush, ROP4 rop4);
typedef BOOL (APIENTRY* PFN_DrvCopyBits)(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo,
                                         RECTL* prclDest, POINTL* pptlSrc);
typedef BOOL (APIENTRY* PFN_DrvStretchBlt)(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                                           XLATEOBJ* pxlo, COLORADJUSTMENT* pca, POINTL* pptlHTOrg,
                                           RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask, ULONG iMode);
typedef BOOL (APIENTRY* PFN_DrvPlgBlt)(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMsk, CLIPOBJ* pco,
                                       XLATEOBJ* pxlo, COLORADJUSTMENT* pca, POINTL* pptlBrushOrg,
                                       POINTFIX* pptfx, RECTL* prcl, POINTL* pptl, ULONG iMode);
typedef BOOL (APIENTRY* PFN_DrvAlphaBlend)(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo,
                                           RECTL* prclDest, RECTL* prclSrc, BLENDOBJ* pBlendObj);
typedef BOOL (APIENTRY* PFN_DrvGradientFill)(SURFOBJ* psoDest, CLIPOBJ* pco, XLATEOBJ* pxlo, TRIVERTEX* pVertex,
                                             ULONG nVertex, PVOID pMesh, ULONG nMesh, RECTL* prclExtents,
                                             POINTL* pptlDitherOrg, ULONG ulMode);
typedef BOOL (APIENTRY* PFN_DrvTransparentBlt)(SURFOBJ* psoDst, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo,
                                               RECTL* prclDst, RECTL* prclSrc, ULONG iTransColor, ULONG ulReserved);
typedef BOOL (APIENTRY* PFN_DrvPaint)(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix);
typedef BOOL (APIENTRY* PFN_DrvLineTo)(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, LONG x1, LONG y1, LONG x2,
                                       LONG y2, RECTL* prclBounds, MIX mix);
typedef BOOL (APIENTRY* PFN_DrvStrokePath)(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo,
                                           BRUSHOBJ* pbo, POINTL* pptlBrushOrg, LINEATTRS* plineattrs, MIX mix);
typedef BOOL (APIENTRY* PFN_DrvFillPath)(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo,
                                         POINTL* pptlBrushOrg, MIX mix, FLONG flOptions);
typedef BOOL (APIENTRY* PFN_DrvStrokeAndFillPath)(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo,
                                                  BRUSHOBJ* pboStroke, LINEATTRS* plineattrs, BRUSHOBJ* pboFill,
                                                  POINTL* pptlBrushOrg, MIX mixFill, FLONG flOptions);
typedef BOOL (APIENTRY* PFN_DrvTextOut)(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra,
                                        RECTL* prclOpaque, BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg,
                                        MIX mix);
typedef BOOL (APIENTRY* PFN_DrvRealizeBrush)(BRUSHOBJ* pbo, SURFOBJ* psoTarget, SURFOBJ* psoPattern,
                                             SURFOBJ* psoMask, XLATEOBJ* pxlo, ULONG iHatch);
typedef ULONG (APIENTRY* PFN_DrvDitherColor)(DHPDEV dhpdev, ULONG iMode, ULONG rgb, ULONG* pul);
typedef ULONG (APIENTRY* PFN_DrvGetGlyphMode)(DHPDEV dhpdev, FONTOBJ* pfo);

// ---- Engine services (qoengine.dll) ---------------------------------------------------------------------------
HBITMAP APIENTRY EngCreateBitmap(SIZEL sizl, LONG lWidth, ULONG iFormat, FLONG fl, PVOID pvBits);
HSURF APIENTRY EngCreateDeviceSurface(DHSURF dhsurf, SIZEL sizl, ULONG iFormatCompat);
BOOL APIENTRY EngAssociateSurface(HSURF hsurf, HDEV hdev, FLONG flHooks);
BOOL APIENTRY EngMarkBandingSurface(HSURF hsurf);
SURFOBJ* APIENTRY EngLockSurface(HSURF hsurf);
VOID APIENTRY EngUnlockSurface(SURFOBJ* pso);
BOOL APIENTRY EngDeleteSurface(HSURF hsurf);
BOOL APIENTRY EngCheckAbort(SURFOBJ* pso);
HPALETTE APIENTRY EngCreatePalette(ULONG iMode, ULONG cColors, ULONG* pulColors, FLONG flRed, FLONG flGreen,
                                   FLONG flBlue);
BOOL APIENTRY EngDeletePalette(HPALETTE hpal);
ULONG APIENTRY XLATEOBJ_cGetPalette(XLATEOBJ* pxlo, ULONG iPal, ULONG cPal, ULONG* pPal);
CLIPOBJ* APIENTRY EngCreateClip(void);
VOID APIENTRY EngDeleteClip(CLIPOBJ* pco);
VOID APIENTRY PATHOBJ_vGetBounds(PATHOBJ* ppo, RECTFX* prectfx);
PVOID APIENTRY BRUSHOBJ_pvAllocRbrush(BRUSHOBJ* pbo, ULONG cj);
PVOID APIENTRY BRUSHOBJ_pvGetRbrush(BRUSHOBJ* pbo);

BOOL APIENTRY EngBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                        RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush,
                        ROP4 rop4);
BOOL APIENTRY EngCopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest,
                          POINTL* pptlSrc);
BOOL APIENTRY EngStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                            COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc,
                            POINTL* pptlMask, ULONG iMode);
BOOL APIENTRY EngPlgBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMsk, CLIPOBJ* pco, XLATEOBJ* pxlo,
                        COLORADJUSTMENT* pca, POINTL* pptlBrushOrg, POINTFIX* pptfx, RECTL* prcl, POINTL* pptl,
                        ULONG iMode);
BOOL APIENTRY EngAlphaBlend(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest,
                            RECTL* prclSrc, BLENDOBJ* pBlendObj);
BOOL APIENTRY EngGradientFill(SURFOBJ* psoDest, CLIPOBJ* pco, XLATEOBJ* pxlo, TRIVERTEX* pVertex, ULONG nVertex,
                              PVOID pMesh, ULONG nMesh, RECTL* prclExtents, POINTL* pptlDitherOrg, ULONG ulMode);
BOOL APIENTRY EngTransparentBlt(SURFOBJ* psoDst, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDst,
                                RECTL* prclSrc, ULONG iTransColor, ULONG ulReserved);
BOOL APIENTRY EngPaint(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix);
BOOL APIENTRY EngLineTo(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, LONG x1, LONG y1, LONG x2, LONG y2,
                        RECTL* prclBounds, MIX mix);
BOOL APIENTRY EngStrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo,
                            POINTL* pptlBrushOrg, LINEATTRS* plineattrs, MIX mix);
BOOL APIENTRY EngFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix,
                          FLONG flOptions);
BOOL APIENTRY EngStrokeAndFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pboStroke,
                                   LINEATTRS* plineattrs, BRUSHOBJ* pboFill, POINTL* pptlBrushOrg, MIX mixFill,
                                   FLONG flOptions);
BOOL APIENTRY EngTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra,
                         RECTL* prclOpaque, BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix);

// ---- Host side of our engine (qoengine.dll) ---------------------------------------------------------------------
// The print host plays the graphics engine: it registers each device record that DrvEnablePDEV returned and
// hands the resulting HDEV to DrvCompletePDEV; EngAssociateSurface then fills SURFOBJ.dhpdev from it.
// EngCheckAbort answers the flag the host sets when the job is cancelled.
HDEV APIENTRY EngQoCreateDevice(DHPDEV dhpdev);
VOID APIENTRY EngQoDeleteDevice(HDEV hdev);
VOID APIENTRY EngQoSetAbort(HDEV hdev, BOOL aborted);
// The driver's own bitmap behind a device: the one bitmap (with bits) associated with it, NULL when none or
// several are. The host lets the application draw on it directly.
SURFOBJ* APIENTRY EngQoDeviceBitmap(HDEV hdev);
// Objects the engine normally builds from a DC's state:
// - a colour translation carrying the source palette (XO_TABLE when a palette is given);
// - a path of one poly-line figure in 28.4 device coordinates (closed for filling);
// - a brush: solid (iSolidColor: a palette index on 8-bit surfaces, 0x00BBGGRR otherwise), one of the six
//   standard hatches (iHatch 0..5, black lines), or a pattern surface (iHatch above 5). The engine draws
//   its own fallbacks with it; like the engine, the host calls the driver's DrvRealizeBrush for non-solid
//   brushes before drawing with them. The record that BRUSHOBJ_pvAllocRbrush gives the driver lives until
//   the brush is deleted.
XLATEOBJ* APIENTRY EngQoCreateXlate(const ULONG* srcPalette, ULONG cSrc);
VOID APIENTRY EngQoDeleteXlate(XLATEOBJ* pxlo);
PATHOBJ* APIENTRY EngQoCreatePath(const POINTFIX* points, ULONG count, BOOL closed);
VOID APIENTRY EngQoDeletePath(PATHOBJ* ppo);
BRUSHOBJ* APIENTRY EngQoCreateBrush(ULONG iSolidColor, ULONG iHatch, SURFOBJ* psoPattern);
VOID APIENTRY EngQoDeleteBrush(BRUSHOBJ* pbo);

#ifdef __cplusplus
}  // extern "C"

// Sizes of the records a driver and its host exchange (x64).
static_assert(sizeof(DRVFN) == 16 && sizeof(DRVENABLEDATA) == 16, "DRVFN, DRVENABLEDATA");
static_assert(sizeof(SURFOBJ) == 80 && offsetof(SURFOBJ, dhpdev) == 16 && offsetof(SURFOBJ, pvScan0) == 56 &&
              offsetof(SURFOBJ, iBitmapFormat) == 72, "SURFOBJ");
static_assert(sizeof(CLIPOBJ) == 24 && offsetof(CLIPOBJ, iDComplexity) == 20, "CLIPOBJ");
static_assert(sizeof(BRUSHOBJ) == 24 && sizeof(XLATEOBJ) == 24 && sizeof(PATHOBJ) == 8, "object records");
static_assert(offsetof(GDIINFO, ptlPhysOffset) == 88 && offsetof(GDIINFO, ciDevice) == 108 &&
              offsetof(GDIINFO, ulDevicePelsDPI) == 228 && sizeof(GDIINFO) == 320, "GDIINFO");
static_assert(sizeof(DEVINFO) == 312 && offsetof(DEVINFO, hpalDefault) == 296, "DEVINFO");
static_assert(sizeof(PERBANDINFO) == 20, "PERBANDINFO");
#endif
