// Placeholder until the older 2D engine of RK10, RK20 and RK50 is built: its
// reset programs nothing and sends no command run.
#include "driver/2d/older_engine_reset.h"

void Reset2DEngineRK20(DWORD /*mode*/) {}
