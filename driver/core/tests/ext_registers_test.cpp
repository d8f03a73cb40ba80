// What the start-up leaves in the chip's extended registers: the display FIFO
// fields read back as the chip interprets them, RK80's COM port switch, and a
// power-on run of the engine queues.
#include <gtest/gtest.h>

#include <ostream>

#include "driver/core/engine_queue.h"
#include "driver/core/ext_registers.h"
#include "driver/core/hw_globals.h"
#include "driver/core/tests/startup_fixture.h"
#include "platform/registry.h"
#include "sim/startup/engine_queues.h"

namespace core_test {
namespace {

struct Fifo {
    DWORD depth, threshold, high, expire;
    bool operator==(const Fifo&) const = default;
};

struct FifoCase {
    ChipCase chip;
    Fifo iga1;
    Fifo iga2;
};
void PrintTo(const FifoCase& c, std::ostream* os) { *os << c.chip.name; }

DWORD Bits(BYTE value, unsigned first, unsigned last) {
    return (value >> first) & ((1u << (last - first + 1)) - 1);
}

// The FIFO settings as the chip reads them from its registers: each value is
// spread low bits first over the fields, and stored in the units the pipe counts.
Fifo DecodeIga1(const sim::Board& b) {
    const DWORD depth = Bits(b.SR(0x17), 0, 7);
    const DWORD threshold = Bits(b.SR(0x16), 0, 5) | Bits(b.SR(0x16), 7, 7) << 6 | Bits(b.SR(0x57), 2, 2) << 7;
    const DWORD high = Bits(b.SR(0x18), 0, 5) | Bits(b.SR(0x18), 7, 7) << 6;
    const DWORD expire = Bits(b.SR(0x22), 0, 4);
    return {(depth + 1) * 2, threshold * 4, high * 4, expire * 4};
}

Fifo DecodeIga2(const sim::Board& b) {
    const DWORD depth = Bits(b.CR(0x68), 4, 7) | Bits(b.CR(0x94), 7, 7) << 4 | Bits(b.CR(0x95), 7, 7) << 5;
    const DWORD threshold = Bits(b.CR(0x68), 0, 3) | Bits(b.CR(0x95), 4, 6) << 4;
    const DWORD high = Bits(b.CR(0x92), 0, 3) | Bits(b.CR(0x95), 0, 2) << 4;
    const DWORD expire = Bits(b.CR(0x94), 0, 6);
    return {(depth + 1) * 8, threshold * 4, high * 4, expire * 4};
}

class DisplayFifo : public ::testing::TestWithParam<FifoCase> {};

TEST_P(DisplayFifo, RegistersHoldTheChipsSettings) {
    StartedBoard started(BoardFor(GetParam().chip.id));
    ASSERT_NE(started.Start(), nullptr);
    // SR22 keeps five bits of the IGA1 expire time: RK70's and RK80's 160
    // (40 units) reaches the chip as 8 units.
    Fifo iga1 = GetParam().iga1;
    iga1.expire = (iga1.expire / 4 & 0x1F) * 4;
    EXPECT_EQ(DecodeIga1(started.Board()), iga1);
    EXPECT_EQ(DecodeIga2(started.Board()), GetParam().iga2);
}

INSTANTIATE_TEST_SUITE_P(
    Chips, DisplayFifo,
    ::testing::Values(FifoCase{Chips[0], {96, 76, 76, 32}, {96, 80, 80, 128}},
                      FifoCase{Chips[1], {192, 128, 128, 124}, {96, 64, 64, 128}},
                      FifoCase{Chips[2], {192, 128, 128, 124}, {96, 64, 64, 128}},
                      FifoCase{Chips[3], {96, 76, 76, 64}, {96, 76, 76, 128}},
                      FifoCase{Chips[4], {96, 76, 76, 64}, {96, 76, 76, 128}},
                      FifoCase{Chips[5], {192, 152, 152, 64}, {96, 76, 76, 128}},
                      FifoCase{Chips[6], {400, 320, 320, 160}, {128, 64, 64, 32}},
                      FifoCase{Chips[7], {400, 320, 320, 160}, {192, 160, 160, 320}}),
    [](const auto& info) { return std::string(info.param.chip.name); });

TEST(ExtRegisters, RK70FifoFieldsAsTheyLieInTheRegisters) {
    StartedBoard started(BoardFor(CHIP_RK70));
    ASSERT_NE(started.Start(), nullptr);
    EXPECT_EQ(started.Board().SR(0x17), 0xC7);              // 400 / 2 - 1
    EXPECT_EQ(started.Board().SR(0x16) & 0x3F, 0x10);       // 320 / 4 = 0x50: bits 0-5 ...
    EXPECT_EQ(started.Board().SR(0x16) & 0x80, 0x80);       // ... bit 6 in SR16 bit 7
    EXPECT_EQ(started.Board().SR(0x57) & 0x04, 0x00);       // ... bit 7 in SR57 bit 2
}

class ComPortSwitch : public ::testing::TestWithParam<DWORD> {};

// The chip table clears SR78 bit 7 first; the switch then decides it.
TEST_P(ComPortSwitch, DrivesSR78Bit7OnRK80) {
    const DWORD value = GetParam();
    platform::SetRegistryDword(u"Drivers\\Display\\Tamber", u"ComPortSwitch", value);
    StartedBoard started(BoardFor(CHIP_RK80));
    started.Board().Vga().Sequencer().Set(0x78, 0x95);
    ASSERT_NE(started.Start(), nullptr);
    EXPECT_EQ(started.Board().SR(0x78), value ? 0x95 : 0x15);
}

INSTANTIATE_TEST_SUITE_P(Values, ComPortSwitch, ::testing::Values(0u, 1u));

TEST(ExtRegisters, PowerOnProgramsTheSameQueuesWithoutReservingAgain) {
    StartedBoard started(BoardFor(CHIP_RK60));
    Tamber* device = started.Start();
    ASSERT_NE(device, nullptr);
    const DWORD usable = UsableVideoMemory;
    const sim::EngineQueues before = sim::DecodeEngineQueues(started.Board().Mmio().Log());

    InitEngineQueue(device);
    EXPECT_EQ(UsableVideoMemory, usable);
    const sim::EngineQueues after = sim::DecodeEngineQueues(started.Board().Mmio().Log());
    for (unsigned q = 0; q < 2; ++q) {
        SCOPED_TRACE(q);
        EXPECT_EQ(after.queue[q].programmed, 2u);
        EXPECT_EQ(after.queue[q].start, before.queue[q].start);
        EXPECT_EQ(after.queue[q].end, before.queue[q].end);
    }
}

}  // namespace
}  // namespace core_test
