// DDI blit entries: each becomes one GPEBltParms run through the device.
#include <algorithm>
#include <cstring>

#include "platform/gpe/color_masks.h"
#include "platform/gpe/ddi_internal.h"
#include "platform/gpe/pixel.h"

namespace gpe_ddi {

// Settles on one of three ways: no change, a lookup table, or conversion between bit-field
// layouts. The record is kept by pointer for Convert, so it must outlive this object.
Translation::Translation(const XLATEOBJ* pxlo) : m_xlo(pxlo) {
    if (!pxlo || (pxlo->flXlate & XO_TRIVIAL)) return;
    if ((pxlo->flXlate & XO_TABLE) && pxlo->pulXlate) {
        m_table = true;
        std::copy_n(pxlo->pulXlate, std::min<ULONG>(pxlo->cEntries, 256), m_lookup.begin());
        return;
    }
    // Equal masks need no conversion, which spares the blit a call for pixels that would come out
    // the same.
    m_convert = pxlo->iSrcType == PAL_BITFIELDS && pxlo->iDstType == PAL_BITFIELDS &&
                !std::equal(pxlo->aulSrcMasks, pxlo->aulSrcMasks + 3, pxlo->aulDstMasks);
}

// The blit parameters receive pointers to this object and its table, so it must neither move nor
// be destroyed before the blit ends. With no translation both fields stay as they were.
void Translation::Apply(GPEBltParms* parms) {
    if (m_table) {
        parms->pLookup = m_lookup.data();
    } else if (m_convert) {
        parms->pConvert = static_cast<ULONG (ColorConverter::*)(ULONG)>(&Translation::Convert);
        parms->pColorConverter = this;
    }
}

ULONG Translation::Convert(ULONG color) {
    // The record has no alpha mask, so the fourth entry is 0 in both layouts.
    const ULONG src[4] = {m_xlo->aulSrcMasks[0], m_xlo->aulSrcMasks[1], m_xlo->aulSrcMasks[2], 0};
    const ULONG dst[4] = {m_xlo->aulDstMasks[0], m_xlo->aulDstMasks[1], m_xlo->aulDstMasks[2], 0};
    return EncodeArgb(DecodeArgb(color, src), dst);
}

// Rectangles that do not meet give an inverted result: 0 to 10 against 20 to 30 yields left 20 and
// right 10. IsEmpty recognises this, so test with it before using the result.
RECTL Intersect(const RECTL& a, const RECTL& b) {
    return RECTL{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                 std::min(a.bottom, b.bottom)};
}

bool IsEmpty(const RECTL& r) { return r.right <= r.left || r.bottom <= r.top; }

// Gives the visible pieces of area, with empty ones dropped. An empty list means nothing is to be
// drawn, which is also what a complex clip without rectangles produces.
std::vector<RECTL> ClipRects(const CLIPOBJ* pco, const RECTL& area) {
    std::vector<RECTL> out;
    auto add = [&](const RECTL& r) {
        const RECTL c = Intersect(r, area);
        if (!IsEmpty(c)) out.push_back(c);
    };
    if (!pco || pco->iDComplexity == DC_TRIVIAL) {
        add(area);
    } else if (pco->iDComplexity == DC_RECT) {
        add(pco->rclBounds);
    } else {
        for (ULONG i = 0; pco->prclRects && i < pco->cRects; ++i)
            add(Intersect(pco->prclRects[i], pco->rclBounds));
    }
    return out;
}

namespace {

RECTL Offset(const RECTL& r, LONG dx, LONG dy) {
    return RECTL{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

// Compares the buffers and not the objects, since two surface objects can describe the same
// pixels.
bool SameMemory(const GPESurf* a, const GPESurf* b) {
    return a && b && a->Buffer() == b->Buffer();
}

}  // namespace

// Runs BltPrepare, the chosen routine and BltComplete once for each visible piece. The rectangle
// pointers in parms are redirected to locals meanwhile and put back at the end. When everything is
// clipped away, the device is not called and the result is TRUE.
BOOL RunBlt(GPE* gpe, GPEBltParms& parms, const CLIPOBJ* pco) {
    if (!gpe || !parms.pDst || !parms.prclDst) return FALSE;
    // Copied before the loop because the pointers in parms are changed for each piece.
    const RECTL dst = *parms.prclDst;
    const RECTL src = parms.prclSrc ? *parms.prclSrc : dst;
    const RECTL mask = parms.prclMask ? *parms.prclMask : dst;
    RECTL* const dstOut = parms.prclDst;
    RECTL* const srcOut = parms.prclSrc;
    RECTL* const maskOut = parms.prclMask;
    const bool stretch = parms.bltFlags & BLT_STRETCH;
    BOOL ok = TRUE;
    for (RECTL sub : ClipRects(pco, dst)) {
        RECTL subSrc = src, subMask = mask, subDst = dst;
        if (stretch) {
            // The mapping needs the whole rectangles; the clip limits the pixels.
            parms.prclDst = &subDst;
            parms.prclClip = &sub;
        } else {
            // Without stretching, source and mask move by the same distance as the piece. For a
            // destination starting at (10, 10), a source at (0, 0) and a piece at (20, 15), dx is
            // 10 and dy is 5, so the source part starts at (10, 5) and takes the piece's size.
            const LONG dx = sub.left - dst.left, dy = sub.top - dst.top;
            subSrc = Offset(src, dx, dy);
            subSrc.right = subSrc.left + (sub.right - sub.left);
            subSrc.bottom = subSrc.top + (sub.bottom - sub.top);
            subMask = Offset(mask, dx, dy);
            subMask.right = subMask.left + (sub.right - sub.left);
            subMask.bottom = subMask.top + (sub.bottom - sub.top);
            parms.prclDst = &sub;
            parms.prclClip = nullptr;
        }
        parms.prclSrc = srcOut ? &subSrc : nullptr;
        parms.prclMask = maskOut ? &subMask : nullptr;
        // A copy within one surface runs away from the part it overwrites.
        parms.xPositive = parms.yPositive = 1;
        if (parms.pSrc && SameMemory(parms.pSrc, parms.pDst)) {
            // Moving pixels right by 5 within one surface has destination left 5 and source left
            // 0, so xPositive becomes 0 and columns go from right to left. Going the other way
            // would overwrite source pixels before they were read. Rows follow the same rule.
            parms.xPositive = parms.prclDst->left <= subSrc.left;
            parms.yPositive = parms.prclDst->top <= subSrc.top;
        }
        // Set again for each piece, because BltPrepare may have put another routine here for the
        // previous one.
        parms.pBlt = &GPE::EmulatedBlt;
        gpe->BltPrepare(&parms);
        // A negative code marks failure, but BltComplete still follows to match BltPrepare, and
        // the other pieces are still drawn.
        if ((gpe->*parms.pBlt)(&parms) < 0) ok = FALSE;
        gpe->BltComplete(&parms);
    }
    // The redirected pointers refer to loop locals that no longer exist, so the caller's must be
    // restored.
    parms.prclDst = dstOut;
    parms.prclSrc = srcOut;
    parms.prclMask = maskOut;
    return ok;
}

namespace {

// What every blit entry shares: surfaces, brush, translation, rectangles.
struct BltRequest {
    // parms points at the other members of this struct, so a request has to stay where it was
    // built; a copy would still point into the original.
    SurfaceRef dst, src, mask;
    Translation translation;
    RECTL dstRect{}, srcRect{}, maskRect{};
    POINTL brushOrg{};
    GPEBltParms parms{};

    BltRequest(SURFOBJ* psoDst, SURFOBJ* psoSrc, SURFOBJ* psoMask, XLATEOBJ* pxlo)
        : dst(psoDst), src(psoSrc), mask(psoMask), translation(pxlo) {
        parms.pDst = dst.get();
        parms.pSrc = src.get();
        parms.pMask = mask.get();
        parms.solidColor = kNoSolidColor;
        translation.Apply(&parms);
    }

    void SetBrush(const BRUSHOBJ* pbo, const POINTL* pptlBrush) {
        // A colour of kNoSolidColor means the brush is a pattern, taken from the realised surface
        // in pvRbrush. With no brush at all neither field is set.
        if (pbo && pbo->iSolidColor != kNoSolidColor) {
            parms.solidColor = pbo->iSolidColor;
        } else if (pbo) {
            parms.pBrush = static_cast<GPESurf*>(pbo->pvRbrush);
        }
        if (pptlBrush) {
            brushOrg = *pptlBrush;
            parms.pptlBrush = &brushOrg;
        }
    }

    void SetRects(const RECTL& d, const RECTL* s, const POINTL* maskOrg) {
        dstRect = d;
        parms.prclDst = &dstRect;
        // A source rectangle is ignored when there is no source surface. DrvBitBlt relies on this,
        // as it passes one even for plain fills.
        if (s && parms.pSrc) {
            srcRect = *s;
            parms.prclSrc = &srcRect;
            if (srcRect.right - srcRect.left != d.right - d.left ||
                srcRect.bottom - srcRect.top != d.bottom - d.top)
                parms.bltFlags |= BLT_STRETCH;
        }
        if (parms.pMask) {
            const POINTL m = maskOrg ? *maskOrg : POINTL{0, 0};
            // The mask covers the source when there is one, so it has the source's size even in a
            // stretch. A 10 by 10 source drawn at 20 by 20 with mask origin (3, 4) uses mask
            // pixels (3, 4) to (13, 14).
            const RECTL& sized = parms.prclSrc ? srcRect : dstRect;
            maskRect = RECTL{m.x, m.y, m.x + (sized.right - sized.left), m.y + (sized.bottom - sized.top)};
            parms.prclMask = &maskRect;
        }
    }

    BOOL Run(SURFOBJ* psoDst, const CLIPOBJ* pco) {
        GPE* gpe = DeviceOf(psoDst);
        // An empty rectangle on a real surface is success with nothing to do; a missing
        // destination surface is failure.
        if (!parms.pDst || IsEmpty(dstRect)) return parms.pDst != nullptr;
        return RunBlt(gpe, parms, pco);
    }
};

RECTL FromPoint(const POINTL* pt, const RECTL& size) {
    const POINTL p = pt ? *pt : POINTL{0, 0};
    return RECTL{p.x, p.y, p.x + (size.right - size.left), p.y + (size.bottom - size.top)};
}

}  // namespace

BOOL DrvBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
               RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush,
               ROP4 rop4) {
    if (!prclTrg) return FALSE;
    BltRequest req(psoTrg, psoSrc, psoMask, pxlo);
    // The low 16 bits hold two ROP3 codes, one per byte; anything above them is dropped.
    req.parms.rop4 = rop4 & 0xFFFF;
    req.SetBrush(pbo, pptlBrush);
    // The source takes the target's size, so this entry never sets BLT_STRETCH. A null point means
    // the origin.
    const RECTL src = FromPoint(pptlSrc, *prclTrg);
    req.SetRects(*prclTrg, &src, pptlMask);
    return req.Run(psoTrg, pco);
}

BOOL DrvCopyBits(SURFOBJ* psoDst, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDst,
                 POINTL* pptlSrc) {
    return DrvBitBlt(psoDst, psoSrc, nullptr, pco, pxlo, prclDst, pptlSrc, nullptr, nullptr,
                     nullptr, 0xCCCC);
}

BOOL DrvAnyBlt(SURFOBJ* psoDst, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
               RECTL* prclDst, RECTL* prclSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush,
               ROP4 rop4) {
    if (!prclDst) return FALSE;
    BltRequest req(psoDst, psoSrc, psoMask, pxlo);
    req.parms.rop4 = rop4 & 0xFFFF;
    req.SetBrush(pbo, pptlBrush);
    // Unlike DrvBitBlt, the source has a rectangle of its own, and a different size turns the
    // request into a stretch.
    req.SetRects(*prclDst, prclSrc, pptlMask);
    return req.Run(psoDst, pco);
}

BOOL DrvTransparentBlt(SURFOBJ* psoDst, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo,
                       RECTL* prclDst, RECTL* prclSrc, ULONG iTransColor) {
    if (!prclDst || !prclSrc || !psoSrc) return FALSE;
    BltRequest req(psoDst, psoSrc, nullptr, pxlo);
    req.parms.rop4 = 0xCCCC;
    req.parms.bltFlags = BLT_TRANSPARENT;
    // No brush is involved here, so solidColor is free to carry the colour to skip.
    req.parms.solidColor = iTransColor;
    req.SetRects(*prclDst, prclSrc, nullptr);
    return req.Run(psoDst, pco);
}

BOOL DrvPaint(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix) {
    const int fore = static_cast<int>(mix & 0xFF);
    if (!pso || fore < 1 || fore > 16) return FALSE;
    // ROP2 codes run from 1 to 16 and the table from 0, hence the range check above and the minus
    // one.
    const BYTE rop3 = gpe_pixel::kRop2ToRop3[fore - 1];
    BltRequest req(pso, nullptr, nullptr, nullptr);
    // The same code goes into both bytes: 0xF0 becomes 0xF0F0.
    req.parms.rop4 = rop3 | (rop3 << 8);
    req.SetBrush(pbo, pptlBrushOrg);
    const RECTL whole{0, 0, pso->sizlBitmap.cx, pso->sizlBitmap.cy};
    // Without a real clip the whole surface is painted. Otherwise the clip bounds are cut to the
    // surface, and RunBlt still applies the separate rectangles of a complex clip.
    req.SetRects((pco && pco->iDComplexity != DC_TRIVIAL) ? Intersect(pco->rclBounds, whole) : whole,
                 nullptr, nullptr);
    return req.Run(pso, pco);
}

}  // namespace gpe_ddi
