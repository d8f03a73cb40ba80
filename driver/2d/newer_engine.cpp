/*
 * Supplies the register values that the newer engine's drawing routines share, worked out from the
 * surface, the blit record and the rotation state of FirstDevice. That state is read afresh at
 * each call, so FirstDevice must be set first and the rotation must not change while one operation
 * is being built. HostDestinationOf combines the other helpers into one set of destination values.
 */
#include "driver/2d/newer_engine.h"

#include "driver/2d/rotation_aids.h"
#include "driver/agp/engine_io.h"
#include "driver/core/device_objects.h"
#include "driver/core/hw_globals.h"
#include "driver/core/register_access.h"
#include "driver/core/tamber.h"
#include "platform/gpe/gpe_surf.h"

namespace newer2d {

void DirectBuild::Write(DWORD offset, DWORD value) { WriteEngineRegister(offset, value); }

void WaitIdle() { WaitEngineIdle(EngineBusyMask | r2d::status::BUSY); }

bool HardwareRotationOn() { return FirstDevice->HardwareRotation && FirstDevice->Rotation; }

DWORD RotationCode() { return FirstDevice->Rotation; }

DWORD OperationMode(const GPESurf* dst) {
    const DWORD bytes = static_cast<DWORD>(dst->BytesPerPixel());
    // Bytes less one is the depth code: 1, 2 and 4 bytes give 0, 1 and 3.
    return (FirstDevice->EngineMode & ~r2d::mode::DEPTH.Mask()) | r2d::mode::DEPTH.Put((bytes - 1) & 3);
}

DWORD TranslateColor(const GPEBltParms* parms, DWORD color) {
    // The library's tables have 256 entries; a colour past them is kept as it is.
    if (parms->pLookup && color < 256) color = parms->pLookup[color];
    // Conversion comes second because it takes the looked-up colour, not the palette index.
    if (parms->pConvert && parms->pColorConverter) color = (parms->pColorConverter->*parms->pConvert)(color);
    return color;
}

DWORD EnginePitch(const GPESurf* surface) {
    const auto stride = static_cast<DWORD>(surface->Stride());
    if (!HardwareRotationOn() || !(RotationCode() & 1)) return stride;
    // Dividing first gives whole bytes per pixel and drops stride padding smaller than the width.
    // A 640x480 surface with stride 1280 gives 480 * 2 = 960. The width must not be 0.
    return static_cast<DWORD>(surface->Height()) * (stride / static_cast<DWORD>(surface->Width()));
}

RECTL EngineRect(const GPESurf* surface, const RECTL& r) {
    RECTL turned = r;
    if (HardwareRotationOn()) RotateRect(surface->ScreenWidth(), surface->ScreenHeight(), RotationCode(), &turned);
    return turned;
}

HostDestination HostDestinationOf(const GPEBltParms* parms) {
    const GPESurf* dst = parms->pDst;
    const RECTL r = EngineRect(dst, *parms->prclDst);
    LONG x = r.left, y = r.top;
    DWORD bits = 0;
    if (HardwareRotationOn()) {
        // Right and bottom are exclusive, so the starting corner is one less on each side the
        // engine runs back from.
        switch (RotationCode()) {
        case 1:
            x = r.right - 1;
            bits = r2d::command::X_DECREASING;
            break;
        case 2:
            x = r.right - 1;
            y = r.bottom - 1;
            bits = r2d::command::X_DECREASING | r2d::command::Y_DECREASING;
            break;
        default:
            y = r.bottom - 1;
            bits = r2d::command::Y_DECREASING;
            break;
        }
        bits |= r2d::command::HOST_ROTATED;
    }
    // Masking and shifting by 13 puts pitch / 8 in the high half: 960 becomes 120 << 16, with the
    // low half 0.
    return {.mode = OperationMode(dst),
            .base = dst->OffsetInVideoMemory() >> 3,
            .pitch = (EnginePitch(dst) & 0xFFF8) << 13,
            .position = Position(x, y),
            .dimension = Dimension(r),
            .commandBits = bits};
}

}  // namespace newer2d
