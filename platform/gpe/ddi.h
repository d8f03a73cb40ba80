// The DDI: the function table through which the graphics subsystem draws on a
// display driver, the records it passes, and the class library's routine that
// fills the table for a driver built on GPE.
//
// A driver's DrvEnableDriver export passes its four arguments to
// GPEEnableDriver. The library's entries find the device through the
// per-monitor getter the driver installed (RegisterGetGPEPerCard) or,
// without one and for monitor 123, through the driver's GetGPE(); they turn
// each request into GPEBltParms / GPELineParms and call the device's
// BltPrepare, the routine it left in pBlt, and BltComplete (Line and pLine
// for lines), once per clip rectangle.
#pragma once

#include "platform/gpe/blt_parms.h"
#include "platform/gpe/gpe_mode.h"
#include "platform/gpe/palette.h"

class GPE;

using DHPDEV = void*;  // a device: the GPE object
using DHSURF = void*;  // a device surface: a GPESurf object
using SIZEL = SIZE;
using ROP4 = ULONG;
using MIX = ULONG;
using FLONG = ULONG;
using PFN = FARPROC;

// Bitmap formats (SURFOBJ::iBitmapFormat).
constexpr ULONG BMF_1BPP = 1;
constexpr ULONG BMF_4BPP = 2;
constexpr ULONG BMF_8BPP = 3;
constexpr ULONG BMF_16BPP = 4;
constexpr ULONG BMF_24BPP = 5;
constexpr ULONG BMF_32BPP = 6;

// SURFOBJ::iType.
constexpr USHORT STYPE_BITMAP = 0;     // engine bitmap: pixels at pvScan0, no device surface
constexpr USHORT STYPE_DEVICE = 1;     // the device's primary surface
constexpr USHORT STYPE_DEVBITMAP = 3;  // a bitmap the device made

struct SURFOBJ {
    DHSURF dhsurf;  // the device surface (GPESurf*); null for an engine bitmap
    DHPDEV dhpdev;  // the device that draws on it
    SIZEL sizlBitmap;
    PVOID pvScan0;  // first byte of the top row
    LONG lDelta;    // bytes from one row to the next; negative for bottom-up bitmaps
    ULONG iBitmapFormat;
    USHORT iType;
    USHORT fjBitmap;
};

// Clip complexity.
constexpr BYTE DC_TRIVIAL = 0;  // nothing clipped
constexpr BYTE DC_RECT = 1;     // clipped to rclBounds
constexpr BYTE DC_COMPLEX = 3;  // clipped to the union of prclRects (within rclBounds)

struct CLIPOBJ {
    RECTL rclBounds;
    BYTE iDComplexity;
    ULONG cRects;  // DC_COMPLEX
    const RECTL* prclRects;
};

// XLATEOBJ::flXlate.
constexpr FLONG XO_TRIVIAL = 0x1;  // colours pass unchanged
constexpr FLONG XO_TABLE = 0x2;    // pulXlate maps source indices

// A colour translation from the source's palette to the destination's:
// trivial, a table for palette sources, or between two bit-field layouts.
struct XLATEOBJ {
    FLONG flXlate;
    USHORT iSrcType;  // PAL_INDEXED or PAL_BITFIELDS
    USHORT iDstType;
    ULONG cEntries;
    ULONG* pulXlate;
    ULONG aulSrcMasks[3];  // bit fields: red, green, blue
    ULONG aulDstMasks[3];
};

// A brush: a solid colour in the destination's layout, or (iSolidColor
// 0xFFFFFFFF) the pattern DrvRealizeBrush realised into pvRbrush.
struct BRUSHOBJ {
    ULONG iSolidColor;
    PVOID pvRbrush;
};

struct BLENDOBJ {
    BLENDFUNCTION BlendFunction;
};

struct TRIVERTEX {
    LONG x;
    LONG y;
    USHORT Red;  // 0x0000..0xFF00
    USHORT Green;
    USHORT Blue;
    USHORT Alpha;
};
struct GRADIENT_RECT {
    ULONG UpperLeft;
    ULONG LowerRight;
};
constexpr ULONG GRADIENT_FILL_RECT_H = 0x0;
constexpr ULONG GRADIENT_FILL_RECT_V = 0x1;
constexpr ULONG GRADIENT_FILL_TRIANGLE = 0x2;

