/*
 * Reports the 3D engine's busy bits, polls until they clear, and requests a flush by way of the
 * command buffer when that is enabled, else by a direct register write.
 */
#include "driver/3dutils/blitter3d.h"
#include "driver/3dutils/regs/engine3d_regs.h"
#include "driver/agp/cm.h"
#include "driver/agp/engine_io.h"
#include "driver/agp/regs/run_format.h"
#include "driver/core/register_access.h"

DWORD Read3DStatus() { return EngineBusyBits(); }

DWORD Wait3DIdle() {
    while (Read3DStatus()) {
    }
    return Read3DStatus();
}

DWORD Flush3D() {
    CmdManager* manager = CmdManagerInstance;
    if (manager && !manager->disabled) {
        // Eight bytes hold one register and value pair; if the request fails, no flush is issued.
        if (DWORD* pair = cmRequestBuffer(manager, runs::REGISTERS, 8, 1)) {
            pair[0] = engine3d::FLUSH;
            pair[1] = engine3d::FLUSH_BEFORE_STREAM;
            cmReleaseBuffer(manager, 8, 1);
        }
    } else {
        WriteEngineRegister(engine3d::FLUSH, engine3d::FLUSH_BEFORE_STREAM);
    }
    return Read3DStatus();
}
