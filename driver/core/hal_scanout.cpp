// What DirectDraw learns of the scan-out: whether a flip has reached the
// screen, the vertical blank of the desktop's pipe, and the scan line.
#include "driver/core/debug_zones.h"
#include "driver/core/device_objects.h"
#include "driver/core/hal_callbacks.h"
#include "driver/core/hw_globals.h"
#include "driver/core/register_access.h"
#include "driver/core/regs/crtc_regs.h"
#include "driver/core/regs/mmio_regs.h"
#include "driver/core/tamber.h"
#include "driver/display/output_manager.h"
#include "platform/ddk.h"

namespace {

// Offsets are in bytes from MmioBase. The start address and scan-out callers add VideoRegOffset
// where their register lies in the video block.
DWORD ReadMmio(DWORD offset) {
    return READ_REGISTER_ULONG(reinterpret_cast<PULONG>(MmioBase + offset));
}

DWORD Iga1Start() {
    // The masked field is doubled here, while IGA2's is used as read, so that both can be compared
    // with the same surface offset: a field of 0x1000 means offset 0x2000.
    return (ReadMmio(VideoRegOffset + mmio::IGA1_START_ADDRESS) & mmio::IGA1_START_ADDRESS_MASK) * 2;
}

DWORD Iga2Start() {
    return ReadMmio(VideoRegOffset + mmio::IGA2_START_ADDRESS) & mmio::IGA2_START_ADDRESS_MASK;
}

bool Iga1FlipPending() {
    return ReadMmio(mmio::DISPLAY_STATUS) & mmio::DISPLAY_STATUS_PRIMARY_BUSY;
}

bool Iga2FlipPending() {
    return ReadReg(crtc::CR61) & crtc::CR61_BUSY;
}

// The desktop's pipe is IGA1 unless every active output is on IGA2.
bool DesktopOnIga1() {
    // With active outputs 0b011 and IGA2 outputs 0b010, bit 0 is left over and the answer is IGA1.
    // With no active output nothing is left over and the answer is IGA2.
    return ActiveDevices & ~IGA2Devices;
}

bool DesktopPictureActive(bool iga1) {
    return iga1 ? ReadMmio(mmio::IGA1_STATUS) & mmio::IGA1_STATUS_ACTIVE
                : ReadMmio(mmio::DISPLAY_STATUS) & mmio::DISPLAY_STATUS_IGA2_ACTIVE;
}

// 0 when the primary at `offset` is what the pipes scan and no start waits for
// its blank; E_INVALIDARG when another picture is scanned.
HRESULT PrimaryFlipStatus(DWORD offset) {
    // With two outputs both pipes must scan this primary, and a start still pending on either one
    // keeps the flip unfinished.
    if (CountActiveDevices() == 2) {
        if (Iga1Start() != offset || Iga2Start() != offset) return E_INVALIDARG;
        return Iga1FlipPending() || Iga2FlipPending() ? DDERR_WASSTILLDRAWING : S_OK;
    }
    if (PrimaryOnIGA1) {
        if (Iga1Start() != offset) return E_INVALIDARG;
        return Iga1FlipPending() ? DDERR_WASSTILLDRAWING : S_OK;
    }
    if (Iga2Start() != offset) return E_INVALIDARG;
    return Iga2FlipPending() ? DDERR_WASSTILLDRAWING : S_OK;
}

}  // namespace

DWORD HalGetFlipStatus(DDHAL_GETFLIPSTATUSDATA* pd) {
    DEBUGMSG(ZONE_2D, (u"Tamber : Entering func --> %s\r\n", u"HalGetFlipStatus"));
    if (!(pd->dwFlags & (DDGFS_CANFLIP | DDGFS_ISFLIPDONE))) {
        pd->ddRVal = E_INVALIDARG;
        return DDHAL_DRIVER_HANDLED;
    }
    const DDGPESurf* surf = DDGPESurf::GetDDGPESurf(pd->lpDDSurface);
    if (!surf || !(pd->lpDDSurface->ddsCaps.dwCaps & DDSCAPS_PRIMARYSURFACE)) return DDHAL_DRIVER_HANDLED;
    HRESULT result = PrimaryFlipStatus(surf->OffsetInVideoMemory());
    // DDGFS_CANFLIP asks whether a new flip may start, so it also needs an idle engine.
    // DDGFS_ISFLIPDONE is answered from the scan-out alone.
    if (result == S_OK && (pd->dwFlags & DDGFS_CANFLIP) && IsEngineBusy()) result = DDERR_WASSTILLDRAWING;
    pd->ddRVal = result;
    return DDHAL_DRIVER_HANDLED;
}

DWORD HalWaitForVerticalBlank(DDHAL_WAITFORVERTICALBLANKDATA* pd) {
    DEBUGMSG(ZONE_2D, (u"Tamber : Entering func --> %s\r\n", u"HalWaitForVerticalBlank"));
    const bool iga1 = DesktopOnIga1();
    switch (pd->dwFlags) {
        case DDWAITVB_BLOCKBEGIN:
            // Waiting for the picture first makes a call that arrives in mid-blank wait for the
            // start of the next blank. Without this loop it would return at once, partway through
            // the current one.
            while (!DesktopPictureActive(iga1)) {
            }
            while (DesktopPictureActive(iga1)) {
            }
            break;
        case DDWAITVB_BLOCKEND:
            // The mirror order: a call during the picture waits for the blank to begin, then for
            // it to end.
            while (DesktopPictureActive(iga1)) {
            }
            while (!DesktopPictureActive(iga1)) {
            }
            break;
        case DDWAITVB_I_TESTVB:
            // The test form samples the status once and does not wait.
            pd->bIsInVB = DesktopPictureActive(iga1) ? 0 : 1;
            break;
        default:
            return DDHAL_DRIVER_NOTHANDLED;
    }
    pd->ddRVal = S_OK;
    return DDHAL_DRIVER_HANDLED;
}

DWORD HalGetScanLine(DDHAL_GETSCANLINEDATA* pd) {
    DEBUGMSG(ZONE_2D, (u"Tamber : Entering func --> %s\r\n", u"HalGetScanLine"));
    DWORD line = 0;
    switch (CountActiveDevices()) {
        case 2: line = ReadMmio(mmio::IGA1_SCAN_LINE) >> mmio::SCAN_LINE_SHIFT; break;
        case 1:
            line = ReadMmio((ActiveDevices & IGA2Devices) ? mmio::IGA2_SCAN_LINE : mmio::IGA1_SCAN_LINE) >>
                   mmio::SCAN_LINE_SHIFT;
            break;
        default: break;
    }
    pd->dwScanLine = line;
    pd->ddRVal = S_OK;
    return DDHAL_DRIVER_HANDLED;
}
