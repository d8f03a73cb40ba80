// Placeholder until the pattern pool is built: there is no pool, so no
// pattern is ever realised (vPatRealize gives none and pattern blits are
// emulated).
#include "driver/2d/pattern_pool.h"

#include "driver/core/driver_config.h"
#include "driver/display/mode_table.h"

PatPoolEntry* RealizedPattern;

DWORD CurrentModeBpp() {
    return DisplayModeNum < MODE_TIMING_ROWS ? ModeTimingTable[DisplayModeNum].bpp : 0;
}

PatPoolEntry* vPatRealize(Tamber*, GPEBltParms*) { return nullptr; }

void ReleasePattern(PatPoolEntry* entry) {
    if (entry) entry->inUse = 0;
}
