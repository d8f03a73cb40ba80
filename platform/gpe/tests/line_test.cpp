// Lines through the DDI entry and the emulated line drawer: the pixels each
// walk sets, worked out by hand from the error-term rule.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <set>
#include <utility>

#include "platform/gpe/tests/recording_device.h"

namespace {

using Pixels = std::set<std::pair<int, int>>;

// One segment from (x1, y1) to (x2, y2) with the pixels it should set. The end point is not part
// of the line, so want leaves it out unless another pixel falls there.
struct LineCase {
    const char* name;
    LONG x1, y1, x2, y2;
    Pixels want;
};

// GoogleTest finds this by argument lookup and prints the case name in failure messages in place
// of the raw bytes of the struct.
void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

class LineTest : public ::testing::TestWithParam<LineCase> {
protected:
    void SetUp() override { gTestDevice = &device; }

    // Collects each pixel whose byte differs from the background. It reads one byte per pixel, so
    // it fits only 8 bpp, and a pixel drawn in the background value goes unnoticed; the pens here
    // are chosen to avoid that.
    Pixels Lit(BYTE background) const {
        Pixels out;
        for (int y = 0; y < surf.Height(); ++y)
            for (int x = 0; x < surf.Width(); ++x)
                if (*surf.GetPtr(x, y) != background) out.insert({x, y});
        return out;
    }

    RecordingDevice device{8, 8, gpe8Bpp};
    GPESurf surf{12, 8, gpe8Bpp};
};

TEST_P(LineTest, WalkSetsThePixelsOfTheSegment) {
    const LineCase& c = GetParam();
    // Clears by stride times height, so row padding is reset as well.
    std::memset(surf.Buffer(), 0, static_cast<size_t>(surf.Stride()) * surf.Height());
    SURFOBJ so = BitmapObject(surf, &device);
    BRUSHOBJ pen{0x2A, nullptr};
    auto lineTo = LibraryEntry<PFN_DrvLineTo>(INDEX_DrvLineTo);
    ASSERT_TRUE(lineTo(&so, nullptr, &pen, c.x1, c.y1, c.x2, c.y2, nullptr, R2_COPYPEN));
    EXPECT_EQ(Lit(0), c.want);
    // One Line call followed by one pLine call shows that the segment was set up once and drawn in
    // one go.
    EXPECT_EQ(device.calls, (std::vector<std::string>{"Line", "pLine"}));
}

// In the first case y should run 1, 1.5, 2, 2.5, 3, 3.5 for x = 1..6, and the set has 1 2 2 3 3 4.
// The reverse walk has 4 3 3 2 2 1 for x = 7..2, so a tie steps onwards in the direction of travel
// both ways. The last case would reach x = 13, but the surface is 12 wide, so it stops at 11.
INSTANTIATE_TEST_SUITE_P(
    Segments, LineTest,
    ::testing::Values(
        LineCase{"XMajorDownRight", 1, 1, 7, 4, {{1, 1}, {2, 2}, {3, 2}, {4, 3}, {5, 3}, {6, 4}}},
        LineCase{"XMajorUpLeft", 7, 4, 1, 1, {{7, 4}, {6, 3}, {5, 3}, {4, 2}, {3, 2}, {2, 1}}},
        LineCase{"YMajorDownRight", 2, 1, 4, 6, {{2, 1}, {2, 2}, {3, 3}, {3, 4}, {4, 5}}},
        LineCase{"Vertical", 5, 6, 5, 2, {{5, 6}, {5, 5}, {5, 4}, {5, 3}}},
        LineCase{"LeavesTheSurface", 9, 1, 14, 1, {{9, 1}, {10, 1}, {11, 1}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LineTest, ClipAndMixApply) {
    std::memset(surf.Buffer(), 0x33, static_cast<size_t>(surf.Stride()) * surf.Height());
    SURFOBJ so = BitmapObject(surf, &device);
    BRUSHOBJ pen{0x0F, nullptr};
    CLIPOBJ clip{RECTL{2, 0, 5, 8}, DC_RECT, 0, nullptr};
    auto lineTo = LibraryEntry<PFN_DrvLineTo>(INDEX_DrvLineTo);
    // The line covers x = 0..9 on row 3, and the clip leaves 2, 3 and 4. XOR of 0x0F with the
    // background 0x33 gives 0x3C, which Lit can tell apart from the background.
    ASSERT_TRUE(lineTo(&so, &clip, &pen, 0, 3, 10, 3, nullptr, R2_XORPEN));
    EXPECT_EQ(Lit(0x33), (Pixels{{2, 3}, {3, 3}, {4, 3}}));
    EXPECT_EQ(*surf.GetPtr(3, 3), 0x3C);
    // The drawing routine receives the clip itself, with its right edge exclusive, and not a
    // shortened segment.
    ASSERT_EQ(device.lineClips.size(), 1u);
    EXPECT_EQ(device.lineClips[0].left, 2);
    EXPECT_EQ(device.lineClips[0].right, 5);
}

TEST_F(LineTest, BadOctantOrMixDrawsNothing) {
    std::memset(surf.Buffer(), 0, static_cast<size_t>(surf.Stride()) * surf.Height());
    RECTL clip{0, 0, 12, 8};
    GPELineParms parms{};
    // Fills the parameters by hand and calls the drawer directly, bypassing the DDI entry, in
    // order to pass values out of range.
    parms.pDst = &surf;
    parms.cPels = 4;
    parms.dM = 64;
    parms.solidColor = 1;
    parms.mix = R2_COPYPEN;
    parms.prclClip = &clip;
    // Directions run from 0 to 7, so 8 is the first invalid one.
    parms.iDir = 8;
    EXPECT_EQ(device.EmulatedLine(&parms), E_INVALIDARG);
    // Direction goes back to a valid value first, so the second error can come only from the mix.
    // R2 codes start at 1, which makes 0 invalid.
    parms.iDir = 0;
    parms.mix = 0;
    EXPECT_EQ(device.EmulatedLine(&parms), E_INVALIDARG);
    EXPECT_TRUE(Lit(0).empty());
}

}  // namespace
