// The newer engine's reset as the mode set runs it: every register an
// operation relies on goes to 0 in its order, the direct-access windows are
// emptied under hardware rotation, and the mode word is written last in the
// direct build (right after the registers in a command run).
#include <gtest/gtest.h>

#include <vector>

#include "driver/2d/regs/engine2d_regs.h"
#include "driver/2d/tests/blt_board.h"
#include "driver/core/mode_set.h"
#include "driver/core/register_access.h"
#include "sim/direct_access/direct_windows.h"

namespace {

using namespace blt_test;
using namespace r2d;

struct ResetCase {
    ChipCase chip;
    bool commandBuffer;
    DWORD rotation;
};

std::vector<sim::RegisterWrite> ResetWrites(BltBoard& board) { return EngineRegisterWrites(board.Board()); }

void PrintTo(const ResetCase& c, std::ostream* os) {
    *os << c.chip.name << (c.commandBuffer ? " command run" : " direct") << " rotation " << c.rotation;
}

class EngineReset : public ::testing::TestWithParam<ResetCase> {};

TEST_P(EngineReset, ModeSetClearsTheEngineAndSetsItsMode) {
    const ResetCase& c = GetParam();
    BltBoard board({.chip = c.chip, .mode = Mode800x600x16, .commandBuffer = c.commandBuffer, .rotation = c.rotation});
    ASSERT_TRUE(board.Ready());
    const DWORD mode = board.Device().EngineMode;
    EXPECT_EQ(mode, ENGINE_MODE_16BPP | c.rotation);

    std::vector<sim::RegisterWrite> want;
    for (const DWORD reg : RESET_ORDER) want.push_back({reg, 4, 0});
    std::vector<sim::RegisterWrite> windows;
    if (c.rotation)
        for (DWORD i = 0; i < DIRECT_WINDOW_COUNT; ++i)
            for (DWORD w = 0; w < DIRECT_WINDOW_WORDS; ++w) windows.push_back({DirectWindow(i) + 4 * w, 4, 0});
    if (c.commandBuffer) {
        want.push_back({R2dMode, 4, mode});
        want.insert(want.end(), windows.begin(), windows.end());
    } else {
        want.insert(want.end(), windows.begin(), windows.end());
        want.push_back({R2dMode, 4, mode});
    }
    // Under rotation the primary is mapped through a window once they are all
    // cleared: those writes are held against the board's reading of them.
    std::vector<sim::RegisterWrite> writes, mapping;
    size_t windowWrites = 0;
    for (const sim::RegisterWrite& w : ResetWrites(board)) {
        const bool window = w.offset >= DIRECT_WINDOW_BASE;
        if (window && windowWrites++ >= windows.size())
            mapping.push_back(w);
        else
            writes.push_back(w);
    }
    EXPECT_EQ(writes, want);
    EXPECT_EQ(mapping.size(), c.rotation ? DIRECT_WINDOW_WORDS : 0u);
    if (c.rotation) {
        const sim::direct_access::WindowState primary = board.Board().Find<sim::direct_access::DirectWindows>()->Window(0);
        EXPECT_TRUE(primary.enabled);
        EXPECT_TRUE(primary.reciprocalMatches);
        EXPECT_EQ(primary.start, board.Primary()->OffsetInVideoMemory());
        EXPECT_EQ(primary.rotation, c.rotation);
    }
    EXPECT_EQ(board.Latch(R2dKeyControl), 0u);
    EXPECT_EQ(mode::ROTATION.Get(board.Latch(R2dMode)), c.rotation);
    EXPECT_TRUE(board.Engine()->Faults().Faults().empty());
}

INSTANTIATE_TEST_SUITE_P(Chips, EngineReset,
                         ::testing::Values(ResetCase{RK60, false, 0}, ResetCase{RK70, false, 1},
                                           ResetCase{RK80, false, 3}, ResetCase{RK60, true, 2},
                                           ResetCase{RK70, true, 0}, ResetCase{RK80, true, 1}),
                         [](const auto& info) {
                             return std::string(info.param.chip.name) + (info.param.commandBuffer ? "_CommandRun" : "_Direct") +
                                    "_Rotation" + std::to_string(info.param.rotation);
                         });

// RK30 and RK40 have no 2D engine the driver resets.
class NoEngineReset : public ::testing::TestWithParam<ChipCase> {};

TEST_P(NoEngineReset, ChipGetsNoResetAndNoBusyMask) {
    BltBoard board({.chip = GetParam(), .mode = Mode640x480x16});
    ASSERT_TRUE(board.Ready());
    EXPECT_TRUE(ResetWrites(board).empty());
    EXPECT_EQ(EngineBusyMask, 0u);
}

INSTANTIATE_TEST_SUITE_P(Chips, NoEngineReset, ::testing::Values(RK30, RK40),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
