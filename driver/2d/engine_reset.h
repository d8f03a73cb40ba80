// The newer 2D engine's reset, run by the mode set's engine set-up at every
// mode set and power-on with the device's new engine mode word.
#pragma once

#include "platform/types.h"

// RK70 and RK80.
void Reset2DEngineRK80(DWORD mode);
// RK60: the same reset.
void Reset2DEngineRK60(DWORD mode);
