// The run formats as they stand in the ring and as the engine executes them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "driver/agp/tests/command_board.h"

namespace agp_test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

BYTE* HeaderOf(const DWORD* payload) { return reinterpret_cast<BYTE*>(const_cast<DWORD*>(payload)) - 16; }

TEST(RegisterRun, ThreePairsOnRK70HaveHeaderAndPadPair) {
    CommandBoard board(CHIP_RK70);
    CmdManager* m = board.Create();
    DWORD* p = cmRequestBuffer(m, 0xFE000000, 24, 1);
    ASSERT_NE(p, nullptr);
    BYTE* header = HeaderOf(p);
    const DWORD pairs[] = {0x1000, 0xA, 0x1004, 0xB, 0x1008, 0xC};
    std::memcpy(p, pairs, sizeof pairs);
    cmReleaseBuffer(m, sizeof pairs, 1);

    // 16 + 24 + 8 = 48 bytes.
    EXPECT_THAT(RingWords(header, 12), ElementsAre(0xFE000000, 3, 0, 0xCC000000, 0x1000, 0xA, 0x1004, 0xB, 0x1008,
                                                   0xC, 0, 0));
    EXPECT_EQ(board.Peek(0x1000), 0xAu);
    EXPECT_EQ(board.Peek(0x1004), 0xBu);
    EXPECT_EQ(board.Peek(0x1008), 0xCu);
}

TEST(RegisterRun, ThreePairsOnRK20AreBarePairs) {
    CommandBoard board(CHIP_RK20);
    CmdManager* m = board.Create();
    DWORD* p = cmRequestBuffer(m, 0xFE000000, 24, 1);
    ASSERT_NE(p, nullptr);
    BYTE* start = reinterpret_cast<BYTE*>(p);
    const DWORD pairs[] = {0xF0000400, 0xA, 0xF0000401, 0xB, 0xF0000402, 0xC};
    std::memcpy(p, pairs, sizeof pairs);
    cmReleaseBuffer(m, sizeof pairs, 1);

    EXPECT_THAT(RingWords(start, 6), ElementsAreArray(pairs));
    // The kick's stream block follows at once: the run took 24 bytes.
    EXPECT_EQ(RingWords(start + 24, 1)[0], 0xF210F110u);
    EXPECT_EQ(board.Peek(0x1000), 0xAu);
    EXPECT_EQ(board.Peek(0x1004), 0xBu);
    EXPECT_EQ(board.Peek(0x1008), 0xCu);
}

TEST(PortDataRun, FiveDwordsToPort0DA0) {
    CommandBoard board(CHIP_RK80);
    board.Board().Mmio().DeclareStorage("test port", 0xDA0);  // a port no model decodes
    CmdManager* m = board.Create();
    DWORD* p = cmRequestBuffer(m, 0xFE040DA0, 20, 1);
    ASSERT_NE(p, nullptr);
    BYTE* header = HeaderOf(p);
    for (DWORD i = 0; i < 5; ++i) p[i] = 0x100 + i;
    cmReleaseBuffer(m, 20, 1);

    EXPECT_THAT(RingWords(header, 12),
                ElementsAre(0xFE040DA0, 5, 0x00F50000, 0, 0x100, 0x101, 0x102, 0x103, 0x104, 0, 0, 0));
    EXPECT_THAT(board.Writes(0xDA0), ElementsAre(0x100, 0x101, 0x102, 0x103, 0x104));
}

TEST(VideoRegisterRun, OddPairCountGetsPadPair) {
    CommandBoard board(CHIP_RK60);
    // A word of the video register block, which has no model yet.
    board.Board().Mmio().DeclareStorage("video register", 0x2200);
    CmdManager* m = board.Create();
    DWORD* p = cmRequestBuffer(m, 0xFE050000, 8, 1);
    ASSERT_NE(p, nullptr);
    BYTE* header = HeaderOf(p);
    p[0] = 0x2200;
    p[1] = 0x55;
    cmReleaseBuffer(m, 8, 1);
    EXPECT_THAT(RingWords(header, 8), ElementsAre(0xFE050000, 1, 0x00F60000, 0, 0x2200, 0x55, 0, 0));
    EXPECT_EQ(board.Peek(0x2200), 0x55u);
}

// Runs whose headers the caller writes: a host-data run lands in the host-data
// window, a port stream sends every word after its header to its port.
TEST(CallerFramedRuns, HostDataAndPortStreamsReachTheirTargets) {
    CommandBoard board(CHIP_RK70);
    CmdManager* m = board.Create();
    DWORD* p = cmRequestBuffer(m, 0xFE010000, 32, 1);
    ASSERT_NE(p, nullptr);
    const DWORD hostData[] = {0xFE010000, 3, 0, 0xCC000000, 0xD0, 0xD1, 0xD2, 0xCC000000};
    std::memcpy(p, hostData, sizeof hostData);
    cmReleaseBuffer(m, sizeof hostData, 1);
    EXPECT_THAT(board.Writes(0x200000), ElementsAre(0xD0u));
    EXPECT_THAT(board.Writes(0x200004), ElementsAre(0xD1u));
    EXPECT_THAT(board.Writes(0x200008), ElementsAre(0xD2u));

    p = cmRequestBuffer(m, 0xFE021F00, 24, 1);
    ASSERT_NE(p, nullptr);
    const DWORD stream[] = {0xFE021F00, 0x1E00, 0x77, 0xCC000000, 0x5, 0x6};
    std::memcpy(p, stream, sizeof stream);
    BYTE* tail = reinterpret_cast<BYTE*>(p) + sizeof stream;
    cmReleaseBuffer(m, sizeof stream, 1);
    // Padded with 0xCC000000 to whole 16-byte units; the padding goes to the port too.
    EXPECT_THAT(RingWords(tail, 2), ElementsAre(0xCC000000, 0xCC000000));
    EXPECT_EQ(board.Peek(0x1E00), 0x77u);
    EXPECT_THAT(board.Writes(0x1F00), ElementsAre(0x5, 0x6, 0xCC000000, 0xCC000000));
}

TEST(CachedFlush, EveryKickOnRK60ToRK80EndsWithTheRegister6CRun) {
    for (const ChipCase& chip : {RK60, RK70, RK80}) {
        CommandBoard board(chip.id);
        CmdManager* m = board.Create();
        WriteRegisterRun(m, {{0x1000, 1}});
        WriteRegisterRun(m, {{0x1000, 2}});
        EXPECT_THAT(board.Writes(0x6C), ElementsAre(0x003C0000, 0x003C0000)) << chip.name;
    }
}

}  // namespace
}  // namespace agp_test
