// Placeholder until the rotation aids are built. RotateRect maps rectangles
// as the engine routines need; there are no direct-access windows yet
// (AllocDirectHW maps nothing and answers that no window is free,
// FreeDirectHW finds none), and there is no CPU refresh of a software-rotated
// primary: SelectRotateRefresh installs the empty routine for both kinds of
// rotation.
#include "driver/2d/rotation_aids.h"

#include "driver/2d/blt_routines.h"

namespace {

void NoRefresh(GPESurf*, GPESurf*, const RECTL*) {}

}  // namespace

void RotateRect(LONG width, LONG height, DWORD angle, RECTL* r) {
    const RECTL u = *r;
    switch (angle) {
    case 1: *r = RECTL{height - u.bottom, u.left, height - u.top, u.right}; break;
    case 2: *r = RECTL{width - u.right, height - u.bottom, width - u.left, height - u.top}; break;
    case 3: *r = RECTL{u.top, width - u.right, u.bottom, width - u.left}; break;
    default: break;
    }
}

DWORD AllocDirectHW(Tamber*, GPESurf*, DWORD, DWORD) { return 0; }

DWORD FreeDirectHW(Tamber*, GPESurf*, DWORD) { return 0; }

void SelectRotateRefresh(DWORD) { BltRoutineTable.RotateRefreshRoutine = NoRefresh; }
