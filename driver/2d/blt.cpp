// The blit front end: BltPrepare decides whether a blit runs on the 2D engine
// and through which trampoline, WrappedBlt (the routine the class library
// then calls) runs it, and BltComplete gives back what the blit held. Blits
// the engine does not take go through EmulatedBltWrapper, the class
// library's emulated blit.
//
// The front end is not re-entrant: one blit is prepared, run and completed
// at a time, on the graphics subsystem's thread.
#include <algorithm>

#include "driver/2d/blt_trampolines.h"
#include "driver/2d/cpu_conversions.h"
#include "driver/2d/cursor_ops.h"
#include "driver/2d/pattern_pool.h"
#include "driver/2d/rotation_aids.h"
#include "driver/2d/software_cursor.h"
#include "driver/agp/engine_io.h"
#include "driver/core/debug_zones.h"
#include "driver/core/register_access.h"
#include "driver/core/tamber.h"
#include "platform/debug.h"

namespace {

// The DEBUGCHKs of WrappedBlt, at the lines the checked build reports.
constexpr int NO_DESTINATION_LINE = 823;
constexpr int NO_ROUTINE_LINE = 828;

// Whether EmulatedBltWrapper mapped the destination and the source through
// direct-access windows for the current blit.
bool DstMapped;
bool SrcMapped;

GPEBltFunction EmulatedRoutine() { return static_cast<GPEBltFunction>(&Tamber::EmulatedBltWrapper); }

bool Accelerable(const GPEBltParms* p) {
    const GPESurf* dst = p->pDst;
    if (!dst->InVideoMemory()) return false;
    const EGPEFormat f = dst->Format();
    if (f != gpe8Bpp && f != gpe16Bpp && f != gpe32Bpp) return false;
    if (p->bltFlags & (BLT_STRETCH | BLT_ALPHABLEND)) return false;
    return !(!p->pConvert && p->pSrc && (p->pSrc->Width() > 4096 || p->pSrc->Height() > 4096));
}

bool NonEmpty(const RECTL& r) { return r.right > r.left && r.bottom > r.top; }

// A drawn rectangle held to the surface for the software refresh: a side
// outside the surface widens that axis to the whole surface.
RECTL ClampToSurface(RECTL r, const GPESurf* surface) {
    const LONG w = surface->Width(), h = surface->Height();
    if (r.left < 0 || r.right < 0 || r.left > w || r.right > w) r.left = 0, r.right = w;
    if (r.top < 0 || r.bottom < 0 || r.top > h || r.bottom > h) r.top = 0, r.bottom = h;
    return r;
}

RECTL Ordered(RECTL r) {
    if (r.left > r.right) std::swap(r.left, r.right);
    if (r.top > r.bottom) std::swap(r.top, r.bottom);
    return r;
}

bool Overlaps(const RECTL& cursor, const RECTL& r) {
    return cursor.top < r.bottom && cursor.bottom > r.top && cursor.left < r.right && cursor.right > r.left;
}

}  // namespace

SCODE Tamber::BltPrepare(GPEBltParms* parms) {
    DEBUGMSG(ZONE_2D, (u"Tamber : Entering func --> %s\r\n", u"BltPrepare"));
    const GPEBltFunction emulated = EmulatedRoutine();
    parms->pBlt = emulated;
    WaitBlitterIdle();
    if (Accelerable(parms)) {
        const ULONG rop4 = parms->rop4 & 0xFFFF;
        if ((rop4 & 0xFF) == (rop4 >> 8) && !parms->pMask)
            BltFunctionSelecter(parms);
        else if (rop4 == 0xAAF0 && parms->pMask && parms->pMask->Format() == gpe1Bpp &&
                 parms->solidColor != kNoSolidColor)
            parms->pBlt = blt::Trampoline<&BltRoutineSet::vImagePatFill>();

        const blt::TrampolineRow* row = blt::FindTrampoline(parms->pBlt);
        auto fallBack = [&] {
            parms->pBlt = emulated;
            row = nullptr;
        };
        // A chip without the routine keeps the emulation.
        if (row && !(BltRoutineTable.*(row->entry))) fallBack();
        if (row && row->hostData && !BltSizeGate(parms)) fallBack();
        if ((parms->bltFlags & BLT_TRANSPARENT) && parms->pBlt != blt::Trampoline<&BltRoutineSet::vScreenToScreenBlt>())
            fallBack();
        // Last, so that no pool entry is taken for a blit that is emulated.
        if (row && row->pattern && !(RealizedPattern = vPatRealize(this, parms))) fallBack();
    }
    // Under hardware rotation the wrapper maps surfaces itself; otherwise the
    // library may pick one of its specialised blits, which run directly.
    if (parms->pBlt == emulated && !(Rotation && HardwareRotation)) {
        EmulatedBltSelect(parms);
        WaitForNotBusy();
    }
    StoreBltRoutine(parms->pBlt);
    parms->pBlt = static_cast<GPEBltFunction>(&Tamber::WrappedBlt);
    return 0;
}

