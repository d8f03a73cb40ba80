// How host data reaches the board: the runs the command processor reads for
// each chip's transfers, rows that end at an inaccessible page, the
// two-phase order against another client of the command buffer, and the
// refusals of the host-data blits, none of which may leave a run behind.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "driver/2d/blt_routines.h"
#include "driver/2d/regs/engine2d_regs.h"
#include "driver/2d/tests/guarded_rows.h"
#include "driver/2d/tests/host_scene.h"
#include "driver/agp/cm.h"
#include "driver/core/hw_globals.h"
#include "platform/testing/expect_break.h"
#include "platform/threads.h"
#include "sim/agp/command_regulator.h"

namespace {

using namespace blt_test;

sim::agp::CommandRegulator& Regulator(BltBoard& board) { return *board.Board().Find<sim::agp::CommandRegulator>(); }

unsigned long long DataRunsRead(BltBoard& board) { return Regulator(board).Counts().hostDataRuns; }

// What each chip's command processor reads for one transfer: RK60 and RK70
// one run; RK80 a 32-byte run for every word of 1-bpp data and a run for
// every row of the others.
struct FramingCase {
    std::string name;
    ChipCase chip;
    std::function<Blit(HostScene&)> blit;
    unsigned runs;
};

std::vector<FramingCase> FramingCases() {
    auto monoRows = [](HostScene& s) { return HostBlit(s.primary, 300, 200, 72, 3, s.mono, 0, 0, s.monoLookup); };
    auto monoOffset = [](HostScene& s) { return HostBlit(s.primary, 30, 20, 40, 5, s.mono, 37, 2, s.monoLookup); };
    auto twentyBytes = [](HostScene& s) { return HostBlit(s.primary, 100, 100, 10, 4, s.native, 3, 3, nullptr); };
    auto translated = [](HostScene& s) { return HostBlit(s.primary, 200, 50, 7, 5, s.eight, 1, 1, s.lookup, 0x66); };
    std::vector<FramingCase> cases;
    // 3 rows of 9 bytes: 3 words a row, each in a packet.
    cases.push_back({"mono, 3 rows of 9 bytes", RK80, monoRows, 9});
    // From bit 5 of the second word, 40 wide: 6 bytes, 2 words a row.
    cases.push_back({"mono from 37", RK80, monoOffset, 10});
    cases.push_back({"native, 4 rows of 20 bytes", RK80, twentyBytes, 4});
    cases.push_back({"8 bpp, 5 rows of 14 bytes", RK80, translated, 5});
    for (const ChipCase& chip : {RK60, RK70}) {
        cases.push_back({"mono, 3 rows of 9 bytes", chip, monoRows, 1});
        cases.push_back({"native, 4 rows of 20 bytes", chip, twentyBytes, 1});
        cases.push_back({"8 bpp, 5 rows of 14 bytes", chip, translated, 1});
    }
    return cases;
}

void PrintTo(const FramingCase& c, std::ostream* os) { *os << c.chip.name << " " << c.name; }

class HostDataRuns : public ::testing::TestWithParam<FramingCase> {};

TEST_P(HostDataRuns, CommandProcessorReadsTheChipsFraming) {
    const FramingCase& c = GetParam();
    HostScene scene({.chip = c.chip, .mode = Mode800x600x16, .commandBuffer = true});
    ASSERT_TRUE(scene.Ready());
    const auto before = DataRunsRead(scene.board);
    const Comparison result = scene.harness.Compare({c.blit(scene)});
    EXPECT_TRUE(result.same) << result.difference;
    EXPECT_EQ(result.engineOperations, 1u);
    EXPECT_EQ(DataRunsRead(scene.board) - before, c.runs);
    EXPECT_TRUE(scene.board.Engine()->Faults().Faults().empty());
}

INSTANTIATE_TEST_SUITE_P(Chips, HostDataRuns, ::testing::ValuesIn(FramingCases()), [](const auto& info) {
    return std::string(info.param.chip.name) + "_Case" + std::to_string(info.index);
});

// Source rows that end right before an inaccessible page, with the row's
// last word holding 1, 2 or 3 bytes: reading a byte past the row would
// crash the test.
struct GuardConfig {
    ChipCase chip;
    bool commandBuffer;
    ModeRow mode;
};
void PrintTo(const GuardConfig& g, std::ostream* os) {
    *os << g.chip.name << (g.commandBuffer ? " command run " : " direct ") << g.mode.bpp << " bpp";
}

class GuardedSources : public ::testing::TestWithParam<GuardConfig> {};

TEST_P(GuardedSources, NoByteAfterARowIsRead) {
    const GuardConfig& g = GetParam();
    const bool rk80Runs = g.chip.id == RK80.id && g.commandBuffer;
    struct Case {
        const char* name;
        EGPEFormat format;
        LONG width;       // pixels
        size_t rowBytes;  // what the routine reads of each row
        ULONG* lookup;
        BYTE rop3;
    };
    HostScene scene({.chip = g.chip, .mode = g.mode, .commandBuffer = g.commandBuffer});
    ASSERT_TRUE(scene.Ready());
    const EGPEFormat format = FormatOf(g.mode.bpp);
    const LONG B = static_cast<LONG>(g.mode.bpp / 8);
    std::vector<Case> cases;
    for (const LONG w : {5, 6, 7}) {
        cases.push_back({"8 bpp through the lookup", gpe8Bpp, w, static_cast<size_t>(w), scene.lookup, 0x66});
        if (B == 1 || w == 5) cases.push_back({"native", format, w, static_cast<size_t>(w * B), nullptr, 0xCC});
    }
    // 1-bpp rows are read in whole words, except by RK80's data runs.
    for (const LONG w : {3, 11, 19})
        if (B != 1)
            cases.push_back({"mono", gpe1Bpp, w, rk80Runs ? static_cast<size_t>((w + 7) / 8) : 4u, scene.monoLookup, 0xCC});
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.width) + " wide");
        GuardedRows rows(c.rowBytes, 4, true);
        const LONG pixels = c.format == gpe1Bpp ? static_cast<LONG>(8 * c.rowBytes) : c.width;
        GPESurf src(pixels, rows.Rows(), rows.Row(0), rows.Stride(), c.format);
        const Comparison result =
            scene.harness.Compare({HostBlit(scene.primary, 20, 30, c.width, 4, &src, 0, 0, c.lookup, c.rop3)});
        EXPECT_TRUE(result.same) << result.difference;
        EXPECT_EQ(result.engineOperations, 1u);
    }
    EXPECT_TRUE(scene.board.Engine()->Faults().Faults().empty());
}

