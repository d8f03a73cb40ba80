// An operation of the newer 2D engine whose source is host data: the words
// the CPU pushed after the command, rows of the unrotated rectangle.
//  - 1 bpp (HOST_MONO): a row is ceil((s + w) / 32) words, s = R2dSrcPos & 31;
//    pixel k is bit 7 - ((s + k) & 7) of byte ((s + k) >> 3) & 3 (least
//    significant first) of word (s + k) >> 5, 1 = R2dFgColor, 0 = R2dBgColor;
//    with HOST_TRANSPARENT a 0 bit leaves its pixel alone.
//  - destination format (HOST_COLOR, HOST_COLOR_PATTERN): a row is
//    ceil(w * B / 4) words, the bytes least significant first.
// A ROP3 that uses the pattern reads R2dPatFgColor (HOST_COLOR), the colour
// pattern registers (PATTERN_REGISTERS) or the pattern surface, tiled from
// the destination rectangle's top-left corner.
// With HOST_ROTATED the rotation of R2dMode places host pixel (i, j) turned
// from the start corner (the dimension register holds the turned size);
// without it the bits 0-1 of R2dMode play no part.
#pragma once

#include <vector>

#include "platform/types.h"
#include "sim/agp/fault_sink.h"
#include "sim/engine2d/rect_op.h"

namespace sim::engine2d {

// The words the operation takes before it runs; 0 for a command that cannot
// run (the fault is recorded).
DWORD HostWordsOwed(const EngineRegisters& regs, agp::FaultSink& faults);

void ExecuteHost(const EngineRegisters& regs, const std::vector<DWORD>& host, VideoMemory memory,
                 agp::FaultSink& faults);

}  // namespace sim::engine2d
