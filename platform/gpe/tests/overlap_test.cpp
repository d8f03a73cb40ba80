// Copies within one surface, in every direction, through the DDI blit entry:
// the result equals a copy through a separate buffer.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <random>
#include <vector>

#include "platform/gpe/tests/recording_device.h"

namespace {

// dx and dy are the offset from the source block to the destination. rop3 is a single byte, which
// the test doubles into a ROP4.
struct OverlapCase {
    const char* name;
    EGPEFormat format;
    LONG dx, dy;
    ULONG rop3;
};

void PrintTo(const OverlapCase& c, std::ostream* os) { *os << c.name; }

class OverlapTest : public ::testing::TestWithParam<OverlapCase> {};

TEST_P(OverlapTest, EqualsCopyThroughTemporary) {
    const OverlapCase c = GetParam();
    RecordingDevice device(8, 8, gpe8Bpp);
    // The device is local to the test body, so it is installed here, before the first DDI call.
    gTestDevice = &device;
    GPESurf surf(40, 30, c.format);
    // The fixed seed gives the same pixels on every run, so a failure can be repeated.
    std::mt19937 rng(7);
    const size_t bytes = static_cast<size_t>(surf.Stride()) * surf.Height();
    auto* bits = static_cast<BYTE*>(surf.Buffer());
    for (size_t i = 0; i < bytes; ++i) bits[i] = static_cast<BYTE>(rng());

    // Expected: the source block read out first, then combined in place.
    const int bpp = surf.BytesPerPixel();
    // Starts as a copy of the whole surface, so bytes outside the destination, padding included,
    // must come out unchanged.
    std::vector<BYTE> want(bits, bits + bytes);
    const POINTL src{10, 8};
    // A 20 x 15 block moves by at most 3 pixels, so source and destination overlap in each case.
    // The furthest edges reached are 7 and 33 across and 6 and 25 down, inside the 40 x 30
    // surface.
    RECTL dst{src.x + c.dx, src.y + c.dy, src.x + c.dx + 20, src.y + c.dy + 15};
    // Holds the source rows back to back without padding, 20 * bpp bytes each, which is why the
    // index below does not use the stride.
    std::vector<BYTE> block;
    for (int y = 0; y < 15; ++y)
        block.insert(block.end(), surf.GetPtr(src.x, src.y + y), surf.GetPtr(src.x + 20, src.y + y));
    for (int y = 0; y < 15; ++y) {
        for (int i = 0; i < 20 * bpp; ++i) {
            // Each destination byte is visited once, so d still holds its original value when it
            // is combined.
            BYTE& d = want[static_cast<size_t>(dst.top + y) * surf.Stride() + dst.left * bpp + i];
            const BYTE s = block[static_cast<size_t>(y) * 20 * bpp + i];
            // XOR carries nothing between bits, so working byte by byte gives the right pixel at
            // 8, 16 and 32 bpp alike.
            d = c.rop3 == 0xCC ? s : static_cast<BYTE>(s ^ d);  // SRCCOPY or SRCINVERT
        }
    }

    SURFOBJ so = BitmapObject(surf, &device);
    POINTL srcPt = src;
    auto bitBlt = LibraryEntry<PFN_DrvBitBlt>(INDEX_DrvBitBlt);
    // The same surface object serves as source and destination. The code is repeated in both
    // bytes, 0xCC becoming 0xCCCC, so no mask is needed.
    ASSERT_TRUE(bitBlt(&so, &so, nullptr, nullptr, nullptr, &dst, &srcPt, nullptr, nullptr, nullptr,
                       c.rop3 | (c.rop3 << 8)));
    EXPECT_EQ(std::memcmp(bits, want.data(), bytes), 0);
    ASSERT_EQ(device.bltParms.size(), 1u);
    // A block moving right has to be walked from its right edge. With dx = 3, pixel 10 is written
    // to 13, which must be read first because it is the source for 16. The vertical flag follows
    // the same rule, and an offset of 0 counts as positive.
    EXPECT_EQ(device.bltParms[0].xPositive, c.dx <= 0);
    EXPECT_EQ(device.bltParms[0].yPositive, c.dy <= 0);
}

// The shifts by a single pixel are the tightest overlaps: a walk in the wrong direction would
// overwrite the very next pixel it has to read.
INSTANTIATE_TEST_SUITE_P(
    Directions, OverlapTest,
    ::testing::Values(OverlapCase{"RightDown8", gpe8Bpp, 3, 2, 0xCC},
                      OverlapCase{"LeftDown8", gpe8Bpp, -3, 2, 0xCC},
                      OverlapCase{"RightUp8", gpe8Bpp, 3, -2, 0xCC},
                      OverlapCase{"LeftUp8", gpe8Bpp, -3, -2, 0xCC},
                      OverlapCase{"Right24", gpe24Bpp, 1, 0, 0xCC},
                      OverlapCase{"Down32", gpe32Bpp, 0, 1, 0xCC},
                      OverlapCase{"RightDownInvert32", gpe32Bpp, 3, 2, 0x66},
                      OverlapCase{"LeftUpInvert16", gpe16Bpp, -3, -2, 0x66},
                      OverlapCase{"RightInvert16", gpe16Bpp, 1, 0, 0x66},
                      OverlapCase{"UpInvert8", gpe8Bpp, 0, -1, 0x66}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
