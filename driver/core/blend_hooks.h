// The accelerated alpha blend and gradient fill put into the class library's
// DDI table when SilverlightHWAccelerated is set. The alpha blend sends plain
// copies with constant or per-pixel alpha between 16- and 32-bit surfaces in
// video memory to the 3D engine's present; everything else, and the gradient
// fill, goes to the class library's own entries.
#pragma once

#include "platform/gpe/ddi.h"

// Saves the library's alpha-blend and gradient-fill entries and puts the
// driver's own in their slots. A second call keeps the first saved entries.
void InstallBlendHooks();

BOOL AcceleratedAlphaBlend(SURFOBJ* psoDst, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDst,
                           RECTL* prclSrc, BLENDOBJ* pBlendObj, PVOID pvReserved);
// The library's gradient fill with the same arguments.
BOOL AcceleratedGradientFill(SURFOBJ* psoDst, CLIPOBJ* pco, XLATEOBJ* pxlo, TRIVERTEX* pVertex, ULONG nVertex,
                             PVOID pMesh, ULONG nMesh, RECTL* prclExtents, POINTL* pptlDitherOrg, ULONG ulMode);

// 1 when the 3D engine may do the blend, 0 otherwise (with last error 87
// for a blend function or source rectangle the platform does not accept).
int CheckAlphaBlendArgs(const SURFOBJ* psoDst, const SURFOBJ* psoSrc, const CLIPOBJ* pco, const XLATEOBJ* pxlo,
                        const RECTL* prclDst, const RECTL* prclSrc, const BLENDOBJ* pBlendObj);

constexpr DWORD BLEND_FORMAT_NONE = 0xFFFFFFFF;
// The present's format code of a bitmap format: 16 and 32 bits per pixel only.
DWORD BlendFormatCode(ULONG iBitmapFormat);

// What the present needs of one surface.
struct BlendSurface {
    DWORD offset;  // in video memory
    DWORD stride;
    DWORD width;  // allocated size
    DWORD height;
    DWORD formatCode;
};

// Describes both surfaces and calls the 3D blitter's present once for the
// clip rectangle (inside the destination rectangle, not empty).
void SubmitAlphaBlend(const BlendSurface& source, const BlendSurface& destination, const RECTL& sourceRect,
                      const RECTL& destinationRect, const RECTL& clip, BLENDFUNCTION blend);
