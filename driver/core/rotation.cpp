// Screen rotation set-up of each device object: the rotation from the
// registry, hardware or software rotation by chip, the engine-busy bits and
// the chip's 2D routine set and line routine, whose behaviour depends on it.
#include "driver/core/rotation.h"

#include "driver/2d/blt_routines.h"
#include "driver/2d/cursor_colors.h"
#include "driver/2d/pattern_pool.h"
#include "driver/2d/rotation_aids.h"
#include "driver/core/driver_config.h"
#include "driver/core/hw_globals.h"
#include "driver/core/register_access.h"
#include "driver/core/regs/vga_ports.h"
#include "driver/core/tamber.h"

namespace {

constexpr DWORD TWO_DEVICE_OBJECTS = 4;  // PipeMode
constexpr DWORD HIGHEST_ROTATION = 3;    // 270 degrees
// RK80: SRB9 bit 1 set while the desktop is not rotated.
constexpr WORD SRB9 = vga::SR(0xB9);
constexpr UCHAR SRB9_UNROTATED = 0x02;

struct ChipRotation {
    DWORD chip;
    bool hardware;    // the chip rotates the picture itself
    DWORD busyMask;   // EngineBusyMask
    void (*routineSetter)();
    void (*lineSetter)();
};

// RK30 and RK40 have no row: their state stays as it is and no routine is installed.
constexpr ChipRotation CHIP_ROTATION[] = {
    {CHIP_RK10, false, 0x80, Set2DRoutinesRK20, SetLineRoutineRK20},
    {CHIP_RK20, true, 0x80, Set2DRoutinesRK20, SetLineRoutineRK20},
    {CHIP_RK50, false, 0x10, Set2DRoutinesRK50, SetLineRoutineRK20},
    {CHIP_RK60, true, 0x10, Set2DRoutinesRK60, SetLineRoutineRK60},
    {CHIP_RK70, true, 0x10, Set2DRoutinesRK70, SetLineRoutineRK80},
    {CHIP_RK80, true, 0x10, Set2DRoutinesRK80, SetLineRoutineRK80},
};

}  // namespace

DWORD SetupRotation(Tamber* device) {
    // The mode word keeps the code in bits 0-1: anything else the registry
    // holds would reach the depth bits, so it counts as no rotation.
    device->Rotation = ReadDriverDword(u"RotationDegree", 0);
    if (device->Rotation > HIGHEST_ROTATION) device->Rotation = 0;
    if (PipeMode == TWO_DEVICE_OBJECTS) device->Rotation = 0;

    RealizedPattern = nullptr;
    device->SavedCursorPosition[0] = device->SavedCursorPosition[1] = 0;
    SetCursorColors(device, 0, 0);

    for (const ChipRotation& row : CHIP_ROTATION) {
        if (row.chip != ChipId) continue;
        device->HardwareRotation = row.hardware && device->Rotation ? 1 : 0;
        if (ChipId == CHIP_RK80) WriteRegMask(SRB9, device->Rotation ? 0 : SRB9_UNROTATED, SRB9_UNROTATED);
        EngineBusyMask = row.busyMask;
        row.routineSetter();
        row.lineSetter();
    }
    SelectRotateRefresh(device->HardwareRotation);
    return 1;
}
