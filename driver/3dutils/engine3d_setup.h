// The 3D engine's reset sequences, one per engine generation: fixed words for
// the parameter spaces, written straight into the register window at `registers`
// (never as a command run, even with the command buffer on). Nothing is waited
// for or read back.
#pragma once

#include "platform/types.h"

void Init3DEngine(PUCHAR registers);      // what RK50 to RK80 share
void Init3DEngineRK20(PUCHAR registers);  // RK10, RK20
void Init3DEngineRK50(PUCHAR registers);
void Init3DEngineRK60(PUCHAR registers);  // RK60, RK70
void Init3DEngineRK80(PUCHAR registers);
