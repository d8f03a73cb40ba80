/*
 * Counts the host words a host-data command takes and, once they are there, draws the command into
 * video memory pixel by pixel. Both entry points take the rectangle and the row length from the
 * same helpers, so the count asked for matches the count indexed later. Each pixel is cut out of
 * its row, placed by step or rotation, clipped, checked against video memory and combined through
 * Rop3. Errors go to the caller's fault sink, with out-of-memory pixels gathered into one fault
 * per operation.
 */
#include "sim/engine2d/host_op.h"

#include <cstdio>
#include <cstring>

#include "driver/2d/regs/engine2d_regs.h"

namespace sim::engine2d {
namespace {

using namespace r2d;

constexpr DWORD kCorners = command::X_DECREASING | command::Y_DECREASING;

// A ROP3 byte is a truth table whose high nibble holds the results for P = 1, so the pattern
// matters when the nibbles differ. 0xF0 gives 0x0F ^ 0xF0, low nibble 0xF, and needs it; 0xCC
// gives 0 and does not.
bool UsesPattern(BYTE rop) { return ((rop >> 4) ^ rop) & 0x0F; }
// Neighbouring table bits differ only in D: 0x5A gives 0x77 & 0x55, not 0, so D is read; 0xCC
// gives 0xAA & 0x55 = 0.
bool UsesDestination(BYTE rop) { return ((rop >> 1) ^ rop) & 0x55; }

// Four bytes pass whole because shifting a 32-bit 1 by 32 is undefined; two bytes keep value &
// 0xFFFF.
DWORD Low(DWORD value, unsigned bytes) { return bytes >= 4 ? value : value & ((1u << (8 * bytes)) - 1); }

// Bytes per pixel of R2dMode's depth; 0 for the code that is no depth.
unsigned Depth(const EngineRegisters& regs) {
    const DWORD depth = mode::DEPTH.Get(regs.At(R2dMode));
    return depth == 2 ? 0 : depth == 3 ? 4 : depth + 1;
}

bool Rotated(const EngineRegisters& regs) { return regs.At(R2dCommand) & command::HOST_ROTATED; }
DWORD Rotation(const EngineRegisters& regs) { return Rotated(regs) ? mode::ROTATION.Get(regs.At(R2dMode)) : 0; }

// The host rectangle: the dimension register's, turned back for 90 and 270.
void HostSize(const EngineRegisters& regs, long long* w, long long* h) {
    const long long dw = dimension::WIDTH_MINUS_1.Get(regs.At(R2dDimension)) + 1;
    const long long dh = dimension::HEIGHT_MINUS_1.Get(regs.At(R2dDimension)) + 1;
    // Odd rotations are quarter turns: a dimension of 20 x 100 then means host rows 100 pixels
    // wide and 20 of them.
    const bool swap = Rotation(regs) & 1;
    *w = swap ? dh : dw;
    *h = swap ? dw : dh;
}

bool Mono(const EngineRegisters& regs) {
    return (command::OPERATION.Get(regs.At(R2dCommand)) & command::HOST_MONO) == command::HOST_MONO;
}

// Rows start on a word boundary, so both forms round up. Mono with a start bit of 5 and 60 pixels
// takes (5 + 60 + 31) / 32 = 3 words; 5 pixels of 2 bytes take (10 + 3) / 4 = 3.
DWORD WordsPerRow(const EngineRegisters& regs, long long w, unsigned B) {
    if (Mono(regs)) return static_cast<DWORD>(((regs.At(R2dSrcPos) & 31) + w + 31) / 32);
    return static_cast<DWORD>((w * B + 3) / 4);
}

// The pattern of a host-data operation: the solid R2dPatFgColor (HOST_COLOR),
// the 64 colour-pattern registers, or the 8 x 8 pixels at the pattern base.
// Its (0, 0) lies at the destination rectangle's top-left corner, whichever
// corner the operation starts from, moved by the pattern offsets.
class Pattern {
public:
    Pattern(const EngineRegisters& regs, VideoMemory memory, unsigned bytes) : regs_(regs), memory_(memory), bytes_(bytes) {
        const DWORD cmd = regs.At(R2dCommand);
        const DWORD op = command::OPERATION.Get(cmd);
        solid_ = (op & command::HOST_COLOR) == command::HOST_COLOR;
        registers_ = op & command::PATTERN_REGISTERS;
        const DWORD word = regs.At(R2dPatternAddr);
        base_ = pattern::BASE.Get(word) * base::UNIT;
        ox_ = pattern::X_OFFSET.Get(word);
        oy_ = pattern::Y_OFFSET.Get(word);
        // These stay one less than the size, so a decreasing start at x = 50 with width 10 gives
        // left = 50 - 9 = 41. They come straight from the register because it already holds the
        // size as turned on the destination.
        const long long w = dimension::WIDTH_MINUS_1.Get(regs.At(R2dDimension));
        const long long h = dimension::HEIGHT_MINUS_1.Get(regs.At(R2dDimension));
        left_ = position::X.GetSigned(regs.At(R2dDstPos)) - ((cmd & command::X_DECREASING) ? w : 0);
        top_ = position::Y.GetSigned(regs.At(R2dDstPos)) - ((cmd & command::Y_DECREASING) ? h : 0);
    }

