#include "driver/3dutils/blitter3d.h"

#include "driver/3dutils/blt3d.h"
#include "driver/3dutils/engine3d_setup.h"
#include "driver/3dutils/present3d.h"
#include "driver/core/hw_globals.h"
#include "driver/core/rotation_refresh.h"
#include "driver/core/shrink.h"

namespace {

// The shared 3D lock lives as long as the module. Only the start-up that
// creates the 3D blitter initialises it, so a module loaded without a device
// (or on a board without the chip) has nothing to delete at unload.
CRITICAL_SECTION Lock3D;
bool Lock3DInitialised;

struct Lock3DAtUnload {
    ~Lock3DAtUnload() {
        // The rotation and shrink refresh threads take the lock while they
        // copy, and the order of the module's unload steps across files is
        // not fixed: the threads end before the lock goes.
        StopRotationRefresh();
        StopShrinkRefresh();
        if (!Lock3DInitialised) return;
        DeleteCriticalSection(&Lock3D);
        Lock3DInitialised = false;
    }
} DeleteLock3DAtUnload;

// What each chip's 3D engine gets at start-up. Only the newer core of RK60
// and later presents.
struct Blitter3DRow {
    DWORD chipId;
    void (*setup)(PUCHAR registers);
    Wait3DRoutine waitOrFlush;
    Blt3DRoutine blt3D;
    Present3DRoutine present;
};

constexpr Blitter3DRow Rows[] = {
    {CHIP_RK10, Init3DEngineRK20, Wait3DIdle, Blt3DRK20, nullptr},
    {CHIP_RK20, Init3DEngineRK20, Wait3DIdle, Blt3DRK20, nullptr},
    {CHIP_RK50, Init3DEngineRK50, Wait3DIdle, Blt3DRK50, nullptr},
    {CHIP_RK60, Init3DEngineRK60, Flush3D, Blt3DRK50, Present3DBltRK60},
    {CHIP_RK70, Init3DEngineRK60, Flush3D, Blt3DRK50, Present3DBltRK60},
    {CHIP_RK80, Init3DEngineRK80, Flush3D, Blt3DRK80, Present3DBltRK80},
};

}  // namespace

Blitter3D::Blitter3D() : waitOrFlush(nullptr), blt3D(nullptr), present(nullptr), lock3D(&Lock3D) {}

void Blitter3D::Lock() { EnterCriticalSection(lock3D); }

void Blitter3D::Unlock() { LeaveCriticalSection(lock3D); }

void Init3DBlitter(Blitter3D* blitter) {
    if (!Lock3DInitialised) {
        InitializeCriticalSection(blitter->lock3D);
        Lock3DInitialised = true;
    }
    for (const Blitter3DRow& row : Rows) {
        if (row.chipId != ChipId) continue;
        row.setup(MmioBase);
        blitter->waitOrFlush = row.waitOrFlush;
        blitter->blt3D = row.blt3D;
        blitter->present = row.present;
        return;
    }
}
