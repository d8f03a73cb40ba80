// Helpers shared by the library's DDI entries (not for drivers).
#pragma once

#include <array>
#include <optional>
#include <vector>

#include "platform/gpe/ddi.h"
#include "platform/gpe/gpe.h"

namespace gpe_ddi {

EGPEFormat FormatFromBmf(ULONG iBitmapFormat);
ULONG BmfFromFormat(EGPEFormat format);

inline GPE* DeviceOf(const SURFOBJ* pso) { return pso ? static_cast<GPE*>(pso->dhpdev) : nullptr; }

// The GPESurf behind a SURFOBJ: the device's own surface, or a wrapper of an
// engine bitmap's pixels that lives as long as this object.
class SurfaceRef {
public:
    explicit SurfaceRef(const SURFOBJ* pso);
    GPESurf* get() const { return m_surf; }

private:
    std::optional<GPESurf> m_wrapper;
    GPESurf* m_surf = nullptr;
};

// Describes a device surface in a SURFOBJ.
void DescribeSurface(SURFOBJ* pso, GPESurf* surf, GPE* device, USHORT iType);

// The translation of one blit: a lookup table (always 256 entries, so a short
// table cannot be read past its end) or a converter between bit-field layouts.
class Translation : public ColorConverter {
public:
    explicit Translation(const XLATEOBJ* pxlo);
    void Apply(GPEBltParms* parms);
    ULONG Convert(ULONG color);

private:
    const XLATEOBJ* m_xlo = nullptr;
    bool m_table = false;
    bool m_convert = false;
    std::array<ULONG, 256> m_lookup{};
};

// The rectangles a clip leaves of `area` (ordered, non-empty).
std::vector<RECTL> ClipRects(const CLIPOBJ* pco, const RECTL& area);
RECTL Intersect(const RECTL& a, const RECTL& b);
bool IsEmpty(const RECTL& r);

// Runs one blit through the device: per clip rectangle BltPrepare, the routine
// it chose and BltComplete. prclDst, prclSrc and prclMask of parms describe
// the whole blit; FALSE when a routine fails.
BOOL RunBlt(GPE* gpe, GPEBltParms& parms, const CLIPOBJ* pco);

// Device-wide records the DDI keeps: the primary's SURFOBJ, the mode's
// palette and the gamma value.
// The record owns both: a device the graphics subsystem never disables (the
// usual case, it lives as long as the system) gives them back at exit.
struct DeviceRecord {
    DeviceRecord() = default;
    DeviceRecord(const DeviceRecord&) = delete;
    DeviceRecord& operator=(const DeviceRecord&) = delete;
    ~DeviceRecord();
    // Frees the primary's SURFOBJ and the palette.
    void Release();

    SURFOBJ* primary = nullptr;
    HPALETTE palette = nullptr;
    DWORD gamma = 1000;
};
DeviceRecord& RecordOf(GPE* gpe);
void DropRecord(GPE* gpe);

// The library's entries, in table order.
DHPDEV DrvEnablePDEV(ULONG iMonitor, DEVINFO* pdi);
void DrvDisablePDEV(DHPDEV dhpdev);
SURFOBJ* DrvEnableSurface(DHPDEV dhpdev, ULONG iModeId, DEVINFO* pdi);
void DrvDisableSurface(DHPDEV dhpdev);
SURFOBJ* DrvCreateDeviceBitmap(DHPDEV dhpdev, SIZEL sizl, ULONG iFormat);
void DrvDeleteDeviceBitmap(SURFOBJ* pso);
BOOL DrvRealizeBrush(BRUSHOBJ* pbo, SURFOBJ* psoTarget, SURFOBJ* psoPattern, SURFOBJ* psoMask,
                     XLATEOBJ* pxlo, ULONG iHatch);
void DrvUnrealizeBrush(BRUSHOBJ* pbo);
BOOL DrvBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
               RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush,
               ROP4 rop4);
BOOL DrvCopyBits(SURFOBJ* psoDst, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDst,
                 POINTL* pptlSrc);
BOOL DrvAnyBlt(SURFOBJ* psoDst, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
               RECTL* prclDst, RECTL* prclSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush,
               ROP4 rop4);
BOOL DrvTransparentBlt(SURFOBJ* psoDst, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo,
                       RECTL* prclDst, RECTL* prclSrc, ULONG iTransColor);
BOOL DrvPaint(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix);
BOOL DrvLineTo(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, LONG x1, LONG y1, LONG x2, LONG y2,
               RECTL* prclBounds, MIX mix);
BOOL DrvSetPalette(DHPDEV dhpdev, const PALETTEENTRY* pEntries, ULONG iStart, ULONG cColors);
ULONG DrvSetPointerShape(SURFOBJ* pso, SURFOBJ* psoMask, SURFOBJ* psoColor, XLATEOBJ* pxlo,
                         LONG xHot, LONG yHot, LONG x, LONG y, RECTL* prcl, FLONG fl);
void DrvMovePointer(SURFOBJ* pso, LONG x, LONG y, RECTL* prcl);
ULONG DrvGetModes(DHPDEV dhpdev, ULONG cModes, GPEMode* pModes);
BOOL DrvGetMasks(DHPDEV dhpdev, ULONG* pMasks);
int DrvEscape(SURFOBJ* pso, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut);
void DrvPowerHandler(DHPDEV dhpdev, BOOL bOff);
BOOL DrvContrastControl(DHPDEV dhpdev, ULONG cmd, ULONG* pValue);
BOOL DrvAlphaBlend(SURFOBJ* psoDst, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDst,
                   RECTL* prclSrc, BLENDOBJ* pBlendObj, PVOID pvReserved);
BOOL DrvGradientFill(SURFOBJ* psoDst, CLIPOBJ* pco, XLATEOBJ* pxlo, TRIVERTEX* pVertex,
                     ULONG nVertex, PVOID pMesh, ULONG nMesh, RECTL* prclExtents,
                     POINTL* pptlDitherOrg, ULONG ulMode);

}  // namespace gpe_ddi
