/*
 * Polls engine status until idle; shutdown does nothing.
 */
#include "driver/agp/engine_io.h"
#include "driver/agp/ring.h"

void WaitEngineIdle(DWORD mask) {
    // Ends once every masked bit reads zero.
    while (ReadEngineRegister(0x400) & mask) {
    }
}

void ringShutdown(CmdManager*) {}
