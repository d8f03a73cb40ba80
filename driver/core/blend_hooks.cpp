#include "driver/core/blend_hooks.h"

#include <algorithm>

#include "driver/3dutils/present3d.h"
#include "driver/core/hw_globals.h"
#include "platform/error.h"
#include "platform/gpe/gpe_surf.h"

namespace {

PFN_DrvAlphaBlend SavedAlphaBlend;
PFN_DrvGradientFill SavedGradientFill;

bool WellOrdered(const RECTL& r) { return r.right >= r.left && r.bottom >= r.top; }
bool Empty(const RECTL& r) { return r.right <= r.left || r.bottom <= r.top; }
LONG Width(const RECTL& r) { return r.right - r.left; }
LONG Height(const RECTL& r) { return r.bottom - r.top; }

RECTL Intersect(const RECTL& a, const RECTL& b) {
    return RECTL{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                 std::min(a.bottom, b.bottom)};
}

bool Inside(const RECTL& r, LONG width, LONG height) {
    return r.left >= 0 && r.top >= 0 && r.right <= width && r.bottom <= height;
}

bool SameSurface(const SURFOBJ* a, const SURFOBJ* b) { return a == b || (a->dhsurf && a->dhsurf == b->dhsurf); }

// A surface the driver made, in video memory, that the present's words can
// describe: 12-bit sizes, a pitch field of 32-byte units below 16 KB and a
// base in 256-byte units. A driver surface in system memory has no offset
// the engine could use.
const GPESurf* PresentableSurface(const SURFOBJ* pso) {
    if (!pso->dhsurf || pso->iType == STYPE_BITMAP) return nullptr;
    const auto* surf = static_cast<const GPESurf*>(pso->dhsurf);
    if (!surf->InVideoMemory()) return nullptr;
    const auto stride = static_cast<DWORD>(surf->Stride());
    if (surf->Width() <= 0 || surf->Height() <= 0 || static_cast<DWORD>(surf->Width()) > PRESENT_MAX_EXTENT ||
        static_cast<DWORD>(surf->Height()) > PRESENT_MAX_EXTENT || surf->Stride() <= 0 || stride > 0x3FFF ||
        stride % 32 || surf->OffsetInVideoMemory() % 256)
        return nullptr;
    return surf;
}

BlendSurface Describe(const GPESurf* surf, DWORD formatCode) {
    return BlendSurface{surf->OffsetInVideoMemory(), static_cast<DWORD>(surf->Stride()),
                        static_cast<DWORD>(surf->Width()), static_cast<DWORD>(surf->Height()), formatCode};
}

// Colours pass unchanged, or between two bit-field layouts the format codes name.
bool PlainTranslation(const XLATEOBJ* pxlo) {
    if (!pxlo || (pxlo->flXlate & XO_TRIVIAL)) return true;
    return pxlo->flXlate == 0 && pxlo->iSrcType == PAL_BITFIELDS && pxlo->iDstType == PAL_BITFIELDS;
}

// True when the blend went to the 3D engine.
bool Accelerate(SURFOBJ* psoDst, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDst, RECTL* prclSrc,
                BLENDOBJ* pBlendObj) {
    if (!psoDst || !psoSrc || !prclDst || !prclSrc || !pBlendObj) return false;
    // The engine only composites source over destination; any other
    // operation is the library's to refuse.
    if (pBlendObj->BlendFunction.BlendOp != AC_SRC_OVER) return false;
    if (!CheckAlphaBlendArgs(psoDst, psoSrc, pco, pxlo, prclDst, prclSrc, pBlendObj)) return false;
    // The hook is installed before any device exists, and chips without the
    // newer 3D core have no present.
    if (!Blitter3DInstance || !Blitter3DInstance->present) return false;
    const DWORD dstCode = BlendFormatCode(psoDst->iBitmapFormat);
    const DWORD srcCode = BlendFormatCode(psoSrc->iBitmapFormat);
    if (dstCode == BLEND_FORMAT_NONE || srcCode == BLEND_FORMAT_NONE) return false;
    const GPESurf* dst = PresentableSurface(psoDst);
    const GPESurf* src = PresentableSurface(psoSrc);
    if (!dst || !src) return false;
    // The engine writes wherever the triangle and the clip meet; a
    // destination rectangle reaching outside its surface is the library's.
    if (!Inside(*prclDst, dst->Width(), dst->Height())) return false;
    if (!PlainTranslation(pxlo)) return false;

    RECTL clip = *prclDst;
    if (pco && pco->iDComplexity == DC_RECT) clip = pco->rclBounds;
    else if (pco && pco->iDComplexity != DC_TRIVIAL) return false;
    clip = Intersect(clip, *prclDst);
    if (Empty(clip)) return false;

    SubmitAlphaBlend(Describe(src, srcCode), Describe(dst, dstCode), *prclSrc, *prclDst, clip,
                     pBlendObj->BlendFunction);
    return true;
}

Blt3DRect ToBlt3DRect(const RECTL& r) { return Blt3DRect{r.left, r.top, r.right, r.bottom}; }

Present3DSurface ToPresentSurface(const BlendSurface& s, const RECTL& rect) {
    return Present3DSurface{1, 0, static_cast<DWORD>(Width(rect)), static_cast<DWORD>(Height(rect)),
                            s.width, s.height, s.stride, s.formatCode, 0};
}

}  // namespace

