// Fills and copies on a hardware-rotated primary: the engine draws the
// rectangle turned into the frame the display scans, with the turned row
// length. Each case is held against the unrotated drawing mapped through the
// rotation, point by point, by the test.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <vector>

#include "driver/2d/tests/blt_harness.h"
#include "driver/2d/tests/turned_surface.h"
#include "platform/gpe/pixel.h"
#include "sim/direct_access/direct_windows.h"

namespace {

using namespace blt_test;

class RotatedDrawing : public ::testing::TestWithParam<DWORD> {};

TEST_P(RotatedDrawing, EngineDrawsTheTurnedRectangle) {
    const DWORD rotation = GetParam();
    BltBoard board({.chip = RK70, .mode = Mode640x480x16, .rotation = rotation});
    ASSERT_TRUE(board.Ready());
    ASSERT_EQ(board.Device().HardwareRotation, 1u);
    GPESurf* p = board.Primary();
    BltHarness::Scramble(p, 9);
    BYTE* video = board.Board().VideoMemory();
    // Memory as the chip stores it, not as the CPU sees it through the
    // primary's window.
    std::optional<sim::direct_access::HardwareView> stored(board.Board());
    const std::vector<BYTE> start(video, video + board.Board().Memory().VideoSize());
    stored.reset();
    std::vector<BYTE> want = start;
    const TurnedSurface turned{p, rotation};
    auto pixel = [](const std::vector<BYTE>& m, size_t at) { return static_cast<DWORD>(m[at] | m[at + 1] << 8); };
    auto put = [&](size_t at, DWORD v) { want[at] = static_cast<BYTE>(v), want[at + 1] = static_cast<BYTE>(v >> 8); };

    // A fill, then a copy between two places of the primary that do not overlap.
    const RECTL fill{13, 21, 113, 71};
    for (LONG y = fill.top; y < fill.bottom; ++y)
        for (LONG x = fill.left; x < fill.right; ++x) put(turned.Offset(x, y), 0x7BEF);
    const RECTL to{200, 300, 260, 340}, from{150, 100, 210, 140};
    for (LONG y = 0; y < to.bottom - to.top; ++y)
        for (LONG x = 0; x < to.right - to.left; ++x)
            put(turned.Offset(to.left + x, to.top + y), pixel(want, turned.Offset(from.left + x, from.top + y)));

    BltHarness::Run(&board.Device(), Blit{.dst = p, .dstRect = fill, .rop4 = 0xF0F0, .solidColor = 0x7BEF});
    BltHarness::Run(&board.Device(), Blit{.dst = p, .dstRect = to, .src = p, .srcRect = from});
    board.Engine()->Drain();
    EXPECT_EQ(board.Engine()->Executed().size(), 2u);
    stored.emplace(board.Board());
    const auto diff = std::mismatch(want.begin(), want.end(), video);
    EXPECT_TRUE(diff.first == want.end()) << "first difference at video memory offset "
                                          << (diff.first - want.begin());
    stored.reset();

    // The engine cannot copy an overlap within the turned surface: that copy
    // is the emulation's.
    BltHarness::Run(&board.Device(), Blit{.dst = p, .dstRect = {20, 20, 120, 80}, .src = p, .srcRect = RECTL{10, 10, 110, 70}});
    board.Engine()->Drain();
    EXPECT_EQ(board.Engine()->Executed().size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Rotations, RotatedDrawing, ::testing::Values(1u, 2u, 3u),
                         [](const auto& info) { return "Degree" + std::to_string(info.param); });

}  // namespace
