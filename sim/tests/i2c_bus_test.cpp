// The simulated I2C buses on their own: the port registers' bit layouts as the
// chip's documentation gives them, and the line protocol driven by hand.
#include <gtest/gtest.h>

#include <ostream>

#include "sim/board.h"
#include "sim/i2c/i2c_buses.h"
#include "sim/i2c/i2c_devices.h"

namespace {

using sim::i2c::I2CBus;
using sim::i2c::I2CTransfer;
using sim::i2c::RegisterDevice;

struct LayoutCase {
    BYTE port;
    BYTE written;
    bool scl, sda;  // line levels that follow
};
void PrintTo(const LayoutCase& v, std::ostream* os) {
    *os << "SR" << std::hex << int(v.port) << " = 0x" << int(v.written);
}

class PortLayoutTest : public testing::TestWithParam<LayoutCase> {};

TEST_P(PortLayoutTest, WrittenBitsDriveTheLinesAndReadsShowThem) {
    sim::Board board;
    sim::IndexedRegisterFile& sr = board.Vga().Sequencer();
    const LayoutCase& c = GetParam();
    sr.Write(c.port, c.written);
    I2CBus& bus = *board.Find<sim::i2c::I2CBuses>()->Port(c.port);
    EXPECT_EQ(bus.Scl(), c.scl);
    EXPECT_EQ(bus.Sda(), c.sda);
    // Bit 3 reads SCL, bit 2 SDA; the other bits read as written.
    EXPECT_EQ(sr.Read(c.port), (c.written & 0xF3) | (c.scl ? 0x08 : 0) | (c.sda ? 0x04 : 0));
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, PortLayoutTest,
    testing::Values(
        // 0x2C, 0x3D, 0x25: bit 7 SCL enable, bit 5 SCL level, bit 6 SDA enable, bit 4 SDA level.
        LayoutCase{0x2C, 0x00, true, true}, LayoutCase{0x2C, 0x80, false, true}, LayoutCase{0x2C, 0xA0, true, true},
        LayoutCase{0x3D, 0x40, true, false}, LayoutCase{0x3D, 0x50, true, true}, LayoutCase{0x25, 0xC0, false, false},
        LayoutCase{0x25, 0x30, true, true}, LayoutCase{0x25, 0x0C, true, true},
        // 0x31, 0x26: bit 0 enables the port, bit 5 SCL level, bit 4 SDA level.
        LayoutCase{0x31, 0x00, true, true}, LayoutCase{0x31, 0x01, false, false}, LayoutCase{0x31, 0x21, true, false},
        LayoutCase{0x26, 0x11, false, true}, LayoutCase{0x26, 0x31, true, true}, LayoutCase{0x26, 0x30, true, true}));

// A master that drives the lines by hand, bit by bit.
class HandMaster {
public:
    explicit HandMaster(I2CBus& bus) : bus_(bus) {}
    void Start() {
        Lines(true, true);
        Lines(true, false);
        Lines(false, false);
    }
    void Stop() {
        Lines(false, false);
        Lines(true, false);
        Lines(true, true);
    }
    bool Send(BYTE value) {
        for (int bit = 7; bit >= 0; --bit) Clock((value >> bit) & 1);
        return !Clock(true);
    }
    BYTE Receive(bool ack) {
        BYTE value = 0;
        for (int i = 0; i < 8; ++i) value = static_cast<BYTE>(value << 1 | Clock(true));
        Clock(!ack);
        return value;
    }

private:
    void Lines(bool scl, bool sda) { bus_.Drive(scl, sda); }
    // One clock with SDA set while SCL is low; returns the line sampled high.
    bool Clock(bool sda) {
        Lines(false, sda);
        Lines(true, sda);
        const bool level = bus_.Sda();
        Lines(false, sda);
        return level;
    }
    I2CBus& bus_;
};

TEST(I2CBusProtocol, WriteThenRepeatedStartReadByHand) {
    sim::Board board;
    I2CBus& bus = *board.Find<sim::i2c::I2CBuses>()->Port(0x31);
    RegisterDevice& device = bus.Attach<RegisterDevice>(0x80);
    device.Set(0x03, 0x5C);
    device.Set(0x04, 0xA7);
    HandMaster master(bus);

    master.Start();
    EXPECT_TRUE(master.Send(0x80));
    EXPECT_TRUE(master.Send(0x10));
    EXPECT_TRUE(master.Send(0x33));
    master.Stop();
    EXPECT_EQ(device.Get(0x10), 0x33);

    master.Start();
    EXPECT_TRUE(master.Send(0x80));
    EXPECT_TRUE(master.Send(0x03));
    master.Start();  // repeated start
    EXPECT_TRUE(master.Send(0x81));
    EXPECT_EQ(master.Receive(true), 0x5C);
    EXPECT_EQ(master.Receive(false), 0xA7);
    master.Stop();

    EXPECT_FALSE(master.Send(0x00));  // after the stop nobody listens
    EXPECT_EQ(bus.Transfers(), (std::vector<I2CTransfer>{
                                   {0x80, true, {0x10, 0x33}}, {0x80, true, {0x03}}, {0x81, true, {0x5C, 0xA7}}}));
}

TEST(I2CBusProtocol, NobodyAcknowledgesAnAddressWithoutADevice) {
    sim::Board board;
    I2CBus& bus = *board.Find<sim::i2c::I2CBuses>()->Port(0x2C);
    HandMaster master(bus);
    master.Start();
    EXPECT_FALSE(master.Send(0xA0));
    master.Stop();
    EXPECT_EQ(bus.Transfers(), (std::vector<I2CTransfer>{{0xA0, false, {}}}));
}

TEST(I2CBuses, OnlyTheRk80HasTheHardwareController) {
    sim::Board rk80(sim::BoardConfig{.chipId = 0x7122});
    sim::Board rk50(sim::BoardConfig{.chipId = 0x3371});
    EXPECT_NE(rk80.Find<sim::i2c::I2CBuses>()->Controller(), nullptr);
    EXPECT_EQ(rk50.Find<sim::i2c::I2CBuses>()->Controller(), nullptr);
}

}  // namespace
