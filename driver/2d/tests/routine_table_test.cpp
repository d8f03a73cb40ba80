// What each chip's routine setter leaves in BltRoutineTable, by the
// command-buffer manager's state at construction: the direct or the
// command-run build, and the chip's own variant where its code differs.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "driver/2d/blt_routines.h"
#include "driver/2d/host_data.h"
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
    HostVariant mono;   // the variant of vMonoXfer
    HostVariant color;  // of v8BppXfer and vNativeXfer
    ImageTransferEntry imageTransfer;
    Image8BppTransferEntry image8BppTransfer;
};

template <class Build>
BltEntry Mono(HostVariant v) {
    constexpr BltEntry e[] = {vMonoXfer<Build, HostVariant::RK60>, vMonoXfer<Build, HostVariant::RK70>,
                              vMonoXfer<Build, HostVariant::RK80>};
    return e[static_cast<int>(v)];
}
template <class Build>
BltEntry EightBpp(HostVariant v) {
    constexpr BltEntry e[] = {v8BppXfer<Build, HostVariant::RK60>, v8BppXfer<Build, HostVariant::RK70>,
                              v8BppXfer<Build, HostVariant::RK80>};
    return e[static_cast<int>(v)];
}
template <class Build>
BltEntry Native(HostVariant v) {
    constexpr BltEntry e[] = {vNativeXfer<Build, HostVariant::RK60>, vNativeXfer<Build, HostVariant::RK70>,
                              vNativeXfer<Build, HostVariant::RK80>};
    return e[static_cast<int>(v)];
}

void PrintTo(const TableCase& c, std::ostream* os) { *os << c.chip.name << (c.commandBuffer ? " command run" : " direct"); }

class RoutineTable : public ::testing::TestWithParam<TableCase> {};

TEST_P(RoutineTable, ChipInstallsItsBuilds) {
    const TableCase& c = GetParam();
    BltBoard board({.chip = c.chip, .mode = Mode640x480x16, .commandBuffer = c.commandBuffer});
    ASSERT_TRUE(board.Ready());
    const BltRoutineSet& t = BltRoutineTable;
    EXPECT_EQ(t.vSolidFill, c.solidFill);
    EXPECT_EQ(t.vScreenToScreenBlt, c.copy);
    EXPECT_EQ(t.vMonoXfer, c.commandBuffer ? Mono<CommandRunBuild>(c.mono) : Mono<DirectBuild>(c.mono));
    EXPECT_EQ(t.v8BppXfer, c.commandBuffer ? EightBpp<CommandRunBuild>(c.color) : EightBpp<DirectBuild>(c.color));
    EXPECT_EQ(t.vNativeXfer, c.commandBuffer ? Native<CommandRunBuild>(c.color) : Native<DirectBuild>(c.color));
    EXPECT_EQ(t.vImageTransfer, c.imageTransfer);
    EXPECT_EQ(t.v8BppImageTransfer, c.image8BppTransfer);
    EXPECT_EQ(t.XferFastCopy, &XferFastCopy);
    EXPECT_EQ(t.ClearVideoMemoryRect, &ClearVideoMemoryRect);
    EXPECT_EQ(t.CopyVideoMemory, nullptr) << "only the older engine copies for the shrink output";
    EXPECT_EQ(t.CopyVideoMemoryRect, nullptr);
    EXPECT_NE(t.RotateRefreshRoutine, nullptr);
}

constexpr HostVariant H60 = HostVariant::RK60, H70 = HostVariant::RK70, H80 = HostVariant::RK80;

INSTANTIATE_TEST_SUITE_P(
    Chips, RoutineTable,
    ::testing::Values(
        TableCase{RK60, false, vSolidFill<DirectBuild>, vScreenToScreenBlt<DirectBuild, CopyVariant::RK70>, H60, H60,
                  vImageTransferDirect, v8BppImageTransferDirect},
        TableCase{RK60, true, vSolidFill<CommandRunBuild>, vScreenToScreenBlt<CommandRunBuild, CopyVariant::RK70>, H60, H60,
                  vImageTransferRun, v8BppImageTransferRun},
        TableCase{RK70, false, vSolidFill<DirectBuild>, vScreenToScreenBlt<DirectBuild, CopyVariant::RK70>, H70, H70,
                  vImageTransferDirect, v8BppImageTransferDirect},
        TableCase{RK70, true, vSolidFill<CommandRunBuild>, vScreenToScreenBlt<CommandRunBuild, CopyVariant::RK70>, H70, H70,
                  vImageTransferRun, v8BppImageTransferRun},
        // RK80 has no direct 1-bpp transfer of its own.
        TableCase{RK80, false, vSolidFill<DirectBuild>, vScreenToScreenBlt<DirectBuild, CopyVariant::RK80>, H70, H80,
                  vImageTransferDirect, v8BppImageTransferDirect},
        TableCase{RK80, true, vSolidFill<CommandRunBuild>, vScreenToScreenBlt<CommandRunBuild, CopyVariant::RK80>, H80, H80,
                  vImageTransferRunRK80, v8BppImageTransferRunRK80}),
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
