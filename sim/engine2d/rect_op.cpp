/*
 * Decodes the register words of one 2D command and runs it on video memory. KindOf sorts a command
 * value by its operation bits alone. ExecuteRectangle and ExecuteLine turn the base, pitch,
 * position and size fields into byte addresses and signed coordinates. Rectangle pixels pass
 * through the bounds-checked Plane and through Rop3, while a line is packed into a LineWalk and
 * handed to WalkLine. Nothing is kept between calls: results go to video memory, and trouble goes
 * to the fault sink.
 */
#include "sim/engine2d/rect_op.h"

#include <cstdio>
#include <cstring>

#include "driver/2d/regs/engine2d_regs.h"
#include "sim/engine2d/line_walk.h"

namespace sim::engine2d {
namespace {

using namespace r2d;

// Direction and clip change how a rectangle is walked, not what kind it is, so these bits are
// masked off before operations are compared.
constexpr DWORD kDirectionAndClip = command::X_DECREASING | command::Y_DECREASING | command::CLIP;
constexpr DWORD kOctantBits = command::LINE_Y_MAJOR | command::X_DECREASING | command::Y_DECREASING;

// A ROP3 code is a truth table indexed by P * 4 + S * 2 + D. The shift by 2 lines up entries that
// differ only in S, and 0x33 keeps one of each pair, so the result is nonzero when S matters. For
// 0xCC it is 0x33 (true); for 0xF0 it is 0 (false). The next two helpers do the same for P and D.
bool UsesSource(BYTE rop) { return ((rop >> 2) ^ rop) & 0x33; }
bool UsesPattern(BYTE rop) { return ((rop >> 4) ^ rop) & 0x0F; }
bool UsesDestination(BYTE rop) { return ((rop >> 1) ^ rop) & 0x55; }

enum class PatternSource { Solid, Memory, Registers };

// A surface as the engine addresses it: a base, a pitch and a depth.
class Plane {
public:
    Plane(VideoMemory memory, DWORD base, DWORD pitch, unsigned bytes)
        : memory_(memory), base_(base), pitch_(pitch), bytes_(bytes) {}

    // False (and nothing touched) when the pixel lies outside video memory.
    bool Read(long long x, long long y, DWORD* value) const {
        const long long at = Address(x, y);
        if (at < 0) return false;
        // Starts at zero because fewer than four bytes may be copied; the bytes above the pixel
        // must read as 0 for the key comparison to work.
        DWORD v = 0;
        std::memcpy(&v, memory_.bytes + at, bytes_);
        *value = v;
        return true;
    }
    bool Write(long long x, long long y, DWORD value) const {
        const long long at = Address(x, y);
        if (at < 0) return false;
        std::memcpy(memory_.bytes + at, &value, bytes_);
        return true;
    }

private:
    // Works in 64 bits so that negative coordinates and large bases do not wrap. With base
    // 0x10000, pitch 256 and 2 bytes per pixel, (5, 4) gives 0x10000 + 1024 + 10 = 0x1040A. Only
    // the ends of video memory are checked: an x beyond the pitch lands in a neighbouring row. The
    // whole pixel must fit, not just its first byte.
    long long Address(long long x, long long y) const {
        const long long at = static_cast<long long>(base_) + y * pitch_ + x * bytes_;
        return at < 0 || at + bytes_ > memory_.size ? -1 : at;
    }

