// What each chip's routine setter leaves in BltRoutineTable, by the
// command-buffer manager's state at construction, told by what the routines
// do on the simulated chip: whether their registers reach the engine through
// command runs, which host-data framing and refusals the chip's variants
// have, and the RK80's own key bit in a keyed copy.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "driver/2d/blt_routines.h"
#include "driver/2d/regs/engine2d_regs.h"
#include "driver/2d/tests/host_scene.h"
#include "platform/gpe/blt_parms.h"
#include "sim/agp/command_regulator.h"

namespace {

using namespace blt_test;

// Literal expectations per chip and build.
struct TableCase {
    ChipCase chip;
    bool commandBuffer;
    // A 1-bpp source from bit 37 is drawn by the engine (RK60's direct
    // transfer takes only sources from bit 0 and emulates the rest).
    bool offsetMonoOnEngine;
    // Host-data runs the command processor reads for the three transfers
    // below (0 in the direct build): RK80 frames a run per word of 1-bpp data
    // and a run per row of the others, RK60 and RK70 one run a transfer.
    unsigned monoRuns, nativeRuns, eightRuns;
    bool rk80KeyBit;  // a keyed copy sets the bit beside the source key
};

void PrintTo(const TableCase& c, std::ostream* os) { *os << c.chip.name << (c.commandBuffer ? " command run" : " direct"); }

class RoutineTable : public ::testing::TestWithParam<TableCase> {
protected:
    struct Seen {
        size_t engineOperations;
        unsigned long long dataRuns;
        unsigned long long registerWritesThroughRuns;
    };
    // Runs one blit through the driver; it must give the emulation's bytes.
    Seen Run(HostScene& scene, const Blit& blit) {
        auto& regulator = *scene.board.Board().Find<sim::agp::CommandRegulator>();
        const auto before = regulator.Counts();
        const Comparison result = scene.harness.Compare({blit});
        EXPECT_TRUE(result.same) << result.difference;
        const auto after = regulator.Counts();
        return {result.engineOperations, after.hostDataRuns - before.hostDataRuns,
                after.registerWrites - before.registerWrites};
    }
};

TEST_P(RoutineTable, ChipAndBuildGetTheirRoutines) {
    const TableCase& c = GetParam();
    HostScene scene({.chip = c.chip, .mode = Mode800x600x16, .commandBuffer = c.commandBuffer});
    ASSERT_TRUE(scene.Ready());
    ASSERT_NE(scene.board.Board().Find<sim::agp::CommandRegulator>(), nullptr);

    const Seen fill = Run(scene, Blit{.dst = scene.primary, .dstRect = {10, 10, 90, 40}, .rop4 = 0xF0F0,
                                      .solidColor = 0x00123456});
    EXPECT_EQ(fill.engineOperations, 1u) << "solid fill";
    EXPECT_EQ(fill.registerWritesThroughRuns > 0, c.commandBuffer) << "solid fill";

    Blit copy{.dst = scene.primary, .dstRect = {300, 300, 364, 348}, .src = scene.offscreen,
              .srcRect = RECTL{0, 0, 64, 48}, .flags = BLT_TRANSPARENT};
    copy.solidColor = 0x00C0FFEE & 0xFFFF;
    scene.board.Board().Mmio().Log().Clear();
    const Seen keyed = Run(scene, copy);
    EXPECT_EQ(keyed.engineOperations, 1u) << "keyed copy";
    EXPECT_EQ(keyed.registerWritesThroughRuns > 0, c.commandBuffer) << "keyed copy";
    bool keyOn = false, rk80Bit = false;
    for (DWORD value : scene.board.Writes(r2d::R2dKeyControl)) {
        if (!(value & r2d::key::SOURCE_KEY)) continue;
        keyOn = true;
        rk80Bit = rk80Bit || (value & r2d::key::RK80_EXTRA);
    }
    EXPECT_TRUE(keyOn);
    EXPECT_EQ(rk80Bit, c.rk80KeyBit);

    const Seen mono = Run(scene, HostBlit(scene.primary, 30, 20, 40, 5, scene.mono, 37, 2, scene.monoLookup));
    EXPECT_EQ(mono.engineOperations, c.offsetMonoOnEngine ? 1u : 0u) << "1 bpp from bit 37";
    EXPECT_EQ(mono.dataRuns, c.monoRuns) << "1 bpp from bit 37";
    const Seen native = Run(scene, HostBlit(scene.primary, 100, 100, 10, 4, scene.native, 3, 3, nullptr));
    EXPECT_EQ(native.engineOperations, 1u) << "native";
    EXPECT_EQ(native.dataRuns, c.nativeRuns) << "native";
    const Seen eight = Run(scene, HostBlit(scene.primary, 200, 50, 7, 5, scene.eight, 1, 1, scene.lookup, 0x66));
    EXPECT_EQ(eight.engineOperations, 1u) << "8 bpp";
    EXPECT_EQ(eight.dataRuns, c.eightRuns) << "8 bpp";

    const BltRoutineSet& t = BltRoutineTable;
    EXPECT_EQ(t.CopyVideoMemory, nullptr) << "only the older engine copies for the shrink output";
    EXPECT_EQ(t.CopyVideoMemoryRect, nullptr);
    EXPECT_NE(t.RotateRefreshRoutine, nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Chips, RoutineTable,
    ::testing::Values(TableCase{RK60, false, false, 0, 0, 0, false}, TableCase{RK60, true, true, 1, 1, 1, false},
                      TableCase{RK70, false, true, 0, 0, 0, false}, TableCase{RK70, true, true, 1, 1, 1, false},
                      TableCase{RK80, false, true, 0, 0, 0, true}, TableCase{RK80, true, true, 10, 4, 5, true}),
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
