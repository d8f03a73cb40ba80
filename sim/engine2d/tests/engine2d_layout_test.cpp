// The engine's register layout, held against the numbers the engine's
// description gives for worked cases, and the ROP evaluator against the
// ternary raster operation table.
#include <gtest/gtest.h>

#include "driver/2d/regs/engine2d_regs.h"
#include "sim/engine2d/rect_op.h"

namespace {

using namespace r2d;

struct FieldCase {
    const char* what;
    Field field;
    DWORD word;
    long long value;  // the field's value (signed where the field is a coordinate)
    // Chooses the getter, since the same bits read differently: a 15-bit error field holding
    // 0x7FFD is -3 when sign-extended and 32765 when not.
    bool isSigned;
};

// Each row is a register value the description spells out and what one of
// its fields must read.
const FieldCase kFields[] = {
    {"fill at (10, 20): destination x", position::X, 0x0014000A, 10, true},
    {"fill at (10, 20): destination y", position::Y, 0x0014000A, 20, true},
    {"copy moved up by 49 rows: source y", position::Y, 49u << 16, 49, true},
    {"copy moved up by 49 rows: source x", position::X, 49u << 16, 0, true},
    {"coordinate -1", position::X, 0x0000FFFF, -1, true},
    {"one-pixel dimension: width - 1", dimension::WIDTH_MINUS_1, 0, 0, false},
    {"100 x 50 copy: width - 1", dimension::WIDTH_MINUS_1, 49u << 16 | 99, 99, false},
    {"100 x 50 copy: height - 1", dimension::HEIGHT_MINUS_1, 49u << 16 | 99, 49, false},
    {"line of 4097 pixels keeps 12 bits", dimension::LINE_PIXELS, 4097 & 0xFFF, 1, false},
    {"halved line terms: K1 5000", line::K1, (5000u & 0x3FFF) << 16 | (static_cast<DWORD>(-1000) & 0x3FFF), 5000, true},
    {"halved line terms: K2 -1000", line::K2, (5000u & 0x3FFF) << 16 | (static_cast<DWORD>(-1000) & 0x3FFF), -1000, true},
    {"halved line terms: error 2000", line::ERROR, 2000 & 0x7FFF, 2000, true},
    {"line error -3 in 15 bits", line::ERROR, static_cast<DWORD>(-3) & 0x7FFF, -3, true},
    {"window at 16 bpp turned by 90 degrees: depth", window::DEPTH, 3 | 1 << 3, 3, false},
    {"window at 16 bpp turned by 90 degrees: rotation", window::ROTATION, 3 | 1 << 3, 1, false},
    {"window of 112 x 64 turned by 180: turned pitch", window::TURNED_PITCH, 112 | 112 << 16, 112, false},
    {"16 bpp in a 480-wide mode: depth", mode::DEPTH, 0x4100, 1, false},
    {"32 bpp: depth", mode::DEPTH, 0x300, 3, false},
    {"rotation 3 in a small 16-bpp mode", mode::ROTATION, 0x4103, 3, false},
    {"rotated pitch 1536 bytes in 8-byte units", pitch::DST, 192u << 16, 192, false},
    {"fill pitch (2048 & 0xFFF8) << 13: destination", pitch::DST, (2048u & 0xFFF8) << 13, 256, false},
    {"fill pitch (2048 & 0xFFF8) << 13: source", pitch::SRC, (2048u & 0xFFF8) << 13, 0, false},
    {"pattern x offset 7", pattern::X_OFFSET, 0x1000u | 7u << 29 | 7u << 26, 7, false},
    {"pattern y offset 7", pattern::Y_OFFSET, 0x1000u | 7u << 29 | 7u << 26, 7, false},
    {"pattern base in 8-byte units", pattern::BASE, 0x1000u | 7u << 29 | 7u << 26, 0x1000, false},
    {"solid line compares the low 23 bits of the destination base", base::DST, 0xFFFFFFFF, 0x7FFFFF, false},
    {"SRCCOPY copy: ROP3", command::ROP3, 0xCC002001, 0xCC, false},
    {"SRCCOPY copy: operation", command::OPERATION, 0xCC002001, 0x2001, false},
    {"clip bottom - 1", clip::BOTTOM, (768u - 1) << 16 | (1024 - 1), 767, true},
    {"clip right - 1", clip::RIGHT, (768u - 1) << 16 | (1024 - 1), 1023, true},
};

// The fixture holds no state; each row of kFields becomes a test of its own, so one wrong field
// does not hide the others.
class EngineLayout : public ::testing::TestWithParam<FieldCase> {};

TEST_P(EngineLayout, FieldReadsTheDescribedValue) {
    const FieldCase& c = GetParam();
    // Both getters are widened to long long so that signed and unsigned fields can be compared
    // with the one expected value.
    const long long got = c.isSigned ? static_cast<long long>(c.field.GetSigned(c.word))
                                     : static_cast<long long>(c.field.Get(c.word));
    EXPECT_EQ(got, c.value) << c.what;
    // Checks the way back as well: Put must rebuild exactly the bits the field owns, with the rest
    // of the word masked out. For the height in 49 << 16 | 99, Put(49) must equal 49 << 16, and
    // the 99 plays no part. Negative values are left out of this half and are checked only by
    // reading.
    if (c.value >= 0) {
        EXPECT_EQ(c.field.Put(static_cast<DWORD>(c.value)), c.word & c.field.Mask()) << c.what;
    }
}

INSTANTIATE_TEST_SUITE_P(Fields, EngineLayout, ::testing::ValuesIn(kFields));

TEST(EngineLayout, RegisterOffsetsOfTheMap) {
    EXPECT_EQ(R2dPatFgColor, 0x058u);
    // The last of the 64 pattern words must end the block that starts at 0x100: 0x100 + 4 * 63 =
    // 0x1FC.
    EXPECT_EQ(R2dColorPattern + 4 * (COLOR_PATTERN_WORDS - 1), 0x1FCu);
    // The last word of window 15 pins the start, the 32-byte spacing and the word count together:
    // 0x1E00 + 0x1E0 + 0x14 = 0x1FF4.
    EXPECT_EQ(DirectWindow(15) + 4 * (DIRECT_WINDOW_WORDS - 1), 0x1E00u + 32 * 15 + 0x14);
    EXPECT_EQ(command::CLIP | command::LINE_Y_MAJOR | command::LINE, 0x303005u);
    EXPECT_EQ(key::SOURCE_KEY | key::RK80_EXTRA, 0x6000u);
}

// With P = 0xF0, S = 0xCC and D = 0xAA every ROP3 code gives itself back: the
// code is the truth table.
TEST(EngineRop3, EveryCodeIsItsOwnTruthTable) {
    // In the low byte, bit k of the three operands spells the number k: bit 6 has P = 1, S = 1, D
    // = 0, which is index 6. Result bit k is therefore bit k of the code. The mask is needed
    // because the operands are 0 above the low byte, so every higher result bit repeats bit 0 of
    // the code; code 0x01 would otherwise return 0xFFFFFF01.
    for (unsigned rop = 0; rop < 256; ++rop)
        EXPECT_EQ(sim::engine2d::Rop3(static_cast<BYTE>(rop), 0xF0, 0xCC, 0xAA) & 0xFF, rop) << rop;
}

TEST(EngineRop3, NamedCodes) {
    // The operands differ in all four bytes, so a result computed on the low byte alone would
    // fail. For 0x5A the expected value is 0x12345678 ^ 0xFF00F0F0 = 0xED34A688.
    const DWORD p = 0x12345678, s = 0x0F0F00FF, d = 0xFF00F0F0;
    EXPECT_EQ(sim::engine2d::Rop3(0xCC, p, s, d), s);         // SRCCOPY
    EXPECT_EQ(sim::engine2d::Rop3(0xF0, p, s, d), p);         // PATCOPY
    EXPECT_EQ(sim::engine2d::Rop3(0x5A, p, s, d), p ^ d);     // PATINVERT
    EXPECT_EQ(sim::engine2d::Rop3(0x55, p, s, d), ~d);        // DSTINVERT
    EXPECT_EQ(sim::engine2d::Rop3(0x66, p, s, d), s ^ d);     // SRCINVERT
    EXPECT_EQ(sim::engine2d::Rop3(0x88, p, s, d), s & d);     // SRCAND
    EXPECT_EQ(sim::engine2d::Rop3(0xEE, p, s, d), s | d);     // SRCPAINT
    EXPECT_EQ(sim::engine2d::Rop3(0x00, p, s, d), 0u);        // BLACKNESS
    EXPECT_EQ(sim::engine2d::Rop3(0xFF, p, s, d), ~0u);       // WHITENESS
}

}  // namespace
