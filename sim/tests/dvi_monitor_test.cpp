// Digital monitors on the simulated board on their own: the integrated TMDS
// encoder's enable bits decoded from the chip's registers, a DVI monitor lit
// only while its link runs and its pad group is powered, and the transmitter
// models' receiver sense and reset pulses as a driver would drive them.
#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "sim/board.h"
#include "sim/i2c/i2c_buses.h"
#include "sim/i2c/tmds_transmitters.h"
#include "sim/outputs/dvi_monitor.h"
#include "sim/outputs/output_routing.h"

namespace {

struct TmdsCase {
    const char* name;
    BYTE cr6a, cr91;
    bool on;
};
void PrintTo(const TmdsCase& c, std::ostream* os) { *os << c.name; }

// The encoder runs while CR6A bit 3 is set and CR91 bit 7 is clear.
class IntegratedTmdsDecode : public ::testing::TestWithParam<TmdsCase> {};

TEST_P(IntegratedTmdsDecode, LinkFollowsItsEnableBits) {
    const TmdsCase& c = GetParam();
    sim::Board board({.chipId = 0x3157});  // RK20
    board.Vga().Crtc().Set(0x6A, c.cr6a);
    board.Vga().Crtc().Set(0x91, c.cr91);
    EXPECT_EQ(sim::outputs::IntegratedTmds(board).LinkOn(), c.on);
}

INSTANTIATE_TEST_SUITE_P(Cases, IntegratedTmdsDecode,
                         ::testing::Values(TmdsCase{"On", 0x08, 0x00, true}, TmdsCase{"OnBesideOtherBits", 0xC8, 0x7F, true},
                                           TmdsCase{"NotEnabled", 0xF7, 0x00, false},
                                           TmdsCase{"TransmitterOff", 0x08, 0x80, false}),
                         [](const auto& info) { return std::string(info.param.name); });

std::vector<BYTE> Edid() {
    std::vector<BYTE> edid(128, 0);
    const BYTE header[8] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
    for (int i = 0; i < 8; ++i) edid[i] = header[i];
    return edid;
}

TEST(DviMonitor, LitOnlyWithLinkPadPowerAndARunningPipe) {
    sim::Board board;
    auto& link = board.Attach<sim::outputs::IntegratedTmds>(board);
    auto& monitor = board.Attach<sim::outputs::DviMonitor>(board, link, BYTE{0x3D}, DWORD{0x8}, Edid());
    auto& cr = board.Vga().Crtc();
    auto& sr = board.Vga().Sequencer();
    cr.Set(0x6A, 0x48);  // IGA2 runs, the encoder is enabled
    EXPECT_FALSE(monitor.Received().has_value()) << "pad group 0x8 is unpowered";
    sr.Set(0x2A, 0x03);
    EXPECT_FALSE(monitor.Received().has_value()) << "group 0x8 is fed by IGA1, which is stopped";
    cr.Set(0x99, 0x10);
    ASSERT_TRUE(monitor.Received().has_value());
    EXPECT_EQ(monitor.Received()->pipe, sim::outputs::IGA2);
    monitor.Unplug();
    EXPECT_FALSE(monitor.Received().has_value());
    monitor.Plug();
    cr.Set(0x91, 0x80);
    EXPECT_FALSE(monitor.Received().has_value()) << "the encoder's transmitter is off";
}

// A receiver plugged into the transmitter's link shows in register 0x09 bit 2
// while the link runs; the monitor's plugging drives it.
TEST(SenseTransmitter, ReceiverSenseWhileTheLinkRuns) {
    sim::Board board;
    auto& bus = *board.Find<sim::i2c::I2CBuses>()->Port(0x31);
    auto& transmitter = bus.Attach<sim::i2c::SenseTransmitter>(BYTE{0x10}, BYTE{0x92});
    auto& monitor = board.Attach<sim::outputs::DviMonitor>(board, transmitter, BYTE{0x31}, DWORD{0x2}, Edid());
    auto read09 = [&] {
        bus.Start();
        bus.WriteByte(0x10);
        bus.WriteByte(0x09);
        bus.Start();
        bus.WriteByte(0x11);
        const BYTE value = bus.ReadByte();
        bus.Stop();
        return value;
    };
    auto write08 = [&](BYTE value) {
        bus.Start();
        bus.WriteByte(0x10);
        bus.WriteByte(0x08);
        bus.WriteByte(value);
        bus.Stop();
    };
    EXPECT_EQ(read09() & 0x04, 0) << "the link is stopped";
    write08(0x3B);
    EXPECT_EQ(read09() & 0x04, 0x04);
    EXPECT_TRUE(transmitter.LinkOn());
    monitor.Unplug();
    EXPECT_EQ(read09() & 0x04, 0);
    write08(0x3A);
    EXPECT_FALSE(transmitter.LinkOn());
}

}  // namespace
