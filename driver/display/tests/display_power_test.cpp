// The display engine's power handler: off, every output goes dark; on, after
// the chip has lost its display state, the outputs come back as they were,
// with the same timing, clock and start address.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "driver/display/display_engine.h"
#include "driver/display/tests/edid_corpus.h"
#include "driver/display/tests/output_board.h"
#include "driver/display/tests/timing_expect.h"
#include "platform/debug.h"

namespace output_test {
namespace {

bool Logged(const std::string& line) {
    const auto log = platform::DebugLog();
    return std::find(log.begin(), log.end(), line) != log.end();
}

TEST(PowerHandlerDisplay, OutputsGoDarkAndComeBackAsTheyWere) {
    DriverBoard board(CHIP_RK80);
    sim::outputs::CrtMonitor& monitor =
        board.AttachMonitor(0x26, edid_corpus::Read(CorpusFile("a-00003389e037.bin")));
    platform::SetRegistryDword(kDriverKey, u"SetModeByEDID", 1);
    Tamber* device = board.Start();
    ASSERT_NE(device, nullptr);
    // Where the mode set put the desktop.
    DesktopStartOffsets[0] = DesktopStartOffsets[1] = 0x12340;
    board.SwitchOutputsOn(CRT_BIT);
    const std::optional<sim::outputs::ReceivedPicture> before = monitor.Received();
    ASSERT_TRUE(before.has_value());
    ASSERT_EQ(before->startAddress, 0x12340u);
    platform::ClearDebugLog();

    PowerHandler_Display(device, 1);
    EXPECT_FALSE(monitor.Received().has_value());
    EXPECT_FALSE(board.Routing().dac.on);
    EXPECT_TRUE(Logged("Tamber: PowerHandler_Display:1,off"));

    // The chip loses its display state while it is off.
    for (BYTE cr = 0x00; cr <= 0x18; ++cr) board.Board().Vga().Crtc().Set(cr, 0);
    for (BYTE cr : {BYTE{0x34}, BYTE{0x35}, BYTE{0x36}, BYTE{0x48}}) board.Board().Vga().Crtc().Set(cr, 0);
    for (BYTE sr : {BYTE{0x44}, BYTE{0x45}, BYTE{0x46}}) board.Board().Vga().Sequencer().Set(sr, 0);

    PowerHandler_Display(device, 0);
    EXPECT_TRUE(Logged("Tamber: PowerHandler_Display:0,on"));
    const std::optional<sim::outputs::ReceivedPicture> after = monitor.Received();
    ASSERT_TRUE(after.has_value());
    EXPECT_EQ(after->pipe, before->pipe);
    EXPECT_EQ(display_test::TimingDifferences(after->timing, before->timing, display_test::IGA1_PERIODS), "");
    EXPECT_EQ(after->pixelClockHz, before->pixelClockHz);
    EXPECT_EQ(after->startAddress, before->startAddress);
    EXPECT_EQ(after->lineOffsetBytes, before->lineOffsetBytes);
    EXPECT_EQ(ActiveDevices, CRT_BIT);
}

}  // namespace
}  // namespace output_test