SCODE Tamber::WrappedBlt(GPEBltParms* parms) {
    DEBUGMSG(ZONE_2D, (u"Tamber : Entering func --> %s\r\n", u"WrappedBlt"));
    if (SwCursorInUse) ExcludeSwCursor(parms);
    if (!parms->prclDst) {
        // Nothing to draw into: the routine is not run.
        platform::DebugCheckFailed(__FILE__, NO_DESTINATION_LINE);
        return 0;
    }
    if (NonEmpty(*parms->prclDst)) {
        if (!BltRoutine)
            platform::DebugCheckFailed(__FILE__, NO_ROUTINE_LINE);
        else
            (this->*BltRoutine)(parms);
    }
    // At 8 bpp a software-rotated primary is refreshed after every draw; at
    // other depths the rotation refresh thread does it.
    if (Rotation && !HardwareRotation && parms->pDst == PrimarySurface() && CurrentModeBpp() == 8) {
        const RECTL r = Ordered(ClampToSurface(*parms->prclDst, parms->pDst));
        WaitEngineIdle(EngineBusyMask | 3);
        if (BltRoutineTable.RotateRefreshRoutine) BltRoutineTable.RotateRefreshRoutine(parms->pDst, RotationSurface, &r);
    }
    return 0;
}

SCODE Tamber::BltComplete(GPEBltParms* /*parms*/) {
    DEBUGMSG(ZONE_2D, (u"Tamber : Entering func --> %s\r\n", u"BltComplete"));
    if (RealizedPattern) {
        ReleasePattern(RealizedPattern);
        RealizedPattern = nullptr;
    }
    SoftwareCursorState& cursor = SoftwareCursorOf(this);
    if (SwCursorInUse && cursor.excluded) {
        WaitEngineIdle(EngineBusyMask | 3);
        cursor.excluded = 0;
        CursorOn(this);
    }
    return 0;
}

void Tamber::StoreBltRoutine(GPEBltFunction routine) { BltRoutine = routine; }

SCODE Tamber::EmulatedBltWrapper(GPEBltParms* parms) {
    if (HardwareRotation && Rotation) {
        // A surface the engine keeps rotated is drawn through a window. The
        // primary is mapped by the engine reset.
        auto needsWindow = [this](const GPESurf* s) {
            return s && s->InVideoMemory() && s->OffsetInVideoMemory() != PrimaryOffset;
        };
        if (needsWindow(parms->pDst))
            DstMapped = AllocDirectHW(this, parms->pDst, parms->pDst->Width(), parms->pDst->Height());
        if (needsWindow(parms->pSrc))
            SrcMapped = AllocDirectHW(this, parms->pSrc, parms->pSrc->Width(), parms->pSrc->Height());
        // Without its window the CPU would draw unrotated into rotated memory.
        if ((needsWindow(parms->pDst) && !DstMapped) || (needsWindow(parms->pSrc) && !SrcMapped)) {
            if (DstMapped) FreeDirectHW(this, parms->pDst, 0);
            if (SrcMapped) FreeDirectHW(this, parms->pSrc, 0);
            DstMapped = SrcMapped = false;
            return E_FAIL;
        }
    }
    const SCODE result = EmulatedBlt(parms);
    if (DstMapped) FreeDirectHW(this, parms->pDst, 0);
    if (SrcMapped) FreeDirectHW(this, parms->pSrc, 0);
    DstMapped = SrcMapped = false;
    return result;
}

void Tamber::ExcludeSwCursor(GPEBltParms* parms) {
    SoftwareCursorState& cursor = SoftwareCursorOf(this);
    if (!cursor.shown || cursor.hidden) return;
    if (parms->pDst == PrimarySurface()) {
        RECTL r = parms->prclDst ? *parms->prclDst : cursor.rect;
        if (Rotation && !HardwareRotation) r = ClampToSurface(r, parms->pDst);
        if (Overlaps(cursor.rect, Ordered(r))) {
            CursorOff(this);
            cursor.excluded = 1;
        }
    }
    if (!cursor.excluded && parms->pSrc && parms->pSrc == PrimarySurface()) {
        const RECTL r = parms->prclSrc ? *parms->prclSrc : cursor.rect;
        if (Overlaps(cursor.rect, r)) {
            CursorOff(this);
            cursor.excluded = 1;
        }
    }
}

SCODE Tamber::Cvt24To32Blt(GPEBltParms* parms) { return BltCvt24To32(this, parms); }