struct DEVINFO {
    FLONG flGraphicsCaps;
    ULONG cModes;
    HPALETTE hpalDefault;  // made by the mode set: indexed at 8 bpp, else bit fields
    ULONG cxScreen;
    ULONG cyScreen;
    ULONG iBitmapFormat;
};

// Escapes the library answers itself: the gamma value of the display, in
// thousandths (1000 = linear), read or set through one DWORD.
constexpr ULONG GETGAMMAVALUE = 6201;
constexpr ULONG SETGAMMAVALUE = 6202;
// Asks whether the escape code in the first input DWORD is supported; the
// driver answers it.
constexpr ULONG QUERYESCSUPPORT = 8;

// DrvSetPointerShape results.
constexpr ULONG SPS_DECLINE = 0;
constexpr ULONG SPS_ACCEPT_NOEXCLUDE = 1;

// Table indices.
enum : ULONG {
    INDEX_DrvEnablePDEV = 0,
    INDEX_DrvDisablePDEV,
    INDEX_DrvEnableSurface,
    INDEX_DrvDisableSurface,
    INDEX_DrvCreateDeviceBitmap,
    INDEX_DrvDeleteDeviceBitmap,
    INDEX_DrvRealizeBrush,
    INDEX_DrvUnrealizeBrush,
    INDEX_DrvBitBlt,
    INDEX_DrvCopyBits,
    INDEX_DrvAnyBlt,
    INDEX_DrvTransparentBlt,
    INDEX_DrvPaint,
    INDEX_DrvLineTo,
    INDEX_DrvSetPalette,
    INDEX_DrvSetPointerShape,
    INDEX_DrvMovePointer,
    INDEX_DrvGetModes,
    INDEX_DrvGetMasks,
    INDEX_DrvEscape,
    INDEX_DrvPowerHandler,
    INDEX_DrvContrastControl,
    INDEX_DrvAlphaBlend,
    INDEX_DrvGradientFill,
    INDEX_DRV_COUNT,
};

// The entries' types, in table order.
using PFN_DrvEnablePDEV = DHPDEV (*)(ULONG iMonitor, DEVINFO* pdi);
using PFN_DrvDisablePDEV = void (*)(DHPDEV dhpdev);
// Sets mode iModeId (GPE::SetMode) and describes the primary surface; null
// when the mode set fails or leaves no primary.
using PFN_DrvEnableSurface = SURFOBJ* (*)(DHPDEV dhpdev, ULONG iModeId, DEVINFO* pdi);
using PFN_DrvDisableSurface = void (*)(DHPDEV dhpdev);
// A bitmap in the device's memory (preferred video memory); null when the
// device cannot make one.
using PFN_DrvCreateDeviceBitmap = SURFOBJ* (*)(DHPDEV dhpdev, SIZEL sizl, ULONG iFormat);
using PFN_DrvDeleteDeviceBitmap = void (*)(SURFOBJ* pso);
using PFN_DrvRealizeBrush = BOOL (*)(BRUSHOBJ* pbo, SURFOBJ* psoTarget, SURFOBJ* psoPattern,
                                     SURFOBJ* psoMask, XLATEOBJ* pxlo, ULONG iHatch);
using PFN_DrvUnrealizeBrush = void (*)(BRUSHOBJ* pbo);
using PFN_DrvBitBlt = BOOL (*)(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                               XLATEOBJ* pxlo, RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask,
                               BRUSHOBJ* pbo, POINTL* pptlBrush, ROP4 rop4);
using PFN_DrvCopyBits = BOOL (*)(SURFOBJ* psoDst, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo,
                                 RECTL* prclDst, POINTL* pptlSrc);
// Any blit, stretched when the rectangles differ in size.
using PFN_DrvAnyBlt = BOOL (*)(SURFOBJ* psoDst, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                               XLATEOBJ* pxlo, RECTL* prclDst, RECTL* prclSrc, POINTL* pptlMask,
                               BRUSHOBJ* pbo, POINTL* pptlBrush, ROP4 rop4);
// A copy that skips source pixels whose translated colour is iTransColor.
using PFN_DrvTransparentBlt = BOOL (*)(SURFOBJ* psoDst, SURFOBJ* psoSrc, CLIPOBJ* pco,
                                       XLATEOBJ* pxlo, RECTL* prclDst, RECTL* prclSrc,
                                       ULONG iTransColor);