void InstallBlendHooks() {
    PFN* blend = GPEDdiEntry(INDEX_DrvAlphaBlend);
    PFN* gradient = GPEDdiEntry(INDEX_DrvGradientFill);
    const auto blendHook = reinterpret_cast<PFN>(&AcceleratedAlphaBlend);
    const auto gradientHook = reinterpret_cast<PFN>(&AcceleratedGradientFill);
    // Saving our own hook would make it call itself.
    if (blend && *blend != blendHook) {
        SavedAlphaBlend = reinterpret_cast<PFN_DrvAlphaBlend>(*blend);
        *blend = blendHook;
    }
    if (gradient && *gradient != gradientHook) {
        SavedGradientFill = reinterpret_cast<PFN_DrvGradientFill>(*gradient);
        *gradient = gradientHook;
    }
}

BOOL AcceleratedAlphaBlend(SURFOBJ* psoDst, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDst,
                           RECTL* prclSrc, BLENDOBJ* pBlendObj, PVOID pvReserved) {
    if (Accelerate(psoDst, psoSrc, pco, pxlo, prclDst, prclSrc, pBlendObj)) return TRUE;
    return SavedAlphaBlend ? SavedAlphaBlend(psoDst, psoSrc, pco, pxlo, prclDst, prclSrc, pBlendObj, pvReserved)
                           : FALSE;
}

BOOL AcceleratedGradientFill(SURFOBJ* psoDst, CLIPOBJ* pco, XLATEOBJ* pxlo, TRIVERTEX* pVertex, ULONG nVertex,
                             PVOID pMesh, ULONG nMesh, RECTL* prclExtents, POINTL* pptlDitherOrg, ULONG ulMode) {
    return SavedGradientFill ? SavedGradientFill(psoDst, pco, pxlo, pVertex, nVertex, pMesh, nMesh, prclExtents,
                                                 pptlDitherOrg, ulMode)
                             : FALSE;
}

int CheckAlphaBlendArgs(const SURFOBJ* psoDst, const SURFOBJ* psoSrc, const CLIPOBJ*, const XLATEOBJ*,
                        const RECTL* prclDst, const RECTL* prclSrc, const BLENDOBJ* pBlendObj) {
    const BLENDFUNCTION& bf = pBlendObj->BlendFunction;
    if (bf.BlendFlags != 0 || bf.AlphaFormat > AC_SRC_ALPHA ||
        (bf.AlphaFormat == AC_SRC_ALPHA && psoSrc->iBitmapFormat != BMF_32BPP)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const RECTL& d = *prclDst;
    const RECTL& s = *prclSrc;
    if (!Inside(s, psoSrc->sizlBitmap.cx, psoSrc->sizlBitmap.cy) || !WellOrdered(s) || !WellOrdered(d)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (Width(s) != Width(d) || Height(s) != Height(d)) return 1;
    if (Empty(s) || Empty(d)) return 1;
    if (!SameSurface(psoDst, psoSrc)) return 1;
    if (Empty(Intersect(s, d))) return 1;
    // One surface, overlapping: the engine reads ahead of its writes only
    // when the destination does not lie below (or level and right of) the source.
    if (d.top > s.top) return 0;
    if (d.top < s.top) return 1;
    return d.left <= s.left ? 1 : 0;
}

DWORD BlendFormatCode(ULONG iBitmapFormat) {
    switch (iBitmapFormat) {
        case BMF_16BPP: return PRESENT_FORMAT_565;
        case BMF_32BPP: return PRESENT_FORMAT_8888;
        default: return BLEND_FORMAT_NONE;
    }
}

void SubmitAlphaBlend(const BlendSurface& source, const BlendSurface& destination, const RECTL& sourceRect,
                      const RECTL& destinationRect, const RECTL& clip, BLENDFUNCTION blend) {
    const Present3DSurface src = ToPresentSurface(source, sourceRect);
    const Present3DSurface dst = ToPresentSurface(destination, destinationRect);
    const Blt3DRect srcRect = ToBlt3DRect(sourceRect), dstRect = ToBlt3DRect(destinationRect),
                    clipRect = ToBlt3DRect(clip);
    const Present3DParams params{&src,     &dst, source.offset, destination.offset, &srcRect, &dstRect, &clipRect,
                                 0,        0,    1,             PRESENT_OPERATION_ALPHA_BLEND,
                                 blend.SourceConstantAlpha, blend.AlphaFormat == AC_SRC_ALPHA ? 1u : 0u};
    Blitter3DInstance->present(&params);
}
