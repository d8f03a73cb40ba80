// The routing registers a power-on leaves: CRD2 bits 2-7 for the integrated
// panel and TMDS ports by the chip's capabilities and what was enabled, and
// CRFF bit 0 for the encoder the shared transmitter carries.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>

#include "driver/display/tests/output_board.h"
#include "platform/debug.h"

namespace output_test {
namespace {

using display_test::RK80;

struct RoutingCase {
    const char* name;
    DWORD caps;       // ChipCaps & 0x6
    bool panel;       // an LCD of kind 3 ...
    bool dualChannel; // ... with a dual-channel panel
    bool tmds;        // a DVI of kind 2
    bool crtOnly;
    int crd2;         // -1: not written
};
void PrintTo(const RoutingCase& c, std::ostream* os) { *os << c.name; }

const RoutingCase RoutingCases[] = {
    {"PanelPortsOnlyCrtOnly", 0x4, false, false, false, true, 0x0B},
    {"PanelPortsDualChannel", 0x4, true, true, true, false, 0x2B},
    {"PanelPortsSingleChannel", 0x4, true, false, false, false, 0x0B},
    {"BothNoTmdsDualChannel", 0x6, true, true, false, false, 0x2B},
    {"BothNoTmdsNoPanel", 0x6, false, false, false, true, 0x0B},
    {"BothTmdsAndPanel", 0x6, true, false, true, false, 0x13},
    {"BothTmdsAndDualPanel", 0x6, true, true, true, false, 0x13},
    {"BothTmdsOnly", 0x6, false, false, true, false, 0x10},
    {"TmdsOnlyIsNotSupported", 0x2, true, true, true, false, -1},
    {"NeitherPort", 0x0, true, true, true, false, -1},
};

class Routing : public ::testing::TestWithParam<RoutingCase> {};

TEST_P(Routing, Crd2FollowsCapabilitiesAndEnabledOutputs) {
    const RoutingCase& c = GetParam();
    OutputBoard board(RK80);
    ChipCaps = (ChipCaps & ~0x6u) | c.caps;
    AddCrt(0);
    AddLcd(c.panel ? LCD_KIND_INTEGRATED : LCD_KIND_CHIPSET_LVDS, 0, 0, c.dualChannel);
    LcdDevices[0].lsbPanel = 1;  // the panel's own enable sets bits 0-1 as they stand
    AddDvi(c.tmds ? DVI_KIND_INTEGRATED_TMDS : 1, 0, 0);
    board.Cr().Set(0xD2, 0x03);  // the panel path's bits 0-1 must survive
    platform::ClearDebugLog();

    PowerOnOutputDevices(c.crtOnly ? 0x1 : 0xB);

    const BYTE crd2 = board.Board().CR(0xD2);
    EXPECT_EQ(crd2 & 0x03, 0x03);
    if (c.crd2 < 0) {
        EXPECT_EQ(crd2, 0x03);
    } else {
        EXPECT_EQ(crd2 & 0xFC, c.crd2 & 0xFC) << "value 0x" << std::hex << c.crd2;
    }
    const auto log = platform::DebugLog();
    const bool warned = std::find(log.begin(), log.end(), "No support for integrated TMDS only!") != log.end();
    EXPECT_EQ(warned, c.caps == 0x2);
}

INSTANTIATE_TEST_SUITE_P(Cases, Routing, ::testing::ValuesIn(RoutingCases),
                         [](const auto& info) { return std::string(info.param.name); });

// CRFF bit 0: Dp1 takes the shared transmitter even beside an integrated
// HDMI; an integrated HDMI or DVI alone takes it; otherwise it stays.
TEST(Routing, SharedTransmitterGoesToDp1ThenToTheIntegratedHdmi) {
    OutputBoard board(RK80);
    AddHdmi(HDMI_KIND_INTEGRATED, 0, 0);
    AddDvi(DVI_KIND_INTEGRATED_HDMI, 0, 0);
    AddDp(DP_KIND_DP1, 0, 0);
    AddDp(DP_KIND_DP2, 0, 0);
    board.Cr().Set(0xFF, 0x00);

    PowerOnOutputDevices(0x10);
    EXPECT_TRUE(board.Routing().hdmiLink);
    PowerOnOutputDevices(0x2030);
    EXPECT_FALSE(board.Routing().hdmiLink);
    PowerOnOutputDevices(0x8);
    EXPECT_TRUE(board.Routing().hdmiLink);
    PowerOnOutputDevices(0x2000);  // Dp2 alone leaves it
    EXPECT_TRUE(board.Routing().hdmiLink);
}

// The only CRTs on a chip with the panel ports: 0x0B under mask 0xFC and CRFF
// bit 0 untouched.
TEST(Routing, CrtOnlyPowerOnWritesPanelRoutingUnderItsMask) {
    OutputBoard board(RK80);
    AddCrt(0);
    board.Cr().Set(0xD2, 0xFE);
    board.Cr().Set(0xFF, 0x01);

    PowerOnOutputDevices(0x1);

    EXPECT_EQ(board.Board().CR(0xD2), 0x0A);
    EXPECT_EQ(board.Board().CR(0xFF) & 0x01, 0x01);
    EXPECT_EQ(board.Routing().routing, 0x0B >> 2);
}

}  // namespace
}  // namespace output_test
