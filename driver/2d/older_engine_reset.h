// The older 2D engine's reset (RK10, RK20, RK50), run by the mode set's
// engine set-up at every mode set and power-on with the device's new engine
// mode word.
#pragma once

#include "platform/types.h"

void Reset2DEngineRK20(DWORD mode);
