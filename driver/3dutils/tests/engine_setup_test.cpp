// The 3D engine after the driver's start-up, per chip: the parameter-space
// blocks the board received, word for word against the chips' reset
// sequences, and the wait-or-flush routine the blitter got.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "driver/3dutils/tests/three_d_board.h"
#include "sim/startup/engine_queues.h"

namespace blitter3d_test {
namespace {

using sim::engine3d::SpaceBlock;
using Blocks = std::vector<SpaceBlock>;

// Registers first..first+count-1 := 0: the words r << 24.
std::vector<DWORD> ZeroRegisters(DWORD first, DWORD count) {
    // The register number sits in the top byte and the low 24 bits stay zero, so ZeroRegisters(30,
    // 25) yields 0x1E000000 up to 0x36000000, registers 30 to 54. Numbers must stay below 256, as
    // the shift drops higher bits.
    std::vector<DWORD> words;
    for (DWORD r = first; r < first + count; ++r) words.push_back(r << 24);
    return words;
}

// Appends after the given words, keeping their order. In OlderCoreReset the added 0x82400000 names
// register 130 (0x82), which ZeroRegisters(0, 149) has already cleared, so that register is
// written twice and the non-zero value must come last.
std::vector<DWORD> Then(std::vector<DWORD> words, std::initializer_list<DWORD> more) {
    words.insert(words.end(), more);
    return words;
}

// Block boundaries count as well as words: the two neighbouring 0x00FE0000 blocks stay separate
// because the test compares block by block. The 0x00030000 block is 256 words that are all zero,
// not register words with a number in the top byte.
Blocks OlderCoreReset() {
    return {
        {0x00010000, ZeroRegisters(0, 126)},
        {0x00020000, Then(ZeroRegisters(0, 149), {0x82400000})},
        {0x01020000, Then(ZeroRegisters(0, 149), {0x82400000})},
        {0xFE020000, ZeroRegisters(0, 4)},
        {0x00030000, std::vector<DWORD>(256, 0)},
        {0x00100000, {0x00333004, 0x10000002, 0x60000000, 0x61000000, 0x62000000, 0x63000000, 0x64000000}},
        {0x00FE0000, {0x40008C0F, 0x44000000, 0x45080C04, 0x46800408, 0x50000000, 0x51000000, 0x52000000, 0x53000000}},
        {0x00FE0000, {0x08000001, 0x0A000183, 0x0B00019F, 0x0C00018B, 0x0D00019B, 0x0E000000, 0x0F000000, 0x10000000,
                      0x11000000, 0x20000000, 0x00001004}},
    };
}

// Builds the 39 blocks the newer chips have in common; only the last one, the 0x00FE0000 block, is
// the caller's.
Blocks NewerCoreReset(std::vector<DWORD> tail) {
    Blocks blocks{{0x00010000, ZeroRegisters(0, 155)}};
    // The shift binds before the or, so j = 14 gives 0x0E020000. All fifteen blocks of this pass
    // come before the second pass, which clears registers 30 to 54 and so repeats 30 to 48.
    // Merging the two loops would interleave the blocks and no longer match the received order.
    for (DWORD j = 0; j < 15; ++j) blocks.push_back({j << 24 | 0x00020000, ZeroRegisters(0, 49)});
    for (DWORD j = 0; j < 15; ++j) blocks.push_back({j << 24 | 0x00020000, ZeroRegisters(30, 25)});
    blocks.push_back({0xFE020000, ZeroRegisters(0, 14)});
    blocks.push_back({0x15030000, {0x41E03C05, 0x07714434, 0x11B36CA5, 0x2176E565, 0x377BD680}});
    blocks.push_back({0x17030000,
                      {0x40D0340D, 0x41A0681A, 0x42709C27, 0x0330CC33, 0x04711C47, 0x05715C57, 0x0711C471, 0x08721C87,
                       0x0AA2A8AA, 0x0C731CC7, 0x0F63D8F6, 0x11C4711C, 0x13D4F53D, 0x15B56D5B, 0x1755D575, 0x18E6398E,
                       0x1BA6E9BA, 0x1E1785E1, 0x20581605, 0x22689A26, 0x26198661, 0x296A5A96, 0x2C5B16C5, 0x2F1BC6F1,
                       0x31AC6B1A, 0x340D0340, 0x364D9364, 0x386E1B86, 0x3A6E9BA6, 0x3C6F1BC6, 0x3E4F93E4}});
    // This block and the next two hold plain zero words; ZeroRegisters would put a register number
    // into each.
    blocks.push_back({0x00030000, std::vector<DWORD>(16, 0)});
    blocks.push_back({0x11030000, std::vector<DWORD>(32, 0)});
    blocks.push_back({0x14030000, std::vector<DWORD>(8, 0)});
    blocks.push_back({0x00040000, ZeroRegisters(0, 53)});
    blocks.push_back({0x00FE0000, std::move(tail)});
    return blocks;
}

// Order within the tail is compared too: here the 0x47 word comes before 0x44 and 0x46, while in
// the RK60 and RK80 tails it comes last.
Blocks RK50Reset() {
    return NewerCoreReset({0x00001004, 0x0800004B, 0x0A000049, 0x0B0000FB, 0x0C000001, 0x0D0000CB, 0x0E000009,
                           0x10000000, 0x110000FF, 0x12000000, 0x130000DB, 0x14000000, 0x15000000, 0x16000000,
                           0x17000000, 0x18000000, 0x19000000, 0x20000000, 0x4000840F, 0x47000400, 0x44000000,
                           0x46000000});
}

// Also the expected sequence for RK70, see the instantiation below.
Blocks RK60Reset() {
    return NewerCoreReset({0x000E1804, 0x08000249, 0x0A0002C9, 0x0B0002FB, 0x0C000000, 0x0D0002CB, 0x0E000009,
                           0x10000049, 0x110002FF, 0x12000008, 0x130002DB, 0x14000000, 0x15000000, 0x16000000,
                           0x17000000, 0x18000000, 0x19000000, 0x20000000, 0x40008408, 0x44000000, 0x46000000,
                           0x47000404});
}

// Differs from the RK60 tail in its first word, 0x000E1004 against 0x000E1804, and in leaving out
// the six words for registers 0x14 to 0x19.
Blocks RK80Reset() {
    return NewerCoreReset({0x000E1004, 0x08000249, 0x0A0002C9, 0x0B0002FB, 0x0C000000, 0x0D0002CB, 0x0E000009,
                           0x10000049, 0x110002FF, 0x12000008, 0x130002DB, 0x20000000, 0x40008408, 0x44000000,
                           0x46000000, 0x47000404});
}

// What a call through waitOrFlush must do: Wait polls the engine and writes nothing, Flush sends
// the flush word 0x00C00000 once.
enum class Slot { Wait, Flush };

// The reset member does two jobs: called, it builds the expected blocks; compared with
// OlderCoreReset, it selects the legacy queue checks.
struct SetupCase {
    ChipCase chip;
    bool commandBuffer;
    Blocks (*reset)();
    Slot waitOrFlush;
};
// GoogleTest finds this by argument-dependent lookup and uses it to describe the parameter in
// failure messages.
void PrintTo(const SetupCase& c, std::ostream* os) { *os << c.chip.name << (c.commandBuffer ? " command buffer" : " direct"); }

class EngineSetup : public ::testing::TestWithParam<SetupCase> {};

TEST_P(EngineSetup, BoardHoldsTheResetSequenceAndTheSlotWaitsOrFlushes) {
    const SetupCase& c = GetParam();
    ThreeDBoard started(c.chip, c.commandBuffer);
    ASSERT_NE(started.Device(), nullptr);
    sim::engine3d::Engine3D* engine = started.Engine();
    ASSERT_NE(engine, nullptr);

    // Written directly before anything else reached the port, with or
    // without the command buffer (the manager comes up later).
    const Blocks expected = c.reset();
    const Blocks received = engine->Blocks();
    // Start-up may send further blocks after the reset, so only the leading ones are compared.
    // Being an ASSERT, this also keeps the loop from indexing past the end of the received blocks.
    ASSERT_GE(received.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(received[i].space, expected[i].space);
        EXPECT_EQ(received[i].words, expected[i].words);
    }
    // The older cores' reset clears queue 0 through the queue space first;
    // the queues the start-up programmed afterwards still read as they were.
    const sim::EngineQueues queues = sim::DecodeEngineQueues(started.Board().Mmio().Log());
    if (c.reset == OlderCoreReset) {
        EXPECT_TRUE(queues.legacy);
        EXPECT_EQ(queues.queue[0].programmed, 1u);
        EXPECT_EQ(queues.queue[0].enable, 0x1006u);
    } else {
        EXPECT_FALSE(queues.legacy);
    }

    ASSERT_NE(Blitter3DInstance, nullptr);
    ASSERT_NE(Blitter3DInstance->waitOrFlush, nullptr);
    sim::Board& board = started.Board();
    // Both baselines are taken after start-up, so the checks below see only what the waitOrFlush
    // call adds.
    const size_t logBefore = board.Mmio().Log().Size();
    const size_t flushesBefore = engine->Flushes().size();
    if (c.waitOrFlush == Slot::Wait) {
        // Spins through the busy reads, then reads once more; writes nothing.
        engine->HoldBusy(5);
        const unsigned readsBefore = board.Engine().Reads();
        EXPECT_EQ(Blitter3DInstance->waitOrFlush(), 0u);
        // Seven reads: five that find the engine busy, one that finds it idle and ends the spin,
        // and the one more.
        EXPECT_EQ(board.Engine().Reads() - readsBefore, 5u + 2u);
        EXPECT_EQ(board.Mmio().Log().Size(), logBefore);
    } else {
        Blitter3DInstance->waitOrFlush();
        const std::vector<DWORD> flushes = engine->Flushes();
        ASSERT_GT(flushes.size(), flushesBefore);
        // Counts only entries added since the baseline. Other flush words may accompany
        // 0x00C00000, but it must appear exactly once.
        EXPECT_EQ(std::count(flushes.begin() + static_cast<long>(flushesBefore), flushes.end(), 0x00C00000), 1);
    }
}

// The expected slot follows the chip and not the command buffer: chips listed both ways expect the
// same reset and the same slot in each mode.
INSTANTIATE_TEST_SUITE_P(Chips, EngineSetup,
                         ::testing::Values(SetupCase{RK10, false, OlderCoreReset, Slot::Wait},
                                           SetupCase{RK20, false, OlderCoreReset, Slot::Wait},
                                           SetupCase{RK20, true, OlderCoreReset, Slot::Wait},
                                           SetupCase{RK50, false, RK50Reset, Slot::Wait},
                                           SetupCase{RK50, true, RK50Reset, Slot::Wait},
                                           SetupCase{RK60, false, RK60Reset, Slot::Flush},
                                           SetupCase{RK60, true, RK60Reset, Slot::Flush},
                                           SetupCase{RK70, false, RK60Reset, Slot::Flush},
                                           SetupCase{RK70, true, RK60Reset, Slot::Flush},
                                           SetupCase{RK80, false, RK80Reset, Slot::Flush},
                                           SetupCase{RK80, true, RK80Reset, Slot::Flush}),
                         [](const auto& info) {
                             // The suffix keeps names unique for chips listed twice. An underscore
                             // is used because test names cannot contain the space that PrintTo
                             // writes.
                             return std::string(info.param.chip.name) + (info.param.commandBuffer ? "_CommandBuffer" : "_Direct");
                         });

class NoEngine : public ::testing::TestWithParam<ChipCase> {};

// On these chips the blitter object and its lock still exist, but the three routine slots are
// null, so code using them has to test the slot and not just Blitter3DInstance.
TEST_P(NoEngine, GetsNoSetUpAndEmptySlots) {
    ThreeDBoard started(GetParam(), false);
    ASSERT_NE(started.Device(), nullptr);
    EXPECT_TRUE(started.Board().Mmio().Log().Between(0x43C, 0x6FC).empty());
    EXPECT_TRUE(started.Board().Mmio().Log().At(0x6C).empty());
    ASSERT_NE(Blitter3DInstance, nullptr);
    EXPECT_EQ(Blitter3DInstance->waitOrFlush, nullptr);
    EXPECT_EQ(Blitter3DInstance->blt3D, nullptr);
    EXPECT_EQ(Blitter3DInstance->present, nullptr);
    EXPECT_NE(Blitter3DInstance->lock3D, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Chips, NoEngine, ::testing::Values(RK30, RK40),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace blitter3d_test
