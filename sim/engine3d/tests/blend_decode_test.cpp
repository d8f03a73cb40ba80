// The blend words' fields as the simulated 3D engine reads them, held against
// the words the present's blend table and constant alpha give, and the two
// blends those fields stand for on one pixel.
#include <gtest/gtest.h>

#include "driver/3dutils/regs/engine3d_regs.h"
#include "sim/engine3d/sampling.h"

namespace {

using namespace engine3d;

TEST(BlendDecode, TableRowsReadAsTheirFactors) {
    // Row 0 (constant blend) and row 1 (per-pixel blend) of the blend table.
    EXPECT_EQ(BlendColourSourceCode(0x000050), static_cast<uint32_t>(FACTOR_CONSTANT_COLOUR));
    EXPECT_EQ(BlendColourDestinationCode(0x000154), static_cast<uint32_t>(FACTOR_ONE_MINUS | FACTOR_CONSTANT_COLOUR));
    EXPECT_EQ(BlendAlphaSourceCode(0x000490), static_cast<uint32_t>(FACTOR_CONSTANT_ALPHA));
    EXPECT_EQ(BlendAlphaDestinationCode(0x000264), static_cast<uint32_t>(FACTOR_ONE_MINUS | FACTOR_CONSTANT_ALPHA));
    EXPECT_EQ(BlendColourDestinationCode(0x000148), static_cast<uint32_t>(FACTOR_ONE_MINUS | FACTOR_SOURCE_ALPHA));
    EXPECT_EQ(BlendAlphaDestinationCode(0x000244),
              static_cast<uint32_t>(FACTOR_ONE_MINUS | FACTOR_SOURCE_ALPHA_OF_ALPHA));
    // Constant alpha 128 is 514 in 10-bit fixed point, 255 is 1024.
    EXPECT_EQ(BlendConstantColour(0x202000), 514u);
    EXPECT_EQ(BlendConstantAlpha(0x000202), 514u);
    EXPECT_EQ(BlendConstantColour(0x400000), BLEND_FIXED_ONE);
}

TEST(BlendDecode, OnePixelThroughEachBlend) {
    using sim::engine3d::Rgba;
    const Rgba s{100, 40, 200, 128}, d{10, 250, 60, 255};
    // Row 0 with a = 0.5: half of each.
    const sim::engine3d::FixedBlend row0{FACTOR_CONSTANT_COLOUR, FACTOR_ONE_MINUS | FACTOR_CONSTANT_COLOUR,
                                         FACTOR_CONSTANT_ALPHA, FACTOR_ONE_MINUS | FACTOR_CONSTANT_ALPHA, 0.5, 0.5};
    const Rgba half = sim::engine3d::BlendFixed(row0, s, d);
    EXPECT_EQ(half.r, 55);
    EXPECT_EQ(half.g, 145);
    EXPECT_EQ(half.b, 130);
    EXPECT_EQ(half.a, 192);  // 191.5 rounds up
    // Row 1 with a = 1: S + (1 - aS) D, aS = 128/255.
    const sim::engine3d::FixedBlend row1{FACTOR_CONSTANT_COLOUR, FACTOR_ONE_MINUS | FACTOR_SOURCE_ALPHA,
                                         FACTOR_CONSTANT_ALPHA, FACTOR_ONE_MINUS | FACTOR_SOURCE_ALPHA_OF_ALPHA, 1.0,
                                         1.0};
    const Rgba over = sim::engine3d::BlendFixed(row1, s, d);
    EXPECT_EQ(over.r, 105);   // 100 + 10 * 127/255 = 104.98
    EXPECT_EQ(over.g, 165);   // 40 + 250 * 127/255 = 164.5
    EXPECT_EQ(over.b, 230);   // 200 + 60 * 127/255 = 229.9
    EXPECT_EQ(over.a, 255);
    // The program with c = 0.5: c S + (1 - c aS) D, clamped.
    const Rgba mixed = sim::engine3d::BlendProgram(0.5, s, d);
    EXPECT_EQ(mixed.r, 57);   // 50 + 10 * (1 - 64/255) = 57.49
    EXPECT_EQ(mixed.g, 207);  // 20 + 250 * 0.749 = 207.25
}

}  // namespace
