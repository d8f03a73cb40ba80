// The rings as the engine sees them: start, kicks, wraps over several laps,
// drains of left-over work, and the same register file with or without them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

#include "driver/agp/regs/regulator_regs.h"
#include "driver/agp/tests/command_board.h"

namespace agp_test {
namespace {

using ::testing::ElementsAreArray;

// A deterministic program of register writes, with repeated offsets so that
// the order of execution shows in the result.
std::vector<std::pair<DWORD, DWORD>> Program() {
    std::vector<std::pair<DWORD, DWORD>> program;
    DWORD x = 12345;
    for (int i = 0; i < 600; ++i) {
        x = x * 1103515245 + 12345;
        program.push_back({0x1000 + ((x >> 8) % 96) * 4, x});
    }
    return program;
}

class RingChip : public ::testing::TestWithParam<ChipCase> {};

TEST_P(RingChip, SameProgramGivesSameRegisterFileWithOrWithoutCommandBuffer) {
    const auto program = Program();
    std::map<DWORD, DWORD> direct;
    {
        CommandBoard board(GetParam().id);
        ASSERT_EQ(board.Create(false)->disabled, 1u);
        for (const auto& [offset, value] : program)
            WRITE_REGISTER_ULONG(reinterpret_cast<volatile ULONG*>(MmioBase + offset), value);
        for (const auto& [offset, value] : program) direct[offset] = board.Peek(offset);
    }
    CommandBoard board(GetParam().id);
    CmdManager* m = board.Create();
    ASSERT_EQ(m->disabled, 0u);
    // In runs of varying length, as clients build them.
    for (size_t i = 0; i < program.size();) {
        const size_t n = std::min<size_t>(1 + i % 37, program.size() - i);
        WriteRegisterRun(m, {program.begin() + i, program.begin() + i + n});
        i += n;
    }
    for (const auto& [offset, value] : direct) EXPECT_EQ(board.Peek(offset), value) << "register 0x" << std::hex << offset;
    EXPECT_TRUE(board.Regulator().Faults().Faults().empty());
}

TEST_P(RingChip, StartLeavesRegulatorPausedBehindTheStartBlock) {
    CommandBoard board(GetParam().id);
    CmdManager* m = board.Create();
    ASSERT_EQ(m->disabled, 0u);
    const DWORD blockBytes = GetParam().id == CHIP_RK20 ? 512 : GetParam().id == CHIP_RK50 ? 32
                             : GetParam().id == CHIP_RK80                                ? 64
                                                                                         : 256;
    auto& regulator = board.Regulator();
    EXPECT_EQ(regulator.StartAddress(), m->ring.engineBase);
    EXPECT_EQ(regulator.FetchAddress(), m->ring.engineBase + blockBytes);
    EXPECT_EQ(m->ring.writePointer, m->ring.start + blockBytes);
}

// The manager's kick with nothing new: nothing happens on RK20 and RK50; on
// RK60-RK80 the cache-flush run is appended and kicked.
TEST_P(RingChip, KickWithNothingNew) {
    CommandBoard board(GetParam().id);
    CmdManager* m = board.Create();
    const size_t writes = board.Board().Mmio().Log().Size();
    const unsigned kicks = board.Regulator().Kicks();
    m->kick(m);
    const bool flushes = GetParam().id != CHIP_RK20 && GetParam().id != CHIP_RK50;
    EXPECT_EQ(board.Regulator().Kicks(), kicks + (flushes ? 1 : 0));
    EXPECT_EQ(board.Writes(0x6C).size(), flushes ? 1u : 0u);
    if (!flushes) {
        EXPECT_EQ(board.Board().Mmio().Log().Size(), writes);
    }
}

INSTANTIATE_TEST_SUITE_P(RingChips, RingChip, ::testing::ValuesIn(RingChips), ChipName);

TEST(RingStart, RK60StartSubCommands) {
    CommandBoard board(CHIP_RK60);
    board.Create();
    const auto space = board.Writes(0x420);
    ASSERT_GE(space.size(), 9u);
    const std::vector<DWORD> last(space.end() - 9, space.end());
    EXPECT_THAT(last, ElementsAreArray({0x60000001u, 0x61000000u, 0x62800000u, 0x63000000u, 0x640000F0u, 0x65000000u,
                                         0x66FFFFF0u, 0x670000FFu, 0x680A0001u}));
}

// --- Streams over several laps -------------------------------------------

struct LapCase {
    ChipCase chip;
    sim::agp::EngineMode mode;
};
void PrintTo(const LapCase& c, std::ostream* os) {
    *os << c.chip.name << (c.mode == sim::agp::EngineMode::Step ? " stepping" : " at once");
}

// A run of no-op words: a regulator no-op stream on the newer cores, no-op
// words on RK20. It takes ring space without reaching any register.
void FillerRun(CmdManager* m, DWORD bytes) {
    const bool legacy = ChipId == CHIP_RK20;
    DWORD* p = cmRequestBuffer(m, legacy ? 0xF2000000 : 0xFE020000, bytes, 1);
    ASSERT_NE(p, nullptr);
    DWORD* q = p;
    if (!legacy) {
        *q++ = 0xFE020420;
        *q++ = 0x41C;
        *q++ = regulator::PARAM_NOOP;
        *q++ = 0xCC000000;
    }
    while (q < p + bytes / 4) *q++ = legacy ? 0xCCCCCCCC : 0xCCCCCCC0;
    cmReleaseBuffer(m, bytes, 1);
}

class Laps : public ::testing::TestWithParam<LapCase> {};

TEST_P(Laps, EveryRunExecutesOnceAndInOrder) {
    CommandBoard board(GetParam().chip.id);
    CmdManager* m = board.Create();
    ASSERT_EQ(m->disabled, 0u);
    board.Regulator().SetMode(GetParam().mode, 64);

    DWORD x = 99;
    DWORD runs = 0;
    uint64_t bytes = 0;
    while (board.Regulator().Jumps() < 4 || bytes < 4 * uint64_t{m->ring.size}) {
        WriteRegisterRun(m, {{0x1100, runs}, {0x1104, runs * 3 + 1}});
        // Laps of large and of small runs alternate, so that some laps end
        // later in the ring than the lap before and the engine passes the
        // place of the earlier jump.
        x = x * 1103515245 + 12345;
        const DWORD span = board.Regulator().Jumps() % 2 ? 0x8000 : 0x80000;
        const DWORD filler = (0x4000 + (x >> 8) % span) & ~15u;
        FillerRun(m, filler);
        bytes += filler + 16;
        ++runs;
    }
    board.Regulator().RunToPause();

    std::vector<DWORD> expected, expectedSecond;
    for (DWORD i = 0; i < runs; ++i) {
        expected.push_back(i);
        expectedSecond.push_back(i * 3 + 1);
    }
    EXPECT_THAT(board.Writes(0x1100), ElementsAreArray(expected));
    EXPECT_THAT(board.Writes(0x1104), ElementsAreArray(expectedSecond));
    EXPECT_GE(board.Regulator().Jumps(), 4u);
    EXPECT_TRUE(board.Regulator().Faults().Faults().empty());
}

std::vector<LapCase> LapCases() {
    std::vector<LapCase> cases;
    for (const ChipCase& chip : RingChips)
        for (auto mode : {sim::agp::EngineMode::Immediate, sim::agp::EngineMode::Step}) cases.push_back({chip, mode});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(RingChips, Laps, ::testing::ValuesIn(LapCases()));

// --- Guard blocks near the ring's end --------------------------------------

// A port-data run: `words` copies of `value` to one port behind the manager's header.
void PortDataRun(CmdManager* m, DWORD port, DWORD words, DWORD value) {
    DWORD* p = cmRequestBuffer(m, 0xFE040000 | port, words * 4, 1);
    ASSERT_NE(p, nullptr);
    for (DWORD i = 0; i < words; ++i) p[i] = value;
    cmReleaseBuffer(m, words * 4, 1);
}

// RK60 and RK70 leave a block of no-op words behind every kicked run, 12 KB of
// them behind a port-data run. Runs of any size ending anywhere near the end
// must wrap early enough that the block stays inside the ring: the page
// behind the ring is inaccessible, so a block reaching past the end faults.
TEST(GuardBlocks, PortDataRunsNearTheEndKeepTheirGuardInsideTheRing) {
    for (const ChipCase& chip : {RK60, RK70}) {
        CommandBoard board(chip.id);
        CmdManager* m = board.Create();
        ASSERT_EQ(m->ring.mode, 1u) << chip.name;
        DWORD x = 7, runs = 0;
        while (board.Regulator().Jumps() < 6) {
            x = x * 1103515245 + 12345;
            PortDataRun(m, 0x1100, 1 + (x >> 8) % 3000, runs++);
        }
        board.Regulator().RunToPause();
        EXPECT_EQ(board.Peek(0x1100), runs - 1) << chip.name;
        EXPECT_TRUE(board.Regulator().Faults().Faults().empty()) << chip.name;
    }
}

// A request that does not fit behind the write pointer wraps: the next run
// starts at start + 128 and the regulator pauses at start + 112 after
// jumping back.
TEST(Wrap, NewerRingRestartsAtStartPlus128) {
    for (const ChipCase& chip : {RK70, RK80}) {
        CommandBoard board(chip.id);
        CmdManager* m = board.Create();
        const DWORD room = static_cast<DWORD>(m->ring.end - m->ring.writePointer);
        FillerRun(m, (room - 0x20000) & ~0xFFFu);
        DWORD* p = cmRequestBuffer(m, 0xFE000000, 0x21000, 1);  // more than is left before the end
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<BYTE*>(p), m->ring.start + 128 + 16) << chip.name;
        EXPECT_EQ(board.Regulator().PauseAddress(), m->ring.engineBase + 112) << chip.name;
        EXPECT_EQ(board.Regulator().Jumps(), 1u) << chip.name;
        // RK80 keeps a taken jump armed until the driver's write pointer comes
        // near it again; the others disarm it when they take it.
        if (chip.id == CHIP_RK80) {
            EXPECT_NE(board.Regulator().JumpAddress(), regulator::NO_JUMP);
        } else {
            EXPECT_EQ(board.Regulator().JumpAddress(), regulator::NO_JUMP);
        }
        p[0] = 0x1000;
        p[1] = 0xAA;
        cmReleaseBuffer(m, 8, 1);
        EXPECT_EQ(board.Peek(0x1000), 0xAAu) << chip.name;
    }
}

// --- Left-over work of an earlier load ------------------------------------

struct DrainCase {
    ChipCase chip;
    bool insideRing;
};
void PrintTo(const DrainCase& c, std::ostream* os) {
    *os << c.chip.name << (c.insideRing ? ", fetch inside the ring" : ", stale fetch outside the ring");
}

class Drain : public ::testing::TestWithParam<DrainCase> {};

TEST_P(Drain, LeftOverWorkIsFinishedBeforeTheStart) {
    const DrainCase& c = GetParam();
    CommandBoard board(c.chip.id);
    const DWORD base = IsAgpChip(c.chip.id) ? sim::agp::AgpBridgeSetup{}.apertureBase : 0;
    // Inside: where the new ring will be. Outside: past its end.
    board.Regulator().SetMode(sim::agp::EngineMode::Immediate);
    board.Regulator().PresetLeftoverWork(base + (c.insideRing ? 0x10000 : 0x900000));
    board.Regulator().Faults().SetReportFaults(false);
    CmdManager* m = board.Create();
    ASSERT_EQ(m->disabled, 0u);

    const bool drains = c.insideRing && c.chip.id != CHIP_RK80;
    const auto space = board.Writes(c.chip.id == CHIP_RK20 ? 0x440 : 0x420);
    const bool drainWord = std::any_of(space.begin(), space.end(), [&](DWORD w) {
        return c.chip.id == CHIP_RK20 ? (w >> 24 == 0x60 && (w & 2)) : (w >> 24 == 0x65 && (w & 0x200));
    });
    EXPECT_EQ(drainWord, drains);
    if (drains) {
        EXPECT_TRUE(board.Regulator().Faults().Faults().empty());
    }
    // Whatever was left over, the new ring runs.
    board.Regulator().Faults().ClearFaults();
    WriteRegisterRun(m, {{0x1000, 0x31}});
    EXPECT_EQ(board.Peek(0x1000), 0x31u);
    EXPECT_TRUE(board.Regulator().Faults().Faults().empty());
}

std::vector<DrainCase> DrainCases() {
    std::vector<DrainCase> cases;
    for (const ChipCase& chip : RingChips)
        for (bool inside : {true, false}) cases.push_back({chip, inside});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(RingChips, Drain, ::testing::ValuesIn(DrainCases()));

}  // namespace
}  // namespace agp_test
