// The older engine's reset: the set-up registers 0x000 to 0x038 go to 0 (so
// the colour key is off and no operation starts), under hardware rotation the
// rotation sizes and the direct-access windows are emptied, RK20 is given
// its rotation surface, and the primary is mapped again; last the mode word.
// The transport is chosen at each call: the mode set may run before or after
// the command buffer is given up.
#include "driver/2d/older_engine.h"
#include "driver/2d/older_engine_reset.h"
#include "driver/2d/rotation_aids.h"
#include "driver/agp/cm.h"
#include "driver/core/device_objects.h"
#include "driver/core/hw_globals.h"
#include "driver/core/tamber.h"
#include "platform/gpe/gpe_surf.h"

namespace {

using namespace o2d;
using namespace older2d;

template <class Build>
void ClearRegisters(Build& build, bool rotation) {
    for (DWORD reg = RESET_FIRST; reg <= RESET_LAST; reg += 4) build.Write(reg, 0);
    if (rotation) {
        build.Write(O2dSrcRotationSize, 0);
        build.Write(O2dDstRotationSize, 0);
        for (DWORD i = 0; i < r2d::DIRECT_WINDOW_COUNT; ++i)
            for (DWORD word = 0; word < r2d::DIRECT_WINDOW_WORDS; ++word) build.Write(r2d::DirectWindow(i) + 4 * word, 0);
        // Only RK20 turns in the engine and keeps a surface for it.
        const GPESurf* turned = FirstDevice->RotationSurface;
        if (ChipId == CHIP_RK20 && turned) {
            build.Write(O2dRotationBase, turned->OffsetInVideoMemory() >> 3);
            build.Write(O2dRotationPitch, static_cast<DWORD>(turned->Stride()) >> 3);
        }
    }
}

void MapPrimary() {
    Tamber* device = FirstDevice;
    GPESurf* primary = device->PrimarySurface();
    if (primary)
        AllocDirectHW(device, primary, static_cast<DWORD>(primary->Width()), static_cast<DWORD>(primary->Height()));
}

}  // namespace

void Reset2DEngineRK20(DWORD mode) {
    const bool rotation = FirstDevice->HardwareRotation != 0;
    // The window is programmed by the CPU, after the registers cleared the
    // others: directly before the mode is set, behind a command run once it
    // has been handed over.
    if (CmdManagerInstance->disabled) {
        DirectBuild build;
        ClearRegisters(build, rotation);
        if (rotation) MapPrimary();
        build.Write(O2dMode, mode);
        return;
    }
    CommandRunBuild build;
    if (!build.Open(RESET_RESERVE)) return;
    ClearRegisters(build, rotation);
    build.Write(O2dMode, mode);
    build.Close();
    if (rotation) MapPrimary();
}