std::vector<GuardConfig> GuardConfigs() {
    std::vector<GuardConfig> configs;
    for (const ChipCase& chip : EngineChips)
        for (const bool commandBuffer : {false, true})
            for (const ModeRow& mode : {Mode640x480x8, Mode640x480x16})
                if (!commandBuffer || HasCommandBuffer(chip)) configs.push_back({chip, commandBuffer, mode});
    return configs;
}

INSTANTIATE_TEST_SUITE_P(Builds, GuardedSources, ::testing::ValuesIn(GuardConfigs()), [](const auto& info) {
    return std::string(info.param.chip.name) + (info.param.commandBuffer ? "_CommandRun_" : "_Direct_") +
           std::to_string(info.param.mode.bpp) + "bpp";
});

// While one thread draws host-data blits, another submits solid fills of its
// own through the command buffer. A run of the other thread between a
// set-up run and its data would write engine registers while the engine
// still waits for host words: the board records that as a fault.
class TwoPhaseOrder : public ::testing::TestWithParam<ChipCase> {};

TEST_P(TwoPhaseOrder, NoOtherRunComesBetweenASetUpRunAndItsData) {
    HostScene scene({.chip = GetParam(), .mode = Mode800x600x16, .commandBuffer = true});
    ASSERT_TRUE(scene.Ready());
    BltBoard& board = scene.board;
    GPESurf* other = board.VideoSurface(64, 64, gpe16Bpp);
    ASSERT_NE(other, nullptr);
    const std::vector<Blit> blits = {HostBlit(scene.primary, 10, 10, 100, 20, scene.mono, 5, 0, scene.monoLookup),
                                     HostBlit(scene.primary, 200, 10, 70, 60, scene.eight, 0, 0, scene.lookup),
                                     HostBlit(scene.primary, 300, 100, 33, 17, scene.native, 1, 2, nullptr)};
    // What the blits leave, drawn by the emulation on a copy of the primary.
    GPESurf* reference = board.SystemSurface(scene.primary->Width(), scene.primary->Height(), scene.primary->Format());
    std::memcpy(reference->Buffer(), scene.primary->Buffer(), static_cast<size_t>(reference->Stride()) * reference->Height());
    GPE emulation;
    for (Blit b : blits) {
        b.dst = reference;
        BltHarness::Run(&emulation, b);
    }

    const size_t before = board.Engine()->Executed().size();
    constexpr int kFills = 300, kRounds = 40;
    std::atomic<bool> started{false};
    std::thread client([&] {
        RECTL r{0, 0, 64, 64};
        GPEBltParms fill{};
        fill.pDst = other;
        fill.prclDst = &r;
        fill.rop4 = 0xF0F0;
        fill.xPositive = fill.yPositive = 1;
        for (int i = 0; i < kFills; ++i) {
            fill.solidColor = static_cast<COLOR>(i);
            BltRoutineTable.vSolidFill(&fill);
            started = true;
        }
    });
    while (!started) std::this_thread::yield();
    for (int round = 0; round < kRounds; ++round)
        for (const Blit& b : blits) BltHarness::Run(&board.Device(), b);
    client.join();
    board.Engine()->Drain();

    EXPECT_TRUE(board.Engine()->Faults().Faults().empty());
    EXPECT_EQ(board.Engine()->Executed().size() - before, static_cast<size_t>(kFills + kRounds * 3));
    EXPECT_EQ(CmdManagerInstance->lockOwner.load(), 0u);
    EXPECT_EQ(platform::CriticalSectionDepth(CmdManagerInstance->lock), 0u);
    EXPECT_EQ(gpe_pixel::Read(other->GetPtr(0, 63), 63, 16), static_cast<ULONG>(kFills - 1));
    for (LONG y = 0; y < scene.primary->Height(); ++y)
        ASSERT_EQ(std::memcmp(scene.primary->GetPtr(0, y), reference->GetPtr(0, y), scene.primary->Width() * 2), 0) << "row " << y;
}

