// Status registers the driver's waits poll: engine status, the virtual raster.
#include <gtest/gtest.h>

#include "sim/tests/mapped_board.h"

namespace {

using sim::testing::MappedBoard;

TEST(EngineStatus, BitsHeldBusyClearAfterTheirReads) {
    MappedBoard chip;
    EXPECT_EQ(chip.InDword(0x400), 0u);
    chip.board.Engine().HoldBusy(0x10, 3);
    chip.board.Engine().HoldBusy(0x80, 1);
    EXPECT_EQ(chip.InDword(0x400), 0x90u);
    EXPECT_EQ(chip.InDword(0x400), 0x10u);
    EXPECT_EQ(chip.InDword(0x400), 0x10u);
    EXPECT_EQ(chip.InDword(0x400), 0u);
    chip.OutDword(0x400, 0xFFFFFFFF);
    EXPECT_EQ(chip.InDword(0x400), 0u) << "software cannot make an engine busy";
}

// Polls `bit` of `offset` until it reads `want`; the number of reads, or -1
// when it never did within the bound.
int ReadsUntil(const MappedBoard& chip, DWORD offset, DWORD bit, bool want) {
    for (int reads = 1; reads <= 10000; ++reads)
        if (((chip.InDword(offset) & bit) != 0) == want) return reads;
    return -1;
}

TEST(Raster, ActivePictureBitsToggleAndScanLinesMove) {
    MappedBoard chip;
    for (const auto& [offset, bit] : {std::pair{0x200u, 0x2u}, std::pair{0x204u, 0x4u}}) {
        SCOPED_TRACE(offset);
        // A vertical-blank wait: leave active picture, then see it again.
        EXPECT_GT(ReadsUntil(chip, offset, bit, false), 0);
        EXPECT_GT(ReadsUntil(chip, offset, bit, true), 0);
    }
    chip.board.Display().SetGeometry(0, 100, 120);
    const DWORD first = chip.InDword(0x1290) >> 16;
    const DWORD second = chip.InDword(0x1290) >> 16;
    EXPECT_EQ(second, (first + 1) % 120);
    EXPECT_LT(first, 120u);
    // Flip pending holds for its reads only, without touching the raster bit.
    chip.board.Display().HoldFlipPending(1);
    EXPECT_TRUE(chip.InDword(0x204) & 0x2);
    EXPECT_FALSE(chip.InDword(0x204) & 0x2);
}

}  // namespace
