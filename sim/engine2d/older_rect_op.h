// One rectangle operation of the older 2D engine (RK10, RK20, RK50): fills
// and copies with the foreground colour as the pattern (0x2001), pattern
// fills from memory with clipping (0x1001), the block copies with the key
// control (0xCC002001) and the host-data operations (0x0A0141, 0x2041,
// 0x0041, the mask fill 0xCC0A1542) and solid lines (0x103005), decoded from the engine's registers as
// they stood when its command was written, and run on video memory pixel by
// pixel.
#pragma once

#include <vector>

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

// Runs a Line command (0x103005 with the octant bits) through the line walk
// both engines share: always clipped, every pixel ROP3(P = O2dFgColor, D).
void ExecuteOlderLine(const EngineRegisters& regs, VideoMemory memory, agp::FaultSink& faults);

// A host-data operation takes rows of the unrotated rectangle (the layout
// header gives their words); 1-bpp rows start at bit O2dSrcPos & 31, so the
// full source x and its low five bits place the same pixels. The words it
// waits for before it runs; 0 for one that cannot run (the fault recorded).
DWORD OlderHostWordsOwed(const EngineRegisters& regs, agp::FaultSink& faults);
// Runs it as a rectangle whose source pixels are the host words, placed
// (under command bit 0x8), clipped and patterned as ExecuteOlderRectangle's.
void ExecuteOlderHost(const EngineRegisters& regs, const std::vector<DWORD>& host, VideoMemory memory,
                      agp::FaultSink& faults);

}  // namespace sim::engine2d
