// The start-up register tables: extended CRTC and sequencer defaults written
// as masked writes by InitExtRegisters, the common rows first, then the rows of
// the chip's group (reached through its ChipProfile).
#pragma once

#include "driver/core/register_access.h"

constexpr DWORD COMMON_START_ROW_COUNT = 49;
extern const RegisterTableRow CommonStartRegisters[COMMON_START_ROW_COUNT];

extern const RegisterTableRow StartRegistersRK20Group[6];   // RK20, RK30, RK60
extern const RegisterTableRow StartRegistersRK40Group[11];  // RK40, RK50
extern const RegisterTableRow StartRegistersRK10[15];
extern const RegisterTableRow StartRegistersRK70[8];
extern const RegisterTableRow StartRegistersRK80[9];
