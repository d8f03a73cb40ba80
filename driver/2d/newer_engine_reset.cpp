// The newer engine's reset: every register an operation may rely on goes to
// 0 (so the colour key is off), the direct-access windows are emptied under
// hardware rotation and the primary mapped again, and the mode is set. The
// build is chosen at each call: the mode set may run before or after the
// command buffer is given up.
#include "driver/2d/engine_reset.h"
#include "driver/2d/newer_engine.h"
#include "driver/2d/rotation_aids.h"
#include "driver/agp/cm.h"
#include "driver/core/device_objects.h"
#include "driver/core/hw_globals.h"
#include "driver/core/tamber.h"

namespace {

using namespace r2d;
using namespace newer2d;

template <class Build>
void ClearRegisters(Build& build) {
    for (const DWORD reg : RESET_ORDER) build.Write(reg, 0);
}

template <class Build>
void ClearWindows(Build& build) {
    for (DWORD i = 0; i < DIRECT_WINDOW_COUNT; ++i)
        for (DWORD word = 0; word < DIRECT_WINDOW_WORDS; ++word) build.Write(DirectWindow(i) + 4 * word, 0);
}

void MapPrimary() {
    Tamber* device = FirstDevice;
    GPESurf* primary = device->PrimarySurface();
    if (primary)
        AllocDirectHW(device, primary, static_cast<DWORD>(primary->Width()), static_cast<DWORD>(primary->Height()));
}

void ResetNewerEngine(DWORD mode) {
    const DWORD modeWord = mode | FirstDevice->Rotation;
    const bool windows = FirstDevice->HardwareRotation != 0;
    if (CmdManagerInstance->disabled) {
        DirectBuild build;
        ClearRegisters(build);
        if (windows) {
            ClearWindows(build);
            MapPrimary();
        }
        build.Write(R2dMode, modeWord);
        return;
    }
    CommandRunBuild build;
    if (!build.Open(RESET_RESERVE)) return;
    ClearRegisters(build);
    build.Write(R2dMode, modeWord);
    if (windows) ClearWindows(build);
    build.Close();
    // The window is programmed by the CPU, after the run cleared the others.
    if (windows) MapPrimary();
}

}  // namespace

void Reset2DEngineRK80(DWORD mode) { ResetNewerEngine(mode); }

void Reset2DEngineRK60(DWORD mode) { ResetNewerEngine(mode); }
