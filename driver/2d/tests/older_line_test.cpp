// What the older engine's line does beyond the copy pen and the unrotated
// screen: every mix whose two bytes agree is the engine's, with the ROP the
// emulation draws; under software rotation a line on the primary is drawn
// again, turned, into the frame buffer the display shows; and under RK20's
// hardware rotation a line on another surface the chip keeps turned is
// drawn through a window rather than left half-programmed.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "driver/2d/regs/older_engine2d_regs.h"
#include "driver/2d/tests/line_harness.h"
#include "driver/2d/tests/turned_surface.h"
#include "platform/gpe/pixel.h"
#include "sim/direct_access/direct_windows.h"

namespace {

using namespace blt_test;
using namespace o2d;

struct MixCase {
    ChipCase chip;
    ModeRow mode;
    bool commandBuffer;
};
void PrintTo(const MixCase& c, std::ostream* os) {
    *os << c.chip.name << " " << c.mode.bpp << " bpp" << (c.commandBuffer ? " command run" : " direct");
}

class OlderLineMixes : public ::testing::TestWithParam<MixCase> {};

// One line per mix, each crossing the scrambled screen and the line before
// it, so that a wrong ROP shows against pixels of both.
TEST_P(OlderLineMixes, EveryEqualMixIsTheEnginesAndDrawsTheEmulatedPixels) {
    const MixCase& c = GetParam();
    BltBoard board({.chip = c.chip, .mode = c.mode, .commandBuffer = c.commandBuffer, .videoMemory = 8u << 20});
    ASSERT_TRUE(board.Ready());
    GPESurf* p = board.Primary();
    BltHarness::Scramble(p, 7);
    const COLOR mask = gpe_pixel::AllOnes(static_cast<int>(c.mode.bpp));
    std::vector<Segment> lines;
    for (int mix = R2_BLACK; mix <= R2_WHITE; ++mix)
        lines.push_back({.dst = p, .from = {10 + 9 * mix, 5}, .to = {200 - 7 * mix, 300}, .color = (0x00C3A5E1u * mix) & mask,
                         .mix = static_cast<USHORT>(mix | mix << 8)});
    LineHarness harness(board);
    const Comparison result = harness.Compare(lines);
    EXPECT_TRUE(result.same) << result.difference;
    EXPECT_EQ(result.engineOperations, lines.size());
    // The ROP3 of each mix, as the engine was given it.
    const BYTE want[] = {0x00, 0x05, 0x0A, 0x0F, 0x50, 0x55, 0x5A, 0x5F, 0xA0, 0xA5, 0xAA, 0xAF, 0xF0, 0xF5, 0xFA, 0xFF};
    const std::vector<sim::engine2d::EngineRegisters> ran = board.Engine()->Executed();
    ASSERT_GE(ran.size(), lines.size());
    for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(ran[ran.size() - lines.size() + i].At(O2dCommand) >> 24, want[i]) << "mix " << i + 1;
    EXPECT_TRUE(board.Engine()->Faults().Faults().empty());
}

INSTANTIATE_TEST_SUITE_P(Chips, OlderLineMixes,
                         ::testing::Values(MixCase{RK10, Mode640x480x8, false}, MixCase{RK20, Mode640x480x16, true},
                                           MixCase{RK20, Mode640x480x32, false}, MixCase{RK50, Mode640x480x32, true}),
                         [](const auto& info) {
                             return std::string(info.param.chip.name) + "_" + std::to_string(info.param.mode.bpp) + "bpp" +
                                    (info.param.commandBuffer ? "_CommandRun" : "_Direct");
                         });

// Software rotation by 90 degrees of 640 x 480 gives a 480 x 640 desktop
// (W = 480, H = 640): a line from (10, 20) is drawn on the primary, then
// again from 10 << 16 | 619 (row 10, column 640 - 1 - 20) in octant
// (0 + 2) & 7 = 2 into the rotated frame buffer, whose rows are 640 pixels.
class OlderSoftwareRotatedLine : public ::testing::TestWithParam<ChipCase> {};

TEST_P(OlderSoftwareRotatedLine, IsIssuedTwiceTheSecondTimeTurnedIntoTheRotatedFrameBuffer) {
    BltBoard board({.chip = GetParam(), .mode = Mode640x480x8, .rotation = 1, .videoMemory = 8u << 20});
    ASSERT_TRUE(board.Ready());
    ASSERT_EQ(board.Device().HardwareRotation, 0u);
    GPESurf* p = board.Primary();
    ASSERT_EQ(p->ScreenWidth(), 480);
    ASSERT_EQ(p->ScreenHeight(), 640);
    const size_t before = board.Engine()->Executed().size();
    EXPECT_TRUE(LineHarness::Draw(&board.Device(), {.dst = p, .from = {10, 20}, .to = {50, 30}, .color = 0x3C}));
    board.Engine()->Drain();
    const std::vector<sim::engine2d::EngineRegisters> ran = board.Engine()->Executed();
    ASSERT_EQ(ran.size(), before + 2);
    const sim::engine2d::EngineRegisters& first = ran[before];
    const sim::engine2d::EngineRegisters& turned = ran[before + 1];
    EXPECT_EQ(first.At(O2dDstPos), 20u << 16 | 10);
    EXPECT_EQ(first.At(O2dDstBase), p->OffsetInVideoMemory() >> 3);
    EXPECT_EQ(first.At(O2dCommand), 0xF0103005u);
    EXPECT_EQ(turned.At(O2dDstPos), 10u << 16 | 619);
    EXPECT_EQ(turned.At(O2dDstBase), board.Device().RotationSurface->OffsetInVideoMemory() >> 3);
    EXPECT_EQ(turned.At(O2dPitch), (640u & 0xFFF8) << 13 | 0x80000000);
    EXPECT_EQ(turned.At(O2dCommand), 0xF0103005u | 0x208000u);
    EXPECT_TRUE(board.Engine()->Faults().Faults().empty());
}

INSTANTIATE_TEST_SUITE_P(Chips, OlderSoftwareRotatedLine, ::testing::Values(RK10, RK50),
                         [](const auto& info) { return std::string(info.param.name); });

// RK20 keeps the primary turned itself: the same line is issued once, with
// the turned start and octant, on the primary, whose turned rows are 640
// pixels of 2 bytes.
TEST(OlderHardwareRotatedLine, IsIssuedOnceTurnedOnThePrimary) {
    BltBoard board({.chip = RK20, .mode = Mode640x480x16, .rotation = 1, .videoMemory = 8u << 20});
    ASSERT_TRUE(board.Ready());
    ASSERT_EQ(board.Device().HardwareRotation, 1u);
    GPESurf* p = board.Primary();
    const size_t before = board.Engine()->Executed().size();
    EXPECT_TRUE(LineHarness::Draw(&board.Device(), {.dst = p, .from = {10, 20}, .to = {50, 30}, .color = 0x3C}));
    board.Engine()->Drain();
    const std::vector<sim::engine2d::EngineRegisters> ran = board.Engine()->Executed();
    ASSERT_EQ(ran.size(), before + 1);
    const sim::engine2d::EngineRegisters& turned = ran.back();
    EXPECT_EQ(turned.At(O2dDstPos), 10u << 16 | 619);
    EXPECT_EQ(turned.At(O2dDstBase), p->OffsetInVideoMemory() >> 3);
    EXPECT_EQ(turned.At(O2dPitch), (1280u & 0xFFF8) << 13 | 0x80000000);
    EXPECT_EQ(turned.At(O2dCommand), 0xF0103005u | 0x208000u);
    EXPECT_TRUE(board.Engine()->Faults().Faults().empty());
}

bool HasWindow(BltBoard& board, const GPESurf* s) {
    auto& windows = *board.Board().Find<sim::direct_access::DirectWindows>();
    for (unsigned i = 0; i < r2d::DIRECT_WINDOW_COUNT; ++i) {
        const sim::direct_access::WindowState w = windows.Window(i);
        if (w.enabled && w.start == s->OffsetInVideoMemory()) return true;
    }
    return false;
}

struct TurnedCase {
    DWORD rotation;
    bool commandBuffer;
};
void PrintTo(const TurnedCase& c, std::ostream* os) {
    *os << "rotation " << c.rotation << (c.commandBuffer ? " command run" : " direct");
}

class Rk20TurnedSurfaceLines : public ::testing::TestWithParam<TurnedCase> {};

// The engine's turned coordinates are the primary's: an off-screen surface
// RK20 keeps turned gets its lines from the emulation through a window, so
// they land where the chip keeps each pixel.
TEST_P(Rk20TurnedSurfaceLines, AreDrawnThroughAWindowGivenBack) {
    const TurnedCase& c = GetParam();
    BltBoard board({.chip = RK20, .mode = Mode640x480x16, .commandBuffer = c.commandBuffer, .rotation = c.rotation,
                    .videoMemory = 8u << 20});
    ASSERT_TRUE(board.Ready());
    ASSERT_EQ(board.Device().HardwareRotation, 1u);
    GPESurf* off = board.VideoSurface(200, 150, gpe16Bpp);
    ASSERT_NE(off, nullptr);
    GPESurf* reference = board.SystemSurface(off->Width(), off->Height(), gpe16Bpp);
    std::memset(off->Buffer(), 0, static_cast<size_t>(off->Stride()) * off->Height());
    std::memset(reference->Buffer(), 0, static_cast<size_t>(reference->Stride()) * reference->Height());
    const size_t before = board.Engine()->Executed().size();
    GPE emulation;
    for (GPE* device : {static_cast<GPE*>(&board.Device()), &emulation}) {
        GPESurf* dst = device == &emulation ? reference : off;
        EXPECT_TRUE(LineHarness::Draw(device, {.dst = dst, .from = {5, 7}, .to = {190, 60}, .color = 0xF81F}));
        EXPECT_TRUE(LineHarness::Draw(device, {.dst = dst, .from = {150, 140}, .to = {140, 3}, .color = 0x07E0,
                                               .clip = {{0, 20, 200, 120}}}));
    }
    board.Engine()->Drain();
    EXPECT_EQ(board.Engine()->Executed().size(), before) << "both are the emulation's";
    EXPECT_FALSE(HasWindow(board, off)) << "the window is given back";
    const TurnedSurface turned{off, c.rotation};
    const BYTE* video = board.Board().VideoMemory();
    int wrong = 0;
    for (LONG y = 0; y < off->ScreenHeight() && wrong < 5; ++y)
        for (LONG x = 0; x < off->ScreenWidth() && wrong < 5; ++x) {
            DWORD got = 0;
            std::memcpy(&got, video + turned.Offset(x, y), 2);
            const DWORD want = gpe_pixel::Read(reference->GetPtr(0, y), x, 16);
            if (got != want) ADD_FAILURE() << "(" << x << ", " << y << "): 0x" << std::hex << got << " for 0x" << want, ++wrong;
        }
    EXPECT_TRUE(board.Engine()->Faults().Faults().empty());
}

INSTANTIATE_TEST_SUITE_P(Rotations, Rk20TurnedSurfaceLines,
                         ::testing::Values(TurnedCase{1, false}, TurnedCase{2, true}, TurnedCase{3, false}),
                         [](const auto& info) {
                             return "Degree" + std::to_string(info.param.rotation) +
                                    (info.param.commandBuffer ? "_CommandRun" : "_Direct");
                         });

}  // namespace
