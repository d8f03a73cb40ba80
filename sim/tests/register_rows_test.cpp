// Register rows as models declare them: masks, write-1-to-clear bits and
// handlers apply to the bytes a bus access carries.
#include <gtest/gtest.h>

#include "sim/tests/mapped_board.h"

namespace {

using sim::RegisterWrite;
using sim::testing::MappedBoard;

TEST(RegisterRows, MasksAndClearBitsApplyToTheBytesWritten) {
    MappedBoard chip;
    std::vector<std::pair<DWORD, DWORD>> seen;
    chip.board.Mmio().AddRegister({.name = "status",
                                   .offset = 0xC100,
                                   .reset = 0x0000FF00,
                                   .writable = 0x00FF00FF,
                                   .clearOnWrite = 0x0000FF00,
                                   .write = [&](DWORD old, DWORD now) { seen.emplace_back(old, now); }});
    chip.OutDword(0xC100, 0xFFFF0F12);  // low byte writable, bits 8-11 cleared, top byte read-only
    EXPECT_EQ(chip.board.MmioLatch(0xC100), 0x00FFF012u);
    WRITE_REGISTER_UCHAR(chip.window + 0xC102, 0x34);
    EXPECT_EQ(chip.InDword(0xC100), 0x0034F012u);
    // A byte write elsewhere in the DWORD does not clear the status bits.
    WRITE_REGISTER_UCHAR(chip.window + 0xC100, 0x00);
    EXPECT_EQ(READ_REGISTER_USHORT(reinterpret_cast<PUSHORT>(chip.window + 0xC100)), 0xF000);
    EXPECT_EQ(seen, (std::vector<std::pair<DWORD, DWORD>>{
                        {0x0000FF00, 0x00FFF012}, {0x00FFF012, 0x0034F012}, {0x0034F012, 0x0034F000}}));
    EXPECT_EQ(chip.board.Mmio().Log().Between(0xC100, 0xC103),
              (std::vector<RegisterWrite>{{0xC100, 4, 0xFFFF0F12}, {0xC102, 1, 0x34}, {0xC100, 1, 0x00}}));
}

TEST(RegisterRows, RegionsTakeTheirRangeAndLatchesAreListed) {
    // A chip whose 2D engine does not take the window above 0x200000.
    sim::BoardConfig config;
    config.chipId = 0x3343;  // RK40
    MappedBoard chip(config);
    std::vector<RegisterWrite> regionWrites;
    chip.board.Mmio().AddRegion(
        "engine port", 0x200000, 0x1000, [](DWORD offset, unsigned) { return offset ^ 0xFFFF; },
        [&](DWORD offset, unsigned width, DWORD value) { regionWrites.push_back({offset, width, value}); });
    chip.OutDword(0x200010, 0xCAFE);
    EXPECT_EQ(chip.InDword(0x200010), 0x200010u ^ 0xFFFF);
    EXPECT_EQ(regionWrites, (std::vector<RegisterWrite>{{0x200010, 4, 0xCAFE}}));
    EXPECT_EQ(chip.board.MmioLatch(0x200010), 0u) << "a region keeps its own state";

    chip.OutDword(0x7FFFFC, 0x5);
    const auto undeclared = chip.board.Mmio().UndeclaredOffsets();
    EXPECT_NE(std::find(undeclared.begin(), undeclared.end(), 0x7FFFFCu), undeclared.end());
    EXPECT_EQ(std::find(undeclared.begin(), undeclared.end(), 0x200010u), undeclared.end());
    const auto written = chip.board.Mmio().UndeclaredWrites();
    EXPECT_NE(std::find(written.begin(), written.end(), 0x7FFFFCu), written.end());
    // The latch was written on purpose: the board's teardown check need not see it.
    chip.board.Mmio().ForgetUndeclared();
    EXPECT_TRUE(chip.board.Mmio().UndeclaredWrites().empty());
}

TEST(RegisterRows, OnlyWritesCountAsUndeclaredWritesAndDeclaredStorageKeepsItsRow) {
    MappedBoard chip({.chipId = 0x3343});  // RK40: no engine region over the top of the window
    (void)chip.InDword(0x7FFFF8);
    chip.board.Mmio().AddRegister({.name = "kept", .offset = 0x7FFFF0, .writable = 0x0000FFFF});
    chip.board.Mmio().DeclareStorage("plain", 0x7FFFF0);  // a row is already there: it stays
    chip.board.Mmio().DeclareStorage("plain", 0x7FFFF4);
    chip.OutDword(0x7FFFF0, 0x12345678);
    chip.OutDword(0x7FFFF4, 0x9ABCDEF0);
    EXPECT_EQ(chip.board.MmioLatch(0x7FFFF0), 0x5678u);
    EXPECT_EQ(chip.board.MmioLatch(0x7FFFF4), 0x9ABCDEF0u);
    EXPECT_EQ(chip.board.Mmio().UndeclaredOffsets(), std::vector<DWORD>{0x7FFFF8});
    EXPECT_TRUE(chip.board.Mmio().UndeclaredWrites().empty());
}

}  // namespace
