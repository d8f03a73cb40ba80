/*
 * Sorts the older engine's command words into kinds, counts the host words they need and draws
 * them. Rectangles and host data share Execute, where the source pixel comes either from a surface
 * in video memory or from a function over the pushed words. Lines are decoded into a LineWalk and
 * handed to WalkLine. The bad depth code stops an operation before it draws, and pixels outside
 * video memory are skipped and reported once per operation.
 */
#include "sim/engine2d/older_rect_op.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>

#include "driver/2d/regs/older_engine2d_regs.h"
#include "sim/engine2d/line_walk.h"

namespace sim::engine2d {
namespace {

using namespace o2d;

constexpr DWORD kModifiers = command::X_DECREASING | command::Y_DECREASING | command::ROTATE;

// Compares the table's results for S = 1 and S = 0: 0xCC gives 0xFF & 0x33, so the source is read;
// 0xF0 gives 0xCC & 0x33 = 0, so it is not.
bool UsesSource(BYTE rop) { return ((rop >> 2) ^ rop) & 0x33; }
bool UsesPattern(BYTE rop) { return ((rop >> 4) ^ rop) & 0x0F; }
bool UsesDestination(BYTE rop) { return ((rop >> 1) ^ rop) & 0x55; }

struct Point {
    long long x, y;
};

// Where pixel (x, y) of a w x h area lies once the area is turned by `angle`.
Point Turn(long long w, long long h, DWORD angle, long long x, long long y) {
    // Quarter turns clockwise, with y growing downwards. In a 4 x 3 area at angle 1, pixel (0, 0)
    // goes to (3 - 1 - 0, 0) = (2, 0), the top-right corner of the turned 3 x 4 area.
    switch (angle) {
    case 1: return {h - 1 - y, x};
    case 2: return {w - 1 - x, h - 1 - y};
    case 3: return {y, w - 1 - x};
    default: return {x, y};
    }
}

// A surface as the engine addresses it, optionally turned.
class Plane {
public:
    Plane(VideoMemory memory, DWORD base, DWORD pitch, unsigned bytes) : memory_(memory), base_(base), pitch_(pitch), bytes_(bytes) {}
    // Takes the size of the whole surface before the turn, not that of the rectangle, since Turn
    // mirrors positions about the surface's edges. Until this is called, or with angle 0, Place
    // returns the position unchanged.
    void Turned(DWORD sizeWord, DWORD angle) {
        turnW_ = rotation_size::WIDTH_MINUS_1.Get(sizeWord) + 1;
        turnH_ = rotation_size::HEIGHT_MINUS_1.Get(sizeWord) + 1;
        angle_ = angle;
    }
    Point Place(long long x, long long y) const { return angle_ ? Turn(turnW_, turnH_, angle_, x, y) : Point{x, y}; }

    // False (and nothing touched) when the pixel lies outside video memory.
    bool Read(long long x, long long y, DWORD* value) const {
        const long long at = Address(Place(x, y));
        if (at < 0) return false;
        // Cleared first because fewer than 4 bytes may be copied, and the unused high bytes must
        // read as 0.
        DWORD v = 0;
        std::memcpy(&v, memory_.bytes + at, bytes_);
        *value = v;
        return true;
    }
    bool Write(long long x, long long y, DWORD value) const {
        const long long at = Address(Place(x, y));
        if (at < 0) return false;
        std::memcpy(memory_.bytes + at, &value, bytes_);
        return true;
    }

private:
    // Folds every out-of-range case into -1, so callers need test just the sign. The whole pixel
    // must fit, not merely its first byte.
    long long Address(Point p) const {
        const long long at = static_cast<long long>(base_) + p.y * pitch_ + p.x * bytes_;
        return at < 0 || at + bytes_ > memory_.size ? -1 : at;
    }

