// One rectangle operation of the newer 2D engine (fill, copy, pattern fill),
// decoded from the engine's registers as they stood when its command was
// written, and run on video memory pixel by pixel.
#pragma once

#include <array>

#include "platform/types.h"
#include "sim/agp/fault_sink.h"

namespace sim::engine2d {

// The register file an operation reads: the words at 0x000-0x05C and the 64
// colour-pattern words at 0x100.
struct EngineRegisters {
    static constexpr DWORD kWords = 0x60 / 4;
    std::array<DWORD, kWords> value{};
    std::array<DWORD, 64> colorPattern{};
    DWORD At(DWORD offset) const { return value[offset / 4]; }
};

struct VideoMemory {
    BYTE* bytes;
    DWORD size;
};

enum class CommandKind {
    None,       // bit 0 clear: no operation (the reset writes 0)
    Rectangle,  // 0x2001, 0x0001, 0x0801 with direction and clip bits
    Line,       // 0x103005 with the octant bits: always clipped
    Host,       // 0x0A0141 (1 bpp, also with 0x400), 0x2041 or 0x0041 (destination format), pattern-register,
                // clip, corner and rotation bits: waits for host data
    Unsupported,
};
CommandKind KindOf(DWORD command);

// Runs a Rectangle command. Every pixel is read and written in place, in the
// order the direction bits give, so an overlapping copy in the wrong
// direction reads pixels it has already written. Pixels outside video memory
// and a depth code of 2 are faults; the pixels concerned are skipped.
void ExecuteRectangle(const EngineRegisters& regs, VideoMemory memory, agp::FaultSink& faults);

// Runs a Line command: n pixels from the start, one major step after each,
// and a minor step too while the error is 0 or more (the error then grows by
// K2, else by K1); pixels outside the inclusive clip are not drawn; each
// pixel becomes ROP3(P = foreground colour, D).
void ExecuteLine(const EngineRegisters& regs, VideoMemory memory, agp::FaultSink& faults);

// The ROP3 of pattern, source and destination, bit by bit: result bit =
// bit (P * 4 + S * 2 + D) of rop.
DWORD Rop3(BYTE rop, DWORD p, DWORD s, DWORD d);

}  // namespace sim::engine2d
