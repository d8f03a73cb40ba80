// Which desktop surface each pipe shows.
#include "driver/core/driver_config.h"
#include "driver/display/display_engine.h"
#include "driver/display/output_manager.h"

// Chooses the start offset each IGA pipe scans from, out of the primary desktop's (entry 0) and
// the secondary's (entry 1).
DWORD DesktopStartOffsets[2];

void GetIGAStartOffsets(DWORD* iga1Offset, DWORD* iga2Offset) {
    const DWORD primary = DesktopStartOffsets[0];
    const DWORD secondary = DesktopStartOffsets[1];
    // With one active device PipeMode is never consulted; PrimaryOnIGA1 alone decides, and neither
    // offset is rounded.
    if (CountActiveDevices() == 1) {
        *iga1Offset = PrimaryOnIGA1 ? primary : secondary;
        *iga2Offset = PrimaryOnIGA1 ? secondary : primary;
    } else if (PipeMode != 4) {
        *iga1Offset = primary;
        *iga2Offset = secondary;
    } else {
        // IGA2's start address counts 8-byte units.
        *iga1Offset = PrimaryOnIGA1 ? primary : secondary;
        *iga2Offset = (PrimaryOnIGA1 ? secondary : primary) & ~7u;
    }
}
