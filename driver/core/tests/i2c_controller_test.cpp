// The hardware I2C controller against the simulated one: the bytes the
// device saw and returned, and the bounded failure of a controller or bus
// that never finishes a step.
#include <gtest/gtest.h>

#include "driver/core/i2c.h"
#include "driver/core/regs/i2c_regs.h"
#include "i2c_board.h"

using i2c_test::I2CBoard;
using sim::i2c::EdidEeprom;
using sim::i2c::I2CTransfer;

namespace {

std::vector<BYTE> Pattern(size_t size) {
    std::vector<BYTE> bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<BYTE>(i * 13 + 1);
    return bytes;
}

class HwI2CTest : public testing::Test {
protected:
    I2CBoard board;
    sim::i2c::I2CBus& Bus() { return board.Controller().Bus(); }
};

TEST_F(HwI2CTest, ReadByteAddressesTheRegisterThenReadsAfterARepeatedStart) {
    const auto contents = Pattern(256);
    Bus().Attach<EdidEeprom>(contents);
    EXPECT_EQ(HwI2CReadByte(0xA0, 0x12), contents[0x12]);
    EXPECT_EQ(Bus().Transfers(), (std::vector<I2CTransfer>{{0xA0, true, {0x12}}, {0xA1, true, {contents[0x12]}}}));
    EXPECT_EQ(Bus().Stops(), 1u);
    EXPECT_EQ(board.Board().MmioLatch(i2c_regs::HW_ENABLE) & 1, 1u);
    EXPECT_EQ(board.Board().Mmio().Peek(i2c_regs::HW_CONFIG) & 0x03800000, 0x00800000u);
    EXPECT_EQ(board.Controller().ResetPulses(), 0u);
}

TEST_F(HwI2CTest, BlockReadPutsByteIAtFirstPlusI) {
    const auto contents = Pattern(256);
    Bus().Attach<EdidEeprom>(contents);
    std::vector<BYTE> buffer(256, 0xEE);
    HwI2CReadBlock(0xA0, 0x80, 128, buffer.data());
    for (int i = 0; i < 0x80; ++i) EXPECT_EQ(buffer[i], 0xEE) << i;
    for (int i = 0x80; i < 0x100; ++i) EXPECT_EQ(buffer[i], contents[i]) << i;
}

TEST_F(HwI2CTest, WriteByteSendsAddressAndByteWithoutAStop) {
    EdidEeprom& eeprom = Bus().Attach<EdidEeprom>(Pattern(512));
    HwI2CWriteByte(0x60, 1);
    EXPECT_EQ(Bus().Transfers(), (std::vector<I2CTransfer>{{0x60, true, {0x01}}}));
    EXPECT_EQ(Bus().Stops(), 0u);
    EXPECT_EQ(eeprom.Segment(), 1);
}

TEST_F(HwI2CTest, AbsentDeviceReadsTheFloatingBus) {
    // The controller reports no acknowledge: it finishes every step, and the
    // byte is what an undriven SDA gives.
    EXPECT_EQ(HwI2CReadByte(0xA0, 0), 0xFF);
    EXPECT_EQ(board.Controller().ResetPulses(), 0u);
}

TEST_F(HwI2CTest, StuckControllerFailsWithinItsWaitAndIsReset) {
    const auto contents = Pattern(256);
    Bus().Attach<EdidEeprom>(contents);
    board.Controller().SetStuck(true);
    const DWORD before = GetTickCount();
    EXPECT_EQ(HwI2CReadByte(0xA0, 0x10), 0);
    const DWORD elapsed = GetTickCount() - before;
    // The first wait fails after five 5 ms sleeps; the waits after it are skipped.
    EXPECT_EQ(elapsed, 25u);
    EXPECT_EQ(board.Controller().ResetPulses(), 1u);
    board.Controller().SetStuck(false);
    EXPECT_EQ(HwI2CReadByte(0xA0, 0x10), contents[0x10]);
}

TEST_F(HwI2CTest, StuckControllerCostsABlockReadThreeWaitsNotOnePerByte) {
    Bus().Attach<EdidEeprom>(Pattern(256));
    board.Controller().SetStuck(true);
    std::vector<BYTE> buffer(256);
    const DWORD before = GetTickCount();
    HwI2CReadBlock(0xA0, 0, 256, buffer.data());
    const DWORD elapsed = GetTickCount() - before;
    EXPECT_EQ(elapsed, 75u);  // addressing, first byte, stop; one wait per byte would be 12.8 s
    EXPECT_EQ(board.Controller().ResetPulses(), 1u);
}

TEST_F(HwI2CTest, SdaHeldLowKeepsTheStartFromFinishing) {
    const auto contents = Pattern(256);
    Bus().Attach<EdidEeprom>(contents);
    Bus().HoldSdaLow(true);
    EXPECT_EQ(HwI2CReadByte(0xA0, 0x20), 0);
    EXPECT_TRUE(Bus().Transfers().empty());
    EXPECT_EQ(board.Controller().ResetPulses(), 1u);
    Bus().HoldSdaLow(false);
    EXPECT_EQ(HwI2CReadByte(0xA0, 0x20), contents[0x20]);
}

TEST_F(HwI2CTest, DisabledControllerDoesNothingUntilTheDriverEnablesIt) {
    // Each read enables the controller first: a cleared enable bit is set again.
    const auto contents = Pattern(256);
    Bus().Attach<EdidEeprom>(contents);
    board.Board().Mmio().Poke(i2c_regs::HW_ENABLE, 0);
    EXPECT_EQ(HwI2CReadByte(0xA0, 0x30), contents[0x30]);
}

}  // namespace
