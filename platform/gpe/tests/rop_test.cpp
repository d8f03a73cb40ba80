// Every ROP3 and ROP4 of the emulated blit against the truth table of the code.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <random>
#include <vector>

#include "platform/gpe/gpe.h"

namespace {

// Shifting a 32-bit 1 by 32 is undefined, so the full depth is handled apart. For 16 bpp the
// result is 0xFFFF.
ULONG Mask(int bpp) { return bpp == 32 ? 0xFFFFFFFFu : (1u << bpp) - 1; }

// The reference: bit b of the result is bit (P*4 + S*2 + D) of the code,
// with P, S, D bit b of pattern, source and destination.
ULONG TruthTable(int rop, ULONG p, ULONG s, ULONG d, int bpp) {
    // Works bit by bit. With code 0xCC (1100 1100) and P = 0, S = 1, D = 0 the index is 2, and bit
    // 2 of the code is 1. Bits 2, 3, 6 and 7 are the ones with S = 1, so 0xCC copies the source.
    ULONG out = 0;
    for (int b = 0; b < bpp; ++b) {
        const int index = (((p >> b) & 1) << 2) | (((s >> b) & 1) << 1) | ((d >> b) & 1);
        out |= static_cast<ULONG>((rop >> index) & 1) << b;
    }
    return out;
}

ULONG Get(const GPESurf& s, int x, int y) {
    // Starts at zero because pixels narrower than 32 bits fill only the low bytes on a
    // little-endian machine, and the rest must not hold stray values.
    ULONG v = 0;
    std::memcpy(&v, s.GetPtr(x, y), s.BytesPerPixel());
    return v;
}

// Fills whole strides, padding included. The generator is shared, so the order of the calls
// decides which surface gets which data.
void Randomise(GPESurf& s, std::mt19937& rng) {
    auto* bytes = static_cast<BYTE*>(s.Buffer());
    for (int i = 0; i < s.Stride() * s.Height(); ++i) bytes[i] = static_cast<BYTE>(rng());
}

// One depth, with the pattern operand taken either from a solid colour or from an 8 x 8 brush.
struct RopCase {
    EGPEFormat format;
    bool solidPattern;
};

void PrintTo(const RopCase& c, std::ostream* os) {
    *os << BppOf(c.format) << " bpp, " << (c.solidPattern ? "solid" : "brush");
}

class Rop3Test : public ::testing::TestWithParam<RopCase> {};

TEST_P(Rop3Test, EveryCodeMatchesItsTruthTable) {
    const EGPEFormat format = GetParam().format;
    const int bpp = BppOf(format);
    std::mt19937 rng(1234 + bpp);
    // start keeps the pixels from before the blit. It supplies D for the truth table and refills
    // dst for each code.
    GPESurf src(16, 8, format), brush(8, 8, format), dst(16, 8, format), start(16, 8, format);
    Randomise(src, rng);
    Randomise(brush, rng);
    Randomise(start, rng);
    // Cut to the depth, so that the solid colour is a value a pixel can hold.
    const ULONG solid = rng() & Mask(bpp);
    GPE gpe;
    // Both rectangles are 10 x 6. Destination (3, 1) reads source (1, 0), which is where the
    // offsets of 2 and 1 in the check below come from.
    RECTL dstRect{3, 1, 13, 7}, srcRect{1, 0, 11, 6};
    POINTL brushOrg{2, 3};

    for (int rop = 0; rop < 256; ++rop) {
        // Without this reset each code would work on the output of the one before, and start would
        // no longer be the right D.
        std::memcpy(dst.Buffer(), start.Buffer(), static_cast<size_t>(start.Stride()) * start.Height());
        GPEBltParms parms{};
        parms.pDst = &dst;
        parms.pSrc = &src;
        // Exactly one pattern source is set: either a brush together with kNoSolidColor, or a
        // solid colour with a null brush.
        parms.pBrush = GetParam().solidPattern ? nullptr : &brush;
        parms.solidColor = GetParam().solidPattern ? solid : kNoSolidColor;
        parms.prclDst = &dstRect;
        parms.prclSrc = &srcRect;
        parms.pptlBrush = &brushOrg;
        // The same code in both bytes makes this a plain ROP3, with no mask to choose between
        // them.
        parms.rop4 = static_cast<ULONG>(rop | (rop << 8));
        parms.xPositive = parms.yPositive = 1;
        ASSERT_EQ(gpe.EmulatedBlt(&parms), S_OK) << "rop " << rop;

        // Covers the whole surface and not just the rectangle, so a write outside its edges fails
        // as well.
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 16; ++x) {
                const ULONG d = Get(start, x, y);
                ULONG want = d;
                if (x >= dstRect.left && x < dstRect.right && y >= dstRect.top && y < dstRect.bottom) {
                    // The brush repeats every 8 pixels from its origin (2, 3). Destination (3, 1)
                    // reads brush pixel (1, 6): the row is 1 - 3 = -2, and adding 8 keeps the
                    // remainder from going negative.
                    const ULONG p = GetParam().solidPattern
                                        ? solid
                                        : Get(brush, (x - brushOrg.x + 8) % 8, (y - brushOrg.y + 8) % 8);
                    const ULONG s = Get(src, x - 2, y - 1);
                    want = TruthTable(rop, p, s, d, bpp);
                }
                ASSERT_EQ(Get(dst, x, y), want) << "rop 0x" << std::hex << rop << std::dec
                                                << " at (" << x << "," << y << ")";
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Depths, Rop3Test,
                         ::testing::Values(RopCase{gpe8Bpp, false}, RopCase{gpe16Bpp, false},
                                           RopCase{gpe32Bpp, false}, RopCase{gpe8Bpp, true},
                                           RopCase{gpe16Bpp, true}, RopCase{gpe32Bpp, true}),
                         [](const auto& info) {
                             return std::to_string(BppOf(info.param.format)) + "bpp" +
                                    (info.param.solidPattern ? "Solid" : "Brush");
                         });

TEST(Rop4Test, MaskChoosesForegroundWhereOneAndBackgroundWhereZero) {
    std::mt19937 rng(99);
    GPESurf src(12, 6, gpe16Bpp), dst(12, 6, gpe16Bpp), start(12, 6, gpe16Bpp), mask(20, 6, gpe1Bpp);
    Randomise(src, rng);
    Randomise(start, rng);
    Randomise(mask, rng);
    const ULONG solid = 0x1234;
    // The mask columns 7..16 begin on the last bit of one byte, cross a whole byte and end on the
    // first bit of a third, so the mask is read across byte boundaries.
    RECTL dstRect{1, 1, 11, 5}, srcRect{0, 2, 10, 6}, maskRect{7, 0, 17, 4};
    GPE gpe;
    // The low byte applies where the mask is 1 and the high byte where it is 0. 0xAAF0 paints the
    // pattern under 1 bits and leaves the destination under 0 bits.
    for (ULONG rop4 : {0xAAF0u, 0xCC66u, 0x55AAu, 0x00FFu, 0xB8E2u}) {
        std::memcpy(dst.Buffer(), start.Buffer(), static_cast<size_t>(start.Stride()) * start.Height());
        GPEBltParms parms{};
        parms.pDst = &dst;
        parms.pSrc = &src;
        parms.pMask = &mask;
        parms.solidColor = solid;
        parms.prclDst = &dstRect;
        parms.prclSrc = &srcRect;
        parms.prclMask = &maskRect;
        parms.rop4 = rop4;
        parms.xPositive = parms.yPositive = 1;
        ASSERT_EQ(gpe.EmulatedBlt(&parms), S_OK);
        for (int y = dstRect.top; y < dstRect.bottom; ++y) {
            for (int x = dstRect.left; x < dstRect.right; ++x) {
                // Destination (1, 1) corresponds to mask (7, 0). Bits run from the highest down,
                // so column 7 is the lowest bit of byte 0 and column 8 the highest of byte 1.
                const int mx = x - 1 + 7, my = y - 1;
                const bool bit = (static_cast<const BYTE*>(mask.Buffer())[my * mask.Stride() + mx / 8] >>
                                  (7 - mx % 8)) & 1;
                const int rop = bit ? (rop4 & 0xFF) : (rop4 >> 8);
                // The source rectangle starts at (0, 2) and the destination at (1, 1), hence x - 1
                // and y + 1. D comes from start because dst has already been overwritten.
                EXPECT_EQ(Get(dst, x, y), TruthTable(rop, solid, Get(src, x - 1, y + 1), Get(start, x, y), 16))
                    << "rop4 0x" << std::hex << rop4 << std::dec << " at (" << x << "," << y << ")";
            }
        }
    }
}

}  // namespace
