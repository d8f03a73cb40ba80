/*
 * Turns device state into the values the older engine's routines program, and picks the pair form
 * of their command runs. A routine opens a build, writes these values through it and closes it.
 * The rotation helpers read the device object afresh at each call, so rotation must not change
 * while one operation is being put together.
 */
#include "driver/2d/older_engine.h"

#include "driver/agp/command_chips.h"
#include "driver/agp/engine_io.h"
#include "driver/core/device_objects.h"
#include "driver/core/hw_globals.h"
#include "driver/core/register_access.h"
#include "driver/core/tamber.h"
#include "platform/gpe/gpe_surf.h"

namespace older2d {

using namespace o2d;

void DirectBuild::Write(DWORD offset, DWORD value) { WriteEngineRegister(offset, value); }

// Without the manager's header the run is the chip's own pairs from its start.
bool CommandRunBuild::LegacyRuns() { return !CommandChip().registersHeader; }

DWORD CommandRunBuild::HostReserve(DWORD dataBytes) { return dataBytes + (LegacyRuns() ? 196 : 208); }

bool CommandRunBuild::Open(DWORD reserve) {
    // Settled before the first pair, because Write consults it for each one.
    legacyPairs_ = LegacyRuns();
    return RegisterRun::Open(reserve);
}

void WaitIdle() { WaitEngineIdle(EngineBusyMask | status::BUSY); }

bool HardwareRotationOn() { return FirstDevice->HardwareRotation && FirstDevice->Rotation; }

DWORD RotationCode() { return FirstDevice->Rotation; }

DWORD OperationMode(const GPESurf* dst) {
    const auto bytes = static_cast<DWORD>(dst->BytesPerPixel());
    // Depth codes: 1 byte gives 0, 2 give 1, 4 give 3.
    return (FirstDevice->EngineMode & ~mode::DEPTH.Mask()) | mode::DEPTH.Put((bytes - 1) & 3);
}

DWORD EnginePitch(const GPESurf* surface) {
    const auto stride = static_cast<DWORD>(surface->Stride());
    if (!HardwareRotationOn() || !(RotationCode() & 1)) return stride;
    // With stride 640, width 320 and height 240, a turned row is 240 x 2 = 480 bytes.
    return static_cast<DWORD>(surface->Height()) * (stride / static_cast<DWORD>(surface->Width()));
}

DWORD RotationSize(const GPESurf* surface) {
    return rotation_size::HEIGHT_MINUS_1.Put(static_cast<DWORD>(surface->ScreenHeight() - 1)) |
           rotation_size::WIDTH_MINUS_1.Put(static_cast<DWORD>(surface->ScreenWidth() - 1));
}

}  // namespace older2d
