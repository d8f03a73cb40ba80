// The outputs of the simulated chip on their own: register values from the
// chip's tables decoded into which pipe feeds which output and whether it is
// powered; an analog monitor answering on its DDC port only while plugged;
// and the watch that catches a read-modify-write made stale by another thread.
#include <gtest/gtest.h>

#include <ostream>
#include <thread>
#include <vector>

#include "sim/board.h"
#include "sim/i2c/i2c_buses.h"
#include "sim/outputs/crt_monitor.h"
#include "sim/outputs/output_routing.h"
#include "sim/outputs/register_race_watch.h"

namespace {

using sim::outputs::IGA1;
using sim::outputs::IGA2;

struct RegisterValue {
    bool sequencer;
    BYTE index;
    BYTE value;
};

struct PadCase {
    const char* name;
    std::vector<RegisterValue> registers;
    DWORD group;
    bool powered;
    unsigned pipe;
};
void PrintTo(const PadCase& c, std::ostream* os) { *os << c.name; }

// Pad groups 0x1 SR1E 0xC0, 0x2 SR1E 0x30, 0x8 SR2A 0x03, 0x4 SR2A 0x0C; port
// sources 0x1 CR96, 0x2 CR9B, 0x8 CR99, 0x4 CR97, bit 4 each.
const PadCase PadCases[] = {
    {"Group1On", {{true, 0x1E, 0xC0}}, 0x1, true, IGA1},
    {"Group1HalfOnIsOff", {{true, 0x1E, 0x80}}, 0x1, false, IGA1},
    {"Group2OnFromIga2", {{true, 0x1E, 0x30}, {false, 0x9B, 0x10}}, 0x2, true, IGA2},
    {"Group2NotTakenFromGroup1Bits", {{true, 0x1E, 0xC0}, {false, 0x96, 0x10}}, 0x2, false, IGA1},
    {"Group8OnFromIga2", {{true, 0x2A, 0x03}, {false, 0x99, 0x10}}, 0x8, true, IGA2},
    {"Group4On", {{true, 0x2A, 0x0C}, {false, 0x99, 0x10}}, 0x4, true, IGA1},
    {"Group4FromIga2", {{true, 0x2A, 0x0F}, {false, 0x97, 0x10}}, 0x4, true, IGA2},
    {"Group1SourceIgnoresOtherBits", {{true, 0x1E, 0xFF}, {false, 0x96, 0xEF}}, 0x1, true, IGA1},
};

class PadDecode : public ::testing::TestWithParam<PadCase> {};

TEST_P(PadDecode, PowerAndSourceOfTheGroup) {
    const PadCase& c = GetParam();
    sim::Board board;
    for (const RegisterValue& r : c.registers)
        (r.sequencer ? board.Vga().Sequencer() : board.Vga().Crtc()).Set(r.index, r.value);
    const sim::outputs::PadState pad = board.Find<sim::outputs::OutputRouting>()->State().Pad(c.group);
    EXPECT_EQ(pad.group, c.group);
    EXPECT_EQ(pad.powered, c.powered);
    EXPECT_EQ(pad.pipe, c.pipe);
}

INSTANTIATE_TEST_SUITE_P(Cases, PadDecode, ::testing::ValuesIn(PadCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The chipset DAC: CR36 bits 4-5 0 is on, 3 off; SR16 bit 6 feeds it from
// IGA2; lit only while that pipe's timing generator (CR17 bit 7, CR6A bit 6) runs.
TEST(DacDecode, PowerSourceAndPicture) {
    sim::Board board;
    auto& cr = board.Vga().Crtc();
    auto& sr = board.Vga().Sequencer();
    const auto dac = [&] { return board.Find<sim::outputs::OutputRouting>()->State().dac; };
    cr.Set(0x36, 0x30);
    cr.Set(0x17, 0x80);
    EXPECT_FALSE(dac().on);
    cr.Set(0x36, 0x0F);
    EXPECT_TRUE(dac().on);
    EXPECT_EQ(dac().pipe, IGA1);
    EXPECT_TRUE(dac().Lit());
    sr.Set(0x16, 0x40);
    EXPECT_EQ(dac().pipe, IGA2);
    EXPECT_FALSE(dac().Lit());  // IGA2 is stopped
    cr.Set(0x6A, 0x40);
    EXPECT_TRUE(dac().Lit());
    cr.Set(0x36, 0x10);  // standby is not on
    EXPECT_FALSE(dac().on);
}

// CRD2 bits 2-7 and CRFF bits 0-2.
TEST(RoutingDecode, RoutingFieldLinkAndEncoderSources) {
    sim::Board board;
    auto& cr = board.Vga().Crtc();
    cr.Set(0xD2, 0x2B);
    cr.Set(0xFF, 0x05);
    const sim::outputs::RoutingState s = board.Find<sim::outputs::OutputRouting>()->State();
    EXPECT_EQ(s.routing, 0x0A);
    EXPECT_TRUE(s.hdmiLink);
    EXPECT_EQ(s.encoderPipe[0], IGA1);
    EXPECT_EQ(s.encoderPipe[1], IGA2);
}

// The monitor's EEPROM acknowledges its address only while it is plugged in.
TEST(CrtMonitor, AnswersOnItsDdcPortOnlyWhilePlugged) {
    sim::Board board;
    std::vector<BYTE> edid(128, 0x11);
    edid[0] = 0x00;
    edid[1] = 0xFF;
    auto& monitor = board.Attach<sim::outputs::CrtMonitor>(board, BYTE{0x31}, edid);
    sim::i2c::I2CBus& bus = *board.Find<sim::i2c::I2CBuses>()->Port(0x31);
    auto readByte1 = [&] {
        bus.Start();
        const bool ack = bus.WriteByte(0xA0) && bus.WriteByte(1);
        bus.Start();
        const bool readAck = bus.WriteByte(0xA1);
        const BYTE value = readAck ? bus.ReadByte() : 0;
        bus.Stop();
        return ack && readAck ? int(value) : -1;
    };
    EXPECT_EQ(readByte1(), 0xFF);
    monitor.Unplug();
    EXPECT_FALSE(monitor.Plugged());
    EXPECT_EQ(readByte1(), -1);
    EXPECT_FALSE(monitor.Received().has_value());
    edid[1] = 0x22;
    monitor.Plug(edid);
    EXPECT_EQ(readByte1(), 0x22);
    EXPECT_EQ(monitor.DdcPort(), 0x31);
}

// Two threads: one reads SR1E, the other writes it, the first writes back
// what it read changed: the second's write is lost, and the watch says so.
TEST(RegisterRaceWatch, CatchesAWriteBasedOnAStaleRead) {
    sim::Board board;
    auto& watch = board.Attach<sim::outputs::RegisterRaceWatch>(board);
    auto& sr = board.Vga().Sequencer();
    const BYTE read = sr.Read(0x1E);
    std::thread([&] { sr.Write(0x1E, 0x30); }).join();
    sr.Write(0x1E, static_cast<BYTE>(read | 0xC0));

    const std::vector<sim::outputs::LostUpdate> lost = watch.LostUpdates();
    ASSERT_EQ(lost.size(), 1u);
    EXPECT_EQ(lost[0].file, "SR");
    EXPECT_EQ(lost[0].index, 0x1E);
    EXPECT_EQ(lost[0].foreignValue, 0x30);
    EXPECT_EQ(lost[0].written, 0xC0);
    EXPECT_EQ(watch.ThreadsSeen(), 2u);
}

TEST(RegisterRaceWatch, ReadModifyWritesInTurnAreNotLost) {
    sim::Board board;
    auto& watch = board.Attach<sim::outputs::RegisterRaceWatch>(board);
    auto& cr = board.Vga().Crtc();
    cr.Write(0x36, static_cast<BYTE>(cr.Read(0x36) | 0x10));
    std::thread([&] { cr.Write(0x36, static_cast<BYTE>(cr.Read(0x36) | 0x20)); }).join();
    cr.Write(0x36, static_cast<BYTE>(cr.Read(0x36) & ~0x10));
    // A plain write after another thread's write is no lost update either.
    std::thread([&] { cr.Write(0x36, 0x01); }).join();
    cr.Write(0x36, 0x02);
    EXPECT_TRUE(watch.LostUpdates().empty());
    EXPECT_EQ(cr.Get(0x36), 0x02);
}

}  // namespace
