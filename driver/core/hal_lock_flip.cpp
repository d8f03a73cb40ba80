// DirectDraw's access to surface memory and the primary flip: a lock hands
// out the address of the surface's pixels (through a direct-access window
// when the hardware keeps the surface rotated); a flip of the primary chain
// moves the scan-out to the target buffer from the next vertical blank, and
// a flip of an overlay chain hands its new picture to the overlay.
#include "driver/2d/rotation_aids.h"
#include "driver/core/debug_zones.h"
#include "driver/core/device_objects.h"
#include "driver/core/hal_callbacks.h"
#include "driver/core/hal_overlay_flip.h"
#include "driver/core/hw_globals.h"
#include "driver/core/regs/mmio_regs.h"
#include "driver/core/surface_format.h"
#include "driver/core/tamber.h"
#include "driver/core/tamber_surf.h"
#include "driver/display/output_manager.h"
#include "driver/overlay/primary_start.h"
#include "platform/ddk.h"

namespace {

bool IsProxy(DWORD pixelFormat) {
    return pixelFormat == FORMAT_YVU9_PROXY || pixelFormat == FORMAT_DECODE_PROXY;
}

// A non-primary RGB surface in video memory that the hardware keeps rotated:
// the CPU reaches it through a direct-access window while it is locked.
bool NeedsDirectWindow(const Tamber* device, const DDGPESurf* surf) {
    return device->HardwareRotation && device->Rotation != 0 && surf->InVideoMemory() &&
           (LockGranularity(surf->PixelFormat()) & 0x40) && surf->OffsetInVideoMemory() != device->PrimaryOffset;
}

// The active-picture bit of the desktop's pipe: IGA1's unless every active
// output is on IGA2.
bool DesktopPictureActive() {
    if (ActiveDevices & ~IGA2Devices)
        return READ_REGISTER_ULONG(reinterpret_cast<PULONG>(MmioBase + mmio::IGA1_STATUS)) & mmio::IGA1_STATUS_ACTIVE;
    return READ_REGISTER_ULONG(reinterpret_cast<PULONG>(MmioBase + mmio::DISPLAY_STATUS)) &
           mmio::DISPLAY_STATUS_IGA2_ACTIVE;
}

}  // namespace

DWORD IsEngineBusy() {
    return READ_REGISTER_UCHAR(MmioBase + mmio::ENGINE_STATUS) & 1;
}

DWORD LockGranularity(DWORD pixelFormat) {
    return pixelFormat >= FORMAT_YVU9_PROXY && pixelFormat <= FORMAT_DECODE_PROXY ? 4 : 64;
}

DWORD HalLock(DDHAL_LOCKDATA* pd) {
    DEBUGMSG(ZONE_2D, (u"Tamber : Entering func --> %s\r\n", u"HalLock"));
    Tamber* device = FirstDevice;
    DDGPESurf* surf = DDGPESurf::GetDDGPESurf(pd->lpDDSurface);
    if (!device || !surf) {
        pd->ddRVal = E_INVALIDARG;
        return DDHAL_DRIVER_HANDLED;
    }
    if (device->SurfaceBusyFlipping(surf)) {
        pd->ddRVal = DDERR_WASSTILLDRAWING;
        return DDHAL_DRIVER_HANDLED;
    }
    if (pd->dwFlags & DDLOCK_WAITNOTBUSY) {
        // A decode proxy's picture is the decoder's, not the engines'.
        if (!(surf->IsOverlay() && IsProxy(surf->PixelFormat()))) device->WaitForNotBusy();
    } else if (device->IsBusy()) {
        pd->ddRVal = DDERR_WASSTILLDRAWING;
        return DDHAL_DRIVER_HANDLED;
    }
    pd->lpSurfData = pd->bHasRect ? surf->GetPtr(pd->rArea.left, pd->rArea.top) : surf->GetPtr(0, 0);
    if (NeedsDirectWindow(device, surf))
        AllocDirectHW(device, surf, static_cast<DWORD>(surf->Width()), static_cast<DWORD>(surf->Height()));
    pd->ddRVal = S_OK;
    DEBUGMSG(ZONE_2D, (u"Tamber : Leaving func --> %s\r\n", u"HalLock"));
    return DDHAL_DRIVER_HANDLED;
}

DWORD HalUnlock(DDHAL_UNLOCKDATA* pd) {
    DEBUGMSG(ZONE_2D, (u"Tamber : Entering func --> %s\r\n", u"HalUnlock"));
    Tamber* device = FirstDevice;
    DDGPESurf* surf = DDGPESurf::GetDDGPESurf(pd->lpDDSurface);
    if (device && surf && NeedsDirectWindow(device, surf)) FreeDirectHW(device, surf, 0);
    pd->ddRVal = S_OK;
    DEBUGMSG(ZONE_2D, (u"Tamber : Leaving func --> %s\r\n", u"HalUnlock"));
    return DDHAL_DRIVER_HANDLED;
}

DWORD HalFlip(DDHAL_FLIPDATA* pd) {
    DEBUGMSG(ZONE_2D, (u"Tamber : Entering func --> %s\r\n", u"HalFlip"));
    Tamber* device = FirstDevice;
    DDGPESurf* target = DDGPESurf::GetDDGPESurf(pd->lpSurfTarg);
    if (!device || !target) {
        pd->ddRVal = E_INVALIDARG;
        return DDHAL_DRIVER_HANDLED;
    }
    if (device->IsBusy()) {
        if (pd->dwFlags & DDFLIP_WAITNOTBUSY) {
            while (device->IsBusy()) {
            }
        } else if (!(pd->dwFlags & DDFLIP_WAIT)) {
            RETAILMSG(1, (u"Graphics engine busy\r\n"));
            pd->ddRVal = DDERR_WASSTILLDRAWING;
            return DDHAL_DRIVER_HANDLED;
        } else {
            while (DesktopPictureActive()) {
            }
        }
    }
    device->FlipToSurface(target, pd, DDFLIP_WAITNOTBUSY);
    const bool currentIsPrimary = pd->lpSurfCurr && (pd->lpSurfCurr->ddsCaps.dwCaps & DDSCAPS_PRIMARYSURFACE);
    const bool startFlip = !(pd->lpSurfCurr && (pd->lpSurfCurr->dwFlags & DDRAWISURF_NOSTARTFLIP)) &&
                           !(pd->lpSurfTarg->dwFlags & DDRAWISURF_NOSTARTFLIP);
    if (currentIsPrimary && startFlip) SetDisplayStartAddress(target->OffsetInVideoMemory());
    if (target->IsOverlay()) FlipOverlayChains(pd, static_cast<TamberSurf*>(target));
    pd->ddRVal = S_OK;
    DEBUGMSG(ZONE_2D, (u"Tamber : Leaving func --> %s\r\n", u"HalFlip"));
    return DDHAL_DRIVER_HANDLED;
}
