// Which engine routine fits a blit: the rules of BltFunctionSelecter in their
// order, and the size gate that keeps one blit's host data within the part
// of the command ring a run may take.
#include "driver/2d/blt_trampolines.h"
#include "driver/agp/cm.h"
#include "driver/core/debug_zones.h"
#include "driver/core/hw_globals.h"
#include "driver/core/tamber.h"

namespace {

using blt::Trampoline;

constexpr ULONG RGB_888[] = {0xFF0000, 0xFF00, 0xFF};
constexpr ULONG BGR_888[] = {0xFF, 0xFF00, 0xFF0000};
constexpr ULONG RGB_555[] = {0x7C00, 0x3E0, 0x1F};
constexpr ULONG RGB_565[] = {0xF800, 0x7E0, 0x1F};

// The blit flags that stop the 32-bpp same-mask copy.
constexpr ULONG NO_SAME_MASK_COPY = 0x10 | 0x20 | 0x40;
// Host-data bound of one blit: 6 MB of the 8 MB ring.
constexpr long long HOST_DATA_LIMIT = 0x600001;

ULONG Rop4(const GPEBltParms* p) { return p->rop4 & 0xFFFF; }

// The ROP3 does not depend on the pattern.
bool NoPattern(const GPEBltParms* p) { return (((p->rop4 >> 4) ^ p->rop4) & 0xF) == 0; }

bool PlainForwardCopy(const GPEBltParms* p) { return Rop4(p) == 0xCCCC && p->xPositive == 1 && p->yPositive == 1; }

bool SameMasks(const GPESurf* s, const ULONG (&masks)[3]) {
    const GPEFormatInfo* f = s->FormatPtr();
    return f->masks[0] == masks[0] && f->masks[1] == masks[1] && f->masks[2] == masks[2];
}
bool HasMasks(const GPESurf* s, const ULONG (&masks)[3]) { return s->FormatPtr()->maskCount >= 3 && SameMasks(s, masks); }
bool HasExactlyMasks(const GPESurf* s, const ULONG (&masks)[3]) {
    return s->FormatPtr()->maskCount == 3 && SameMasks(s, masks);
}

LONG Width(const RECTL* r) { return r->right - r->left; }
LONG Height(const RECTL* r) { return r->bottom - r->top; }

// 16-bpp source into a 32-bpp destination by the masks: 565 wins over 555.
void SelectTo32(GPEBltParms* p) {
    if (HasExactlyMasks(p->pSrc, RGB_555) && HasMasks(p->pDst, RGB_888))
        p->pBlt = Trampoline<&BltRoutineSet::BltCvt15To32>();
    if (HasExactlyMasks(p->pSrc, RGB_565) && HasMasks(p->pDst, RGB_888))
        p->pBlt = Trampoline<&BltRoutineSet::BltCvt16To32>();
}

void SelectBetween16(GPEBltParms* p) {
    if (HasExactlyMasks(p->pSrc, RGB_555) && HasExactlyMasks(p->pDst, RGB_565))
        p->pBlt = Trampoline<&BltRoutineSet::BltCvt15To16>();
    if (HasExactlyMasks(p->pSrc, RGB_565) && HasExactlyMasks(p->pDst, RGB_555))
        p->pBlt = Trampoline<&BltRoutineSet::BltCvt16To15>();
}

// Source and brush together. The expansions read pLookup: without one the
// blit stays emulated.
void SelectPatternWithSource(GPEBltParms* p) {
    if (p->solidColor == kNoSolidColor && !p->pBrush) return;
    if (p->pSrc->Format() == gpe1Bpp && p->pLookup) p->pBlt = Trampoline<&BltRoutineSet::vPatMonoXfer>();
    if (p->pSrc->Format() == gpe8Bpp && p->pLookup) p->pBlt = Trampoline<&BltRoutineSet::vPat8BppXfer>();
}

// 1-bpp and 8-bpp sources expanded through pLookup.
void SelectExpansion(GPEBltParms* p) {
    if (p->pSrc->Format() == gpe1Bpp && p->pLookup) p->pBlt = Trampoline<&BltRoutineSet::vMonoXfer>();
    if (p->pSrc->Format() == gpe8Bpp && p->pLookup) p->pBlt = Trampoline<&BltRoutineSet::v8BppXfer>();
}

void SelectFromVideoMemory(GPEBltParms* p) {
    const GPESurf* dst = p->pDst;
    const GPESurf* src = p->pSrc;
    const bool sameFormat = dst->Format() == src->Format();
    if (!p->pLookup && !p->pConvert && sameFormat) {
        if (Width(p->prclDst) > 1) p->pBlt = Trampoline<&BltRoutineSet::vScreenToScreenBlt>();
        return;
    }
    if ((!p->pConvert && sameFormat) || !PlainForwardCopy(p)) return SelectExpansion(p);
    if (dst->Format() == gpe32Bpp) {
        // Only a 32-bpp source can be copied as it is: a 24-bpp one with the
        // same masks has three bytes a pixel.
        const bool sameLayout = src->Format() == gpe32Bpp &&
                                ((HasMasks(dst, RGB_888) && HasMasks(src, RGB_888)) ||
                                 (HasMasks(dst, BGR_888) && HasMasks(src, BGR_888)));
        if (sameLayout && !(p->bltFlags & NO_SAME_MASK_COPY))
            p->pBlt = Trampoline<&BltRoutineSet::vScreenToScreenBlt>();
        else if (src->Format() == gpe24Bpp)
            p->pBlt = static_cast<GPEBltFunction>(&Tamber::Cvt24To32Blt);
        else if (src->Format() == gpe16Bpp)
            SelectTo32(p);
        return;
    }
    if (dst->Format() == gpe16Bpp && src->Format() == gpe16Bpp) SelectBetween16(p);
}

void SelectFromSystemMemory(GPEBltParms* p) {
    const GPESurf* dst = p->pDst;
    const GPESurf* src = p->pSrc;
    if (src->Format() == gpe1Bpp) return SelectExpansion(p);
    if (src->Format() == gpe8Bpp && p->pLookup) {
        p->pBlt = Trampoline<&BltRoutineSet::v8BppXfer>();
        if (Rop4(p) == 0xCCCC && !(p->bltFlags & BLT_TRANSPARENT) &&
            static_cast<long long>(Width(p->prclDst)) * Height(p->prclDst) < 4096)
            p->pBlt = Trampoline<&BltRoutineSet::XferFastCopy>();
        return;
    }
    const bool sameFormat = dst->Format() == src->Format();
    if (!p->pLookup && !p->pConvert && sameFormat) {
        if (Height(p->prclDst) != 0) p->pBlt = Trampoline<&BltRoutineSet::vNativeXfer>();
        return;
    }
    if ((!p->pConvert && sameFormat) || !PlainForwardCopy(p)) return;
    if (dst->Format() == gpe32Bpp && src->Format() == gpe24Bpp)
        p->pBlt = static_cast<GPEBltFunction>(&Tamber::Cvt24To32Blt);
    else if (dst->Format() == gpe32Bpp && src->Format() == gpe16Bpp)
        SelectTo32(p);
    else if (dst->Format() == gpe16Bpp && src->Format() == gpe16Bpp)
        SelectBetween16(p);
}

}  // namespace

