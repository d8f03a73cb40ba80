// One rectangle operation of the older 2D engine (RK10, RK20, RK50): fills
// and copies with the foreground colour as the pattern (0x2001), pattern
// fills from memory with clipping (0x1001) and the block copies with the key
// control (0xCC002001), decoded from the engine's registers as they stood when
// its command was written, and run on video memory pixel by pixel.
#pragma once

#include "platform/types.h"
#include "sim/agp/fault_sink.h"
#include "sim/engine2d/rect_op.h"

namespace sim::engine2d {

// None: command bits 0 and 1 clear (the reset writes 0).
CommandKind OlderKindOf(DWORD command);

// Runs a Rectangle command in the order the direction bits give, so an
// overlapping copy in the wrong direction reads pixels it has already
// written. The key control's bit 0x4000 skips the source pixels whose low 24
// bits equal the key's; with 0x2000 beside it only those pixels are copied.
// Under command bit 0x8 every destination pixel, and the pixel of a source
// read from video memory, lies where the point map of the surface's rotation
// size (0x050, 0x048) and the mode's angle puts it; the pattern is then read
// in the turned frame, from the turned rectangle's top-left corner. Pixels
// outside video memory and a depth code of 2 are faults; the pixels concerned
// are skipped.
void ExecuteOlderRectangle(const EngineRegisters& regs, VideoMemory memory, agp::FaultSink& faults);

}  // namespace sim::engine2d
