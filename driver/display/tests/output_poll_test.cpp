// The output poll pass and its thread: plug changes on active integrated HDMI
// outputs and external transmitters, seen through the hot-plug registers, and
// the thread started once, only for boards with HDMI or DisplayPort records.
#include <gtest/gtest.h>

#include <vector>

#include "driver/core/regs/hdmi_regs.h"
#include "driver/display/display_engine.h"
#include "driver/display/mode_table.h"
#include "driver/display/output_poll.h"
#include "driver/display/tests/edid_corpus.h"
#include "driver/display/tests/output_board.h"
#include "platform/threads.h"
#include "sim/i2c/i2c_buses.h"
#include "sim/i2c/i2c_devices.h"
#include "sim/outputs/hdmi_monitor.h"

namespace output_test {
namespace {

using display_test::RK80;

const char* const kHdmiSink = "d-00002d99eefd.bin";  // "K3-2", CTA-861 with the HDMI vendor block
const char* const kDviSink = "d-000612d8723b.bin";   // "DELL U2212HM", no extension

std::vector<BYTE> Edid(const char* name) {
    return edid_corpus::Read(CorpusFile(name));
}

// CRT1, LCD1 on pad group 0x8, and the integrated HDMI with its DVI twin as
// the probe makes them, an HDMI monitor behind it; CRT1, LCD1 and HDMI1 on at
// 640 x 480, the HDMI's format.
class IntegratedHdmi : public ::testing::Test {
protected:
    IntegratedHdmi() : board_(RK80) {
        platform::SetClockSpeedup(100);  // the encoder's start-up wait
        sim::Board& b = board_.Board();
        monitor_ = &b.Attach<sim::outputs::HdmiMonitor>(b, *b.Find<sim::outputs::IntegratedHdmiEncoder>(),
                                                         Edid(kHdmiSink));
        AddCrt(0);
        AddLcd(LCD_KIND_CHIPSET_LVDS, 0x8, 0x8);
        InitHdmi();
        UseMode(1);
        DetectOutputDevices(HDMI_BIT);
        SetHdmiInfo();
        ConnectedDevices |= 0x3;
        SupportedDevices |= 0x3;
        SetActiveOutputDevices(0x13);
    }
    ~IntegratedHdmi() override {
        SetActiveOutputDevices(CRT_BIT);  // the audio clock thread ends with the output
        platform::SetClockSpeedup(1);
    }
    static void UseMode(DWORD row) {
        const ModeTimingRow& r = ModeTimingTable[row];
        DisplayModeNum = row;
        ModeTimingId = r.code;
        ModeWidth = r.width;
        ModeHeight = r.height;
        ModeBpp = r.bpp;
        ModeRefresh = r.refresh;
    }
    bool HdmiLit() { return monitor_->Received().has_value(); }

    OutputBoard board_;
    sim::outputs::HdmiMonitor* monitor_ = nullptr;
};

TEST_F(IntegratedHdmi, UnpluggedSinkGoesDarkAndLeavesTheActiveSetAtItsDetection) {
    ASSERT_TRUE(HdmiLit());
    monitor_->Unplug();

    OutputPollPass();

    EXPECT_FALSE(HdmiLit());
    EXPECT_TRUE(board_.Routing().Pad(0x8).powered);
    EXPECT_TRUE(board_.Routing().dac.Lit());
    EXPECT_EQ(ActiveDevices & HDMI_BIT, HDMI_BIT);
    DetectOutputDevices(HDMI_BIT);
    EXPECT_EQ(ActiveDevices & HDMI_BIT, 0u);
    EXPECT_EQ(ConnectedDevices & HDMI_BIT, 0u);
}

TEST_F(IntegratedHdmi, PluggedSinkIsReadAndBroughtUp) {
    monitor_->Unplug();
    OutputPollPass();
    ASSERT_FALSE(HdmiLit());
    ActiveDevices |= DVI_BIT;  // the DVI twin, which an HDMI sink takes over
    monitor_->Plug();

    OutputPollPass();

    const auto received = monitor_->Received();
    ASSERT_TRUE(received.has_value());
    EXPECT_FALSE(received->dviSignalling);
    EXPECT_EQ(ActiveDevices & DVI_BIT, 0u);
    EXPECT_STREQ(HdmiDevices[0].monitor.name, "K3-2");
    ASSERT_NE(MonitorModeList, nullptr);
    EXPECT_EQ(MonitorModeList->deviceMask, HDMI_BIT);
}

// A DVI sink on the HDMI connector: the DVI twin becomes active instead, and
// the same pass brings it up in DVI signalling and reads the sink's EDID for it.
TEST_F(IntegratedHdmi, DviSinkHandsTheConnectorToTheDviTwin) {
    monitor_->Unplug();
    OutputPollPass();
    monitor_->Plug(Edid(kDviSink));

    OutputPollPass();

    EXPECT_EQ(HdmiDevices[0].sinkType, HDMI_SINK_DVI);
    EXPECT_EQ(ActiveDevices & 0x18, 0x18u);
    const auto received = monitor_->Received();
    ASSERT_TRUE(received.has_value());
    EXPECT_TRUE(received->dviSignalling);
    bool dviNode = false;
    for (const MonitorModes* m = MonitorModeList; m; m = m->next) dviNode = dviNode || m->deviceMask == DVI_BIT;
    EXPECT_TRUE(dviNode);
    EXPECT_STREQ(DviDevices[0].monitor.name, "DELL U2212HM");
}

// A sink that stays plugged is left alone: once its plug is acknowledged, a
// pass neither switches the encoder off nor programs it again, so the picture
// never blinks every five seconds.
TEST_F(IntegratedHdmi, SinkThatStaysPluggedIsNotBroughtUpAgain) {
    OutputPollPass();  // the plug of the monitor attached at power-on
    ASSERT_TRUE(HdmiLit());
    ASSERT_EQ(board_.Board().Mmio().Peek(0x1280) & 0x800, 0u);
    board_.Board().Mmio().Log().Clear();

    OutputPollPass();
    OutputPollPass();

    EXPECT_TRUE(HdmiLit());
    // The audio clock thread keeps writing CTS; only a bring-up or a switch-off
    // writes these.
    const sim::WriteLog& log = board_.Board().Mmio().Log();
    for (const DWORD offset : {hdmi_regs::ENCODER_ENABLE, hdmi_regs::CONTROL, hdmi_regs::PACKET_SELECT})
        EXPECT_TRUE(log.At(offset).empty()) << std::hex << offset;
}

TEST_F(IntegratedHdmi, InactiveOutputsAreNotPolled) {
    SetActiveOutputDevices(0x3);
    monitor_->Unplug();
    monitor_->Plug();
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

// The set-up with such records also acknowledges a plug event still pending
// from before it: the sinks it set up are not brought up again by the poll.
TEST(OutputPollThread, StartsOnceAndOnlyWithHdmiOrDisplayPortRecords) {
    OutputBoard board(RK80);
    AddCrt(0);
    board.Board().Mmio().Poke(0x1280, 0x800);  // a sink plugged at power-on
    const unsigned before = platform::RunningThreadCount();
    SetupOutputDevices();
    EXPECT_EQ(platform::RunningThreadCount(), before);
    EXPECT_EQ(board.Board().Mmio().Peek(0x1280) & 0x800, 0x800u);

    AddDp(DP_KIND_DP1, 0, 0x10);
    SetupOutputDevices();
    SetupOutputDevices();

    EXPECT_EQ(platform::RunningThreadCount(), before + 1);
    EXPECT_EQ(board.Board().Mmio().Peek(0x1280) & 0x800, 0u);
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
