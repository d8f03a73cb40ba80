// Hardware events: the engine writes the fence only when it gets there.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "driver/agp/tests/command_board.h"

namespace agp_test {
namespace {

using sim::agp::EngineMode;

class Fence : public ::testing::TestWithParam<ChipCase> {};

TEST_P(Fence, PendingWhileEngineHoldsDoneAfterItSteps) {
    CommandBoard board(GetParam().id);
    ASSERT_EQ(board.Create()->disabled, 0u);
    HwEventTag* tag = nullptr;
    ASSERT_EQ(hwmAllocEvent(&tag), HWM_OK);
    hwmEventQuery(tag);
    EXPECT_EQ(tag->done, 1u);  // nothing issued yet

    board.Regulator().SetMode(EngineMode::Hold);
    hwmEventIssue(tag);
    hwmEventQuery(tag);
    EXPECT_EQ(tag->lastValue, tag->sequence - 1);
    // RK20 counts a tag done while at most three newer fences are outstanding.
    if (GetParam().id != CHIP_RK20) {
        EXPECT_EQ(tag->done, 0u);
        EXPECT_EQ(hwmOutstanding(*tag), 1u);
    }

    board.Regulator().RunToPause();
    hwmEventQuery(tag);
    EXPECT_EQ(tag->done, 1u);
    EXPECT_EQ(tag->lastValue, tag->sequence);
    EXPECT_EQ(hwmOutstanding(*tag), 0u);
    EXPECT_TRUE(board.Regulator().Faults().Faults().empty());
    if (GetParam().id != CHIP_RK20) {
        // The engine wrote the tag's word of the shadow region.
        EXPECT_EQ(HwEventContextInstance->shadow->address[4 * tag->index], tag->sequence);
    }
}

INSTANTIATE_TEST_SUITE_P(RingChips, Fence, ::testing::ValuesIn(RingChips), ChipName);

class FenceWrap : public ::testing::TestWithParam<ChipCase> {};

// Sequence 0xFFFFFFFF is followed by 0: until the engine writes 0, the tag
// is not done although the value read is above the sequence.
TEST_P(FenceWrap, ThirtyTwoBitSequenceWraps) {
    CommandBoard board(GetParam().id);
    board.Create();
    HwEventTag* tag = nullptr;
    ASSERT_EQ(hwmAllocEvent(&tag), HWM_OK);
    tag->sequence = 0xFFFFFFFE;
    hwmEventIssue(tag);
    hwmEventQuery(tag);
    ASSERT_EQ(tag->lastValue, 0xFFFFFFFFu);
    ASSERT_EQ(tag->done, 1u);

    board.Regulator().SetMode(EngineMode::Hold);
    hwmEventIssue(tag);
    EXPECT_EQ(tag->sequence, 0u);
    hwmEventQuery(tag);
    EXPECT_EQ(tag->done, 0u);
    board.Regulator().RunToPause();
    hwmEventQuery(tag);
    EXPECT_EQ(tag->lastValue, 0u);
    EXPECT_EQ(tag->done, 1u);
}

INSTANTIATE_TEST_SUITE_P(FenceInSystem, FenceWrap, ::testing::Values(RK50, RK60, RK70, RK80), ChipName);

TEST(LegacyFence, SixteenBitSequenceAndThreeOutstanding) {
    CommandBoard board(CHIP_RK20);
    board.Create();
    HwEventTag* tag = nullptr;
    HwEventTag* other = nullptr;
    ASSERT_EQ(hwmAllocEvent(&tag), HWM_OK);
    ASSERT_EQ(hwmAllocEvent(&other), HWM_OK);
    EXPECT_EQ(tag, other);  // one tag shared by every client
    EXPECT_EQ(tag->references, 2u);

    tag->sequence = 0xFFFF;
    hwmEventIssue(tag);
    EXPECT_EQ(tag->sequence, 0u);
    EXPECT_EQ(board.Peek(0xC04), 0u);

    // Sequence 2 while the register still reads 0xFFFF: two outstanding, done.
    board.Regulator().SetMode(EngineMode::Hold);
    board.Board().Mmio().Poke(0xC04, 0xFFFF);
    hwmEventIssue(tag);
    hwmEventIssue(tag);
    hwmEventQuery(tag);
    EXPECT_EQ(tag->sequence, 2u);
    EXPECT_EQ(tag->done, 1u);
    hwmEventIssue(tag);
    hwmEventIssue(tag);
    board.Board().Mmio().Poke(0xC04, 0);
    hwmEventQuery(tag);
    EXPECT_EQ(tag->done, 0u);  // four outstanding
    board.Regulator().RunToPause();
    hwmEventQuery(tag);
    EXPECT_EQ(tag->lastValue, 4u);
    EXPECT_EQ(tag->done, 1u);
}

TEST(FenceTags, SeventeenthAllocationOnRK70FindsNoTag) {
    CommandBoard board(CHIP_RK70);
    board.Create();
    std::vector<HwEventTag*> tags(16);
    for (DWORD i = 0; i < 16; ++i) {
        ASSERT_EQ(hwmAllocEvent(&tags[i]), HWM_OK);
        EXPECT_EQ(tags[i]->index, i);
        hwmEventIssue(tags[i]);
    }
    HwEventTag* extra = nullptr;
    EXPECT_EQ(hwmAllocEvent(&extra), HWM_NO_TAG);
    EXPECT_EQ(extra, nullptr);
    EXPECT_NE(platform::DebugText().find("Tamber : Resource not available for async-query events!\r\n"),
              std::string::npos);
    for (HwEventTag* tag : tags) {
        hwmEventQuery(tag);
        EXPECT_EQ(tag->done, 1u);
        EXPECT_EQ(tag->sequence, 1u);
    }
    // A freed tag is handed out again with its word cleared.
    hwmEventFree(tags[5]);
    ASSERT_EQ(hwmAllocEvent(&extra), HWM_OK);
    EXPECT_EQ(extra, tags[5]);
    hwmEventQuery(extra);
    EXPECT_EQ(extra->lastValue, 0u);
    EXPECT_EQ(extra->done, 1u);
}

// Each RK80 engine field selects its fence code; the engine decodes the
// address and sequence out of the packed words.
TEST(EngineFence, EveryEngineCodeOfRK80) {
    struct Row {
        DWORD engine, code, x;
    };
    const Row rows[] = {{0x100000, 0xFE330124, 0x200000}, {0x200000, 0xFE300224, 0x100000},
                        {0x400000, 0xFE370324, 0x1E000},  {0x1000000, 0xFE350524, 0xC0000},
                        {0x10000000, 0xFE3A0624, 0x20000}, {0x7, 0xFE330025, 0}};
    CommandBoard board(CHIP_RK80);
    CmdManager* m = board.Create();
    HwEventTag* tag = nullptr;
    ASSERT_EQ(hwmAllocEvent(&tag), HWM_OK);
    tag->sequence = 0x12345600;
    for (const Row& row : rows) {
        tag->engine = row.engine;
        BYTE* at = m->ring.writePointer;
        hwmEventIssue(tag);
        const DWORD s = tag->sequence;
        const DWORD a = HwEventContextInstance->shadow->physical + 16 * tag->index;
        EXPECT_THAT(RingWords(at, 4), ::testing::ElementsAre(row.code, (s & 0xFF) << 24 | row.x,
                                                             s >> 8 | (a & 0xFF0) << 20, a >> 12))
            << std::hex << row.engine;
        hwmEventQuery(tag);
        EXPECT_EQ(tag->lastValue, s) << std::hex << row.engine;
    }
    EXPECT_EQ(board.Regulator().FenceWrites(), 6u);
}

TEST(DisabledManager, EventsAnswerDisabled) {
    CommandBoard board(CHIP_RK70);
    board.Create(false);
    HwEventTag* tag = nullptr;
    EXPECT_EQ(hwmAllocEvent(&tag), HWM_DISABLED);
    EXPECT_EQ(tag, nullptr);
}

}  // namespace
}  // namespace agp_test
