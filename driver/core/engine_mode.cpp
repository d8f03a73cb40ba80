#include "driver/core/mode_set.h"

#include "driver/2d/engine_reset.h"
#include "driver/2d/older_engine_reset.h"
#include "driver/2d/pattern_pool_alloc.h"
#include "driver/core/chip_table.h"
#include "driver/core/hw_globals.h"
#include "driver/core/rotation_refresh.h"
#include "driver/core/tamber.h"
#include "platform/debug.h"

namespace {

// Started once for the driver's life: later mode sets and power-ons find it running.
bool RotationRefreshStarted;

// Bits 8-9: the colour depth as bytes per pixel minus one.
bool DepthBits(DWORD bpp, DWORD* mode) {
    switch (bpp) {
    case 8:
        *mode = 0;
        return true;
    case 16:
        *mode = ENGINE_MODE_16BPP;
        return true;
    case 32:
        *mode = ENGINE_MODE_32BPP;
        return true;
    default:
        return false;
    }
}

DWORD SmallModeBit(const Tamber* device) {
    return device->m_widthBeforeRotation < SMALL_MODE_WIDTH ? ENGINE_MODE_SMALL : 0;
}

// The direct-access windows of hardware rotation map surfaces of the old
// mode: every slot is emptied before the engine is reset.
void ResetDirectWindows(Tamber* device) {
    if (!device->Rotation || !device->HardwareRotation) return;
    for (DWORD i = 0; i < DIRECT_WINDOW_SLOTS; ++i) {
        device->m_directWindowSurface[i] = 0xFFFFFFFF;
        device->m_directWindowRefs[i] = 0;
        device->m_directWindowSpare[i] = 0;
    }
    device->m_directWindowCount = 0;
}

void ResetOlderEngine(Tamber* device, DWORD bpp) {
    ResetDirectWindows(device);
    // Software rotation at 16 and 32 bits: the refresh thread copies the
    // primary into the rotated frame buffer.
    if (device->Rotation && !device->HardwareRotation && bpp != 8) {
        RotationSourceOffset = device->PrimaryOffset;
        if (!RotationRefreshStarted) {
            RotationRefreshStarted = true;
            StartRotationRefresh();
        }
    }
    Reset2DEngineRK20(device->EngineMode);
}

}  // namespace

DWORD Setup2DEngineMode(Tamber* device) {
    if (device->DeviceIndex == 0 && !PatternPoolExists() && !AllocPatternPool(device)) return 0;

    const DWORD bpp = device->CurrentMode() ? static_cast<DWORD>(device->CurrentMode()->Bpp) : 0;
    DWORD mode = 0;
    if (!DepthBits(bpp, &mode)) {
        RETAILMSG(1, (u"Invalid BPP value passed to driver - %d\r\n", bpp));
        return 0;
    }
    device->EngineMode = mode | SmallModeBit(device) | device->Rotation;

    const ChipProfile* chip = CurrentChipProfile();
    switch (chip ? chip->engine2d : Engine2DKind::None) {
    case Engine2DKind::RK80:
        ResetDirectWindows(device);
        Reset2DEngineRK80(device->EngineMode);
        break;
    case Engine2DKind::RK60:
        ResetDirectWindows(device);
        Reset2DEngineRK60(device->EngineMode);
        break;
    case Engine2DKind::Older:
        ResetOlderEngine(device, bpp);
        break;
    case Engine2DKind::None:
        break;
    }
    return 1;
}

DWORD EngineModeForFormat(const Tamber* device, EGPEFormat format) {
    DWORD mode = 0;
    if (!DepthBits(BppOf(format), &mode)) return 0;
    return mode | SmallModeBit(device);
}