    // False when the pattern surface lies outside video memory.
    bool At(long long x, long long y, DWORD* value) const {
        if (solid_) {
            *value = regs_.At(R2dPatFgColor);
            return true;
        }
        // Masking the unsigned value wraps in both directions: offset 3 at 6 pixels from the left
        // gives 9 & 7 = 1, and -1 gives 7.
        const auto col = static_cast<unsigned>(ox_ + x - left_) & 7;
        const auto row = static_cast<unsigned>(oy_ + y - top_) & 7;
        if (registers_) {
            *value = regs_.colorPattern[row * 8 + col];
            return true;
        }
        // The 8 x 8 pixels are packed without a pitch: row 2, column 3 at 2 bytes a pixel lies 19
        // * 2 = 38 bytes past the base.
        const long long at = static_cast<long long>(base_) + (row * 8 + col) * bytes_;
        if (at + bytes_ > memory_.size) return false;
        DWORD v = 0;
        std::memcpy(&v, memory_.bytes + at, bytes_);
        *value = v;
        return true;
    }

private:
    // Held by reference, so the registers must outlive the Pattern.
    const EngineRegisters& regs_;
    VideoMemory memory_;
    unsigned bytes_;
    bool solid_ = false;
    bool registers_ = false;
    DWORD base_ = 0;
    long long ox_ = 0, oy_ = 0, left_ = 0, top_ = 0;
};

void Fault(agp::FaultSink& faults, const char* what, const EngineRegisters& regs) {
    char text[160];
    std::snprintf(text, sizeof text, "engine2d: host-data command 0x%08X: %s", regs.At(R2dCommand), what);
    faults.Fault(text);
}

}  // namespace

// Ten 2-byte pixels by 4 rows owe 5 * 4 = 20 words. The bad depth code is recorded here, and
// ExecuteHost returns on it without a second fault.
DWORD HostWordsOwed(const EngineRegisters& regs, agp::FaultSink& faults) {
    const unsigned B = Depth(regs);
    if (B == 0) {
        Fault(faults, "depth code 2 in R2dMode", regs);
        return 0;
    }
    long long w = 0, h = 0;
    HostSize(regs, &w, &h);
    return WordsPerRow(regs, w, B) * static_cast<DWORD>(h);
}

void ExecuteHost(const EngineRegisters& regs, const std::vector<DWORD>& host, VideoMemory memory,
                 agp::FaultSink& faults) {
    const DWORD cmd = regs.At(R2dCommand);
    const BYTE rop = static_cast<BYTE>(command::ROP3.Get(cmd));
    const unsigned B = Depth(regs);
    long long w = 0, h = 0;
    HostSize(regs, &w, &h);
    const DWORD perRow = WordsPerRow(regs, w, B);
    // Every row index below relies on this check; a short buffer draws nothing.
    if (B == 0 || host.size() < static_cast<size_t>(perRow) * static_cast<size_t>(h)) return;

    // The engine's placement must start from the corner its rotation needs.
    const DWORD rot = Rotation(regs);
    // Indexed by rotation: top-left, top-right, bottom-right, bottom-left. A mismatch is recorded,
    // yet the drawing still goes ahead.
    constexpr DWORD kCornerOf[] = {0, command::X_DECREASING, command::X_DECREASING | command::Y_DECREASING,
                                   command::Y_DECREASING};
    if (Rotated(regs) && (cmd & kCorners) != kCornerOf[rot]) Fault(faults, "start corner does not match the rotation", regs);
    const bool mono = Mono(regs);
    const bool transparent = mono && (cmd & command::HOST_TRANSPARENT);

    const DWORD base = base::DST.Get(regs.At(R2dDstBase)) * base::UNIT;
    const DWORD pitch = pitch::DST.Get(regs.At(R2dPitch)) * pitch::UNIT;
    const long long x0 = position::X.GetSigned(regs.At(R2dDstPos));
    const long long y0 = position::Y.GetSigned(regs.At(R2dDstPos));
    const int stepX = Rotated(regs) ? 1 : (cmd & command::X_DECREASING) ? -1 : 1;
    const int stepY = Rotated(regs) ? 1 : (cmd & command::Y_DECREASING) ? -1 : 1;
    const bool clipOn = cmd & command::CLIP;
    const long long clipLeft = clip::LEFT.GetSigned(regs.At(R2dClipTopLeft));
    const long long clipTop = clip::TOP.GetSigned(regs.At(R2dClipTopLeft));
    const long long clipRight = clip::RIGHT.GetSigned(regs.At(R2dClipBottomRight));
    const long long clipBottom = clip::BOTTOM.GetSigned(regs.At(R2dClipBottomRight));
    const DWORD s0 = regs.At(R2dSrcPos) & 31;
    const DWORD fg = Low(regs.At(R2dFgColor), B), bg = Low(regs.At(R2dBgColor), B);
    const bool readD = UsesDestination(rop);
    const Pattern pattern(regs, memory, B);

    bool outside = false;
    for (long long j = 0; j < h; ++j) {
        const DWORD* row = host.data() + static_cast<size_t>(j) * perRow;
        for (long long i = 0; i < w; ++i) {
            DWORD s;
            if (mono) {
                // With s0 = 5 and i = 6, k = 11: word 0, byte 1, bit 7 - 3 = 4.
                const long long k = s0 + i;
                const DWORD byte = (row[k >> 5] >> (8 * ((k >> 3) & 3))) & 0xFF;
                const bool one = (byte >> (7 - (k & 7))) & 1;
                if (!one && transparent) continue;
                s = one ? fg : bg;
            } else {
                const long long q = i * B;
                // B is 1, 2 or 4, so a pixel does not straddle two words: i = 3 at 2 bytes gives q
                // = 6, the upper half of word 1.
                s = Low(row[q / 4] >> (8 * (q % 4)), B);
            }
            long long x = x0 + stepX * i, y = y0 + stepY * j;
            // Replaces the stepped position. Rotation 1 from (100, 50) puts host pixel (2, 3) at
            // (97, 52): a host row runs down and the next row lies to its left.
            switch (rot) {
            case 1: x = x0 - j, y = y0 + i; break;
            case 2: x = x0 - i, y = y0 - j; break;
            case 3: x = x0 + j, y = y0 - i; break;
            default: break;
            }
            // Clipping comes before the memory check, so a clipped pixel outside video memory
            // raises no fault.
            if (clipOn && (x < clipLeft || x > clipRight || y < clipTop || y > clipBottom)) continue;
            // Signed 64-bit arithmetic lets a negative position show up as a negative offset.
            const long long at = static_cast<long long>(base) + y * pitch + x * B;
            if (at < 0 || at + B > memory.size) {
                outside = true;
                continue;
            }
            DWORD p = 0;
            if (UsesPattern(rop) && !pattern.At(x, y, &p)) {
                outside = true;
                continue;
            }
            DWORD d = 0;
            if (readD) std::memcpy(&d, memory.bytes + at, B);
            const DWORD out = Low(Rop3(rop, p, s, d), B);
            std::memcpy(memory.bytes + at, &out, B);
        }
    }
    if (outside) Fault(faults, "pixels outside video memory", regs);
}

}  // namespace sim::engine2d
