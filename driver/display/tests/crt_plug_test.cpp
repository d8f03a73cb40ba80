// An analog monitor plugged in or out after start-up is found at the next
// output set-up or detection request; without one the switch falls back to
// the chipset DAC all the same, and nothing of the monitor that left steers
// the start mode or the monitor list.
#include <gtest/gtest.h>

#include <vector>

#include "driver/display/display_engine.h"
#include "driver/display/tests/edid_corpus.h"
#include "driver/display/tests/output_board.h"

namespace output_test {
namespace {

std::vector<BYTE> Edid(const char* name) {
    return edid_corpus::Read(CorpusFile(name));
}

size_t MonitorNodes() {
    size_t n = 0;
    for (const MonitorModes* m = MonitorModeList; m; m = m->next) ++n;
    return n;
}

TEST(CrtPlug, NoMonitorStillLightsTheChipsetDacOnIga1) {
    DriverBoard board(CHIP_RK80);
    ASSERT_NE(board.Start(), nullptr);
    board.SwitchOutputsOn(CRT_BIT);

    EXPECT_EQ(ConnectedDevices & CRT_BIT, 0u);
    EXPECT_EQ(ActiveDevices, CRT_BIT);
    EXPECT_EQ(IGA2Devices, ~CRT_BIT);
    EXPECT_EQ(PrimaryOnIGA1, 1u);
    const sim::outputs::RoutingState routing = board.Routing();
    EXPECT_TRUE(routing.dac.Lit());
    EXPECT_EQ(routing.dac.pipe, sim::outputs::IGA1);
}

TEST(CrtPlug, PluggedMonitorIsFoundAtTheNextSetup) {
    DriverBoard board(CHIP_RK80);
    sim::outputs::CrtMonitor& monitor = board.AttachMonitor(0x3D, Edid("a-00003389e037.bin"));
    monitor.Unplug();
    ASSERT_NE(board.Start(), nullptr);
    board.SwitchOutputsOn(CRT_BIT);
    ASSERT_EQ(ConnectedDevices & CRT_BIT, 0u);
    ASSERT_EQ(MonitorNodes(), 0u);

    monitor.Plug();
    SetupOutputDevices();

    EXPECT_EQ(ConnectedDevices & CRT_BIT, CRT_BIT);
    EXPECT_EQ(SupportedDevices & CRT_BIT, CRT_BIT);
    EXPECT_EQ(CrtDevices[0].i2cPort, 0x3D);
    // The EDID itself is read by a detection request; the set-up only senses.
    DetectOutputDevices(CRT_BIT);
    ASSERT_EQ(MonitorNodes(), 1u);
    EXPECT_EQ(MonitorModeList->deviceMask, CRT_BIT);
    EXPECT_STREQ(CrtDevices[0].monitor.name, "SyncMaster");
}

// An unplugged monitor leaves nothing behind: no node, no EDID data, no
// preferred flag; a different monitor plugged in is read afresh.
TEST(CrtPlug, UnpluggedMonitorIsForgottenAndAReplacementReadAfresh) {
    DriverBoard board(CHIP_RK80);
    sim::outputs::CrtMonitor& monitor = board.AttachMonitor(0x26, Edid("a-00003389e037.bin"));
    ASSERT_NE(board.Start(), nullptr);
    board.SwitchOutputsOn(CRT_BIT);
    ASSERT_EQ(MonitorNodes(), 1u);
    ASSERT_TRUE(AnyMonitorHasPreferredTiming(ALL_OUTPUTS));

    monitor.Unplug();
    EXPECT_EQ(RedetectOutputs() & CRT_BIT, 0u);
    EXPECT_EQ(ConnectedDevices & CRT_BIT, 0u);
    EXPECT_EQ(MonitorNodes(), 0u);
    EXPECT_EQ(CrtDevices[0].monitor.kind, 0u);
    EXPECT_FALSE(AnyMonitorHasPreferredTiming(ALL_OUTPUTS));
    SetActiveOutputDevices(CRT_BIT);
    EXPECT_EQ(ActiveDevices, CRT_BIT);  // the fall-back

    // The replacement's first detailed timing is 1920x1080.
    const std::vector<BYTE> other = Edid("a-0000835cf0c6.bin");
    monitor.Plug(other);
    EXPECT_EQ(RedetectOutputs() & CRT_BIT, CRT_BIT);
    ASSERT_EQ(MonitorNodes(), 1u);
    ASSERT_NE(MonitorModeList->detailed, nullptr);
    const DWORD width = other[54 + 2] | (other[54 + 4] & 0xF0) << 4;
    const DWORD height = other[54 + 5] | (other[54 + 7] & 0xF0) << 4;
    EXPECT_EQ(MonitorModeList->detailed->width, width);
    EXPECT_EQ(MonitorModeList->detailed->height, height);
    EXPECT_STREQ(CrtDevices[0].monitor.name, "HP S2331");
}

}  // namespace
}  // namespace output_test