// Fills the clip area with the brush; mix holds ROP2 codes (low byte used).
using PFN_DrvPaint = BOOL (*)(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg,
                              MIX mix);
// A solid line from (x1, y1) to (x2, y2), the end point excluded.
using PFN_DrvLineTo = BOOL (*)(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, LONG x1, LONG y1,
                               LONG x2, LONG y2, RECTL* prclBounds, MIX mix);
using PFN_DrvSetPalette = BOOL (*)(DHPDEV dhpdev, const PALETTEENTRY* pEntries, ULONG iStart,
                                   ULONG cColors);
using PFN_DrvSetPointerShape = ULONG (*)(SURFOBJ* pso, SURFOBJ* psoMask, SURFOBJ* psoColor,
                                         XLATEOBJ* pxlo, LONG xHot, LONG yHot, LONG x, LONG y,
                                         RECTL* prcl, FLONG fl);
using PFN_DrvMovePointer = void (*)(SURFOBJ* pso, LONG x, LONG y, RECTL* prcl);
// Copies up to cModes modes (pModes may be null) and returns the device's count.
using PFN_DrvGetModes = ULONG (*)(DHPDEV dhpdev, ULONG cModes, GPEMode* pModes);
using PFN_DrvGetMasks = BOOL (*)(DHPDEV dhpdev, ULONG* pMasks);
using PFN_DrvEscape = int (*)(SURFOBJ* pso, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut,
                              PVOID pvOut);
using PFN_DrvPowerHandler = void (*)(DHPDEV dhpdev, BOOL bOff);
using PFN_DrvContrastControl = BOOL (*)(DHPDEV dhpdev, ULONG cmd, ULONG* pValue);
// The eighth argument is passed on unchanged; the library's blend does not use it.
using PFN_DrvAlphaBlend = BOOL (*)(SURFOBJ* psoDst, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo,
                                   RECTL* prclDst, RECTL* prclSrc, BLENDOBJ* pBlendObj,
                                   PVOID pvReserved);
using PFN_DrvGradientFill = BOOL (*)(SURFOBJ* psoDst, CLIPOBJ* pco, XLATEOBJ* pxlo,
                                     TRIVERTEX* pVertex, ULONG nVertex, PVOID pMesh, ULONG nMesh,
                                     RECTL* prclExtents, POINTL* pptlDitherOrg, ULONG ulMode);

struct DRVFN {
    ULONG iFunc;
    PFN pfn;
};

struct DRVENABLEDATA {
    ULONG iDriverVersion;
    ULONG c;
    DRVFN* pdrvfn;
};

constexpr ULONG DDI_DRIVER_VERSION = 0x00020000;

// The graphics subsystem's own callbacks; the stand-in library takes them and
// does not call them.
using PENGCALLBACKS = void*;

// The display driver's exports that the graphics subsystem calls first:
// DisplayInit(instance name or null, monitor count) -> 1, then
// DrvEnableDriver, which hands its arguments to GPEEnableDriver.
using PFN_DisplayInit = BOOL (*)(LPCWSTR pszInstance, DWORD cMonitors);
using PFN_DrvEnableDriver = BOOL (*)(ULONG iEngineVersion, ULONG cj, DRVENABLEDATA* pded,
                                     PENGCALLBACKS pEngCallbacks);

// Fills *pded with the library's table (which stays the library's: a later
// change to an entry through GPEDdiEntry is seen by the caller). FALSE when
// pded is null or cj is smaller than DRVENABLEDATA.
BOOL GPEEnableDriver(ULONG iEngineVersion, ULONG cj, DRVENABLEDATA* pded,
                     PENGCALLBACKS pEngCallbacks);

// The entry of the library's table with that index, for a driver that puts
// its own routine there (and keeps the library's to call on); null for an
// unknown index.
PFN* GPEDdiEntry(ULONG iFunc);

// Installs the driver's per-monitor device getter; null removes it.
using PFN_GetGPEPerCard = GPE* (*)(int iMonitor);
void RegisterGetGPEPerCard(PFN_GetGPEPerCard getter);
// The device of a monitor: GetGPE() without a getter or for monitor 123,
// else the getter's answer (which may be null).
GPE* GetGPEPerCard(int iMonitor);
constexpr int kGetGPEMonitor = 123;
