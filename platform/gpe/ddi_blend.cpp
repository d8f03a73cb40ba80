// The DDI alpha-blend and gradient-fill entries. Both run through the
// device's blit routines, so a driver sees them as blits (alpha blends carry
// BLT_ALPHABLEND, gradients are solid fills of one column or row each).
#include <algorithm>

#include "platform/error.h"
#include "platform/gpe/color_masks.h"
#include "platform/gpe/ddi_internal.h"

namespace gpe_ddi {

BOOL DrvAlphaBlend(SURFOBJ* psoDst, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDst,
                   RECTL* prclSrc, BLENDOBJ* pBlendObj, PVOID) {
    if (!psoDst || !psoSrc || !prclDst || !prclSrc || !pBlendObj) return FALSE;
    const BLENDFUNCTION bf = pBlendObj->BlendFunction;
    // AlphaFormat may be 0 or AC_SRC_ALPHA. An empty or inverted source rectangle is an error,
    // while an empty destination further down counts as success with nothing drawn.
    if (bf.BlendOp != AC_SRC_OVER || bf.BlendFlags != 0 || bf.AlphaFormat > AC_SRC_ALPHA ||
        IsEmpty(*prclSrc)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    SurfaceRef dst(psoDst), src(psoSrc);
    Translation translation(pxlo);
    // Local copies, because parms holds pointers to rectangles and the caller's own should not be
    // exposed to the driver.
    RECTL dstRect = *prclDst, srcRect = *prclSrc;
    if (IsEmpty(dstRect)) return TRUE;
    GPEBltParms parms{};
    parms.pDst = dst.get();
    parms.pSrc = src.get();
    parms.prclDst = &dstRect;
    parms.prclSrc = &srcRect;
    parms.rop4 = 0xCCCC;
    parms.solidColor = kNoSolidColor;
    parms.bltFlags = BLT_ALPHABLEND;
    // Any difference in size makes this a stretch, which has RunBlt pass whole rectangles plus a
    // clip instead of cutting the source to match.
    if (srcRect.right - srcRect.left != dstRect.right - dstRect.left ||
        srcRect.bottom - srcRect.top != dstRect.bottom - dstRect.top)
        parms.bltFlags |= BLT_STRETCH;
    parms.blendFunction = bf;
    // Leaves pointers into translation in parms, so translation has to live until RunBlt returns.
    translation.Apply(&parms);
    return RunBlt(DeviceOf(psoDst), parms, pco);
}

namespace {

// Channel of a vertex colour (0x0000..0xFF00) at position t of n.
BYTE Lerp(USHORT a, USHORT b, LONG t, LONG n) {
    // Only the high byte counts, so 0xFF00 is 255. From 0x0000 to 0xFF00 with t = 1 and n = 3 the
    // result is 0 + 255 * 1 / 3 = 85. An n of 0 or less gives the first colour and avoids the
    // division.
    const long long ca = a >> 8, cb = b >> 8;
    return static_cast<BYTE>(n <= 0 ? ca : ca + (cb - ca) * t / n);
}

}  // namespace

BOOL DrvGradientFill(SURFOBJ* psoDst, CLIPOBJ* pco, XLATEOBJ*, TRIVERTEX* pVertex, ULONG nVertex,
                     PVOID pMesh, ULONG nMesh, RECTL* prclExtents, POINTL*, ULONG ulMode) {
    SurfaceRef dst(psoDst);
    GPE* gpe = DeviceOf(psoDst);
    if (!gpe || !dst.get() || !pVertex || !pMesh) return FALSE;
    if (ulMode != GRADIENT_FILL_RECT_H && ulMode != GRADIENT_FILL_RECT_V) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return FALSE;
    }
    const GPEFormatInfo* info = dst.get()->FormatPtr();
    if (info->maskCount < 3) {
        SetLastError(ERROR_NOT_SUPPORTED);  // palette destinations take no gradients here
        return FALSE;
    }
    const ULONG masks[4] = {info->masks[0], info->masks[1], info->masks[2],
                            info->maskCount > 3 ? info->masks[3] : 0};
    const auto* rects = static_cast<const GRADIENT_RECT*>(pMesh);
    const bool horizontal = ulMode == GRADIENT_FILL_RECT_H;
    BOOL ok = TRUE;
    for (ULONG m = 0; m < nMesh; ++m) {
        // Indices are checked as each rectangle comes up, so those before a bad one have already
        // been drawn when this returns FALSE.
        if (rects[m].UpperLeft >= nVertex || rects[m].LowerRight >= nVertex) return FALSE;
        TRIVERTEX a = pVertex[rects[m].UpperLeft], b = pVertex[rects[m].LowerRight];
        // The first vertex's colour belongs to the left (top) edge.
        if ((horizontal && a.x > b.x) || (!horizontal && a.y > b.y)) std::swap(a, b);
        // The swap orders the vertices along the gradient only; min and max still have to sort the
        // other axis.
        RECTL area{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
        if (prclExtents) area = Intersect(area, *prclExtents);
        // One less than the width or height, so that the last strip gets exactly b's colour: from
        // x = 0 to x = 4 the span is 3 and the columns use t = 0 to 3. A single strip has span 0
        // and takes a's colour.
        const LONG span = horizontal ? b.x - a.x - 1 : b.y - a.y - 1;
        const LONG from = horizontal ? area.left : area.top, to = horizontal ? area.right : area.bottom;
        for (LONG k = from; k < to; ++k) {
            // Counted from the vertex and not from the clipped area, so cutting by prclExtents
            // does not shift the colours.
            const LONG t = k - (horizontal ? a.x : a.y);
            const Argb c{Lerp(a.Alpha, b.Alpha, t, span), Lerp(a.Red, b.Red, t, span),
                         Lerp(a.Green, b.Green, t, span), Lerp(a.Blue, b.Blue, t, span)};
            RECTL strip = horizontal ? RECTL{k, area.top, k + 1, area.bottom}
                                     : RECTL{area.left, k, area.right, k + 1};
            GPEBltParms parms{};
            parms.pDst = dst.get();
            parms.prclDst = &strip;
            parms.rop4 = 0xF0F0;
            parms.solidColor = EncodeArgb(c, masks);
            // A failed strip is remembered in the result, but the remaining strips are still
            // drawn.
            if (!RunBlt(gpe, parms, pco)) ok = FALSE;
        }
    }
    return ok;
}

}  // namespace gpe_ddi
