// The newer chips' wait-or-flush: a flush of the 3D engine through register
// 0x6C, as one register run with the command buffer on and as one direct
// write with it off.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "driver/3dutils/stream3d.h"
#include "driver/3dutils/tests/three_d_board.h"

namespace blitter3d_test {
namespace {

struct FlushCase {
    ChipCase chip;
    bool commandBuffer;
};
void PrintTo(const FlushCase& c, std::ostream* os) { *os << c.chip.name << (c.commandBuffer ? " command buffer" : " direct"); }

class Flush : public ::testing::TestWithParam<FlushCase> {};

TEST_P(Flush, IsOneRegisterRunOrOneDirectWrite) {
    const FlushCase& c = GetParam();
    ThreeDBoard started(c.chip, c.commandBuffer);
    ASSERT_NE(started.Device(), nullptr);
    sim::Board& board = started.Board();
    const size_t mark = board.Mmio().Log().Size();
    const size_t flushesBefore = started.Engine()->Flushes().size();

    if (!c.commandBuffer) {
        Flush3D();
        const auto log = board.Mmio().Log().Entries();
        EXPECT_EQ(std::vector<sim::RegisterWrite>(log.begin() + static_cast<long>(mark), log.end()),
                  (std::vector<sim::RegisterWrite>{{0x6C, 4, 0x00C00000}}));
        return;
    }
    CmdRing& ring = CmdManagerInstance->ring;
    const BYTE* at = ring.writePointer;
    const unsigned kicks = started.Regulator()->Kicks();
    Flush3D();
    // Header, the one pair, the pad pair of an odd count.
    std::vector<DWORD> run(8);
    std::memcpy(run.data(), at, 32);
    EXPECT_EQ(run, (std::vector<DWORD>{0xFE000000, 1, 0, 0xCC000000, 0x6C, 0x00C00000, 0, 0}));
    EXPECT_GT(started.Regulator()->Kicks(), kicks);
    // The engine received it; no CPU write of the flush register went with it.
    const auto flushes = started.Engine()->Flushes();
    EXPECT_EQ(std::count(flushes.begin() + static_cast<long>(flushesBefore), flushes.end(), 0x00C00000), 1);
    EXPECT_EQ(CmdManagerInstance->lockOwner.load(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Chips, Flush,
                         ::testing::Values(FlushCase{RK60, false}, FlushCase{RK60, true}, FlushCase{RK70, false},
                                           FlushCase{RK70, true}, FlushCase{RK80, false}, FlushCase{RK80, true}),
                         [](const auto& info) {
                             return std::string(info.param.chip.name) + (info.param.commandBuffer ? "_CommandBuffer" : "_Direct");
                         });

}  // namespace
}  // namespace blitter3d_test

namespace blitter3d_test {
namespace {

// RK80 ends its streams with eight register runs that each flush the engine;
// the CPU player and the command processor both deliver all eight.
class FlushRuns : public ::testing::TestWithParam<bool> {};

TEST_P(FlushRuns, EndTheStreamWithEightFlushesBothWays) {
    ThreeDBoard started(RK80, GetParam());
    ASSERT_NE(started.Device(), nullptr);
    const size_t flushesBefore = started.Engine()->Flushes().size();
    const size_t blocksBefore = started.Engine()->Blocks().size();

    ASSERT_TRUE(Begin3DStream(384));
    DWORD* start = Stream3DWritePtr;
    Emit3DSpaceHeader(0x00040000);
    Emit3DWord(0x00000007);
    DWORD* runs = Stream3DWritePtr;
    Stream3DWritePtr = Emit3DFlushRunsRK80(Stream3DWritePtr);
    // Padding up to the first run's boundary, then the eight runs back to back.
    const std::vector<DWORD> written(start, Stream3DWritePtr);
    std::vector<DWORD> expected{0xFE020440, 0x43C, 0x00040000, 0xCC000000, 0x00000007, 0xCC000000, 0xCC000000,
                                0xCC000000};
    for (int run = 0; run < 8; ++run)
        expected.insert(expected.end(), {0xFE000000, 1, 0, 0xCC000000, 0x6C, 0x00800000, 0xCC000000, 0xCC000000});
    EXPECT_EQ(written, expected);
    EXPECT_EQ(runs, start + 5);
    Submit3DStream(true);

    const auto flushes = started.Engine()->Flushes();
    EXPECT_EQ(std::count(flushes.begin() + static_cast<long>(flushesBefore), flushes.end(), 0x00800000), 8);
    const auto blocks = started.Engine()->Blocks();
    ASSERT_EQ(blocks.size(), blocksBefore + 1);
    EXPECT_EQ(blocks.back().space, 0x00040000u);
    EXPECT_EQ(blocks.back().words.front(), 0x00000007u);
}

INSTANTIATE_TEST_SUITE_P(Modes, FlushRuns, ::testing::Values(false, true),
                         [](const auto& info) { return std::string(info.param ? "CommandBuffer" : "Direct"); });

}  // namespace
}  // namespace blitter3d_test
