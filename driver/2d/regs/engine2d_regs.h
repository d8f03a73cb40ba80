// The newer 2D engine of RK60, RK70 and RK80: its registers in the register
// window, their fields, and the command and mode words. Layout only: the
// driver programs the engine through it and the simulated engine decodes it.
// Every register is 32 bits wide and written as a whole word.
#pragma once

#include <cstdint>

namespace r2d {

// Bits hi..lo (inclusive) of a register value.
struct Field {
    unsigned hi;
    unsigned lo;

    constexpr uint32_t Mask() const {
        const unsigned width = hi - lo + 1;
        return (width >= 32 ? 0xFFFFFFFFu : ((1u << width) - 1u)) << lo;
    }
    constexpr uint32_t Get(uint32_t reg) const { return (reg & Mask()) >> lo; }
    // Two's complement over the field's width.
    constexpr int32_t GetSigned(uint32_t reg) const {
        const unsigned width = hi - lo + 1;
        const uint32_t v = Get(reg);
        const uint32_t sign = 1u << (width - 1);
        return static_cast<int32_t>(v ^ sign) - static_cast<int32_t>(sign);
    }
    constexpr uint32_t Put(uint32_t value) const { return (value << lo) & Mask(); }
};

// Register offsets.
constexpr uint32_t R2dCommand = 0x000;          // written last: starts the operation
constexpr uint32_t R2dMode = 0x004;
constexpr uint32_t R2dPitch = 0x008;
constexpr uint32_t R2dDimension = 0x00C;
constexpr uint32_t R2dDstPos = 0x010;
constexpr uint32_t R2dDstBase = 0x014;
constexpr uint32_t R2dSrcPos = 0x018;
constexpr uint32_t R2dSrcBase = 0x01C;
constexpr uint32_t R2dPatternAddr = 0x020;
constexpr uint32_t R2dLineStyle = 0x024;
constexpr uint32_t R2dLineError = 0x02C;
constexpr uint32_t R2dClipTopLeft = 0x040;
constexpr uint32_t R2dClipBottomRight = 0x044;
constexpr uint32_t R2dKeyControl = 0x048;
constexpr uint32_t R2dFgColor = 0x04C;
constexpr uint32_t R2dBgColor = 0x050;          // also the source key of a keyed copy
constexpr uint32_t R2dPatFgColor = 0x058;
constexpr uint32_t R2dColorPattern = 0x100;     // 64 words, an 8x8 pattern row by row
constexpr uint32_t COLOR_PATTERN_WORDS = 64;
constexpr uint32_t R2dStatus = 0x400;           // read only

// Direct-access windows: 16 blocks of six words.
constexpr uint32_t DIRECT_WINDOW_BASE = 0x1E00;
constexpr uint32_t DIRECT_WINDOW_STRIDE = 32;
constexpr uint32_t DIRECT_WINDOW_COUNT = 16;
constexpr uint32_t DIRECT_WINDOW_WORDS = 6;
constexpr uint32_t DirectWindow(uint32_t i) { return DIRECT_WINDOW_BASE + DIRECT_WINDOW_STRIDE * i; }

// The words of one direct-access window (offsets from DirectWindow(i)). While
// its control word is non-zero, CPU accesses to [START, END) of video memory
// reach pixel (x, y) of the unrotated surface, x + y * PITCH pixels from START,
// where the chip keeps it turned by ROTATION.
namespace window {
constexpr uint32_t CONTROL = 0x00;
constexpr uint32_t START = 0x04;       // byte offset in video memory
constexpr uint32_t END = 0x08;         // byte offset just past the surface
constexpr uint32_t RECIPROCAL = 0x0C;  // 1 / PITCH: 2^32 / PITCH on RK80, 2^22 / PITCH elsewhere
constexpr uint32_t SIZE = 0x10;
constexpr uint32_t EXTENT = 0x14;
// CONTROL.
constexpr Field DEPTH{2, 0};
constexpr Field ROTATION{4, 3};  // 0 none, 1 = 90, 2 = 180, 3 = 270 degrees
constexpr uint32_t DEPTH_8 = 1;
constexpr uint32_t DEPTH_16 = 3;
constexpr uint32_t DEPTH_32 = 5;
// SIZE: the unrotated pitch and the pitch of the turned rows, in pixels.
constexpr Field PITCH{15, 0};
constexpr Field TURNED_PITCH{31, 16};
// EXTENT: the surface's visible size before it is turned.
constexpr Field EXTENT_WIDTH{15, 0};
constexpr Field EXTENT_HEIGHT{31, 16};
}  // namespace window

// Host data pushed by the CPU: every word written anywhere from here to the
// end of the register window is the next word of the host-data FIFO.
constexpr uint32_t HOST_DATA_WINDOW = 0x200000;

// R2dCommand.
namespace command {
constexpr Field ROP3{31, 24};
constexpr Field OPERATION{23, 0};
constexpr uint32_t COLOR_REGISTER_OP = 0x2001;  // fill or copy; pattern = R2dPatFgColor
constexpr uint32_t PATTERN_FILL = 0x0001;       // pattern surface at R2dPatternAddr
constexpr uint32_t PATTERN_REGISTERS = 0x0800;  // pattern from R2dColorPattern
constexpr uint32_t CLIP = 0x1000;               // clip to R2dClipTopLeft..R2dClipBottomRight
constexpr uint32_t Y_DECREASING = 0x4000;       // start at the last row, step upwards
constexpr uint32_t X_DECREASING = 0x8000;       // start at the last column, step leftwards
// Host-data operations: the source arrives as words pushed to
// HOST_DATA_WINDOW, rows of the unrotated width, once the command is written.
// Their pattern is the pattern surface at R2dPatternAddr, or R2dColorPattern
// with PATTERN_REGISTERS, tiled from the destination rectangle's top-left
// corner moved by the pattern offsets; HOST_COLOR's is R2dPatFgColor.
constexpr uint32_t HOST_MONO = 0x0A0141;   // 1 bit a pixel, from bit R2dSrcPos & 31: 1 = R2dFgColor, 0 = R2dBgColor
constexpr uint32_t HOST_TRANSPARENT = 0x0400;   // with HOST_MONO: 0 bits leave the destination as it is
constexpr uint32_t HOST_COLOR = 0x2041;    // pixels of the destination's format; pattern = R2dPatFgColor
constexpr uint32_t HOST_COLOR_PATTERN = 0x0041;  // pixels of the destination's format under a pattern
constexpr uint32_t HOST_ROTATED = 0x0008;  // host pixels placed turned by R2dMode's rotation from the start corner
constexpr uint32_t LINE = 0x103005;
constexpr uint32_t LINE_Y_MAJOR = 0x200000;
}  // namespace command

// R2dMode.
namespace mode {
constexpr Field ROTATION{1, 0};  // 0 none, 1 = 90, 2 = 180, 3 = 270 degrees
constexpr Field DEPTH{9, 8};     // bytes per pixel - 1; 2 is not a depth
constexpr uint32_t DEPTH_8 = 0x000;
constexpr uint32_t DEPTH_16 = 0x100;
constexpr uint32_t DEPTH_32 = 0x300;
constexpr uint32_t SMALL_MODE = 0x4000;  // the mode's unrotated width is below 600
}  // namespace mode

// R2dPitch: both pitches in 8-byte units.
namespace pitch {
constexpr Field DST{31, 16};
constexpr Field SRC{15, 0};
constexpr uint32_t UNIT = 8;
}  // namespace pitch

// R2dDimension.
namespace dimension {
constexpr Field HEIGHT_MINUS_1{31, 16};
constexpr Field WIDTH_MINUS_1{15, 0};
constexpr Field LINE_PIXELS{11, 0};
}  // namespace dimension

// The line command's terms: R2dSrcPos holds the error increments of a step
// without (K1) and with (K2) a minor step, R2dLineError the starting error;
// all signed.
namespace line {
constexpr Field K1{29, 16};
constexpr Field K2{13, 0};
constexpr Field ERROR{14, 0};
constexpr uint32_t SOLID_STYLE = 0xFFFFFFFF;  // R2dLineStyle: every pixel drawn
}  // namespace line

// R2dDstPos, R2dSrcPos: signed 16-bit coordinates.
namespace position {
constexpr Field Y{31, 16};
constexpr Field X{15, 0};
}  // namespace position

// R2dDstBase, R2dSrcBase: byte offsets in video memory in 8-byte units.
namespace base {
constexpr Field DST{22, 0};
constexpr Field SRC{31, 0};
constexpr uint32_t UNIT = 8;
}  // namespace base

// R2dPatternAddr.
namespace pattern {
constexpr Field BASE{25, 0};  // 8-byte units
constexpr Field X_OFFSET{28, 26};
constexpr Field Y_OFFSET{31, 29};
}  // namespace pattern

// R2dClipTopLeft, R2dClipBottomRight: inclusive edges.
namespace clip {
constexpr Field TOP{31, 16};
constexpr Field LEFT{15, 0};
constexpr Field BOTTOM{31, 16};
constexpr Field RIGHT{15, 0};
}  // namespace clip

// R2dKeyControl.
namespace key {
constexpr uint32_t SOURCE_KEY = 0x4000;  // skip source pixels equal to R2dBgColor
constexpr uint32_t RK80_EXTRA = 0x2000;  // set beside SOURCE_KEY on RK80
}  // namespace key

// R2dStatus: the engine is idle for the routines when the chip's busy mask
// and bit 1 read 0.
namespace status {
constexpr uint32_t BUSY = 0x2;
constexpr uint32_t QUEUE_BUSY = 0x10;  // RK60-RK80's share of the busy mask
}  // namespace status

// The registers the reset clears, in the order it writes them.
constexpr uint32_t RESET_ORDER[] = {
    R2dCommand,     R2dMode,     R2dSrcPos,     R2dDstPos,      R2dDimension,
    R2dPatternAddr, R2dFgColor,  R2dBgColor,    R2dClipTopLeft, R2dClipBottomRight,
    R2dLineError,   R2dKeyControl, R2dSrcBase,  R2dDstBase,     R2dPitch,
};

}  // namespace r2d