    VideoMemory memory_;
    DWORD base_;
    DWORD pitch_;
    unsigned bytes_;
};

// Keeps the low bytes of a pixel: 0x12345678 at 2 bytes gives 0x5678. Four bytes are handled apart
// because a 32-bit shift by 32 is undefined.
DWORD Low(DWORD value, unsigned bytes) { return bytes >= 4 ? value : value & ((1u << (8 * bytes)) - 1); }

// Bytes per pixel of the depth field; 0 for the code that is no depth.
unsigned DepthBytes(const EngineRegisters& regs, agp::FaultSink& faults) {
    const DWORD depth = mode::DEPTH.Get(regs.At(R2dMode));
    if (depth == 2) {
        faults.Fault("engine2d: depth code 2 in R2dMode");
        return 0;
    }
    return depth == 3 ? 4 : depth + 1;  // 0 -> 1, 1 -> 2, 3 -> 4 bytes per pixel
}

// Called once at the end of an operation, however many pixels were outside, so a large stray fill
// leaves one fault and not thousands.
void OutsideMemory(const EngineRegisters& regs, agp::FaultSink& faults) {
    char text[160];
    std::snprintf(text, sizeof text,
                  "engine2d: command 0x%08X touches pixels outside video memory (dst base 0x%X, pos 0x%08X, "
                  "dimension 0x%08X)",
                  regs.At(R2dCommand), regs.At(R2dDstBase), regs.At(R2dDstPos), regs.At(R2dDimension));
    faults.Fault(text);
}

}  // namespace

DWORD Rop3(BYTE rop, DWORD p, DWORD s, DWORD d) {
    DWORD result = 0;
    // Each set bit k of the code adds the bit positions where P, S and D spell k, for all 32
    // positions at once. Code 0x88 has bits 3 and 7 set, the two entries with S and D both 1, so
    // the result is S & D whatever P is.
    for (unsigned k = 0; k < 8; ++k) {
        if (!(rop & (1u << k))) continue;
        result |= ((k & 4) ? p : ~p) & ((k & 2) ? s : ~s) & ((k & 1) ? d : ~d);
    }
    return result;
}

CommandKind KindOf(DWORD value) {
    const DWORD op = command::OPERATION.Get(value);
    if (!(op & 1)) return CommandKind::None;
    if ((op & ~kOctantBits) == command::LINE) return CommandKind::Line;
    const DWORD host = op & ~(kDirectionAndClip | command::HOST_ROTATED);
    // The pattern-register bit is dropped only for the forms that may carry it; HOST_COLOR is
    // compared with the bit still in place, so it does not match when the bit is set.
    const DWORD patterned = host & ~command::PATTERN_REGISTERS;
    if (host == command::HOST_COLOR || patterned == command::HOST_COLOR_PATTERN ||
        (patterned & ~command::HOST_TRANSPARENT) == command::HOST_MONO)
        return CommandKind::Host;
    switch (op & ~kDirectionAndClip) {
    case command::COLOR_REGISTER_OP:
    case command::PATTERN_FILL:
    case command::PATTERN_FILL | command::PATTERN_REGISTERS:
        return CommandKind::Rectangle;
    default:
        return CommandKind::Unsupported;
    }
}

void ExecuteRectangle(const EngineRegisters& regs, VideoMemory memory, agp::FaultSink& faults) {
    const DWORD cmd = regs.At(R2dCommand);
    const DWORD op = command::OPERATION.Get(cmd);
    const BYTE rop = static_cast<BYTE>(command::ROP3.Get(cmd));
    const unsigned B = DepthBytes(regs, faults);
    if (B == 0) return;

    const DWORD pitchWord = regs.At(R2dPitch);
    const Plane dst(memory, base::DST.Get(regs.At(R2dDstBase)) * base::UNIT, pitch::DST.Get(pitchWord) * pitch::UNIT, B);
    const Plane src(memory, base::SRC.Get(regs.At(R2dSrcBase)) * base::UNIT, pitch::SRC.Get(pitchWord) * pitch::UNIT, B);

    const long long x0 = position::X.GetSigned(regs.At(R2dDstPos));
    const long long y0 = position::Y.GetSigned(regs.At(R2dDstPos));
    const long long sx0 = position::X.GetSigned(regs.At(R2dSrcPos));
    const long long sy0 = position::Y.GetSigned(regs.At(R2dSrcPos));
    // The field holds the size minus one, so 0 means one pixel and a rectangle is never empty.
    const long long w = dimension::WIDTH_MINUS_1.Get(regs.At(R2dDimension)) + 1;
    const long long h = dimension::HEIGHT_MINUS_1.Get(regs.At(R2dDimension)) + 1;
    // The positions name the corner where the walk begins, so a decreasing copy must be given its
    // right or bottom edge. The same steps move source and destination together.
    const int stepX = (op & command::X_DECREASING) ? -1 : 1;
    const int stepY = (op & command::Y_DECREASING) ? -1 : 1;

    const bool clipOn = op & command::CLIP;
    const long long clipLeft = clip::LEFT.GetSigned(regs.At(R2dClipTopLeft));
    const long long clipTop = clip::TOP.GetSigned(regs.At(R2dClipTopLeft));
    const long long clipRight = clip::RIGHT.GetSigned(regs.At(R2dClipBottomRight));
    const long long clipBottom = clip::BOTTOM.GetSigned(regs.At(R2dClipBottomRight));

    PatternSource patternSource = PatternSource::Solid;
    if ((op & ~kDirectionAndClip) == command::PATTERN_FILL) patternSource = PatternSource::Memory;
    if ((op & ~kDirectionAndClip) == (command::PATTERN_FILL | command::PATTERN_REGISTERS))
        patternSource = PatternSource::Registers;
    const DWORD patternWord = regs.At(R2dPatternAddr);
    // A memory pattern is 8 x 8 pixels stored without gaps, so its pitch is 8 pixels: 32 bytes at
    // 32 bpp.
    const Plane patternPlane(memory, pattern::BASE.Get(patternWord) * base::UNIT, 8 * B, B);
    const unsigned ox = pattern::X_OFFSET.Get(patternWord);
    const unsigned oy = pattern::Y_OFFSET.Get(patternWord);

    const bool keyed = regs.At(R2dKeyControl) & key::SOURCE_KEY;
    const DWORD keyColor = Low(regs.At(R2dBgColor), B);
    // Operands the ROP ignores are not read, so a plain fill raises no fault over a source base or
    // pitch that means nothing to it.
    const bool readS = UsesSource(rop), readP = UsesPattern(rop), readD = UsesDestination(rop);

    bool outside = false;
    for (long long i = 0; i < h; ++i) {
        const long long y = y0 + stepY * i, sy = sy0 + stepY * i;
        for (long long j = 0; j < w; ++j) {
            const long long x = x0 + stepX * j, sx = sx0 + stepX * j;
            // Clipping comes before any memory access, so a clipped pixel can neither change
            // memory nor cause a fault.
            if (clipOn && (x < clipLeft || x > clipRight || y < clipTop || y > clipBottom)) continue;
            DWORD s = 0, p = 0, d = 0;
            if ((readS || keyed) && !src.Read(sx, sy, &s)) {
                outside = true;
                continue;
            }
            if (keyed && s == keyColor) continue;
            if (readP) {
                // The pattern's (0, 0) lies at the start of the operation,
                // moved by the pattern offsets.
                const unsigned row = static_cast<unsigned>(oy + stepY * i) & 7;
                // Masking after the conversion to unsigned also wraps negative positions: offset 0
                // with a decreasing step gives -1 at the second pixel, which becomes column 7.
                const unsigned col = static_cast<unsigned>(ox + stepX * j) & 7;
                if (patternSource == PatternSource::Solid) p = regs.At(R2dPatFgColor);
                if (patternSource == PatternSource::Registers) p = regs.colorPattern[row * 8 + col];
                if (patternSource == PatternSource::Memory && !patternPlane.Read(col, row, &p)) {
                    outside = true;
                    continue;
                }
            }
            if (readD && !dst.Read(x, y, &d)) {
                outside = true;
                continue;
            }
            if (!dst.Write(x, y, Low(Rop3(rop, p, s, d), B))) outside = true;
        }
    }
    if (outside) OutsideMemory(regs, faults);
}

// A line reuses registers: the source position holds K1 and K2, and the dimension holds the pixel
// count. A style other than solid is recorded as a fault, and the walk then goes ahead as a solid
// line.
void ExecuteLine(const EngineRegisters& regs, VideoMemory memory, agp::FaultSink& faults) {
    const DWORD cmd = regs.At(R2dCommand);
    const unsigned B = DepthBytes(regs, faults);
    if (B == 0) return;
    if (regs.At(R2dLineStyle) != line::SOLID_STYLE) {
        char text[80];
        std::snprintf(text, sizeof text, "engine2d: line style 0x%08X is not solid", regs.At(R2dLineStyle));
        faults.Fault(text);
    }
    const LineWalk walk{
        .base = base::DST.Get(regs.At(R2dDstBase)) * base::UNIT,
        .pitch = pitch::DST.Get(regs.At(R2dPitch)) * pitch::UNIT,
        .bytes = B,
        .pixels = dimension::LINE_PIXELS.Get(regs.At(R2dDimension)),
        .k1 = line::K1.GetSigned(regs.At(R2dSrcPos)),
        .k2 = line::K2.GetSigned(regs.At(R2dSrcPos)),
        .error = line::ERROR.GetSigned(regs.At(R2dLineError)),
        .x = position::X.GetSigned(regs.At(R2dDstPos)),
        .y = position::Y.GetSigned(regs.At(R2dDstPos)),
        .yMajor = (cmd & command::LINE_Y_MAJOR) != 0,
        .stepX = (cmd & command::X_DECREASING) ? -1 : 1,
        .stepY = (cmd & command::Y_DECREASING) ? -1 : 1,
        .clipLeft = clip::LEFT.GetSigned(regs.At(R2dClipTopLeft)),
        .clipTop = clip::TOP.GetSigned(regs.At(R2dClipTopLeft)),
        .clipRight = clip::RIGHT.GetSigned(regs.At(R2dClipBottomRight)),
        .clipBottom = clip::BOTTOM.GetSigned(regs.At(R2dClipBottomRight)),
        .color = regs.At(R2dFgColor),
        .rop = static_cast<BYTE>(command::ROP3.Get(cmd)),
    };
    if (!WalkLine(walk, memory)) OutsideMemory(regs, faults);
}

}  // namespace sim::engine2d