// Leaves pBlt unchanged (the emulation) when no rule fits.
void Tamber::BltFunctionSelecter(GPEBltParms* p) {
    DEBUGMSG(ZONE_2D, (u"Tamber : Entering func --> %s\r\n", u"BltFunctionSelecter"));
    if (p->pBrush && !(p->pBrush->Width() == 8 && p->pBrush->Height() == 8 && p->pBrush->Format() == p->pDst->Format()))
        return;
    if (!p->pSrc) {
        if (NoPattern(p)) {
            if (Rop4(p) != 0xAAAA) p->pBlt = blt::Trampoline<&BltRoutineSet::vSolidFill>();
        } else if (p->solidColor == kNoSolidColor) {
            if (p->pBrush && !p->pLookup && !p->pConvert) p->pBlt = blt::Trampoline<&BltRoutineSet::vPatFill>();
        } else if (Rop4(p) != 0xAAF0) {
            p->pBlt = blt::Trampoline<&BltRoutineSet::vSolidFill>();
        }
        return;
    }
    if (!NoPattern(p)) return SelectPatternWithSource(p);
    if (p->pSrc->InVideoMemory())
        SelectFromVideoMemory(p);
    else
        SelectFromSystemMemory(p);
}

int Tamber::BltSizeGate(GPEBltParms* p) {
    if (CmdManagerInstance->disabled) return 1;
    const long long w = Width(p->prclDst), h = Height(p->prclDst);
    if (Rop4(p) == 0xAAF0 || (p->pSrc && p->pSrc->Format() == gpe1Bpp)) return w * h < HOST_DATA_LIMIT;
    return w * (p->pDst->Bpp() / 8) * h < HOST_DATA_LIMIT;
}
