// The output poll pass and its thread: plug changes on active integrated HDMI
// outputs and external transmitters, seen through the hot-plug registers, and
// the thread started once, only for boards with HDMI or DisplayPort records.
#include <gtest/gtest.h>

#include <vector>

#include "driver/display/display_engine.h"
#include "driver/display/output_poll.h"
#include "driver/display/tests/edid_corpus.h"
#include "driver/display/tests/output_board.h"
#include "platform/threads.h"
#include "sim/i2c/i2c_buses.h"
#include "sim/i2c/i2c_devices.h"

namespace output_test {
namespace {

using display_test::RK80;

constexpr DWORD NO_SINK = 0x80000000;
constexpr DWORD SINK = 0x40000000;

// CRT1, LCD1 on pad group 0x8 and the integrated HDMI on group 0x1, all on.
class IntegratedHdmi : public ::testing::Test {
protected:
    IntegratedHdmi() : board_(RK80) {
        AddCrt(0);
        AddLcd(LCD_KIND_CHIPSET_LVDS, 0x8, 0x8);
        AddHdmi(HDMI_KIND_INTEGRATED, 0x1, 0x1);
        AddDvi(DVI_KIND_INTEGRATED_HDMI, 0, 0, 0);  // the HDMI connector's DVI twin
        ConnectedDevices = SupportedDevices = 0x1B;
        board_.Board().Find<sim::i2c::I2CBuses>()->Controller()->Bus().Attach<sim::i2c::EdidEeprom>(
            edid_corpus::Read(CorpusFile("d-00002d99eefd.bin")));
        SetActiveOutputDevices(0x13);
    }
    void Hotplug(DWORD state, DWORD watch) {
        board_.Board().Mmio().Poke(0xC730, state);
        board_.Board().Mmio().Poke(0x1280, watch);
    }
    bool HdmiLit() { return board_.Routing().Pad(0x1).powered; }

    OutputBoard board_;
};

TEST_F(IntegratedHdmi, UnpluggedSinkSwitchesOnlyThatOutputOff) {
    ASSERT_TRUE(HdmiLit());
    Hotplug(NO_SINK, 0);  // also when nothing reported a plug

    OutputPollPass();

    EXPECT_FALSE(HdmiLit());
    EXPECT_TRUE(board_.Routing().Pad(0x8).powered);
    EXPECT_TRUE(board_.Routing().dac.Lit());
}

TEST_F(IntegratedHdmi, PluggedSinkIsReadAndBroughtUp) {
    Hotplug(NO_SINK, 0);
    OutputPollPass();
    ASSERT_FALSE(HdmiLit());
    ActiveDevices |= 0x8;  // the DVI twin, which an HDMI sink takes over
    board_.Board().Mmio().Poke(0xC280, 0x2);
    Hotplug(SINK, 0x800);

    OutputPollPass();

    EXPECT_TRUE(HdmiLit());
    EXPECT_EQ(ActiveDevices & 0x8, 0u);
    EXPECT_EQ(board_.Board().Mmio().Peek(0xC280) & 0x2, 0u);
    EXPECT_STREQ(HdmiDevices[0].monitor.name, "K3-2");
    ASSERT_NE(MonitorModeList, nullptr);
    EXPECT_EQ(MonitorModeList->deviceMask, HDMI_BIT);
}

// A DVI sink on the HDMI connector: the DVI twin becomes active instead, and
// the same pass brings it up and reads the sink's EDID for it.
TEST_F(IntegratedHdmi, DviSinkHandsTheConnectorToTheDviTwin) {
    Hotplug(NO_SINK, 0);
    OutputPollPass();
    HdmiDevices[0].sinkType = HDMI_SINK_DVI;
    Hotplug(SINK, 0x800);

    OutputPollPass();

    EXPECT_EQ(ActiveDevices & 0x18, 0x18u);
    EXPECT_FALSE(HdmiLit());
    bool dviNode = false;
    for (const MonitorModes* m = MonitorModeList; m; m = m->next) dviNode = dviNode || m->deviceMask == DVI_BIT;
    EXPECT_TRUE(dviNode);
    EXPECT_STREQ(DviDevices[0].monitor.name, "K3-2");
}

TEST_F(IntegratedHdmi, InactiveOutputsAreNotPolled) {
    SetActiveOutputDevices(0x3);
    Hotplug(SINK, 0x800);
    board_.Board().Mmio().Log().Clear();

    OutputPollPass();

    EXPECT_EQ(board_.Board().Mmio().Log().Size(), 0u);
    EXPECT_FALSE(HdmiLit());
}

// A transmitter that lost its receiver is powered down and the sense bit is
// waited for, at most 200 reads.
TEST(TransmitterPoll, LostReceiverPowersTheTransmitterDown) {
    OutputBoard board(RK80);
    auto& transmitter =
        board.Board().Find<sim::i2c::I2CBuses>()->Port(0x31)->Attach<sim::i2c::RegisterDevice>(BYTE{0x72});
    transmitter.Set(0x42, 0x00);  // no receiver
    transmitter.Set(0xC5, 0x10);  // the sense bit never settles
    AddHdmi(HDMI_KIND_TRANSMITTER, 0, 0);
    HdmiDevices[0].i2cPort = 0x31;
    HdmiDevices[0].i2cAddress = 0x72;
    ActiveDevices = HDMI_BIT;

    OutputPollPass();

    EXPECT_EQ(transmitter.Get(0x41), 0x50);
    size_t senseReads = 0;
    for (const auto& a : transmitter.Accesses())
        if (!a.write && a.reg == 0xC5) ++senseReads;
    EXPECT_EQ(senseReads, 200u);
}

TEST(OutputPollThread, StartsOnceAndOnlyWithHdmiOrDisplayPortRecords) {
    OutputBoard board(RK80);
    AddCrt(0);
    const unsigned before = platform::RunningThreadCount();
    SetupOutputDevices();
    EXPECT_EQ(platform::RunningThreadCount(), before);
    EXPECT_EQ(board.Board().Mmio().Peek(0x1280) & 0x800, 0u);

    AddDp(DP_KIND_DP1, 0, 0x10);
    SetupOutputDevices();
    SetupOutputDevices();

    EXPECT_EQ(platform::RunningThreadCount(), before + 1);
    EXPECT_EQ(board.Board().Mmio().Peek(0x1280) & 0x800, 0x800u);
}

TEST(GrowToLargestTiming, TakesTheLargestWidthAndHeightEachOnItsOwn) {
    TimingNode b{1600, 1200, 60, 0, 0, 0, nullptr};
    TimingNode a{1920, 1080, 60, 0, 0, 0, &b};
    DWORD width = 640, height = 480;
    EXPECT_TRUE(GrowToLargestTiming(&a, &width, &height));
    EXPECT_EQ(width, 1920u);
    EXPECT_EQ(height, 1200u);
    EXPECT_FALSE(GrowToLargestTiming(nullptr, &width, &height));
}

}  // namespace
}  // namespace output_test
