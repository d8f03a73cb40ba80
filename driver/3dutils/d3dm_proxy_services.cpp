// The services behind the Direct3D Mobile proxy. They run on the outside
// driver's threads and work on the first device object, as the class
// library's blits and DirectDraw's flips do on theirs.
#include "driver/3dutils/d3dm_proxy_services.h"

#include <algorithm>

#include "driver/2d/blt_routines.h"
#include "driver/2d/cursor_ops.h"
#include "driver/2d/software_cursor.h"
#include "driver/agp/engine_io.h"
#include "driver/core/device_objects.h"
#include "driver/core/register_access.h"
#include "driver/core/tamber.h"
#include "driver/overlay/primary_start.h"
#include "platform/debug.h"

namespace {

constexpr ULONG ROP4_PATCOPY = 0xF0F0;
constexpr ULONG ROP4_SRCCOPY = 0xCCCC;
constexpr DWORD ROP3_SRCCOPY = 0xCC;
// The engine is given nothing larger on a side.
constexpr LONG MAX_ENGINE_SIDE = 4096;
// Of the busy bits, those a proxy blit waits for before it programs the engine.
constexpr DWORD BLT_WAIT_BITS = 0x13;

bool SoftwareRotation(const Tamber* device) { return device->Rotation && !device->HardwareRotation; }

bool Empty(const RECTL& r) { return r.right == r.left || r.bottom == r.top; }

// What the engine may be given: an ordered rectangle inside the surface,
// no side above 4096.
bool FitsSurface(const RECTL& r, const GPESurf* surface) {
    return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom && r.right <= surface->Width() &&
           r.bottom <= surface->Height() && r.right - r.left <= MAX_ENGINE_SIDE && r.bottom - r.top <= MAX_ENGINE_SIDE;
}

bool EngineMayRun(const GPEBltParms& p) {
    if (!FitsSurface(*p.prclDst, p.pDst)) return false;
    if (!p.pSrc) return true;
    const RECTL& s = *p.prclSrc;
    const RECTL& d = *p.prclDst;
    return FitsSurface(s, p.pSrc) && s.right - s.left == d.right - d.left && s.bottom - s.top == d.bottom - d.top;
}

// The refresh of a rotated primary takes any rectangle: a side outside the
// surface widens that axis to the whole surface, an inverted one is turned.
RECTL RefreshRect(RECTL r, const GPESurf* surface) {
    const LONG w = surface->Width(), h = surface->Height();
    if (r.right < 0 || r.left < 0) r.left = 0, r.right = w;
    if (r.bottom < 0 || r.top < 0) r.top = 0, r.bottom = h;
    if (r.right > w || r.left > w) r.left = 0, r.right = w;
    if (r.bottom > h || r.top > h) r.top = 0, r.bottom = h;
    if (r.top > r.bottom) std::swap(r.top, r.bottom);
    if (r.left > r.right) std::swap(r.left, r.right);
    return r;
}

void RunRoutine(Tamber* device, BltEntry routine, GPEBltParms* parms) {
    if (routine)
        routine(parms);
    else
        device->EmulatedBltWrapper(parms);  // a chip without a 2D engine
}

}  // namespace

GPESurf* ProxyRecordSurface(const DDRAWI_DDRAWSURFACE_LCL* record) {
    if (!record) return nullptr;
    return reinterpret_cast<const ProxySurfaceRecord*>(record)->driverSurface;
}

SCODE ProxyAllocSurface(GPESurf** surface, int width, int height, EGPEFormat format, int surfaceFlags) {
    if (!FirstDevice || !surface) return E_INVALIDARG;
    return FirstDevice->AllocSurface(surface, width, height, format, surfaceFlags);
}

