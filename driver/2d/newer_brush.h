// The realised pattern brush of a blit as the newer engine reads it: the pool
// pattern in video memory at an origin, or at 32 bpp the 64 colour-pattern
// registers loaded by the CPU. Shared by the pattern fill and the blits that
// combine a pattern with host data.
#pragma once

#include "driver/2d/newer_engine.h"
#include "platform/gpe/blt_parms.h"
#include "platform/types.h"

namespace newer2d {

struct EngineBrush {
    bool inRegisters;  // the words go to R2dColorPattern, the command takes PATTERN_REGISTERS
    DWORD words[r2d::COLOR_PATTERN_WORDS];
    DWORD patternAddr;  // R2dPatternAddr
};

// The brush of RealizedPattern for an operation on prclDst. Under hardware
// rotation it is turned with the screen, so that the engine drawing the turned
// rectangle puts every brush pixel where the unrotated screen has it: the
// register words are turned, or at 8 and 16 bpp the pool pattern itself is
// rewritten turned, and the origin follows the turned rectangle.
EngineBrush PatternBrush(GPEBltParms* parms);

// The pool pattern of RealizedPattern at origin (0, 0): a solid brush realised
// in the pool reads the same from every origin.
DWORD SolidPoolPatternAddr();

template <class Build>
void WriteColorPattern(Build& build, const EngineBrush& brush) {
    for (DWORD i = 0; i < r2d::COLOR_PATTERN_WORDS; ++i) build.Write(r2d::R2dColorPattern + 4 * i, brush.words[i]);
}

}  // namespace newer2d
