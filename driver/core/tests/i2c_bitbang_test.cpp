// Bit-banged I2C against the simulated buses: what the devices saw, on both
// port layouts, with devices that do not answer and lines held low.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>

#include "driver/core/i2c.h"
#include "driver/core/regs/i2c_regs.h"
#include "i2c_board.h"

using i2c_test::I2CBoard;
using sim::i2c::EdidEeprom;
using sim::i2c::I2CTransfer;
using sim::i2c::RegisterDevice;

namespace {

// Calls the driver's I2C functions on a simulated board and checks both what they return and which
// transfers the bus recorded. Each test builds its own board, attaches devices to a port's bus and
// then reads or writes by port, device address and register. A failed read returns 0xFF, so
// registers are preset to other values, and a write, which returns nothing, is judged by the
// device or the transfer list. The address 0x40 is the write form; reads show up on the bus as
// 0x41.
constexpr BYTE kEncoder = 0x40;

class I2CPortTest : public testing::TestWithParam<BYTE> {
protected:
    I2CBoard board;
};

// A register read takes two transfers, one that sends the register number to 0x40 and one that
// fetches the byte from 0x41; a write takes one.
TEST_P(I2CPortTest, ReadAndWriteReachTheDeviceAndReleaseThePort) {
    const BYTE port = GetParam();
    RegisterDevice& device = board.Port(port).Attach<RegisterDevice>(kEncoder);
    device.Set(0x1B, 0x50);

    EXPECT_EQ(I2CReadByte(port, kEncoder, 0x1B), 0x50);
    I2CWriteByte(port, kEncoder, 0x0E, 0xA5);
    EXPECT_EQ(device.Get(0x0E), 0xA5);
    EXPECT_EQ(board.Port(port).Transfers(), (std::vector<I2CTransfer>{{0x40, true, {0x1B}},
                                                                        {0x41, true, {0x50}},
                                                                        {0x40, true, {0x0E, 0xA5}}}));
    // Three transfers but two stops: the read goes from its write phase to its read phase without
    // a stop in between.
    EXPECT_EQ(board.Port(port).Stops(), 2u);
    // Released: both lines float high and the chip drives neither.
    const BYTE value = board.Board().SR(port);
    // The two port layouts release the bus through different bits: one has an enable for each
    // line, the other a single enable for the port.
    const BYTE drivers = i2c_regs::HasLineEnables(port) ? i2c_regs::SCL_ENABLE | i2c_regs::SDA_ENABLE
                                                        : i2c_regs::PORT_ENABLE;
    EXPECT_EQ(value & drivers, 0);
    EXPECT_TRUE(board.Port(port).Scl());
    EXPECT_TRUE(board.Port(port).Sda());
}

TEST_P(I2CPortTest, BlockReadReadsTheEepromByteAtTheRegister) {
    const BYTE port = GetParam();
    std::vector<BYTE> contents(256);
    // Since 7 is odd, the 256 values are all different, so a read from the wrong offset cannot
    // match. Offsets 0, 200 and 255 hold 3, 123 and 252.
    for (int i = 0; i < 256; ++i) contents[i] = static_cast<BYTE>(i * 7 + 3);
    board.Port(port).Attach<EdidEeprom>(contents);
    EXPECT_EQ(I2CReadBlock(port, 0xA0, 0), contents[0]);
    EXPECT_EQ(I2CReadBlock(port, 0xA0, 200), contents[200]);
    EXPECT_EQ(I2CReadBlock(port, 0xA0, 255), contents[255]);
}

INSTANTIATE_TEST_SUITE_P(Ports, I2CPortTest, testing::ValuesIn(i2c_regs::PORTS),
                         [](const testing::TestParamInfo<BYTE>& p) {
                             char name[8];
                             std::snprintf(name, sizeof name, "SR%02X", p.param);
                             return std::string(name);
                         });

// The read phase is tried even though the register number was never acknowledged, which gives 20
// attempts at 0x40 and then 20 at 0x41.
TEST(I2CBitBang, AbsentDeviceReadsFFAfterTwentyAttemptsPerPhase) {
    I2CBoard board;
    EXPECT_EQ(I2CReadByte(0x2C, kEncoder, 0x1B), 0xFF);
    const auto transfers = board.Port(0x2C).Transfers();
    ASSERT_EQ(transfers.size(), 40u);
    for (int i = 0; i < 40; ++i) {
        EXPECT_EQ(transfers[i].address, i < 20 ? 0x40 : 0x41);
        EXPECT_FALSE(transfers[i].acknowledged);
    }
}

// With no acknowledged address there is no second phase, hence 20 transfers and not 40.
TEST(I2CBitBang, WriteToAnAbsentDeviceStopsAfterTwentyAttempts) {
    I2CBoard board;
    I2CWriteByte(0x31, kEncoder, 0x0E, 0x12);
    EXPECT_EQ(board.Port(0x31).Transfers().size(), 20u);
}

TEST(I2CBitBang, DeviceThatStopsAnsweringFailsAndWorksAgainWhenItAnswers) {
    I2CBoard board;
    RegisterDevice& device = board.Port(0x31).Attach<RegisterDevice>(kEncoder);
    device.Set(0x02, 0x92);
    device.SetAnswering(false);
    EXPECT_EQ(I2CReadByte(0x31, kEncoder, 0x02), 0xFF);
    device.SetAnswering(true);
    EXPECT_EQ(I2CReadByte(0x31, kEncoder, 0x02), 0x92);
}

struct StuckCase {
    const char* name;
    bool sda;
};
void PrintTo(const StuckCase& v, std::ostream* os) {
    *os << v.name;
}

class I2CStuckLineTest : public testing::TestWithParam<StuckCase> {};

// Either line held low must make the calls give up before an address gets onto the bus, and
// letting go must be enough for the next read to work.
TEST_P(I2CStuckLineTest, ReadFailsWithoutTransfersAndTheBusRecovers) {
    I2CBoard board;
    RegisterDevice& device = board.Port(0x26).Attach<RegisterDevice>(kEncoder);
    device.Set(0x1C, 0x3C);
    auto hold = [&](bool on) {
        if (GetParam().sda)
            board.Port(0x26).HoldSdaLow(on);
        else
            board.Port(0x26).HoldSclLow(on);
    };
    hold(true);
    EXPECT_EQ(I2CReadByte(0x26, kEncoder, 0x1C), 0xFF);
    EXPECT_EQ(I2CReadBlock(0x26, kEncoder, 0x1C), 0xFF);  // its stop retries are bounded
    // Had this write got through, the register would hold 0x00 and the reads after the release
    // would not find 0x3C.
    I2CWriteByte(0x26, kEncoder, 0x1C, 0x00);
    EXPECT_TRUE(board.Port(0x26).Transfers().empty());
    hold(false);
    EXPECT_EQ(I2CReadByte(0x26, kEncoder, 0x1C), 0x3C);
    EXPECT_EQ(I2CReadBlock(0x26, kEncoder, 0x1C), 0x3C);
}

INSTANTIATE_TEST_SUITE_P(Lines, I2CStuckLineTest, testing::Values(StuckCase{"SdaLow", true}, StuckCase{"SclLow", false}),
                         [](const testing::TestParamInfo<StuckCase>& p) { return std::string(p.param.name); });

TEST(I2CBitBang, PortThatIsNoI2CPortIsNotTouched) {
    I2CBoard board;
    // The log already holds writes from setting up the board; after this, one entry would mean
    // that a refused port was still written to.
    board.Board().Mmio().Log().Clear();
    EXPECT_EQ(I2CReadByte(0x00, kEncoder, 0x00), 0xFF);
    I2CWriteByte(0x1A, kEncoder, 0x00, 0x00);
    EXPECT_EQ(board.Board().Mmio().Log().Size(), 0u);
}

// One set of devices on the bus and the address the search must return, where 0 stands for nothing
// found.
struct EdidAddressCase {
    const char* name;
    std::vector<BYTE> eepromAddresses;  // EEPROMs holding an EDID header
    bool registerDeviceAtA0;
    BYTE expected;
};
void PrintTo(const EdidAddressCase& v, std::ostream* os) {
    *os << v.name;
}

class FindEdidAddressTest : public testing::TestWithParam<EdidAddressCase> {};

// A device that merely acknowledges is not enough. In NoEdidAtA0 a register device sits at 0xA0
// without the header, and the search has to go on to 0xA6.
TEST_P(FindEdidAddressTest, FindsTheFirstAddressAnsweringTheHeader) {
    I2CBoard board;
    const std::vector<BYTE> edid = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x4C, 0x2D};
    if (GetParam().registerDeviceAtA0) board.Port(0x3D).Attach<RegisterDevice>(0xA0);
    // Attached in the order listed. A0BeforeA2 lists 0xA2 first and still expects 0xA0, so the
    // result follows the search order, not the order of attachment.
    for (BYTE address : GetParam().eepromAddresses) board.Port(0x3D).Attach<EdidEeprom>(edid, address, false);
    EXPECT_EQ(FindEdidAddress(0x3D), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Eeproms, FindEdidAddressTest,
    testing::Values(EdidAddressCase{"At A0", {0xA0}, false, 0xA0}, EdidAddressCase{"OnlyAtA2", {0xA2}, false, 0xA2},
                    EdidAddressCase{"OnlyAtA6", {0xA6}, false, 0xA6},
                    EdidAddressCase{"A0BeforeA2", {0xA2, 0xA0}, false, 0xA0},
                    EdidAddressCase{"NoEdidAtA0", {0xA6}, true, 0xA6}, EdidAddressCase{"None", {}, false, 0}),
    [](const testing::TestParamInfo<EdidAddressCase>& p) {
        std::string name = p.param.name;
        // GoogleTest allows no spaces in test names, so "At A0" becomes AtA0.
        name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
        return name;
    });

}  // namespace
