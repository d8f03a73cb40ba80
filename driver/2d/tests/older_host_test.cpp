// The older engine's host-data limits: RK20's host-data runs count at most
// 0xFFFF words, so its command-run build leaves a blit of 65536 words or more
// to the emulation while the direct build (and RK50's runs) take it; a mask
// fill of the direct build whose words would run past the register window is
// emulated. Every case must leave video memory as the emulation does.
#include <gtest/gtest.h>

#include <string>

#include "driver/2d/tests/host_scene.h"
#include "driver/agp/cm.h"
#include "driver/agp/regs/run_format.h"
#include "driver/core/hw_globals.h"
#include "platform/testing/fault_recorder.h"

namespace {

using namespace blt_test;

struct SizeCase {
    const char* name;
    ChipCase chip;
    bool commandBuffer;
    bool mask;  // the mask fill, else a mono transfer
    LONG w, h;
    bool engine;
};
void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.name; }

class OlderHostDataSize : public ::testing::TestWithParam<SizeCase> {};

TEST_P(OlderHostDataSize, RunsThatCannotCountTheWordsAreEmulated) {
    const SizeCase& c = GetParam();
    platform::testing::FaultRecorder faults;
    HostScene scene({.chip = c.chip, .mode = Mode640x480x8, .commandBuffer = c.commandBuffer, .videoMemory = 16u << 20});
    ASSERT_TRUE(scene.Ready());
    GPESurf* dst = scene.board.VideoSurface(static_cast<int>(c.w), static_cast<int>(c.h), gpe8Bpp);
    GPESurf* src = scene.board.SystemSurface(static_cast<int>(c.w), static_cast<int>(c.h), gpe1Bpp);
    ASSERT_TRUE(dst && src && src->Buffer());
    BltHarness::Scramble(src, 9);
    const Blit blit = c.mask ? Blit{.dst = dst, .dstRect = {0, 0, c.w, c.h}, .mask = src, .maskRect = RECTL{0, 0, c.w, c.h},
                                    .rop4 = 0xAAF0, .solidColor = 0x5A}
                             : HostBlit(dst, 0, 0, c.w, c.h, src, 0, 0, scene.monoLookup);
    const Comparison result = scene.harness.Compare({blit});
    EXPECT_TRUE(result.same) << result.difference;
    EXPECT_EQ(result.engineOperations, c.engine ? 1u : 0u);
    EXPECT_TRUE(faults.Faults().empty()) << faults.Faults().front();
    EXPECT_TRUE(scene.board.Engine()->Faults().Faults().empty());
}

// 2048 pixels are 64 words a row, 1024 pixels 32.
INSTANTIATE_TEST_SUITE_P(
    Chips, OlderHostDataSize,
    ::testing::Values(SizeCase{"RK20_Runs_Mono65536Words", RK20, true, false, 2048, 1024, false},
                      SizeCase{"RK20_Runs_Mono65472Words", RK20, true, false, 2048, 1023, true},
                      SizeCase{"RK20_Direct_Mono65536Words", RK20, false, false, 2048, 1024, true},
                      SizeCase{"RK50_Runs_Mono65536Words", RK50, true, false, 2048, 1024, true},
                      SizeCase{"RK20_Runs_Mask65536Words", RK20, true, true, 1024, 2048, false},
                      SizeCase{"RK20_Runs_Mask65504Words", RK20, true, true, 1024, 2047, true},
                      SizeCase{"RK20_Direct_Mask65536Words", RK20, false, true, 1024, 2048, true}),
    [](const auto& info) { return std::string(info.param.name); });

// An RK20 host-data run: its header counts the words, and one filler word
// follows exactly when the data end off an 8-byte boundary of the ring.
TEST(Rk20HostDataRuns, FillerOnlyWhereTheDataEndOffEightBytes) {
    HostScene scene({.chip = RK20, .mode = Mode800x600x16, .commandBuffer = true});
    ASSERT_TRUE(scene.Ready());
    bool sawFiller = false, sawNone = false;
    for (LONG rows = 1; rows <= 4; ++rows) {
        SCOPED_TRACE(rows);
        const Comparison result = scene.harness.Compare({HostBlit(scene.primary, 10, 10 * rows, 20, rows, scene.mono, 0, 0, scene.monoLookup)});
        EXPECT_TRUE(result.same) << result.difference;
        EXPECT_EQ(result.engineOperations, 1u);
        const CmdRing& ring = CmdManagerInstance->ring;
        const auto* words = reinterpret_cast<const DWORD*>(ring.start);
        const auto count = static_cast<size_t>(ring.writePointer - ring.start) / 4;
        size_t header = count;
        for (size_t i = 0; i < count; ++i)
            if ((words[i] & runs::LEGACY_HOST_DATA_TAG_MASK) == runs::LEGACY_HOST_DATA) header = i;
        ASSERT_LT(header, count) << "no host-data run in the ring";
        EXPECT_EQ(words[header], runs::LegacyHostDataHeader(static_cast<DWORD>(rows)));
        const size_t end = header + 1 + static_cast<size_t>(rows);  // the word after the data
        const bool filler = end < count && words[end] == runs::LEGACY_HOST_FILLER;
        EXPECT_EQ(filler, end % 2 != 0) << "data end at ring byte " << 4 * end;
        (filler ? sawFiller : sawNone) = true;
    }
    EXPECT_TRUE(sawFiller && sawNone) << "both endings were seen";
    EXPECT_TRUE(scene.board.Engine()->Faults().Faults().empty());
}

}  // namespace
