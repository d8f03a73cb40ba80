// The older 2D engine of RK10, RK20 and RK50: its registers in the register
// window, their fields, the command bits and the register pair of RK20's
// command runs. Layout only: the driver programs the engine through it and
// the simulated engine decodes it. Every register is 32 bits wide and
// written as a whole word; the direct-access windows, the status register
// and the host-data window lie where the newer engine has them.
#pragma once

#include <cstdint>

#include "driver/2d/regs/engine2d_regs.h"

namespace o2d {

using r2d::Field;

// Register offsets.
constexpr uint32_t O2dCommand = 0x000;        // written last: starts the operation
constexpr uint32_t O2dMode = 0x004;
constexpr uint32_t O2dSrcPos = 0x008;
constexpr uint32_t O2dDstPos = 0x00C;
constexpr uint32_t O2dDimension = 0x010;
constexpr uint32_t O2dPatternAddr = 0x014;
constexpr uint32_t O2dFgColor = 0x018;        // also the pattern of a fixed-colour operation
constexpr uint32_t O2dBgColor = 0x01C;        // also the source colour key
constexpr uint32_t O2dClipTopLeft = 0x020;
constexpr uint32_t O2dClipBottomRight = 0x024;
constexpr uint32_t O2dLineError = 0x028;
constexpr uint32_t O2dKeyControl = 0x02C;
constexpr uint32_t O2dSrcBase = 0x030;
constexpr uint32_t O2dDstBase = 0x034;
constexpr uint32_t O2dPitch = 0x038;
constexpr uint32_t O2dLineStyle = 0x03C;
constexpr uint32_t O2dRotationBase = 0x044;   // RK20: the rotation surface
constexpr uint32_t O2dSrcRotationSize = 0x048;
constexpr uint32_t O2dRotationPitch = 0x04C;  // RK20
constexpr uint32_t O2dDstRotationSize = 0x050;
constexpr uint32_t O2dStatus = r2d::R2dStatus;  // read only
constexpr uint32_t LAST_REGISTER = O2dDstRotationSize;

// The set-up registers the reset clears, 0x000 to 0x038 in rising order.
constexpr uint32_t RESET_FIRST = O2dCommand;
constexpr uint32_t RESET_LAST = O2dPitch;

// O2dCommand.
namespace command {
constexpr Field ROP3{31, 24};
constexpr Field OPERATION{23, 0};
constexpr uint32_t BITBLT = 0x00000001;         // every blit, fill and copy but the image-pattern fill
constexpr uint32_t MASK_FILL_OP = 0x00000002;   // the image-pattern fill's operation bit, in place of BITBLT
constexpr uint32_t ROTATE = 0x00000008;         // pixels go through the rotation sizes and the mode's angle
constexpr uint32_t HOST_SOURCE = 0x00000040;    // the source arrives through the host-data window
constexpr uint32_t MONO_SOURCE = 0x00000100;    // 1 bit a pixel: 1 = O2dFgColor, 0 = O2dBgColor
constexpr uint32_t TRANSPARENT = 0x00000400;    // with MONO_SOURCE: 0 bits leave the destination alone
constexpr uint32_t CLIP = 0x00001000;           // clip to O2dClipTopLeft..O2dClipBottomRight
constexpr uint32_t FIXED_PATTERN = 0x00002000;  // O2dFgColor stands for the pattern
constexpr uint32_t Y_DECREASING = 0x00004000;   // start at the last row, step upwards
constexpr uint32_t X_DECREASING = 0x00008000;   // start at the last column, step leftwards
// The operations in use.
constexpr uint32_t FILL = FIXED_PATTERN | BITBLT;          // fill, and copy with the direction bits
constexpr uint32_t PATTERN_FILL = CLIP | BITBLT;           // pattern from memory at O2dPatternAddr
constexpr uint32_t BLOCK_COPY = 0xCC000000 | FILL;         // the video-memory block copies (ROP 0xCC)
constexpr uint32_t CLEAR = FILL;                           // with ROP 0x00
// Host-data operations: the source is rows of the unrotated rectangle pushed
// after the command. A 1-bpp row is ceil((s + w) / 32) words from bit
// s = O2dSrcPos & 31, most significant bit of each byte first; a colour row is
// ceil(w * B / 4) words of destination pixels, least significant byte first.
constexpr uint32_t MONO_PAIR = 0x000A0000;                          // set together in every 1-bpp host operation
constexpr uint32_t HOST_MONO = MONO_PAIR | MONO_SOURCE | HOST_SOURCE | BITBLT;  // 0x0A0141
constexpr uint32_t HOST_COLOR = FIXED_PATTERN | HOST_SOURCE | BITBLT;           // 0x2041: pattern = O2dFgColor
constexpr uint32_t HOST_COLOR_PATTERN = HOST_SOURCE | BITBLT;                   // 0x0041: pattern from memory
// The image-pattern fill: O2dFgColor through the 1 bits of a clipped mask.
constexpr uint32_t MASK_FILL = 0xCC000000 | MONO_PAIR | CLIP | TRANSPARENT | MONO_SOURCE | HOST_SOURCE | MASK_FILL_OP;
// A solid line in O2dFgColor, always clipped; the octant is the direction
// bits with LINE_Y_MAJOR.
constexpr uint32_t LINE = 0x00103005;
constexpr uint32_t LINE_Y_MAJOR = 0x00200000;
constexpr uint32_t LINE_OCTANT = LINE_Y_MAJOR | X_DECREASING | Y_DECREASING;
}  // namespace command

// A line's registers: O2dDimension holds its pixel count, O2dSrcPos the
// error's growth without (K1) and with (K2) a minor step, O2dLineError the
// starting error; all signed. O2dLineStyle's 1 bits are the pixels drawn.
namespace line {
constexpr Field PIXELS{11, 0};
constexpr Field K1{29, 16};
constexpr Field K2{13, 0};
constexpr Field ERROR{14, 0};
constexpr uint32_t SOLID_STYLE = 0xFFFFFFFF;
}  // namespace line

// O2dMode.
namespace mode {
constexpr Field ROTATION{1, 0};  // 0 none, 1 = 90, 2 = 180, 3 = 270 degrees
constexpr Field DEPTH{9, 8};     // bytes per pixel - 1; 2 is not a depth
constexpr uint32_t SMALL_MODE = 0x4000;  // the mode's unrotated width is below 600
}  // namespace mode

// O2dSrcPos, O2dDstPos: signed 16-bit coordinates.
namespace position {
constexpr Field Y{31, 16};
constexpr Field X{15, 0};
}  // namespace position

// O2dDimension.
namespace dimension {
constexpr Field HEIGHT_MINUS_1{31, 16};
constexpr Field WIDTH_MINUS_1{15, 0};
}  // namespace dimension

// O2dPatternAddr: the 8x8 pattern (64 pixels, row after row) and the
// pattern pixel the operation's first pixel takes.
namespace pattern {
constexpr Field BASE{25, 0};  // 8-byte units
constexpr Field X_OFFSET{28, 26};
constexpr Field Y_OFFSET{31, 29};
}  // namespace pattern

// O2dClipTopLeft, O2dClipBottomRight: inclusive edges.
namespace clip {
constexpr Field TOP{31, 16};
constexpr Field LEFT{15, 0};
constexpr Field BOTTOM{31, 16};
constexpr Field RIGHT{15, 0};
}  // namespace clip

// O2dKeyControl. The key compares 24 bits of colour.
namespace key {
constexpr uint32_t SOURCE_KEY = 0x4000;    // source pixels equal to O2dBgColor are skipped
constexpr uint32_t KEY_SELECTS = 0x2000;   // with SOURCE_KEY: only those pixels are copied
constexpr uint32_t BLOCK_COPY_KEY = SOURCE_KEY | KEY_SELECTS;
constexpr uint32_t COLOR_BITS = 0x00FFFFFF;
}  // namespace key

// O2dSrcBase, O2dDstBase: byte offsets in video memory in 8-byte units.
namespace base {
constexpr Field OFFSET{28, 0};
constexpr uint32_t UNIT = 8;
}  // namespace base

// O2dPitch: both pitches in 8-byte units; bit 31 is always written 1.
namespace pitch {
constexpr Field DST{30, 16};
constexpr Field SRC{15, 0};
constexpr uint32_t ENABLE = 0x80000000;
constexpr uint32_t UNIT = 8;
}  // namespace pitch

// O2dSrcRotationSize, O2dDstRotationSize: the unrotated screen size of the
// surface.
namespace rotation_size {
constexpr Field HEIGHT_MINUS_1{31, 16};
constexpr Field WIDTH_MINUS_1{15, 0};
}  // namespace rotation_size

// O2dStatus: the engine is busy while the chip's busy bit or bit 1 reads 1.
namespace status {
constexpr uint32_t BUSY = 0x2;
constexpr uint32_t ENGINE_BUSY_RK20 = 0x80;  // RK10 and RK20
constexpr uint32_t ENGINE_BUSY_RK50 = 0x10;
}  // namespace status

// RK20's command runs carry each register as {PAIR | offset >> 2, value};
// the other chips put plain {offset, value} pairs under the manager's header.
namespace run {
constexpr uint32_t PAIR = 0xF0000000;
constexpr uint32_t PairWord(uint32_t offset) { return PAIR | offset >> 2; }
}  // namespace run

}  // namespace o2d