INSTANTIATE_TEST_SUITE_P(Chips, TwoPhaseOrder, ::testing::ValuesIn(NewerEngineChips),
                         [](const auto& info) { return std::string(info.param.name); });

// Every refusal of a host-data blit comes before its set-up run: the ring
// is as it was, the lock free, the engine idle, and the blit emulated.
struct RingState {
    BYTE* writePointer;
    unsigned kicks;
    size_t hostWrites;
    size_t engineOps;
};

RingState StateOf(BltBoard& board) {
    const CmdManager* m = CmdManagerInstance;
    return {m->disabled ? nullptr : m->ring.writePointer, m->disabled ? 0u : Regulator(board).Kicks(),
            board.Board().Mmio().Log().Between(r2d::HOST_DATA_WINDOW, 0x7FFFFC).size() +
                board.Board().Mmio().Log().At(r2d::R2dCommand).size(),
            board.Engine()->Executed().size()};
}

void ExpectNothingOpened(BltBoard& board, const RingState& before) {
    const RingState after = StateOf(board);
    EXPECT_EQ(after.writePointer, before.writePointer) << "a run was written";
    EXPECT_EQ(after.kicks, before.kicks);
    EXPECT_EQ(after.hostWrites, before.hostWrites) << "the engine was programmed";
    EXPECT_EQ(after.engineOps, before.engineOps);
    if (!CmdManagerInstance->disabled) {
        EXPECT_EQ(CmdManagerInstance->lockOwner.load(), 0u);
    }
}

