// What each chip's routine setter leaves in BltRoutineTable, by the
// command-buffer manager's state at construction: the direct or the
// command-run build, and the chip's own variant where its code differs.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "driver/2d/blt_routines.h"
#include "driver/2d/newer_engine.h"
#include "driver/2d/newer_routines.h"
#include "driver/2d/tests/blt_board.h"

namespace {

using namespace blt_test;
using namespace newer2d;

struct TableCase {
    ChipCase chip;
    bool commandBuffer;
    BltEntry solidFill;
    BltEntry copy;
};

void PrintTo(const TableCase& c, std::ostream* os) { *os << c.chip.name << (c.commandBuffer ? " command run" : " direct"); }

class RoutineTable : public ::testing::TestWithParam<TableCase> {};

TEST_P(RoutineTable, ChipInstallsItsBuilds) {
    const TableCase& c = GetParam();
    BltBoard board({.chip = c.chip, .mode = Mode640x480x16, .commandBuffer = c.commandBuffer});
    ASSERT_TRUE(board.Ready());
    const BltRoutineSet& t = BltRoutineTable;
    EXPECT_EQ(t.vSolidFill, c.solidFill);
    EXPECT_EQ(t.vScreenToScreenBlt, c.copy);
    EXPECT_EQ(t.ClearVideoMemoryRect, &ClearVideoMemoryRect);
    EXPECT_EQ(t.CopyVideoMemory, nullptr) << "only the older engine copies for the shrink output";
    EXPECT_EQ(t.CopyVideoMemoryRect, nullptr);
    EXPECT_NE(t.RotateRefreshRoutine, nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Chips, RoutineTable,
    ::testing::Values(TableCase{RK60, false, vSolidFill<DirectBuild>, vScreenToScreenBlt<DirectBuild, CopyVariant::RK70>},
                      TableCase{RK60, true, vSolidFill<CommandRunBuild>,
                                vScreenToScreenBlt<CommandRunBuild, CopyVariant::RK70>},
                      TableCase{RK70, false, vSolidFill<DirectBuild>, vScreenToScreenBlt<DirectBuild, CopyVariant::RK70>},
                      TableCase{RK70, true, vSolidFill<CommandRunBuild>,
                                vScreenToScreenBlt<CommandRunBuild, CopyVariant::RK70>},
                      TableCase{RK80, false, vSolidFill<DirectBuild>, vScreenToScreenBlt<DirectBuild, CopyVariant::RK80>},
                      TableCase{RK80, true, vSolidFill<CommandRunBuild>,
                                vScreenToScreenBlt<CommandRunBuild, CopyVariant::RK80>}),
    [](const auto& info) {
        return std::string(info.param.chip.name) + (info.param.commandBuffer ? "_CommandRun" : "_Direct");
    });

// RK30 and RK40 install nothing but the refresh routine.
TEST(RoutineTable, Rk40HasOnlyTheRefreshRoutine) {
    BltBoard board({.chip = RK40, .mode = Mode640x480x16});
    ASSERT_TRUE(board.Ready());
    BltRoutineSet rest = BltRoutineTable;
    EXPECT_NE(rest.RotateRefreshRoutine, nullptr);
    rest.RotateRefreshRoutine = nullptr;
    const BltRoutineSet none{};
    EXPECT_EQ(std::memcmp(&rest, &none, sizeof rest), 0);
}

}  // namespace
