// Which pipes show a shrunk picture, as the pointer, the overlay and the
// start-address code ask it.
#include "driver/core/driver_config.h"
#include "driver/core/shrink.h"
#include "driver/display/output_manager.h"

DWORD IsShrinkActive() {
    if (!UseShrink || !(ActiveDevices & ShrinkDevices)) return 0;
    DWORD pipes = 0;
    if (ShrinkRecords[0] && ShrinkRecords[0]->Pipe == 1) pipes |= 1;
    if (ShrinkRecords[1] && ShrinkRecords[1]->Pipe == 2) pipes |= 2;
    return pipes;
}
