// The CPU's player of command runs, against the run formats it reads and
// against the simulated command processor reading the same stream from the
// ring.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

#include "driver/3dutils/blitter3d.h"
#include "driver/agp/tests/command_board.h"
#include "sim/engine2d/engine2d.h"
#include "sim/engine2d/older_engine2d.h"
#include "sim/engine3d/engine3d.h"

namespace blitter3d_test {
namespace {

using agp_test::CommandBoard;
using Words = std::vector<DWORD>;
using Writes = std::vector<sim::RegisterWrite>;

constexpr DWORD PAD = 0xCC000000;
constexpr unsigned HELD_READS = 3;

sim::RegisterWrite W(DWORD offset, DWORD value) { return {offset, 4, value}; }

// The streams program plain words in the video register block 0x2200-0x2210,
// which no model decodes, and host words at 0x200000-0x20000C, which only the
// newer engine's FIFO takes: rows of the tests' own, so the board's teardown
// check still catches a write anywhere else.
void DeclareStreamTargets(CommandBoard& board) {
    for (DWORD offset = 0x2200; offset <= 0x2210; offset += 4)
        board.Board().Mmio().DeclareStorage("test video registers", offset);
    for (DWORD offset = 0x200000; offset <= 0x20000C; offset += 4)
        board.Board().Mmio().DeclareStorage("test host words", offset);
}

// Replays `stream` on the board with the 3D engine held busy at first;
// returns the writes it made and counts the engine waits.
Writes Replay(CommandBoard& board, const Words& stream, unsigned* waits) {
    sim::Board& b = board.Board();
    b.Engine().HoldBusy(0x10, HELD_READS);
    const unsigned readsBefore = b.Engine().Reads();
    const size_t logBefore = b.Mmio().Log().Size();
    Blitter3D blitter;
    blitter.ReplayCommandBuffer(stream.data() + stream.size(), stream.data());
    const unsigned reads = b.Engine().Reads() - readsBefore;
    // Each wait reads the status once when idle; the first also reads through the hold.
    *waits = reads > HELD_READS ? reads - HELD_READS : 0;
    EXPECT_TRUE(reads == 0 || reads > HELD_READS) << "a wait gave up while the engine was busy";
    const auto all = b.Mmio().Log().Entries();
    return Writes(all.begin() + static_cast<long>(logBefore), all.end());
}

struct ReplayCase {
    const char* name;
    Words stream;
    Writes writes;
    unsigned waits;
};
void PrintTo(const ReplayCase& c, std::ostream* os) { *os << c.name; }

const ReplayCase ReplayCases[] = {
    {"RegisterPairs", {0xFE000000, 2, 0, PAD, 0x2200, 1, 0x2204, 2}, {W(0x2200, 1), W(0x2204, 2)}, 1},
    {"VideoRegisterPairs", {0xFE050000, 1, 0x00F60000, 0, 0x2200, 7, PAD, PAD}, {W(0x2200, 7)}, 1},
    {"HostDataGoesToAscendingWindowAddresses",
     {0xFE010000, 3, 0, PAD, 0xA, 0xB, 0xC, PAD},
     {W(0x200000, 0xA), W(0x200004, 0xB), W(0x200008, 0xC)},
     1},
    {"PortStreamEndingTheStreamStopsAtTheEnd",
     {0xFE020440, 0x43C, 0x00010000, PAD, 0x50000001, 0x51000002},
     {W(0x43C, 0x00010000), W(0x440, 0x50000001), W(0x440, 0x51000002)},
     1},
    {"PortStreamWritesThePaddingBeforeTheNextRunToThePort",
     {0xFE020440, 0x43C, 0x00010000, PAD, 0x50000001, PAD, PAD, PAD, 0xFE062200, 5, 0x00F712A0, 0},
     {W(0x43C, 0x00010000), W(0x440, 0x50000001), W(0x440, PAD), W(0x440, PAD), W(0x440, PAD), W(0x2200, 5)},
     2},
    {"CountedPortRunSetsThePortThenFeedsTheNextAddress",
     {0xFE03043C, 2, 0x00000000, PAD, 0x3F800000, 0x40000000, PAD, PAD},
     {W(0x43C, 0), W(0x440, 0x3F800000), W(0x440, 0x40000000)},
     1},
    {"PortDataRun", {0xFE040440, 2, 0x00F50000, 0, 0x11, 0x22, PAD, PAD}, {W(0x440, 0x11), W(0x440, 0x22)}, 1},
    {"TwoRegisterRun", {0xFE062208, 0x33, 0x0000220C, 0x44}, {W(0x2208, 0x33), W(0x220C, 0x44)}, 1},
    {"TwoRegisterRunWithTheSkipWordWritesOnce", {0xFE062210, 0x55, 0x00F712A0, 0x66}, {W(0x2210, 0x55)}, 1},
    {"UnknownHeaderWaitsAndSkipsFourWords",
     {0xFE070000, 0xFE062200, 0xFE062204, 0xFE062208, 0xFE062210, 0x55, 0x00F712A0, 0},
     {W(0x2210, 0x55)},
     2},
    {"StrayWordBetweenRunsWaitsAndSkipsFourWords",
     {0x00001234, 1, 2, 3, 0xFE062210, 0x55, 0x00F712A0, 0},
     {W(0x2210, 0x55)},
     2},
    {"PaddingOnlyWritesNothingAndNeverWaits", {PAD, 0xCC001234, PAD, PAD, PAD}, {}, 0},
    {"RunCutShortByTheEndStopsThere", {0xFE010000, 8, 0, PAD, 0xA, 0xB}, {W(0x200000, 0xA), W(0x200004, 0xB)}, 1},
};

class ReplayForms : public ::testing::TestWithParam<ReplayCase> {};

TEST_P(ReplayForms, WritesWhatTheRunSaysAndWaitsBeforeEachRun) {
    const ReplayCase& c = GetParam();
    CommandBoard board(CHIP_RK60);
    DeclareStreamTargets(board);
    unsigned waits = 0;
    EXPECT_EQ(Replay(board, c.stream, &waits), c.writes);
    EXPECT_EQ(waits, c.waits);
}

INSTANTIATE_TEST_SUITE_P(Runs, ReplayForms, ::testing::ValuesIn(ReplayCases),
                         [](const auto& info) { return std::string(info.param.name); });

// One stream holding every run form. The register run sets up a 2D host-data
// operation (4 x 2 pixels at 16 bits per pixel from host data) whose four
// data words the host-data run then carries.
const Words HostDataWords = {0x11112222, 0x33334444, 0x55556666, 0x77778888};
const Words UnknownRun = {0xFE070000, 1, 2, 3};
constexpr size_t UNKNOWN_RUN_AT = 28;  // after the video-register run
constexpr unsigned FIXED_STREAM_RUNS = 9;

Words FixedStream() {
    Words s = {
        0xFE000000, 7, 0, PAD,
        0x004, 0x100,                  // mode: 16 bits per pixel
        0x014, 0x10000 >> 3,           // destination base
        0x008, (1280 & 0xFFF8) << 13,  // destination pitch
        0x018, 0,                      // source position
        0x010, 0x00020003,             // destination at (3, 2)
        0x00C, 0x00010003,             // 4 x 2
        0x000, 0xCC002041,             // source copy from host data
        PAD, PAD,
        0xFE050000, 2, 0x00F60000, 0, 0x2200, 0x11, 0x2204, 0x22,
        0xFE010000, 4, 0, PAD};
    s.insert(s.end(), HostDataWords.begin(), HostDataWords.end());
    const Words rest = {
        0xFE020440, 0x43C, 0x00010000, PAD, 0x50000100, 0x52340000, 0x80001010, PAD,
        0xFE03043C, 5, 0x00000000, PAD, 0x43000000, 0x43800000, 0, 0x3F800000, 0x3E000000, PAD, PAD, PAD,
        0xFE040440, 3, 0x00F50000, 0, 0x3E800000, 0x43400000, 0x43C00000, PAD,
        0xFE062208, 0x33, 0x0000220C, 0x44,
        0xFE062210, 0x55, 0x00F712A0, 0x66,
        0xFE020440, 0x43C, 0x00040000, PAD, 0x00000007, 0x01000002, 0x02000000, 0x03000004};
    s.insert(s.end(), rest.begin(), rest.end());
    return s;
}

// What the stream leaves on the board: the 3D engine's spaces and blocks, the
// history of every register the stream names, and what the 2D engine made of
// its operation.
struct BoardState {
    std::map<DWORD, sim::engine3d::ParameterSpace> spaces;
    std::vector<sim::engine3d::SpaceBlock> blocks;
    std::map<DWORD, std::vector<DWORD>> histories;
    std::vector<std::string> engine2dFaults;
};

// The 2D engine of either generation, or null.
sim::engine2d::EngineOps* Engine2DOf(CommandBoard& board) {
    if (auto* newer = board.Board().Find<sim::engine2d::Engine2D>()) return newer;
    return board.Board().Find<sim::engine2d::OlderEngine2D>();
}

BoardState StateOf(CommandBoard& board) {
    BoardState state;
    sim::engine3d::Engine3D* engine = board.Board().Find<sim::engine3d::Engine3D>();
    EXPECT_NE(engine, nullptr);
    if (engine) {
        state.spaces = engine->Spaces();
        state.blocks = engine->Blocks();
    }
    const DWORD named[] = {0x000, 0x004, 0x008, 0x00C, 0x010, 0x014, 0x018, 0x2200, 0x2204, 0x2208, 0x220C,
                           0x2210, 0x2214, 0x200000, 0x200004, 0x200008, 0x20000C, 0x43C, 0x440};
    for (DWORD offset : named) state.histories[offset] = board.Writes(offset);
    if (auto* engine2d = Engine2DOf(board)) state.engine2dFaults = engine2d->Faults().Faults();
    return state;
}

// The 2D engines of the board do not take host data yet: whatever they make
// of the operation must only be the same both ways.
void QuietEngine2D(CommandBoard& board) {
    if (auto* engine2d = Engine2DOf(board)) engine2d->Faults().SetReportFaults(false);
}

BoardState ReplayedOnTheCpu(WORD chip, const Words& stream, unsigned* waits) {
    CommandBoard board(chip);
    DeclareStreamTargets(board);
    QuietEngine2D(board);
    Replay(board, stream, waits);
    return StateOf(board);
}

BoardState RunFromTheRing(WORD chip, const Words& stream, std::vector<std::string>* regulatorFaults = nullptr) {
    CommandBoard board(chip);
    DeclareStreamTargets(board);
    QuietEngine2D(board);
    CmdManager* m = board.Create();
    EXPECT_EQ(m->disabled, 0u);
    if (regulatorFaults) board.Regulator().Faults().SetReportFaults(false);
    const auto bytes = static_cast<DWORD>(4 * stream.size());
    DWORD* run = cmRequestBuffer(m, 0xFE020000, bytes, 1);
    EXPECT_NE(run, nullptr);
    if (!run) return {};
    EXPECT_EQ(reinterpret_cast<uintptr_t>(run) % 16, 0u);
    std::memcpy(run, stream.data(), bytes);
    cmReleaseBuffer(m, bytes, 1);
    if (regulatorFaults) *regulatorFaults = board.Regulator().Faults().Faults();
    return StateOf(board);
}

void ExpectSameState(const BoardState& a, const BoardState& b) {
    EXPECT_EQ(a.spaces, b.spaces);
    EXPECT_EQ(a.blocks, b.blocks);
    EXPECT_EQ(a.histories, b.histories);
    EXPECT_EQ(a.engine2dFaults, b.engine2dFaults);
}

class ReplayAgainstTheRing : public ::testing::TestWithParam<agp_test::ChipCase> {};

TEST_P(ReplayAgainstTheRing, EveryRunFormLeavesTheSameStateBothWays) {
    const WORD chip = GetParam().id;
    const Words stream = FixedStream();
    unsigned waits = 0;
    const BoardState replayed = ReplayedOnTheCpu(chip, stream, &waits);
    EXPECT_EQ(waits, FIXED_STREAM_RUNS);
    ExpectSameState(replayed, RunFromTheRing(chip, stream));

    // What the host-data window received is exactly the operation's data.
    EXPECT_EQ(replayed.histories.at(0x200000), Words{HostDataWords[0]});
    EXPECT_EQ(replayed.histories.at(0x20000C), Words{HostDataWords[3]});
    ASSERT_EQ(replayed.blocks.size(), 3u);
    EXPECT_EQ(replayed.blocks[0].words, (Words{0x50000100, 0x52340000, 0x80001010, PAD}));
    EXPECT_EQ(replayed.blocks[1].space, 0u);
    EXPECT_EQ(replayed.blocks[1].words.size(), 8u);
}

TEST_P(ReplayAgainstTheRing, UnknownRunIsSkippedByTheCpuAndRefusedByTheCommandProcessor) {
    const WORD chip = GetParam().id;
    Words withUnknown = FixedStream();
    withUnknown.insert(withUnknown.begin() + UNKNOWN_RUN_AT, UnknownRun.begin(), UnknownRun.end());
    unsigned waits = 0, plainWaits = 0;
    const BoardState skipped = ReplayedOnTheCpu(chip, withUnknown, &waits);
    ExpectSameState(skipped, ReplayedOnTheCpu(chip, FixedStream(), &plainWaits));
    EXPECT_EQ(waits, plainWaits + 1);

    std::vector<std::string> faults;
    RunFromTheRing(chip, withUnknown, &faults);
    EXPECT_EQ(faults.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Chips, ReplayAgainstTheRing,
                         ::testing::Values(agp_test::RK50, agp_test::RK60, agp_test::RK70, agp_test::RK80),
                         agp_test::ChipName);

}  // namespace
}  // namespace blitter3d_test
