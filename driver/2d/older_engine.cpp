#include "driver/2d/older_engine.h"

#include "driver/agp/cm.h"
#include "driver/agp/command_chips.h"
#include "driver/agp/engine_io.h"
#include "driver/agp/regs/run_format.h"
#include "driver/core/device_objects.h"
#include "driver/core/hw_globals.h"
#include "driver/core/register_access.h"
#include "driver/core/tamber.h"
#include "platform/debug.h"
#include "platform/gpe/gpe_surf.h"

namespace older2d {

using namespace o2d;

void DirectBuild::Write(DWORD offset, DWORD value) { WriteEngineRegister(offset, value); }

// Without the manager's header the run is the chip's own pairs from its start.
bool CommandRunBuild::LegacyRuns() { return !CommandChip().registersHeader; }

DWORD CommandRunBuild::HostReserve(DWORD dataBytes) { return dataBytes + (LegacyRuns() ? 196 : 208); }

bool CommandRunBuild::Open(DWORD reserve) {
    legacyPairs_ = LegacyRuns();
    start_ = next_ = cmRequestBuffer(CmdManagerInstance, runs::REGISTERS, reserve, 1);
    limit_ = start_ ? start_ + reserve / sizeof(DWORD) : nullptr;
    return start_ != nullptr;
}

void CommandRunBuild::Write(DWORD offset, DWORD value) {
    // Every routine's reserve bounds its pairs; running past it would write
    // into the next run of the ring.
    DEBUGCHK(next_ + 2 <= limit_);
    if (next_ + 2 > limit_) return;
    *next_++ = legacyPairs_ ? run::PairWord(offset) : offset;
    *next_++ = value;
}

void CommandRunBuild::Close() {
    const auto bytes = static_cast<DWORD>((next_ - start_) * sizeof(DWORD));
    cmReleaseBuffer(CmdManagerInstance, bytes & ~3u, 1);
    start_ = next_ = limit_ = nullptr;
}

void CommandRunBuild::CloseForData() {
    const auto bytes = static_cast<DWORD>((next_ - start_) * sizeof(DWORD));
    cmReleaseBuffer(CmdManagerInstance, bytes & ~3u, 0);
    start_ = next_ = limit_ = nullptr;
}

void WaitIdle() { WaitEngineIdle(EngineBusyMask | status::BUSY); }

bool HardwareRotationOn() { return FirstDevice->HardwareRotation && FirstDevice->Rotation; }

DWORD RotationCode() { return FirstDevice->Rotation; }

DWORD OperationMode(const GPESurf* dst) {
    const auto bytes = static_cast<DWORD>(dst->BytesPerPixel());
    return (FirstDevice->EngineMode & ~mode::DEPTH.Mask()) | mode::DEPTH.Put((bytes - 1) & 3);
}

DWORD EnginePitch(const GPESurf* surface) {
    const auto stride = static_cast<DWORD>(surface->Stride());
    if (!HardwareRotationOn() || !(RotationCode() & 1)) return stride;
    return static_cast<DWORD>(surface->Height()) * (stride / static_cast<DWORD>(surface->Width()));
}

DWORD RotationSize(const GPESurf* surface) {
    return rotation_size::HEIGHT_MINUS_1.Put(static_cast<DWORD>(surface->ScreenHeight() - 1)) |
           rotation_size::WIDTH_MINUS_1.Put(static_cast<DWORD>(surface->ScreenWidth() - 1));
}

}  // namespace older2d
