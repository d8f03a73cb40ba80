// The output switch over test-made records of every kind: which outputs end
// active, which pipe drives each and which pipe shows the desktop, read back
// from the simulated chip's pad power, port source and DAC registers.
#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "driver/core/shrink.h"
#include "driver/display/tests/output_board.h"
#include "driver/display/tv.h"

namespace output_test {
namespace {

using display_test::RK50;
using display_test::RK80;
using sim::outputs::IGA1;
using sim::outputs::IGA2;

struct Output {
    DWORD bit;
    BYTE kind;
    unsigned pipe = IGA1;  // the pipe it must end on when it is lit
};

struct SwitchCase {
    const char* name;
    std::vector<Output> outputs;  // records, in instance order per kind; all connected and supported
    DWORD request;
    DWORD active;                 // ActiveDevices after the switch
    DWORD iga2Devices;
    DWORD primaryOnIga1;
    DWORD pipeMode = 2;
    DWORD capsAdd = 0;
    DWORD capsRemove = 0;
    DWORD switchDisplayOrder = 0;
    bool useShrink = false;
    DWORD shrinkDevice = 0;
};
void PrintTo(const SwitchCase& c, std::ostream* os) { *os << c.name; }

DWORD KindOf(DWORD bit) {
    while (bit > 0xFF) bit >>= 8;
    return bit;
}

// Every non-CRT output gets a pad group of its own (0x1, 0x2, 0x4, 0x8 in
// order) as both its power and its source mask, so the pads show where each
// output went.
DWORD PadOf(const SwitchCase& c, DWORD bit) {
    DWORD pad = 1;
    for (const Output& o : c.outputs) {
        if (KindOf(o.bit) == CRT_BIT) continue;
        if (o.bit == bit) return pad;
        pad <<= 1;
    }
    return 0;
}

void MakeRecords(OutputBoard& board, const SwitchCase& c) {
    // A board without a CRT record has its DAC switched off.
    board.Cr().Set(0x36, 0x30);
    for (const Output& o : c.outputs) {
        const DWORD pad = PadOf(c, o.bit);
        switch (KindOf(o.bit)) {
            case CRT_BIT: AddCrt(o.kind); break;
            case LCD_BIT: AddLcd(o.kind, pad, pad); break;
            case TV_BIT: AddTv(o.kind, pad, pad); break;
            case DVI_BIT: AddDvi(o.kind, pad, pad); break;
            case HDMI_BIT: AddHdmi(o.kind, pad, pad); break;
            case DP_BIT: AddDp(o.kind, pad, pad); break;
        }
        ConnectedDevices |= o.bit;
        SupportedDevices |= o.bit;
    }
}

// 0x1 CRT1 (kind 0), 0x2 LCD1, 0x200 LCD2, 0x4 TV1, 0x8 DVI1, 0x10 HDMI1, 0x20 DP1.
const SwitchCase SwitchCases[] = {
    {"NothingRequestedFallsBackToCrt1", {{0x1, 0}, {0x2, 1}}, 0, 0x1, ~0x1u, 1},
    {"UnconnectedRequestFallsBackToCrt1", {{0x1, 0}}, 0x8, 0x1, ~0x1u, 1},
    {"CrtOnIga1LcdOnIga2", {{0x1, 0}, {0x2, 1, IGA2}}, 0x3, 0x3, 0xFFFFFFFE, 1},
    {"DviBesideEmbeddedTvGoesToIga2", {{0x4, 6}, {0x8, 1, IGA2}}, 0xC, 0xC, ~0x4u, 1},
    {"DviAloneOnIga1", {{0x1, 0}, {0x8, 1}}, 0x8, 0x8, ~0x8u, 1},  // CRT1 always has its record
    {"DpBesideEmbeddedTvGoesToIga2", {{0x4, 6}, {0x20, 5, IGA2}}, 0x24, 0x24, ~0x4u, 1},
    {"DpBesideExternalTvStaysOnIga1", {{0x4, 1, IGA2}, {0x20, 5}}, 0x24, 0x24, ~0x20u, 1},
    {"SingleLcdOnIga2ShowsTheDesktop", {{0x2, 1, IGA2}}, 0x2, 0x2, 0x2, 0},
    {"TwoLcdsBothOnIga2", {{0x2, 1, IGA2}, {0x200, 1, IGA2}}, 0x202, 0x202, 0x202, 1, 2, 0, 0x100},
    {"TwoLcdsTwoObjectsFirstOnIga2", {{0x2, 1, IGA2}, {0x200, 1}}, 0x202, 0x202, 0x2, 0, 4, 0, 0x100},
    {"TwoLcdsTwoObjectsSwappedOrder", {{0x2, 1, IGA2}, {0x200, 1}}, 0x202, 0x202, 0x2, 1, 4, 0, 0x100, 1},
    {"TwoLcdsWithIgaSplitFirstOnIga1", {{0x2, 1}, {0x200, 1, IGA2}}, 0x202, 0x202, ~0x2u, 1, 2, 0x100},
    {"TwoLcdsFirstIsShrinkOutput", {{0x2, 1}, {0x200, 1, IGA2}}, 0x202, 0x202, 0x200, 1, 2, 0, 0x100, 0, true, 0x2},
    {"TwoLcdsOtherIsShrinkOutput", {{0x2, 1, IGA2}, {0x200, 1}}, 0x202, 0x202, 0x2, 1, 2, 0, 0x100, 0, true, 0x200},
    {"ExternalTvOnIga1", {{0x4, 1}}, 0x4, 0x4, ~0x4u, 1},
    {"EmbeddedTvBeforeExternalTv", {{0x4, 1, IGA2}, {0x400, 6}}, 0x404, 0x404, ~0x400u, 1},
    {"SingleHdmiOnIga2", {{0x10, 3, IGA2}}, 0x10, 0x10, 0x10, 0},
    {"TwoHdmisWithIgaSplit", {{0x10, 3}, {0x1000, 3, IGA2}}, 0x1010, 0x1010, ~0x10u, 1, 2, 0x8000},
    {"TwoHdmisTwoObjects", {{0x10, 3, IGA2}, {0x1000, 3}}, 0x1010, 0x1010, 0x10, 0, 4, 0, 0x8000},
    {"TwoHdmisTwoObjectsSwappedOrder", {{0x10, 3, IGA2}, {0x1000, 3}}, 0x1010, 0x1010, 0x10, 1, 4, 0, 0x8000, 1},
    {"TwoHdmisOneObject", {{0x10, 3, IGA2}, {0x1000, 3, IGA2}}, 0x1010, 0x1010, 0x1010, 1, 2, 0, 0x8000},
    {"LcdRuleDecidesBeforeHdmi", {{0x2, 1, IGA2}, {0x10, 3}}, 0x12, 0x12, 0x2, 1},
    {"CrtRuleDecidesAlone", {{0x1, 0}, {0x2, 1, IGA2}, {0x8, 1, IGA2}, {0x10, 3, IGA2}}, 0x1B, 0x1B, ~0x1u, 1},
    // The embedded TV shows what the CRT on IGA1 shows: it is dropped.
    {"EmbeddedTvDroppedBesideCrt", {{0x1, 0}, {0x4, 6}}, 0x5, 0x1, ~0x1u, 1},
};

class OutputSwitch : public ::testing::TestWithParam<SwitchCase> {};

TEST_P(OutputSwitch, EndsOnThePipesTheRulesGive) {
    const SwitchCase& c = GetParam();
    // A case with the embedded TV's record gets a board with its encoder.
    bool embeddedTv = false;
    for (const Output& o : c.outputs) embeddedTv = embeddedTv || (KindOf(o.bit) == TV_BIT && o.kind == TV_KIND_EMBEDDED);
    OutputBoard board({.name = "RK80", .chipId = CHIP_RK80, .embeddedTv = embeddedTv});
    ChipCaps = (ChipCaps | c.capsAdd) & ~c.capsRemove;
    PipeMode = c.pipeMode;
    SwitchDisplayOrder = c.switchDisplayOrder;
    UseShrink = c.useShrink;
    if (c.useShrink) platform::SetRegistryDword(kDriverKey, u"Shrink_Device", c.shrinkDevice);
    MakeRecords(board, c);

    SetActiveOutputDevices(c.request);

    EXPECT_EQ(ActiveDevices, c.active);
    EXPECT_EQ(IGA2Devices, c.iga2Devices);
    EXPECT_EQ(PrimaryOnIGA1, c.primaryOnIga1);
    const sim::outputs::RoutingState routing = board.Routing();
    EXPECT_EQ(routing.dac.Lit(), (c.active & CRT_BIT) != 0) << "the chipset DAC";
    for (const Output& o : c.outputs) {
        const bool lit = (c.active & o.bit) != 0;
        if (KindOf(o.bit) == CRT_BIT) {
            if (lit) { EXPECT_EQ(routing.dac.pipe, o.pipe) << "CRT 0x" << std::hex << o.bit; }
            continue;
        }
        const sim::outputs::PadState& pad = routing.Pad(PadOf(c, o.bit));
        EXPECT_EQ(pad.powered, lit) << "pads of output 0x" << std::hex << o.bit;
        if (lit) { EXPECT_EQ(pad.pipe, o.pipe) << "source of output 0x" << std::hex << o.bit; }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, OutputSwitch, ::testing::ValuesIn(SwitchCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A switch starts from every output off: what the previous request lit is dark
// unless the new one asks for it again (on a chip without the integrated panel
// ports, whose LCD pads stay powered).
TEST(OutputSwitch, StartsFromEveryOutputOff) {
    OutputBoard board(RK50);
    const SwitchCase c{"", {{0x1, 0}, {0x2, 1, IGA2}, {0x8, 1, IGA2}}, 0, 0, 0, 0};
    MakeRecords(board, c);
    SetActiveOutputDevices(0x3);
    ASSERT_TRUE(board.Routing().Pad(PadOf(c, 0x2)).powered);

    SetActiveOutputDevices(0x8);

    const sim::outputs::RoutingState routing = board.Routing();
    EXPECT_EQ(ActiveDevices, 0x8u);
    EXPECT_FALSE(routing.dac.on);
    EXPECT_FALSE(routing.Pad(PadOf(c, 0x2)).powered);
    EXPECT_TRUE(routing.Pad(PadOf(c, 0x8)).powered);
    EXPECT_EQ(routing.Pad(PadOf(c, 0x8)).pipe, IGA1);
}

// Power-on enables kinds in the order CRT, DVI, HDMI, LCD, TV, DP and the
// instances of a kind in ascending order; each step widens the pad power it
// writes, so the pad writes show the order.
TEST(PowerOnOutputDevices, EnablesKindsAndInstancesInTheirOrder) {
    OutputBoard board(RK50);
    // The records name integrated outputs this chip does not have; their
    // enables write the integrated outputs' block, plain storage here.
    for (DWORD offset = 0xC000; offset < 0xC800; offset += 4)
        board.Board().Mmio().DeclareStorage("test integrated outputs", offset);
    AddCrt(0);
    AddDp(5, 0x1, 0);   // DP1
    AddTv(1, 0x2, 0);   // TV1
    AddLcd(1, 0x8, 0);  // LCD1
    AddLcd(1, 0x4, 0);  // LCD2
    AddHdmi(3, 0x1, 0); // HDMI1 shares DP1's group: the group is already on
    AddDvi(1, 0x2, 0);  // DVI1
    board.Board().Mmio().Log().Clear();

    PowerOnOutputDevices(ALL_OUTPUTS);

    // The pad writes, in order: (register, value) of SR1E and SR2A.
    std::vector<std::pair<BYTE, BYTE>> pads;
    for (const sim::RegisterWrite& w : board.Board().Mmio().Log().At(0x83C4))
        if (w.width == 2 && ((w.value & 0xFF) == 0x1E || (w.value & 0xFF) == 0x2A))
            pads.push_back({static_cast<BYTE>(w.value & 0xFF), static_cast<BYTE>(w.value >> 8)});
    // DVI1 (0x2) first, HDMI1 (0x2|0x1), LCD1 (+0x8), LCD2 (+0x4), TV1, DP1.
    const std::vector<std::pair<BYTE, BYTE>> expected = {
        {0x1E, 0x30},                              // DVI1: group 0x2
        {0x1E, 0xF0}, {0x1E, 0xF0},                // HDMI1: groups 0x1, 0x2
        {0x1E, 0xF0}, {0x1E, 0xF0}, {0x2A, 0x03},  // LCD1: + group 0x8
        {0x1E, 0xF0}, {0x1E, 0xF0}, {0x2A, 0x03}, {0x2A, 0x0F},  // LCD2: + group 0x4
        {0x1E, 0xF0}, {0x1E, 0xF0}, {0x2A, 0x0F}, {0x2A, 0x0F},  // TV1
        {0x1E, 0xF0}, {0x1E, 0xF0}, {0x2A, 0x0F}, {0x2A, 0x0F},  // DP1
    };
    EXPECT_EQ(pads, expected);
}

// Only the outputs of an IGA2 output widen the port source, and IGA2 is
// restarted for each of them.
TEST(PowerOnOutputDevices, SetsPortSourceAndRestartsIga2ForIga2OutputsOnly) {
    OutputBoard board(RK80);
    AddCrt(0);
    AddLcd(LCD_KIND_LT10, 0x8, 0x8);  // its own enable leaves CR6A alone
    AddDvi(1, 0x1, 0x1);
    IGA2Devices = 0x2;  // LCD1 on IGA2; CRT1 and DVI1 on IGA1
    board.Cr().Set(0x91, 0x20);
    board.Board().Mmio().Log().Clear();

    PowerOnOutputDevices(0xB);

    const sim::outputs::RoutingState routing = board.Routing();
    EXPECT_EQ(routing.Pad(0x8).pipe, IGA2);
    EXPECT_TRUE(routing.Pad(0x8).powered);
    EXPECT_EQ(routing.Pad(0x1).pipe, IGA1);
    EXPECT_TRUE(routing.Pad(0x1).powered);
    EXPECT_EQ(routing.dac.pipe, IGA1);
    // One restart: CR6A bit 6 off, bit 7 on, bit 6 on; CR91 bit 5 cleared.
    std::vector<BYTE> cr6a;
    for (const sim::RegisterWrite& w : board.Board().Mmio().Log().At(0x83D4))
        if (w.width == 2 && (w.value & 0xFF) == 0x6A) cr6a.push_back(static_cast<BYTE>(w.value >> 8));
    ASSERT_EQ(cr6a.size(), 3u);
    EXPECT_EQ(cr6a[0] & 0x40, 0);
    EXPECT_EQ(cr6a[1] & 0xC0, 0x80);
    EXPECT_EQ(cr6a[2] & 0xC0, 0xC0);
    EXPECT_EQ(board.Board().CR(0x91) & 0x20, 0);
}

// Power-off collects the pads of every output but the ones an integrated
// panel keeps, clears the port sources and switches both scalers off.
TEST(PowerOffOutputDevices, ReleasesPadsExceptWhatTheIntegratedPanelKeeps) {
    OutputBoard board(RK80);  // ChipCaps has 0x4
    AddCrt(0);
    AddLcd(LCD_KIND_INTEGRATED, 0x8, 0x8);      // keeps its pads, sets F
    AddLcd(LCD_KIND_CHIPSET_LVDS, 0x4, 0x4);    // ChipCaps 0x4: its pads stay
    board.Sr().Set(0x12, 0x10);                 // ... and its own disable leaves the pads alone
    AddDvi(DVI_KIND_INTEGRATED_TMDS, 0x8, 0);   // F set: the panel's pads stay on
    AddHdmi(HDMI_KIND_TRANSMITTER, 0x1, 0x1);
    AddTv(1, 0x2, 0x2);
    for (BYTE sr : {BYTE{0x1E}, BYTE{0x2A}}) board.Sr().Set(sr, 0xFF);
    for (BYTE cr : {BYTE{0x96}, BYTE{0x9B}, BYTE{0x97}, BYTE{0x99}}) board.Cr().Set(cr, 0x10);
    board.Cr().Set(0x33, 0x40);
    board.Cr().Set(0x67, 0x20);
    board.Cr().Set(0x79, 0x01);
    board.Sr().Set(0x16, 0x40);
    ActiveDevices = 0x2;

    PowerOffOutputDevices(ALL_OUTPUTS);

    const sim::outputs::RoutingState routing = board.Routing();
    EXPECT_FALSE(routing.dac.on);
    EXPECT_EQ(routing.dac.pipe, IGA1);
    EXPECT_TRUE(routing.Pad(0x8).powered);
    EXPECT_TRUE(routing.Pad(0x4).powered);
    EXPECT_FALSE(routing.Pad(0x1).powered);
    EXPECT_FALSE(routing.Pad(0x2).powered);
    for (DWORD group : {0x1u, 0x2u, 0x4u, 0x8u}) EXPECT_EQ(routing.Pad(group).pipe, IGA1) << group;
    EXPECT_EQ(board.Board().CR(0x33) & 0x40, 0);
    EXPECT_EQ(board.Board().CR(0x67) & 0x20, 0);
    EXPECT_EQ(board.Board().CR(0x79) & 0x01, 0);
}

}  // namespace
}  // namespace output_test
