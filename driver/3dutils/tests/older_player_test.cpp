// The older core's stream (RK10, RK20): with the command buffer off each
// block is played by the CPU on its own, spread over the data-port window;
// in a command run each block stands on a 16-byte boundary.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "driver/3dutils/stream3d.h"
#include "driver/3dutils/tests/three_d_board.h"

namespace blitter3d_test {
namespace {

using Words = std::vector<DWORD>;

Words Counting(DWORD first, size_t count) {
    Words words;
    for (size_t k = 0; k < count; ++k) words.push_back(first + static_cast<DWORD>(k));
    return words;
}

void EmitBlock(DWORD space, const Words& data) {
    Emit3DHeaderRK20(space);
    for (DWORD w : data) Emit3DWord(w);
}

class OlderPlayer : public ::testing::TestWithParam<ChipCase> {};

TEST_P(OlderPlayer, EachBlockStartsAgainAtThePortAndWrapsAfter176Words) {
    ThreeDBoard started(GetParam(), false);
    ASSERT_NE(started.Device(), nullptr);
    sim::Board& board = started.Board();
    const size_t mark = board.Mmio().Log().Size();
    const Words first = Counting(0x01000000, 200), second = Counting(0x02000000, 3);

    Stream3DWritePtr = StagingBuffer3D;
    EmitBlock(0x00010000, first);
    Flush3DStreamRK20(started.Device());
    EXPECT_EQ(Stream3DWritePtr, StagingBuffer3D);
    EmitBlock(0x00020000, second);
    Flush3DStreamRK20(started.Device());

    std::vector<sim::RegisterWrite> expected{{0x43C, 4, 0x00010000}};
    for (size_t k = 0; k < first.size(); ++k) expected.push_back({static_cast<DWORD>(0x440 + 4 * (k % 176)), 4, first[k]});
    expected.push_back({0x43C, 4, 0x00020000});
    for (size_t k = 0; k < second.size(); ++k) expected.push_back({static_cast<DWORD>(0x440 + 4 * k), 4, second[k]});
    const auto log = board.Mmio().Log().Entries();
    EXPECT_EQ(std::vector<sim::RegisterWrite>(log.begin() + static_cast<long>(mark), log.end()), expected);

    const auto blocks = started.Engine()->Blocks();
    ASSERT_GE(blocks.size(), 2u);
    EXPECT_EQ(blocks[blocks.size() - 2], (sim::engine3d::SpaceBlock{0x00010000, first}));
    EXPECT_EQ(blocks.back(), (sim::engine3d::SpaceBlock{0x00020000, second}));
}

INSTANTIATE_TEST_SUITE_P(Chips, OlderPlayer, ::testing::Values(RK10, RK20),
                         [](const auto& info) { return std::string(info.param.name); });

// RK20's command processor reads {0xF210F110, space} as the stream word that
// selects the space and feeds the port; the padding before a block is data
// of the block before it, as on the chip.
TEST(OlderStreamInARun, BlocksArePaddedToSixteenBytesAndReachTheEngine) {
    ThreeDBoard started(RK20, true);
    ASSERT_NE(started.Device(), nullptr);
    DWORD* run = cmRequestBuffer(CmdManagerInstance, 0xFE020000, 64, 1);
    ASSERT_NE(run, nullptr);
    Stream3DWritePtr = run;
    EmitBlock(0x00010000, {0x50000001, 0x51000002, 0x52000003});
    EmitBlock(0x00040000, {0x00000007});
    const Words written(run, Stream3DWritePtr);
    EXPECT_EQ(written, (Words{0xF210F110, 0x00010000, 0x50000001, 0x51000002, 0x52000003, 0xCC000000, 0xCC000000,
                              0xCC000000, 0xF210F110, 0x00040000, 0x00000007}));
    cmReleaseBuffer(CmdManagerInstance, static_cast<DWORD>(4 * written.size()), 1);

    // The ring's own programming of the regulator goes through the same port;
    // the run's two blocks follow each other.
    const auto blocks = started.Engine()->Blocks();
    auto a = std::find_if(blocks.rbegin(), blocks.rend(), [](const auto& b) { return b.space == 0x00010000; });
    ASSERT_NE(a, blocks.rend());
    ASSERT_NE(a, blocks.rbegin());
    const auto& b = *(a - 1);
    ASSERT_GE(a->words.size(), 3u);
    EXPECT_EQ(Words(a->words.begin(), a->words.begin() + 3), (Words{0x50000001, 0x51000002, 0x52000003}));
    EXPECT_EQ(b.space, 0x00040000u);
    ASSERT_FALSE(b.words.empty());
    EXPECT_EQ(b.words.front(), 0x00000007u);
}

}  // namespace
}  // namespace blitter3d_test
