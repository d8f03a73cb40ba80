// Placeholder until screen rotation is built: the desktop is never rotated
// and only the chip's engine-busy bits are set, which every engine-idle wait
// needs. It does not read RotationDegree, touch SRB9 or the cursor colours,
// or install a 2D routine set or line routine yet.
#include "driver/core/hw_globals.h"
#include "driver/core/register_access.h"
#include "driver/core/rotation.h"

DWORD SetupRotation(Tamber* /*device*/) {
    switch (ChipId) {
    case CHIP_RK10:
    case CHIP_RK20:
        EngineBusyMask = 0x80;
        break;
    case CHIP_RK50:
    case CHIP_RK60:
    case CHIP_RK70:
    case CHIP_RK80:
        EngineBusyMask = 0x10;
        break;
    default:
        break;
    }
    return 1;
}