    VideoMemory memory_;
    DWORD base_;
    DWORD pitch_;
    unsigned bytes_;
    long long turnW_ = 0, turnH_ = 0;
    DWORD angle_ = 0;
};

DWORD DepthMask(unsigned bytes) { return bytes >= 4 ? 0xFFFFFFFFu : (1u << (8 * bytes)) - 1u; }

// Codes 0, 1 and 3 give 1, 2 and 4 bytes. Each call with code 2 records a fault, so the caller's
// choice of sink decides whether it is seen; on 0 callers must stop.
unsigned DepthBytes(const EngineRegisters& regs, agp::FaultSink& faults) {
    const DWORD depth = mode::DEPTH.Get(regs.At(O2dMode));
    if (depth == 2) {
        faults.Fault("older engine2d: depth code 2 in the mode register");
        return 0;
    }
    return depth == 3 ? 4 : depth + 1;
}

void OutsideMemory(const EngineRegisters& regs, agp::FaultSink& faults) {
    char text[160];
    std::snprintf(text, sizeof text,
                  "older engine2d: command 0x%08X touches pixels outside video memory (dst base 0x%X, pos 0x%08X, "
                  "dimension 0x%08X)",
                  regs.At(O2dCommand), regs.At(O2dDstBase), regs.At(O2dDstPos), regs.At(O2dDimension));
    faults.Fault(text);
}

}  // namespace

CommandKind OlderKindOf(DWORD value) {
    const DWORD op = command::OPERATION.Get(value);
    if (!(op & 3)) return CommandKind::None;
    if (op & command::HOST_SOURCE) {
        // Rotate, clip and transparent may be set freely; any other difference from the listed
        // operations makes the command Unsupported.
        switch (op & ~(command::ROTATE | command::CLIP | command::TRANSPARENT)) {
        case command::HOST_MONO:
        // MASK_FILL is a whole command word, so its operation field is extracted first. The clip
        // and transparent bits come off as well, because the switch value has lost them and a
        // label holding one could not match.
        case command::OPERATION.Get(command::MASK_FILL) & ~(command::CLIP | command::TRANSPARENT):
        case command::HOST_COLOR:
        case command::HOST_COLOR_PATTERN:
            return CommandKind::Host;
        default:
            return CommandKind::Unsupported;
        }
    }
    // The octant bits are ignored here; ExecuteOlderLine reads the major axis and the step
    // directions from the command itself.
    if ((op & ~command::LINE_OCTANT) == command::LINE) return CommandKind::Line;
    switch (op & ~kModifiers) {
    case command::FILL:
    case command::PATTERN_FILL:
        return CommandKind::Rectangle;
    default:
        return CommandKind::Unsupported;
    }
}

namespace {

bool MonoHost(const EngineRegisters& regs) { return regs.At(O2dCommand) & command::MONO_SOURCE; }

long long HostWidth(const EngineRegisters& regs) { return dimension::WIDTH_MINUS_1.Get(regs.At(O2dDimension)) + 1; }
long long HostHeight(const EngineRegisters& regs) { return dimension::HEIGHT_MINUS_1.Get(regs.At(O2dDimension)) + 1; }

// Mono rows count from the start bit: bit 10 and 30 pixels take (10 + 30 + 31) / 32 = 2 words.
// Three 1-byte pixels take (3 + 3) / 4 = 1.
DWORD HostWordsPerRow(const EngineRegisters& regs, unsigned bytes) {
    const long long w = HostWidth(regs);
    if (MonoHost(regs)) return static_cast<DWORD>(((regs.At(O2dSrcPos) & 31) + w + 31) / 32);
    return static_cast<DWORD>((w * bytes + 3) / 4);
}

// The source pixel of operation pixel (j, i); false when it leaves the
// destination alone (a transparent 0 bit).
using SourceFn = std::function<bool(long long j, long long i, DWORD* s)>;

// Declared ahead because the entry points below call it. A null `host` means that the source is
// read from video memory.
void Execute(const EngineRegisters& regs, VideoMemory memory, agp::FaultSink& faults, const SourceFn* host);

}  // namespace

DWORD OlderHostWordsOwed(const EngineRegisters& regs, agp::FaultSink& faults) {
    const unsigned B = DepthBytes(regs, faults);
    if (B == 0) return 0;
    return HostWordsPerRow(regs, B) * static_cast<DWORD>(HostHeight(regs));
}

void ExecuteOlderHost(const EngineRegisters& regs, const std::vector<DWORD>& host, VideoMemory memory,
                      agp::FaultSink& faults) {
    // The depth fault was recorded when the words were counted, so this sink swallows a repeat.
    agp::FaultSink quiet;
    const unsigned B = DepthBytes(regs, quiet);
    if (B == 0) return;
    const DWORD perRow = HostWordsPerRow(regs, B);
    // The source function indexes rows without checks of its own and depends on this one.
    if (host.size() < static_cast<size_t>(perRow) * static_cast<size_t>(HostHeight(regs))) return;
    const bool mono = MonoHost(regs);
    const bool transparent = regs.At(O2dCommand) & command::TRANSPARENT;
    const DWORD s0 = regs.At(O2dSrcPos) & 31;
    const DWORD fg = regs.At(O2dFgColor) & DepthMask(B), bg = regs.At(O2dBgColor) & DepthMask(B);
    // Here j is the column and i the row. The captures are references to locals, so the function
    // is valid only during this call, which is as long as Execute uses it.
    const SourceFn source = [&](long long j, long long i, DWORD* s) {
        const DWORD* row = host.data() + static_cast<size_t>(i) * perRow;
        if (mono) {
            // With s0 = 30 and j = 5, k = 35: word 1, byte 0, bit 7 - 3 = 4.
            const long long k = s0 + j;
            const DWORD byte = (row[k >> 5] >> (8 * ((k >> 3) & 3))) & 0xFF;
            const bool one = (byte >> (7 - (k & 7))) & 1;
            if (!one && transparent) return false;
            *s = one ? fg : bg;
            return true;
        }
        const long long q = j * B;
        *s = (row[q / 4] >> (8 * (q % 4))) & DepthMask(B);
        return true;
    };
    Execute(regs, memory, faults, &source);
}

void ExecuteOlderRectangle(const EngineRegisters& regs, VideoMemory memory, agp::FaultSink& faults) {
    Execute(regs, memory, faults, nullptr);
}

void ExecuteOlderLine(const EngineRegisters& regs, VideoMemory memory, agp::FaultSink& faults) {
    const DWORD cmd = regs.At(O2dCommand);
    const unsigned B = DepthBytes(regs, faults);
    if (B == 0) return;
    // Another style is recorded as a fault, but the line is still drawn, and drawn solid.
    if (regs.At(O2dLineStyle) != line::SOLID_STYLE) {
        char text[80];
        std::snprintf(text, sizeof text, "older engine2d: line style 0x%08X is not solid", regs.At(O2dLineStyle));
        faults.Fault(text);
    }
    // A line reuses rectangle registers: the dimension register gives the pixel count and the
    // source position the two error terms. The clip rectangle is passed on without a test of the
    // clip bit.
    const LineWalk walk{
        .base = base::OFFSET.Get(regs.At(O2dDstBase)) * base::UNIT,
        .pitch = pitch::DST.Get(regs.At(O2dPitch)) * pitch::UNIT,
        .bytes = B,
        .pixels = line::PIXELS.Get(regs.At(O2dDimension)),
        .k1 = line::K1.GetSigned(regs.At(O2dSrcPos)),
        .k2 = line::K2.GetSigned(regs.At(O2dSrcPos)),
        .error = line::ERROR.GetSigned(regs.At(O2dLineError)),
        .x = position::X.GetSigned(regs.At(O2dDstPos)),
        .y = position::Y.GetSigned(regs.At(O2dDstPos)),
        .yMajor = (cmd & command::LINE_Y_MAJOR) != 0,
        .stepX = (cmd & command::X_DECREASING) ? -1 : 1,
        .stepY = (cmd & command::Y_DECREASING) ? -1 : 1,
        .clipLeft = clip::LEFT.GetSigned(regs.At(O2dClipTopLeft)),
        .clipTop = clip::TOP.GetSigned(regs.At(O2dClipTopLeft)),
        .clipRight = clip::RIGHT.GetSigned(regs.At(O2dClipBottomRight)),
        .clipBottom = clip::BOTTOM.GetSigned(regs.At(O2dClipBottomRight)),
        .color = regs.At(O2dFgColor),
        .rop = static_cast<BYTE>(command::ROP3.Get(cmd)),
    };
    if (!WalkLine(walk, memory)) OutsideMemory(regs, faults);
}

namespace {

void Execute(const EngineRegisters& regs, VideoMemory memory, agp::FaultSink& faults, const SourceFn* host) {
    const DWORD cmd = regs.At(O2dCommand);
    const DWORD op = command::OPERATION.Get(cmd);
    const BYTE rop = static_cast<BYTE>(command::ROP3.Get(cmd));
    const unsigned B = DepthBytes(regs, faults);
    if (B == 0) return;

    const DWORD pitchWord = regs.At(O2dPitch);
    Plane dst(memory, base::OFFSET.Get(regs.At(O2dDstBase)) * base::UNIT, pitch::DST.Get(pitchWord) * pitch::UNIT, B);
    Plane src(memory, base::OFFSET.Get(regs.At(O2dSrcBase)) * base::UNIT, pitch::SRC.Get(pitchWord) * pitch::UNIT, B);
    const bool rotate = op & command::ROTATE;
    const DWORD angle = mode::ROTATION.Get(regs.At(O2dMode));
    // Without the rotate bit the angle in the mode register has no effect.
    if (rotate) {
        dst.Turned(regs.At(O2dDstRotationSize), angle);
        src.Turned(regs.At(O2dSrcRotationSize), angle);
    }

    const long long x0 = position::X.GetSigned(regs.At(O2dDstPos));
    const long long y0 = position::Y.GetSigned(regs.At(O2dDstPos));
    const long long sx0 = position::X.GetSigned(regs.At(O2dSrcPos));
    const long long sy0 = position::Y.GetSigned(regs.At(O2dSrcPos));
    const long long w = dimension::WIDTH_MINUS_1.Get(regs.At(O2dDimension)) + 1;
    const long long h = dimension::HEIGHT_MINUS_1.Get(regs.At(O2dDimension)) + 1;
    const int stepX = (op & command::X_DECREASING) ? -1 : 1;
    const int stepY = (op & command::Y_DECREASING) ? -1 : 1;

    const bool clipOn = op & command::CLIP;
    const long long clipLeft = clip::LEFT.GetSigned(regs.At(O2dClipTopLeft));
    const long long clipTop = clip::TOP.GetSigned(regs.At(O2dClipTopLeft));
    const long long clipRight = clip::RIGHT.GetSigned(regs.At(O2dClipBottomRight));
    const long long clipBottom = clip::BOTTOM.GetSigned(regs.At(O2dClipBottomRight));

    const bool memoryPattern = !(op & command::FIXED_PATTERN);
    const DWORD patternWord = regs.At(O2dPatternAddr);
    // Eight pixels a row, packed; this plane is not turned even when the destination is.
    const Plane patternPlane(memory, pattern::BASE.Get(patternWord) * base::UNIT, 8 * B, B);
    const long long ox = pattern::X_OFFSET.Get(patternWord);
    const long long oy = pattern::Y_OFFSET.Get(patternWord);
    // The pattern's first pixel lies at the top-left corner of the rectangle
    // as the destination holds it.
    Point corner{x0, y0};
    if (rotate) {
        // Turning can swap which corner is top-left, so both opposite corners are placed and the
        // minimum taken. On a 100 x 50 surface at angle 1, a 5 x 4 rectangle at (10, 20) has
        // corners (29, 10) and (26, 14), giving (26, 10).
        const Point a = dst.Place(x0, y0), b = dst.Place(x0 + stepX * (w - 1), y0 + stepY * (h - 1));
        corner = {std::min(a.x, b.x), std::min(a.y, b.y)};
    }

    const DWORD keyControl = regs.At(O2dKeyControl);
    const bool keyed = keyControl & key::SOURCE_KEY;
    const bool keySelects = keyControl & key::KEY_SELECTS;
    // Source and key colour are compared under the same mask, so bits outside the colour bits or
    // the depth cannot spoil a match.
    const DWORD keyMask = key::COLOR_BITS & DepthMask(B);
    const DWORD keyColor = regs.At(O2dBgColor) & keyMask;
    const bool readS = UsesSource(rop), readP = UsesPattern(rop), readD = UsesDestination(rop);

    bool outside = false;
    for (long long i = 0; i < h; ++i) {
        const long long y = y0 + stepY * i, sy = sy0 + stepY * i;
        for (long long j = 0; j < w; ++j) {
            const long long x = x0 + stepX * j, sx = sx0 + stepX * j;
            // The clip is tested on the unturned position, before any memory access, so clipped
            // pixels raise no fault.
            if (clipOn && (x < clipLeft || x > clipRight || y < clipTop || y > clipBottom)) continue;
            DWORD s = 0, p = 0, d = 0;
            if (host) {
                // False marks a transparent 0 bit, whose pixel is left alone. Host pixels that
                // remain still pass through the colour key below.
                if (!(*host)(j, i, &s)) continue;
            } else if ((readS || keyed) && !src.Read(sx, sy, &s)) {
                outside = true;
                continue;
            }
            // With KEY_SELECTS set, only pixels matching the key are drawn; with it clear, only
            // those that differ.
            if (keyed && ((s & keyMask) == keyColor) != keySelects) continue;
            if (readP && !memoryPattern) p = regs.At(O2dFgColor);
            if (readP && memoryPattern) {
                // The pattern follows the turned position, so it stays upright in the surface as
                // stored; the mask wraps it every 8 pixels.
                const Point at = rotate ? dst.Place(x, y) : Point{x, y};
                const auto col = static_cast<unsigned>(ox + at.x - corner.x) & 7;
                const auto row = static_cast<unsigned>(oy + at.y - corner.y) & 7;
                if (!patternPlane.Read(col, row, &p)) {
                    outside = true;
                    continue;
                }
            }
            if (readD && !dst.Read(x, y, &d)) {
                outside = true;
                continue;
            }
            // The raster result may have bits above the depth, so it is masked before the store.
            // Write turns the position itself and refuses one outside video memory.
            if (!dst.Write(x, y, Rop3(rop, p, s, d) & DepthMask(B))) outside = true;
        }
    }
    if (outside) OutsideMemory(regs, faults);
}

}  // namespace

}  // namespace sim::engine2d
