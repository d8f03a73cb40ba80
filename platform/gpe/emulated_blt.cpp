// The library's software blit: what a device falls back on for anything its
// hardware does not do.
#include <algorithm>
#include <cstring>

#include "platform/gpe/color_masks.h"
#include "platform/gpe/emulated_blt_paths.h"
#include "platform/gpe/gpe.h"
#include "platform/gpe/pixel.h"

using namespace gpe_pixel;

namespace gpe_emulated {
namespace {

// Draws blits in software, with a fast routine where one fits and pixel by pixel otherwise.
// EmulatedBlt tries SpecialisedBlt, which goes through the solid fill, the same-format copy and
// the row routines, and then falls back on GeneralBlt. EmulatedBltSelect makes the first two
// choices ahead of time through pBlt; the routines it picks test the parameters again and hand
// over to EmulatedBlt if they do not fit. Fast routines must leave the same pixels as GeneralBlt,
// so a change in drawing rules concerns both. This flag turns the fast routines off.
bool gGeneralPathOnly = false;

// With equal bytes a mask cannot change the result: 0xCCCC copies everywhere, while 0xAACC depends
// on each mask bit.
bool IsPlainRop3(const GPEBltParms* p) { return ForegroundRop(p) == BackgroundRop(p); }

// Fast paths need a destination of whole bytes per pixel and nothing that
// makes pixels depend on each other or on anything but one colour.
bool PlainGeometry(const GPEBltParms* p) {
    return p->prclDst && Drawable(p->pDst) && p->pDst->Bpp() >= 8 &&
           !(p->bltFlags & (BLT_STRETCH | BLT_ALPHABLEND | BLT_TRANSPARENT)) && IsPlainRop3(p);
}

bool FitsSolidFill(const GPEBltParms* p) {
    if (!PlainGeometry(p)) return false;
    const BYTE rop = ForegroundRop(p);
    // 0x00 and 0xFF ignore the pattern, so they fit with any brush. 0xF0 copies the pattern and
    // fits only when that is a single colour.
    return rop == 0x00 || rop == 0xFF || (rop == 0xF0 && p->solidColor != kNoSolidColor);
}

bool FitsSrcCopy(const GPEBltParms* p) {
    return PlainGeometry(p) && ForegroundRop(p) == 0xCC && Drawable(p->pSrc) && p->prclSrc &&
           p->pSrc->Format() == p->pDst->Format() && !p->pLookup && !p->pConvert;
}

void SolidFill(const GPEBltParms* p) {
    GPESurf* dst = p->pDst;
    const RECTL r = Intersect(*p->prclDst, Bounds(dst));
    // Leaving here keeps GetPtr from being asked for a position outside the surface.
    if (Empty(r)) return;
    const int bpp = dst->Bpp();
    const BYTE rop = ForegroundRop(p);
    const ULONG color = rop == 0x00 ? 0 : rop == 0xFF ? AllOnes(bpp) : p->solidColor;
    // One row is built pixel by pixel, the others are copies of it.
    BYTE* first = dst->GetPtr(r.left, r.top);
    const size_t rowBytes = static_cast<size_t>(r.right - r.left) * (bpp / 8);
    if (bpp == 8) {
        std::memset(first, static_cast<int>(color & 0xFF), rowBytes);
    } else {
        for (LONG x = 0; x < r.right - r.left; ++x) Write(first, x, bpp, color);
    }
    for (LONG y = r.top + 1; y < r.bottom; ++y) std::memcpy(dst->GetPtr(r.left, y), first, rowBytes);
}

void SrcCopy(const GPEBltParms* p) {
    GPESurf* dst = p->pDst;
    const GPESurf* src = p->pSrc;
    RECTL d = *p->prclDst;
    LONG sx = p->prclSrc->left, sy = p->prclSrc->top;
    // Clip the destination so that both rectangles stay inside their surfaces.
    const LONG cutLeft = std::max<LONG>({0, -d.left, -sx});
    // The larger overhang wins, and both sides move by it. In x, d.left -3 with sx 2 cuts 3,
    // giving 0 and 5; d.left 4 with sx -6 cuts 6, giving 10 and 0.
    const LONG cutTop = std::max<LONG>({0, -d.top, -sy});
    d.left += cutLeft, sx += cutLeft;
    d.top += cutTop, sy += cutTop;
    // The extent comes from the destination; only the left and top of prclSrc are used. With
    // d.left 0, sx 5 and a source 20 wide, the right edge is at most 15.
    d.right = std::min<LONG>({d.right, dst->Width(), d.left + src->Width() - sx});
    d.bottom = std::min<LONG>({d.bottom, dst->Height(), d.top + src->Height() - sy});
    if (Empty(d)) return;
    const size_t rowBytes = static_cast<size_t>(d.right - d.left) * dst->BytesPerPixel();
    const LONG rows = d.bottom - d.top;
    // Rows run against the overlap; memmove takes care of it within a row.
    for (LONG i = 0; i < rows; ++i) {
        // When the source lies above the destination in the same surface, the last row must go
        // first, or rows would be overwritten before they are read.
        const LONG k = p->yPositive ? i : rows - 1 - i;
        std::memmove(dst->GetPtr(d.left, d.top + k), src->GetPtr(sx, sy + k), rowBytes);
    }
}

// Divides by 255 with rounding, so 255 leaves a value unchanged: 128 and 255 give 32767 / 255 =
// 128.
BYTE Mul255(unsigned a, unsigned b) { return static_cast<BYTE>((a * b + 127) / 255); }

// Source over destination; a premultiplied source with per-pixel alpha
// when AC_SRC_ALPHA is set.
Argb Blend(Argb s, Argb d, const BLENDFUNCTION& bf) {
    const unsigned ca = bf.SourceConstantAlpha;
    // Colours are scaled by the constant alpha alone, as they already contain their own. With ca
    // 255, s.a 128, a source of 100 and a destination of 200, the result is 100 + 200 * 127 / 255,
    // about 200.
    const unsigned sa = (bf.AlphaFormat & AC_SRC_ALPHA) ? Mul255(s.a, ca) : ca;
    auto mix = [&](BYTE sc, BYTE dc) -> BYTE {
        // The clamp matters when a source colour exceeds its alpha: 255 with alpha 0 over 255
        // would sum to 510 and wrap in a byte.
        return static_cast<BYTE>(std::min(255u, static_cast<unsigned>(Mul255(sc, ca)) + Mul255(dc, 255 - sa)));
    };
    return Argb{mix(s.a, d.a), mix(s.r, d.r), mix(s.g, d.g), mix(s.b, d.b)};
}

void MasksOf(const GPESurf* s, ULONG out[4]) {
    const GPEFormatInfo* f = s->FormatPtr();
    // Masks the format lacks become 0. GeneralBlt takes a zero first mask in the destination as a
    // format it cannot blend into.
    for (int i = 0; i < 4; ++i) out[i] = i < f->maskCount ? f->masks[i] : 0;
}

}  // namespace

// Every blit, one pixel at a time: the reference for the specialised routines.
SCODE GeneralBlt(GPEBltParms* p) {
    if (!p->prclDst || !Drawable(p->pDst)) return E_INVALIDARG;
    const BYTE fore = ForegroundRop(p), back = BackgroundRop(p);
    const bool alpha = p->bltFlags & BLT_ALPHABLEND;
    // A blend ignores the ROP, so differing ROP bytes do not call for a mask then.
    const bool useMask = !alpha && fore != back;
    const bool useSrc = alpha || UsesSource(fore) || (useMask && UsesSource(back));
    const bool usePat = !alpha && (UsesPattern(fore) || (useMask && UsesPattern(back)));
    const bool transparent = (p->bltFlags & BLT_TRANSPARENT) && useSrc;
    // In a transparent blit solidColor holds the key, so a pattern has to come from the brush.
    const bool solid = usePat && !transparent && p->solidColor != kNoSolidColor;
    if (useSrc && (!Drawable(p->pSrc) || !p->prclSrc)) return E_INVALIDARG;
    if (useMask && (!Drawable(p->pMask) || p->pMask->Bpp() != 1)) return E_INVALIDARG;
    if (usePat && !solid && !Drawable(p->pBrush)) return E_INVALIDARG;

    GPESurf* dst = p->pDst;
    const int dbpp = dst->Bpp();
    const RECTL dr = *p->prclDst;
    if (Empty(dr)) return S_OK;
    RECTL area = Intersect(dr, Bounds(dst));
    // Only the drawn area is clipped. The mapping below still starts from the whole destination,
    // so clipping does not shift or rescale the image.
    if ((p->bltFlags & BLT_STRETCH) && p->prclClip) area = Intersect(area, *p->prclClip);
    if (Empty(area)) return S_OK;

    // Source and mask positions follow the destination, scaled when stretching.
    const bool stretch = p->bltFlags & BLT_STRETCH;
    const LONG dw = dr.right - dr.left, dh = dr.bottom - dr.top;
    // Without a source, the destination rectangle stands in, which gives the default mask
    // rectangle its size.
    RECTL sr = useSrc ? *p->prclSrc : dr;
    RECTL mr = p->prclMask ? *p->prclMask : RECTL{0, 0, stretch ? sr.right - sr.left : dw,
                                                   stretch ? sr.bottom - sr.top : dh};
    auto mapX = [&](const RECTL& r, LONG x) -> LONG {
        const LONG off = x - dr.left;
        // The product is 64 bits wide, and dw is not zero because empty rectangles have returned.
        // A source 10 wide drawn 4 wide reads columns 0, 2, 5 and 7.
        return stretch ? r.left + static_cast<LONG>(static_cast<long long>(off) * (r.right - r.left) / dw)
                       : r.left + off;
    };
    auto mapY = [&](const RECTL& r, LONG y) -> LONG {
        const LONG off = y - dr.top;
        return stretch ? r.top + static_cast<LONG>(static_cast<long long>(off) * (r.bottom - r.top) / dh)
                       : r.top + off;
    };
    const POINTL brushOrg = p->pptlBrush ? *p->pptlBrush : POINTL{0, 0};
    // Inverting ROPs set bits above the pixel's depth; this mask removes them before the write.
    const ULONG keep = AllOnes(dbpp);
    // A blend reads a true-colour source through its own masks (keeping its
    // alpha); other sources are first translated into the destination's layout.
    const bool translate = useSrc && !(alpha && p->pSrc->Bpp() > 8);
    ULONG srcMasks[4] = {}, dstMasks[4] = {};
    if (alpha) {
        MasksOf(dst, dstMasks);
        // A translated source pixel is already in the destination's layout, so it is decoded with
        // the destination's masks.
        if (translate) std::copy(dstMasks, dstMasks + 4, srcMasks);
        else MasksOf(p->pSrc, srcMasks);
    }

    const LONG rows = area.bottom - area.top, cols = area.right - area.left;
    for (LONG i = 0; i < rows; ++i) {
        const LONG y = p->yPositive ? area.top + i : area.bottom - 1 - i;
        BYTE* drow = dst->GetPtr(0, y);
        for (LONG j = 0; j < cols; ++j) {
            // The caller picks both directions so that an overlapping source pixel is read before
            // it is overwritten.
            const LONG x = p->xPositive ? area.left + j : area.right - 1 - j;
            ULONG s = 0;
            if (useSrc) {
                const LONG sx = mapX(sr, x), sy = mapY(sr, y);
                // A position outside the source leaves the destination pixel as it is; the blit
                // goes on.
                if (sx < 0 || sy < 0 || sx >= p->pSrc->Width() || sy >= p->pSrc->Height()) continue;
                s = Read(p->pSrc->GetPtr(0, sy), sx, p->pSrc->Bpp());
                if (translate && p->pLookup) s = p->pLookup[s];
                else if (translate && p->pConvert && p->pColorConverter)
                    s = (p->pColorConverter->*p->pConvert)(s);
                if (transparent && s == p->solidColor) continue;
            }
            BYTE rop = fore;
            if (useMask) {
                const LONG mx = mapX(mr, x), my = mapY(mr, y);
                if (mx < 0 || my < 0 || mx >= p->pMask->Width() || my >= p->pMask->Height()) continue;
                // For 0xAACC a set bit selects 0xCC and copies the source, and a clear bit selects
                // 0xAA and keeps the destination.
                rop = Read(p->pMask->GetPtr(0, my), mx, 1) ? fore : back;
            }
            const ULONG d = Read(drow, x, dbpp);
            ULONG out;
            if (alpha) {
                out = EncodeArgb(Blend(DecodeArgb(s, srcMasks), DecodeArgb(d, dstMasks),
                                       p->blendFunction), dstMasks);
                if (!dstMasks[0]) out = d;  // palette destinations cannot blend
            } else {
                ULONG pat = 0;
                if (usePat) {
                    // Wrap keeps the index positive left of or above the origin: with a brush 8
                    // wide, an offset of -3 reads column 5.
                    pat = solid ? p->solidColor
                                : Read(p->pBrush->GetPtr(0, Wrap(y - brushOrg.y, p->pBrush->Height())),
                                       Wrap(x - brushOrg.x, p->pBrush->Width()), p->pBrush->Bpp());
                }
                out = Rop3(rop, pat, s, d);
            }
            Write(drow, x, dbpp, out & keep);
        }
    }
    return S_OK;
}

// RowBlt also has rows for 0xF0 and 0xCC, so the order here decides which routine draws a solid
// fill or a same-format copy. A false result means nothing was drawn, which lets the caller start
// GeneralBlt afresh.
bool SpecialisedBlt(GPEBltParms* p) {
    if (FitsSolidFill(p)) {
        SolidFill(p);
        return true;
    }
    if (FitsSrcCopy(p)) {
        SrcCopy(p);
        return true;
    }
    return RowBlt(p);
}

// The flag is read when a blit runs, not when EmulatedBltSelect picks a routine, so a routine
// picked earlier follows a later change.
void SetGeneralPathOnly(bool on) { gGeneralPathOnly = on; }
bool GeneralPathOnly() { return gGeneralPathOnly; }

}  // namespace gpe_emulated