DWORD ProxyBlt(DDHAL_BLTDATA* b) {
    Tamber* device = FirstDevice;
    GPESurf* dst = ProxyRecordSurface(b->lpDDDestSurface);
    if (!device || !dst) {
        b->ddRVal = E_INVALIDARG;
        return DDHAL_DRIVER_HANDLED;
    }
    const int bpp = dst->Bpp();
    if (bpp != 8 && bpp != 16 && bpp != 32) {
        b->ddRVal = E_NOTIMPL;
        return DDHAL_DRIVER_HANDLED;
    }

    RECTL dstRect = b->rDest;
    RECTL srcRect = b->rSrc;
    GPEBltParms parms{};
    parms.pDst = dst;
    parms.prclDst = &dstRect;
    BltEntry routine;
    if (b->dwFlags & DDBLT_COLORFILL) {
        parms.rop4 = ROP4_PATCOPY;
        parms.solidColor = b->bltFX.dwFillColor;
        routine = BltRoutineTable.vSolidFill;
    } else if ((b->dwFlags & DDBLT_ROP) && (b->bltFX.dwROP >> 16) == ROP3_SRCCOPY) {
        parms.rop4 = ROP4_SRCCOPY;
        parms.pSrc = ProxyRecordSurface(b->lpDDSrcSurface);
        parms.prclSrc = &srcRect;
        if (!parms.pSrc) {
            b->ddRVal = E_INVALIDARG;
            return DDHAL_DRIVER_HANDLED;
        }
        // A zeroed record would copy from the bottom right, which smears a
        // copy up or left within one surface: the overlap sets the order.
        const bool sameSurface = parms.pSrc == dst;
        parms.xPositive = !sameSurface || dstRect.left <= srcRect.left;
        parms.yPositive = !sameSurface || dstRect.top <= srcRect.top;
        routine = BltRoutineTable.vScreenToScreenBlt;
    } else {
        return DDHAL_DRIVER_NOTHANDLED;
    }

    // The outside driver's rectangles go to the engine as they are: an
    // inverted or outlying one would have it write outside the surface.
    const bool draws = !Empty(dstRect);
    if (draws && !EngineMayRun(parms)) {
        b->ddRVal = E_INVALIDARG;
        return DDHAL_DRIVER_HANDLED;
    }

    if (SwCursorInUse) device->ExcludeSwCursor(&parms);
    if (draws) {
        WaitEngineIdle((EngineBusyMask | 3) & BLT_WAIT_BITS);
        RunRoutine(device, routine, &parms);
    }
    // Also for an empty rectangle: a whole-screen refresh is asked for that way.
    if (SoftwareRotation(device) && dst == device->PrimarySurface()) {
        const RECTL r = RefreshRect(dstRect, dst);
        WaitEngineIdle(EngineBusyMask | 3);
        if (BltRoutineTable.RotateRefreshRoutine) BltRoutineTable.RotateRefreshRoutine(dst, device->RotationSurface, &r);
    }
    SoftwareCursorState& cursor = SoftwareCursorOf(device);
    if (SwCursorInUse && cursor.excluded) {
        WaitEngineIdle(EngineBusyMask | 3);
        cursor.excluded = 0;
        CursorOn(device);
    }
    b->ddRVal = DD_OK;
    return DDHAL_DRIVER_HANDLED;
}

DWORD ProxyFlip(DDHAL_FLIPDATA* f) {
    Tamber* device = FirstDevice;
    auto* target = static_cast<DDGPESurf*>(ProxyRecordSurface(f->lpSurfTarg));
    if (!device || !target || !f->lpSurfCurr) {
        f->ddRVal = E_INVALIDARG;
        return DDHAL_DRIVER_HANDLED;
    }
    if (device->IsBusy()) {
        if (!(f->dwFlags & DDFLIP_WAITNOTBUSY)) {
            RETAILMSG(1, (u"Graphics engine busy\r\n"));
            f->ddRVal = DDERR_WASSTILLDRAWING;
            return DDHAL_DRIVER_HANDLED;
        }
        while (device->IsBusy()) {
        }
    }
    device->FlipToSurface(target, f, f->dwFlags & DDFLIP_WAITNOTBUSY);
    const bool startFlip =
        !(f->lpSurfCurr->dwFlags & DDRAWISURF_NOSTARTFLIP) && !(f->lpSurfTarg->dwFlags & DDRAWISURF_NOSTARTFLIP);
    // Under software rotation the start address names the refresh's
    // source, which the refresh turns into the rotation surface: the
    // target's own offset, never the rotation surface's.
    if (startFlip && (f->lpSurfCurr->ddsCaps.dwCaps & DDSCAPS_PRIMARYSURFACE))
        SetDisplayStartAddress(target->OffsetInVideoMemory());
    f->ddRVal = DD_OK;
    return DDHAL_DRIVER_HANDLED;
}

void ProxyShowPrimary() {
    // Under software rotation the refresh brings the desktop back through
    // the rotation surface once it copies from the primary again.
    Tamber* device = FirstDevice;
    if (device && device->PrimarySurface()) SetDisplayStartAddress(device->PrimarySurface()->OffsetInVideoMemory());
}
