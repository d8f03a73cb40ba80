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

// One start-address latch per pipe, reached through the MMIO start register
// of the video register block and through the CRTC start fields: the pipe
// takes it as its raster enters vertical blank, and its flip-pending bit
// says it has not yet.
TEST(StartLatch, StartWritesWaitForTheNextVerticalBlank) {
    struct Case {
        const char* chip;
        DWORD block;
    };
    for (const Case& c : {Case{"RK80", 0x2000}, Case{"RK10", 0}}) {
        SCOPED_TRACE(c.chip);
        MappedBoard chip({.chipId = sim::FindChip(c.chip)->deviceId});
        sim::DisplayStatus& display = chip.board.Display();
        auto iga1Pending = [&] { return (chip.InDword(0x204) & 0x2) != 0; };
        auto iga2Pending = [&] {
            chip.OutByte(0x3D4, 0x61);
            return (chip.InByte(0x3D5) & 0x20) != 0;
        };
        EXPECT_FALSE(iga1Pending());
        EXPECT_FALSE(iga2Pending());

        // IGA1 counts 2-byte units, IGA2 takes the byte offset in bits 3-28.
        chip.OutDword(c.block + 0x214, 0x00080000);
        chip.OutDword(c.block + 0x218, 0x00300008);
        EXPECT_EQ(display.LatchedStart(0), 0x00100000u);
        EXPECT_EQ(display.LatchedStart(1), 0x00300008u);
        EXPECT_EQ(display.ScannedStart(0), 0u);
        EXPECT_TRUE(iga1Pending());
        EXPECT_TRUE(iga2Pending());
        EXPECT_EQ(chip.InDword(c.block + 0x214), 0x00080000u);
        // The CRTC start fields read the same latch: CR0D/CR0C/CR34/CR48, CR62/CR63/CR64/CRA3.
        EXPECT_EQ(chip.board.CR(0x34), 0x08);
        EXPECT_EQ(chip.board.CR(0x63), 0x00);
        EXPECT_EQ(chip.board.CR(0x64), 0x0C);
        EXPECT_EQ(chip.board.CR(0x62), 0x02);

        int reads = 0;
        while (iga1Pending() && reads < 2000) ++reads;
        EXPECT_LT(reads, 2000);
        EXPECT_EQ(display.ScannedStart(0), 0x00100000u);
        EXPECT_EQ(display.ScannedStart(1), 0x00300008u);
        EXPECT_FALSE(iga2Pending());

        // Through the CRTC: one latched start per field written, taken at the blank.
        chip.OutWord(0x3D4, 0x1262);  // CR62: 0x12 in 4-byte units
        EXPECT_EQ(display.LatchedStart(1), 0x00300048u);
        EXPECT_TRUE(iga2Pending());
        EXPECT_EQ(chip.InDword(c.block + 0x218), 0x00300048u);
        chip.OutWord(0x3D4, 0x400D);  // CR0D
        EXPECT_EQ(display.LatchedStart(0), 0x00100080u);
        EXPECT_TRUE(display.FlipPending(0));
        EXPECT_EQ(display.NextFrameStart(0), 0x00100080u) << "a monitor's next frame begins after the blank";
        EXPECT_FALSE(display.FlipPending(0));
    }
}

}  // namespace
