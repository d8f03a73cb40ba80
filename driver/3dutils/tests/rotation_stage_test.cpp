// The two rotation-stage blocks as the overlay chain code claims them: block 0
// first, block 1 when block 0 is refused.
#include <gtest/gtest.h>

#include "driver/3dutils/rotation_stage.h"
#include "driver/core/hw_globals.h"

namespace {

// Claims and frees rotation-stage blocks to check how many a chip grants and what a block holds
// when claimed, freed and claimed again. A claim lasts until FreeRotationStage, so the first test
// gives its blocks back before the next chip's round.
struct StageCase {
    const char* name;
    DWORD chip;
    unsigned stages;
};

// Null means both requests were refused; otherwise Instance tells which block was granted.
RotationStageState* ClaimAsTheOverlayDoes(DWORD chip) {
    RotationStageState* block = AllocRotationStage(chip, 0);
    return block ? block : AllocRotationStage(chip, 1);
}

TEST(RotationStage, OlderChipsWithOneStageRefuseBlockOneEvenWhenItIsFree) {
    const StageCase cases[] = {{"RK10", CHIP_RK10, 1}, {"RK20", CHIP_RK20, 2}, {"RK50", CHIP_RK50, 1},
                               {"RK60", CHIP_RK60, 2}, {"RK70", CHIP_RK70, 2}, {"RK80", CHIP_RK80, 2}};
    for (const StageCase& c : cases) {
        SCOPED_TRACE(c.name);
        RotationStageState* first = ClaimAsTheOverlayDoes(c.chip);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->Instance, 0u);
        RotationStageState* second = ClaimAsTheOverlayDoes(c.chip);
        // On RK10 block 0 is now taken and block 1 is refused although nobody holds it, so the
        // result is null; RK20 grants block 1.
        EXPECT_EQ(second != nullptr, c.stages == 2);
        if (second) {
            EXPECT_EQ(second->Instance, 1u);
        }
        EXPECT_EQ(ClaimAsTheOverlayDoes(c.chip), nullptr);
        FreeRotationStage(first);
        // On a one-stage chip second is null, so this also passes null to FreeRotationStage.
        FreeRotationStage(second);
    }
    EXPECT_EQ(AllocRotationStage(CHIP_RK60, 2), nullptr);
}

TEST(RotationStage, FreedBlockComesBackClearedWithItsClaimDefaults) {
    RotationStageState* block = AllocRotationStage(CHIP_RK20, 1);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->BltFlags, 0u);
    EXPECT_EQ(block->RotateFlag, 1u);
    // What a chain leaves in it while it lives.
    block->BltFlags = 1;
    // The claim default is 1, so 0 is the value that would show a missed reset.
    block->RotateFlag = 0;
    block->Connection = 0x00030002;
    block->OutputCount = 3;
    block->OutputInfo[2].DecodeWord1 = 0x1234;
    FreeRotationStage(block);
    // The record can still be read here: freeing releases the claim and not the memory.
    EXPECT_EQ(block->InUse, 0u);
    EXPECT_EQ(block->Instance, 0u);

    RotationStageState* again = AllocRotationStage(CHIP_RK20, 1);
    ASSERT_EQ(again, block);
    EXPECT_EQ(again->InUse, 1u);
    EXPECT_EQ(again->Instance, 1u);
    EXPECT_EQ(again->BltFlags, 0u);
    EXPECT_EQ(again->RotateFlag, 1u);
    EXPECT_EQ(again->Connection, 0u);
    EXPECT_EQ(again->OutputCount, 0u);
    EXPECT_EQ(again->OutputInfo[2].DecodeWord1, 0u);
}

}  // namespace