using namespace gpe_emulated;

SCODE GPE::EmulatedBlt(GPEBltParms* pBltParms) {
    if (!GeneralPathOnly() && SpecialisedBlt(pBltParms)) return S_OK;
    return GeneralBlt(pBltParms);
}

SCODE GPE::EmulatedSolidFill(GPEBltParms* pBltParms) {
    if (GeneralPathOnly() || !FitsSolidFill(pBltParms)) return EmulatedBlt(pBltParms);
    SolidFill(pBltParms);
    return S_OK;
}

SCODE GPE::EmulatedSrcCopy(GPEBltParms* pBltParms) {
    if (GeneralPathOnly() || !FitsSrcCopy(pBltParms)) return EmulatedBlt(pBltParms);
    SrcCopy(pBltParms);
    return S_OK;
}

// Only sets pBlt and draws nothing. Blits for the row routines get EmulatedBlt, which finds them
// when it runs.
void GPE::EmulatedBltSelect(GPEBltParms* pBltParms) {
    if (FitsSolidFill(pBltParms)) pBltParms->pBlt = &GPE::EmulatedSolidFill;
    else if (FitsSrcCopy(pBltParms)) pBltParms->pBlt = &GPE::EmulatedSrcCopy;
    else pBltParms->pBlt = &GPE::EmulatedBlt;
}
