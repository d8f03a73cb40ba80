// DDI entries that address the device itself: enabling, modes, masks,
// palette, pointer, escapes, power and contrast.
#include <cstring>

#include "platform/error.h"
#include "platform/gpe/ddi_internal.h"

namespace gpe_ddi {

namespace {
// Turns device-level DDI calls into calls on the GPE device, after checking handles and arguments.
// The DHPDEV given out at enable is the GPE pointer itself, so entries that take one cast it back,
// while the pointer-shape, pointer-move and escape entries find the device through a SURFOBJ.
// Without a device an entry does nothing or returns its failure value. The gamma value lives in
// the device's record, which disabling the device drops.
GPE* AsDevice(DHPDEV dhpdev) { return static_cast<GPE*>(dhpdev); }
}  // namespace

DHPDEV DrvEnablePDEV(ULONG iMonitor, DEVINFO* pdi) {
    GPE* gpe = GetGPEPerCard(static_cast<int>(iMonitor));
    if (!gpe) return nullptr;
    if (pdi) {
        *pdi = DEVINFO{};
        pdi->flGraphicsCaps = gpe->GetGraphicsCaps();
        pdi->cModes = static_cast<ULONG>(gpe->NumModes());
    }
    return gpe;
}

// The device object itself stays the driver's: it lives for the driver's
// life, as the board's graphics subsystem never unloads the display driver.
void DrvDisablePDEV(DHPDEV dhpdev) {
    GPE* gpe = AsDevice(dhpdev);
    if (!gpe) return;
    // DrvDisableSurface looks the record up and would create it anew, so DropRecord has to come
    // after it.
    DrvDisableSurface(gpe);
    gpe->DisableDevice();
    DropRecord(gpe);
}

ULONG DrvGetModes(DHPDEV dhpdev, ULONG cModes, GPEMode* pModes) {
    GPE* gpe = AsDevice(dhpdev);
    if (!gpe) return 0;
    const int count = gpe->NumModes();
    for (int i = 0; pModes && i < count && static_cast<ULONG>(i) < cModes; ++i) {
        if (gpe->GetModeInfo(&pModes[i], i) < 0) pModes[i] = GPEMode{};
    }
    // This is the full mode count even when fewer fitted, so a call with null pModes just asks how
    // many there are.
    return count > 0 ? static_cast<ULONG>(count) : 0;
}

BOOL DrvGetMasks(DHPDEV dhpdev, ULONG* pMasks) {
    GPE* gpe = AsDevice(dhpdev);
    const ULONG* masks = gpe ? gpe->GetMasks() : nullptr;
    if (!masks || !pMasks) return FALSE;
    std::memcpy(pMasks, masks, 4 * sizeof(ULONG));
    return TRUE;
}

BOOL DrvSetPalette(DHPDEV dhpdev, const PALETTEENTRY* pEntries, ULONG iStart, ULONG cColors) {
    GPE* gpe = AsDevice(dhpdev);
    // Testing iStart first keeps 256 - iStart from wrapping. A start of 16 allows up to 240
    // entries; 241 is refused.
    if (!gpe || !pEntries || iStart > 256 || cColors > 256 - iStart) return FALSE;
    return gpe->SetPalette(pEntries, static_cast<USHORT>(iStart), static_cast<USHORT>(cColors)) >= 0;
}

ULONG DrvSetPointerShape(SURFOBJ* pso, SURFOBJ* psoMask, SURFOBJ* psoColor, XLATEOBJ*, LONG xHot,
                         LONG yHot, LONG x, LONG y, RECTL*, FLONG) {
    GPE* gpe = DeviceOf(pso);
    if (!gpe) return SPS_DECLINE;
    SurfaceRef mask(psoMask), color(psoColor);
    // The mask holds the AND rows above the XOR rows.
    const int cX = mask.get() ? mask.get()->Width() : 0;
    // A 32 by 64 mask therefore describes a pointer 32 pixels high.
    const int cY = mask.get() ? mask.get()->Height() / 2 : 0;
    if (gpe->SetPointerShape(mask.get(), color.get(), xHot, yHot, cX, cY) < 0) return SPS_DECLINE;
    // An x of -1 sets the shape and leaves the position alone.
    if (x != -1) gpe->MovePointer(x, y);
    return SPS_ACCEPT_NOEXCLUDE;
}

void DrvMovePointer(SURFOBJ* pso, LONG x, LONG y, RECTL*) {
    if (GPE* gpe = DeviceOf(pso)) gpe->MovePointer(x, y);
}

int DrvEscape(SURFOBJ* pso, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut) {
    GPE* gpe = DeviceOf(pso);
    if (!gpe) return 0;
    // Both gamma escapes are answered from the record and do not reach DeviceEscape.
    if (iEsc == GETGAMMAVALUE) {
        if (!pvOut || cjOut < sizeof(DWORD)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return -1;
        }
        const DWORD gamma = RecordOf(gpe).gamma;
        std::memcpy(pvOut, &gamma, sizeof gamma);
        return 1;
    }
    if (iEsc == SETGAMMAVALUE) {
        DWORD gamma = 0;
        if (pvIn && cjIn >= sizeof(DWORD)) std::memcpy(&gamma, pvIn, sizeof gamma);
        // Missing or short input leaves gamma at 0, so this one test refuses it together with an
        // explicit zero.
        if (gamma == 0) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return -1;
        }
        RecordOf(gpe).gamma = gamma;
        return 1;
    }
    return gpe->DeviceEscape(iEsc, cjIn, pvIn, cjOut, pvOut);
}

void DrvPowerHandler(DHPDEV dhpdev, BOOL bOff) {
    if (GPE* gpe = AsDevice(dhpdev)) gpe->PowerHandler(bOff);
}

BOOL DrvContrastControl(DHPDEV dhpdev, ULONG cmd, ULONG* pValue) {
    GPE* gpe = AsDevice(dhpdev);
    return gpe ? gpe->ContrastControl(cmd, pValue) : FALSE;
}

}  // namespace gpe_ddi