struct RefusalCase {
    std::string name;
    BoardOptions options;
    LONG sl, w;  // of a 1-bpp source 10 rows high
};
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class HostBltRefusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(HostBltRefusal, IsTakenBeforeTheSetUpRun) {
    const RefusalCase& c = GetParam();
    HostScene scene(c.options);
    ASSERT_TRUE(scene.Ready());
    const RingState before = StateOf(scene.board);
    const Comparison result = scene.harness.Compare({HostBlit(scene.primary, 11, 13, c.w, 10, scene.mono, c.sl, 0, scene.monoLookup)});
    EXPECT_TRUE(result.same) << result.difference;
    ExpectNothingOpened(scene.board, before);
    EXPECT_TRUE(scene.board.Engine()->Faults().Faults().empty());
}

// The 1-bpp source is 128 pixels (16 bytes) wide: under hardware rotation
// only rectangles ending at 120 to 134 are the engine's.
INSTANTIATE_TEST_SUITE_P(
    Cases, HostBltRefusal,
    ::testing::Values(
        RefusalCase{"mono onto 8 bpp, RK60", {.chip = RK60, .mode = Mode640x480x8, .commandBuffer = true}, 0, 64},
        RefusalCase{"mono onto 8 bpp, RK70", {.chip = RK70, .mode = Mode640x480x8, .commandBuffer = true}, 0, 64},
        RefusalCase{"mono onto 8 bpp, RK80", {.chip = RK80, .mode = Mode640x480x8, .commandBuffer = true}, 3, 64},
        RefusalCase{"rotated mono not ending with its row, RK70",
                    {.chip = RK70, .mode = Mode640x480x16, .commandBuffer = true, .rotation = 1, .videoMemory = 8u << 20},
                    0, 100},
        RefusalCase{"rotated mono not ending with its row, RK80",
                    {.chip = RK80, .mode = Mode640x480x16, .commandBuffer = true, .rotation = 3, .videoMemory = 8u << 20},
                    4, 50},
        RefusalCase{"mono not from bit 0, RK60 direct", {.chip = RK60, .mode = Mode640x480x16}, 1, 64}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

// A transfer larger than the ring is refused by the manager before anything
// is written; the routine then emulates the blit.
class RingTooSmall : public ::testing::TestWithParam<ChipCase> {};

TEST_P(RingTooSmall, TransferIsEmulated) {
    HostScene scene({.chip = GetParam(), .mode = Mode640x480x32, .commandBuffer = true, .videoMemory = 32u << 20});
    ASSERT_TRUE(scene.Ready());
    GPESurf* dst = scene.board.VideoSurface(1100, 2000, gpe32Bpp);
    GPESurf* src = scene.board.SystemSurface(1100, 2000, gpe32Bpp);
    ASSERT_TRUE(dst && src);
    BltHarness::Scramble(src, 4);
    RECTL r{0, 0, 1100, 2000};
    GPEBltParms parms{};
    parms.pDst = dst;
    parms.pSrc = src;
    parms.prclDst = &r;
    parms.prclSrc = &r;
    parms.rop4 = 0xCCCC;
    parms.xPositive = parms.yPositive = 1;
    const RingState before = StateOf(scene.board);
    {
        platform::testing::ExpectDebugBreak refused;
        EXPECT_EQ(BltRoutineTable.vNativeXfer(&parms), 0);
        EXPECT_EQ(refused.Count(), 1u);
    }
    ExpectNothingOpened(scene.board, before);
    for (const LONG y : {0, 999, 1999})
        EXPECT_EQ(std::memcmp(dst->GetPtr(0, y), src->GetPtr(0, y), 1100 * 4), 0) << "row " << y << " emulated";
}

INSTANTIATE_TEST_SUITE_P(Chips, RingTooSmall, ::testing::ValuesIn(NewerEngineChips),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
