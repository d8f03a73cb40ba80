// A chip the driver's tables do not have, added as rows of the test's own on
// both sides: the driver starts on it, runs its command ring and resets its
// 2D engine at the mode set from what the rows say, with no code of its own.
#include <gtest/gtest.h>

#include "driver/2d/regs/engine2d_regs.h"
#include "driver/agp/cm.h"
#include "driver/agp/command_chips.h"
#include "driver/core/chip_table.h"
#include "driver/core/hw_globals.h"
#include "driver/core/tests/mode_set_fixture.h"
#include "platform/registry.h"
#include "sim/agp/command_regulator.h"
#include "sim/chips.h"

namespace core_test {
namespace {

constexpr WORD MADE_UP_ID = 0x7F80;
// A fetch unit no chip of the table has: every kick must hand over whole units of it.
constexpr DWORD MADE_UP_FETCH_UNIT = 128;

class MadeUpChip : public ::testing::Test {
protected:
    MadeUpChip() {
        // An RK80 under a new id with its own fetch unit. The board's models
        // take the RK80's hardware from the row (its name included).
        hardware_ = *sim::FindChip(CHIP_RK80);
        hardware_.deviceId = MADE_UP_ID;
        profile_ = *FindChipProfile(CHIP_RK80);
        profile_.id = MADE_UP_ID;
        command_ = *FindCommandChip(CHIP_RK80);
        command_.id = MADE_UP_ID;
        command_.fetchUnit = MADE_UP_FETCH_UNIT;
        UseChipProfile(&profile_);
        UseCommandChip(&command_);
    }
    ~MadeUpChip() override {
        UseChipProfile(nullptr);
        UseCommandChip(nullptr);
    }

    sim::BoardConfig Config() const { return {.chipId = MADE_UP_ID, .chipRow = hardware_}; }

    sim::ChipRow hardware_{};
    ChipProfile profile_{};
    CommandChipRow command_{};
};

TEST_F(MadeUpChip, ModeSetResetsTheEngineThroughTheRingTheRowsDescribe) {
    ASSERT_EQ(FindChipProfile(MADE_UP_ID), nullptr) << "the id must be one the tables lack";
    platform::SetRegistryDword(u"Drivers\\Display\\Tamber", u"PCI_AGPMode", 0);  // the command buffer asked for
    ModeSetBoard board(Config());
    ASSERT_NE(board.Start(ROW_640x480x16), nullptr);
    EXPECT_EQ(ChipId, MADE_UP_ID);
    ASSERT_NE(CmdManagerInstance, nullptr);
    ASSERT_EQ(CmdManagerInstance->disabled, 0u) << "the row's ring was not started";

    auto* regulator = board.Board().Find<sim::agp::CommandRegulator>();
    ASSERT_NE(regulator, nullptr);
    regulator->RunToPause();
    EXPECT_TRUE(regulator->Faults().Faults().empty());
    EXPECT_GT(regulator->Counts().registerWrites, 0u);
    // 640 pixels wide at 16 bpp: depth code 1 in bits 8-9, not a small mode.
    EXPECT_EQ(board.Board().Mmio().Peek(r2d::R2dMode), 0x100u);

    // Runs of every length up to a unit and beyond: each kick ends on a unit
    // of the row's size (the RK80's own 64 would leave some on an odd 64).
    CmdManager* m = CmdManagerInstance;
    for (DWORD pairs = 1; pairs <= 12; ++pairs) {
        DWORD* p = cmRequestBuffer(m, 0xFE000000, 8 * pairs, 1);
        ASSERT_NE(p, nullptr);
        for (DWORD i = 0; i < pairs; ++i) {
            *p++ = r2d::R2dFgColor;
            *p++ = pairs;
        }
        cmReleaseBuffer(m, 8 * pairs, 1);
        EXPECT_EQ((m->ring.kickedPointer - m->ring.start) % MADE_UP_FETCH_UNIT, 0u) << pairs << " pairs";
    }
    regulator->RunToPause();
    EXPECT_EQ(board.Board().Mmio().Peek(r2d::R2dFgColor), 12u);
    EXPECT_TRUE(regulator->Faults().Faults().empty());
}

}  // namespace
}  // namespace core_test
