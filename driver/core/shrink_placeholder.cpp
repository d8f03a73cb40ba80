// Placeholder until shrink output is built. No output ever sets its shrink up:
// AllocShrinkSurface allocates no shrink surface, starts no refresh thread and
// answers 0 as for a surface that cannot be had, so DisableShrink only drops
// the mask from ShrinkDevices: there is no thread to stop, no surface to free
// and no start offset to restore.
#include "driver/core/shrink.h"

DWORD AllocShrinkSurface(DWORD /*mask*/) {
    return 0;
}

void DisableShrink(DWORD mask) {
    ShrinkDevices &= ~mask;
}
