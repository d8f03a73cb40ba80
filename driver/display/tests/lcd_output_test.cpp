// The LCD output on the simulated board: the driver started with a panel on
// one of its paths, the mode set as the class library does it, and what the
// panel shows, which modes it offers, its power sequence and its clock skew.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "driver/core/clock_skew.h"
#include "driver/core/escape.h"
#include "driver/display/lcd.h"
#include "driver/display/tests/default_palette_literal.h"
#include "driver/display/tests/output_board.h"
#include "driver/display/utility_escape.h"
#include "platform/debug.h"
#include "sim/outputs/lcd_panel.h"

namespace output_test {
namespace {

using sim::outputs::IGA1;
using sim::outputs::IGA2;
using sim::outputs::LcdPanel;
using sim::outputs::PanelPath;
using sim::outputs::PanelWiring;

constexpr DWORD ROW_640x480x16 = 0;
constexpr DWORD ROW_800x600x16 = 3;
constexpr DWORD ROW_1024x768x16 = 6;
constexpr DWORD ROW_1280x1024x16 = 10;

struct Setting {
    const char16_t* name;
    DWORD value;
};

// A started driver with the panels attached and the registry of a mobile
// board naming the first panel's row; the mode set switches to `device`.
class PanelBoard {
public:
    PanelBoard(WORD chip, DWORD panelRow, DWORD modeRow, std::vector<Setting> settings = {})
        : board_(chip), chip_(chip) {
        platform::SetRegistryDword(kDriverKey, u"IsMobile", 1);
        platform::SetRegistryDword(kDriverKey, u"LCD1PanelSizeIndex", panelRow);
        platform::SetRegistryDword(kDriverKey, u"DisplayModeNum", modeRow);
        for (const Setting& s : settings) {
            platform::SetRegistryDword(kDriverKey, s.name, s.value);
            if (std::u16string(s.name) == u"DisplayDevice") deviceGiven_ = true;
        }
    }
    // The panel's LCD bit: an LT10 comes after the integrated ports' record
    // on the chips that have them.
    DWORD BitOf(const PanelWiring& wiring) const {
        const bool integratedFirst = chip_ == CHIP_RK20 || chip_ == CHIP_RK30 || chip_ == CHIP_RK60 ||
                                     chip_ == CHIP_RK70 || chip_ == CHIP_RK80;
        return wiring.path == PanelPath::Lt10 && integratedFirst ? 0x200 : LCD_BIT;
    }
    // Attaches the panel; the mode set switches to it unless told otherwise.
    LcdPanel& Attach(DWORD width, DWORD height, PanelWiring wiring) {
        if (!deviceGiven_) platform::SetRegistryDword(kDriverKey, u"DisplayDevice", BitOf(wiring));
        return board_.Board().Attach<LcdPanel>(board_.Board(), width, height, wiring);
    }
    // Device object 0 with its mode set, or null.
    Tamber* Start() {
        Tamber* device = board_.Start();
        if (!device) return nullptr;
        return device->SetMode(0, nullptr) == S_OK ? device : nullptr;
    }
    sim::Board& Board() { return board_.Board(); }
    sim::outputs::PanelSequencers& Sequencers() { return *Board().Find<sim::outputs::PanelSequencers>(); }

private:
    DriverBoard board_;
    WORD chip_;
    bool deviceGiven_ = false;
};

PanelWiring Lt10On(BYTE port, DWORD padGroup = 0x2) {
    return {PanelPath::Lt10, false, port, padGroup, 0};
}
PanelWiring Integrated(unsigned port) {
    return {PanelPath::IntegratedPort, false, 0x31, 0x2, port};
}
const PanelWiring ChipsetLvds{PanelPath::ChipsetLvds, false, 0x31, 0x2, 0};

// What the panel receives: VESA DMT timings as `edid-decode --dmt` prints them
// (H total, sync start, sync end; the same vertically) where the panel's
// native row is one, and where the picture lands.
struct TimingCase {
    const char* name;
    WORD chip;
    PanelWiring wiring;
    DWORD panelRow, width, height;
    DWORD modeRow;
    DWORD expand;
    DWORD hTotal, hSyncStart, hSyncEnd, vTotal, vSyncStart, vSyncEnd;
    DWORD firstColumn, firstRow;  // the desktop's first pixel on the panel
    DWORD hFactor, vFactor;       // as the board decodes the scaler
};
void PrintTo(const TimingCase& c, std::ostream* os) { *os << c.name; }

const TimingCase TimingCases[] = {
    // DMT 0x10: 1024x768 at 60 Hz, 1344 1048 1184, 806 771 777.
    {"RK70NativeLt10", CHIP_RK70, Lt10On(0x31), 2, 1024, 768, ROW_1024x768x16, 0, 1344, 1048, 1184, 806, 771, 777, 0,
     0, 0, 0},
    // 800x600 centred in the 1024x768 timing: blank start 912, sync start 936.
    {"RK70CentredLt10", CHIP_RK70, Lt10On(0x31), 2, 1024, 768, ROW_800x600x16, 0, 1344, 936, 1072, 806, 687, 693,
     112, 84, 0, 0},
    {"RK60CentredIntegrated", CHIP_RK60, Integrated(0), 2, 1024, 768, ROW_800x600x16, 0, 1344, 936, 1072, 806, 687,
     693, 112, 84, 0, 0},
    // RK50 scales with its own registers: h = (799 << 12) / 1023, v = (599 << 11) / 767.
    {"RK50ScaledChipsetLvds", CHIP_RK50, ChipsetLvds, 2, 1024, 768, ROW_800x600x16, 1, 1344, 1048, 1184, 806, 771,
     777, 0, 0, 3199, 1599},
    {"RK70ScaledLt10", CHIP_RK70, Lt10On(0x31), 2, 1024, 768, ROW_800x600x16, 1, 1344, 1048, 1184, 806, 771, 777, 0,
     0, 3199, 1599},
    // DMT 0x23: 1280x1024 at 60 Hz, 1688 1328 1440, 1066 1025 1028, on a
    // dual-channel panel (RK60 offers those).
    {"RK60NativeDualChannel1280x1024", CHIP_RK60, Integrated(0), 4, 1280, 1024, ROW_1280x1024x16, 0, 1688, 1328,
     1440, 1066, 1025, 1028, 0, 0, 0, 0},
    // DMT 0x09: 800x600 at 60 Hz, 1056 840 968, 628 601 605.
    {"RK10NativeLt10On2C", CHIP_RK10, Lt10On(0x2C, 0x8), 1, 800, 600, ROW_800x600x16, 0, 1056, 840, 968, 628, 601,
     605, 0, 0, 0, 0},
    // DMT 0x04: 640x480 at 60 Hz, 800 656 752, 525 490 492.
    {"RK80NativeIntegrated640x480", CHIP_RK80, Integrated(0), 0, 640, 480, ROW_640x480x16, 0, 800, 656, 752, 525,
     490, 492, 0, 0, 0, 0},
};

class PanelTiming : public ::testing::TestWithParam<TimingCase> {};

TEST_P(PanelTiming, PanelIsDrivenAtItsNativeTimingAndShowsTheDesktop) {
    const TimingCase& c = GetParam();
    PanelBoard board(c.chip, c.panelRow, c.modeRow, {{u"LCD1Expand", c.expand}});
    LcdPanel& panel = board.Attach(c.width, c.height, c.wiring);
    ASSERT_NE(board.Start(), nullptr);

    const std::optional<sim::outputs::PanelPicture> received = panel.Received();
    ASSERT_TRUE(received.has_value()) << "the panel is dark";
    EXPECT_TRUE(received->nativeTiming);
    const sim::display::PipeTiming& t = received->timing;
    EXPECT_EQ(t.hTotal, c.hTotal);
    EXPECT_EQ(t.hSyncStart, c.hSyncStart);
    EXPECT_EQ(t.hSyncEnd, c.hSyncEnd);
    EXPECT_EQ(t.vTotal, c.vTotal);
    EXPECT_EQ(t.vSyncStart, c.vSyncStart);
    EXPECT_EQ(t.vSyncEnd, c.vSyncEnd);
    EXPECT_EQ(received->firstColumn, c.firstColumn);
    EXPECT_EQ(received->firstRow, c.firstRow);
    EXPECT_EQ(received->hFactor, c.hFactor);
    EXPECT_EQ(received->vFactor, c.vFactor);

    // The desktop's first pixel, made white, is where the panel shows it; a
    // centred desktop leaves the border black.
    BYTE* memory = board.Board().VideoMemory() + received->picture.startAddress;
    memory[0] = memory[1] = 0xFF;
    const sim::scanout::PipePicture shown = panel.Received()->picture;
    EXPECT_EQ(shown.At(c.firstColumn, c.firstRow), (sim::scanout::Rgb{0xFF, 0xFF, 0xFF}));
    if (c.firstColumn) {
        EXPECT_EQ(shown.At(0, c.firstRow), sim::scanout::Rgb{});
    }

    bool listed = false;
    for (const auto& lit : board.Board().Find<sim::scanout::Scanout>()->LitOutputs())
        listed = listed || std::string(lit.output) == "LCD";
    EXPECT_TRUE(listed);
}

INSTANTIATE_TEST_SUITE_P(Lcd, PanelTiming, ::testing::ValuesIn(TimingCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Every panel of the table on the chips' own panel paths: driven at its
// native timing, the desktop of 640x480 centred in it (the 640x240 panel
// shows its own mode). Native timings that are VESA DMT ones are given as
// `edid-decode --dmt` prints them (total, sync start, sync end); the others
// are the mode table's own rows. Dual-channel panels are not offered on the
// integrated ports of chips whose ChipCaps has 0x80.
struct NativeTiming {
    DWORD hTotal, hSyncStart, hSyncEnd, vTotal, vSyncStart, vSyncEnd;
};
std::optional<NativeTiming> DmtOf(DWORD width, DWORD height) {
    struct Dmt {
        DWORD width, height;
        NativeTiming t;
    };
    static const Dmt DMTS[] = {
        {640, 480, {800, 656, 752, 525, 490, 492}},          // 0x04
        {800, 600, {1056, 840, 968, 628, 601, 605}},         // 0x09
        {1024, 768, {1344, 1048, 1184, 806, 771, 777}},      // 0x10
        {1280, 768, {1664, 1344, 1472, 798, 771, 778}},      // 0x17
        {1280, 800, {1680, 1352, 1480, 831, 803, 809}},      // 0x1c
        {1280, 1024, {1688, 1328, 1440, 1066, 1025, 1028}},  // 0x23
        {1360, 768, {1792, 1424, 1536, 795, 771, 777}},      // 0x27
        {1400, 1050, {1864, 1488, 1632, 1089, 1053, 1057}},  // 0x2a
        {1440, 900, {1904, 1520, 1672, 934, 903, 909}},      // 0x2f
        {1600, 1200, {2160, 1664, 1856, 1250, 1201, 1204}},  // 0x33
    };
    for (const Dmt& d : DMTS)
        if (d.width == width && d.height == height) return d.t;
    return std::nullopt;
}

// The panel table as documented: width, height, dual channel.
struct PanelSpec {
    DWORD width, height;
    bool dual;
};
constexpr PanelSpec PANELS[PANEL_TABLE_ROWS] = {
    {640, 480, false},   {800, 600, false},   {1024, 768, false}, {1280, 768, false}, {1280, 1024, true},
    {1400, 1050, true},  {1600, 1200, true},  {1280, 800, false}, {800, 480, false},  {1024, 768, true},
    {1024, 768, false},  {1024, 768, true},   {1280, 768, false}, {1280, 1024, true}, {1400, 1050, true},
    {1600, 1200, true},  {1360, 768, false},  {1368, 768, false}, {640, 240, false},  {1440, 900, true},
    {1440, 900, true},   {1024, 600, false},
};

struct RowCase {
    std::string name;
    WORD chip;
    PanelWiring wiring;
    DWORD row;
};
void PrintTo(const RowCase& c, std::ostream* os) { *os << c.name; }

std::vector<RowCase> RowCases() {
    struct Chip {
        const char* name;
        WORD id;
        PanelWiring wiring;
    };
    const Chip chips[] = {{"RK50", CHIP_RK50, ChipsetLvds},
                          {"RK70", CHIP_RK70, Integrated(0)},
                          {"RK80", CHIP_RK80, Integrated(0)},
                          {"RK10Lt10", CHIP_RK10, Lt10On(0x31, 0x1)}};
    std::vector<RowCase> cases;
    for (const Chip& chip : chips)
        for (DWORD row = 0; row < PANEL_TABLE_ROWS; ++row)
            cases.push_back({std::string(chip.name) + "Row" + std::to_string(row), chip.id, chip.wiring, row});
    return cases;
}

class PanelRows : public ::testing::TestWithParam<RowCase> {};

TEST_P(PanelRows, EachPanelRunsAtItsNativeTimingWithTheDesktopCentred) {
    const RowCase& c = GetParam();
    const PanelSpec& spec = PANELS[c.row];
    const bool small = spec.height < 480;
    PanelBoard board(c.chip, c.row, small ? PanelTable[c.row].nativeModeRow : ROW_640x480x16);
    LcdPanel& panel = board.Attach(spec.width, spec.height, c.wiring);
    ASSERT_NE(board.Start(), nullptr);

    const bool offered = !(spec.dual && c.wiring.path == PanelPath::IntegratedPort && (ChipCaps & 0x80));
    const std::optional<sim::outputs::PanelPicture> received = panel.Received();
    ASSERT_EQ(received.has_value(), offered);
    if (!offered) return;
    EXPECT_TRUE(received->nativeTiming);
    const sim::display::PipeTiming& t = received->panelTiming;
    EXPECT_EQ(t.hActive, spec.width);
    EXPECT_EQ(t.vActive, spec.height);
    NativeTiming expected{};
    if (const auto dmt = DmtOf(spec.width, spec.height)) {
        expected = *dmt;
    } else {
        const ModeTimingRow& r = ModeTimingTable[PanelTable[c.row].nativeModeRow];
        expected = {Low16(r.hTotalActive), Low16(r.hSync), Low16(r.hSync) + High16(r.hSync),
                    Low16(r.vTotalActive), Low16(r.vSync), Low16(r.vSync) + High16(r.vSync)};
    }
    EXPECT_EQ(t.hTotal, expected.hTotal);
    EXPECT_EQ(t.hSyncStart, expected.hSyncStart);
    EXPECT_EQ(t.hSyncEnd, expected.hSyncEnd);
    EXPECT_EQ(t.vTotal, expected.vTotal);
    EXPECT_EQ(t.vSyncStart, expected.vSyncStart);
    EXPECT_EQ(t.vSyncEnd, expected.vSyncEnd);
    const DWORD mode = small ? spec.width : 640;
    const DWORD modeHeight = small ? spec.height : 480;
    EXPECT_EQ(received->firstColumn, (spec.width - mode) - (spec.width - mode) / 2);
    EXPECT_EQ(received->firstRow, (spec.height - modeHeight) - (spec.height - modeHeight) / 2);
}

INSTANTIATE_TEST_SUITE_P(Lcd, PanelRows, ::testing::ValuesIn(RowCases()),
                         [](const auto& info) { return info.param.name; });

DWORD SupportedThroughTheUtility() {
    const DWORD request[2] = {DetectSupportedDevicesRequest, 0};
    DWORD answer = 0;
    EXPECT_EQ(HandleUtilityEscape(sizeof request, request, sizeof answer, &answer), 1);
    return answer;
}

// Which modes a panel offers: up to its size, 1400x1050 only on that panel,
// and with the downscaler (ChipCaps 0x10) down to 3/4 of the mode.
struct ModeCase {
    const char* name;
    WORD chip;
    DWORD panelRow;
    DWORD width, height;
    bool supported;
};
void PrintTo(const ModeCase& c, std::ostream* os) { *os << c.name; }

const ModeCase ModeCases[] = {
    {"SmallerMode", CHIP_RK70, 2, 800, 600, true},
    {"PanelSize", CHIP_RK70, 2, 1024, 768, true},
    {"LargerModeWithoutDownscaler", CHIP_RK70, 2, 1280, 1024, false},
    {"LargerModeWithinFourThirds", CHIP_RK80, 2, 1280, 1024, true},
    {"LargerModePastFourThirds", CHIP_RK80, 2, 1600, 1200, false},
    // The larger panels are dual-channel: RK60 offers them, RK70 (ChipCaps 0x80) not.
    {"Mode1400x1050OnItsPanel", CHIP_RK60, 5, 1400, 1050, true},
    {"Mode1400x1050OnALargerPanel", CHIP_RK60, 6, 1400, 1050, false},
    {"Mode1280x1024OnALargerPanel", CHIP_RK60, 6, 1280, 1024, true},
    {"DualChannelPanelWithoutDualChannelPorts", CHIP_RK70, 5, 1024, 768, false},
    {"Mode1280x1024OnA1440x900Panel", CHIP_RK70, 19, 1280, 1024, false},
};

class PanelModes : public ::testing::TestWithParam<ModeCase> {};

TEST_P(PanelModes, FollowThePanelSize) {
    const ModeCase& c = GetParam();
    PanelBoard board(c.chip, c.panelRow, ROW_640x480x16, {{u"DisplayDevice", CRT_BIT}});
    board.Attach(PanelTable[c.panelRow].width, PanelTable[c.panelRow].height, Integrated(0));
    ASSERT_NE(board.Start(), nullptr);
    ModeWidth = c.width;
    ModeHeight = c.height;
    SupportedDevices = 0;
    SetLcdInfo();
    EXPECT_EQ((SupportedThroughTheUtility() & LCD_BIT) != 0, c.supported);
}

INSTANTIATE_TEST_SUITE_P(Lcd, PanelModes, ::testing::ValuesIn(ModeCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LcdRecords, TwoIntegratedPortsAndAnLt10) {
    PanelBoard board(CHIP_RK80, 2, ROW_1024x768x16, {{u"SupportDualLVDS", 1}});
    LcdPanel& lt10 = board.Attach(1024, 768, Lt10On(0x31));
    ASSERT_NE(board.Start(), nullptr);
    ASSERT_EQ(LcdDeviceCount, 3u);
    EXPECT_EQ(LcdDevices[0].kind, LCD_KIND_INTEGRATED);
    EXPECT_EQ(LcdDevices[1].kind, LCD_KIND_INTEGRATED);
    EXPECT_EQ(LcdDevices[2].kind, LCD_KIND_LT10);
    EXPECT_EQ(LcdDevices[2].i2cPort, 0x31);
    // The LT10 got its start-up script: off, power delays, skew.
    EXPECT_EQ(lt10.Lt10()->Get(0x0C), 0x31);
    EXPECT_EQ(lt10.Lt10()->Get(0x0E), 0x68);
    EXPECT_EQ(lt10.Lt10()->Get(0x0B), 0x40);
}

TEST(LcdRecords, ABoardThatIsNotMobileHasNoPanel) {
    PanelBoard board(CHIP_RK80, 2, ROW_1024x768x16, {{u"IsMobile", 0}});
    board.Attach(1024, 768, Lt10On(0x31));
    ASSERT_NE(board.Start(), nullptr);
    EXPECT_EQ(LcdDeviceCount, 0u);
    EXPECT_EQ(ConnectedDevices & AllInstances(LCD_BIT), 0u);
    EXPECT_EQ(SupportedDevices & AllInstances(LCD_BIT), 0u);
}

TEST(LcdRecords, AnLt10ThatDoesNotAnswerMakesNoRecord) {
    PanelBoard board(CHIP_RK50, 2, ROW_1024x768x16);
    LcdPanel& panel = board.Attach(1024, 768, Lt10On(0x31));
    panel.Lt10()->Set(0x02, 0x44);  // another device at the address
    ASSERT_NE(board.Start(), nullptr);
    ASSERT_EQ(LcdDeviceCount, 1u);
    EXPECT_EQ(LcdDevices[0].kind, LCD_KIND_CHIPSET_LVDS);
}

// Two integrated ports and an LT10 on every port would make seven records:
// a DeviceMask has bits for four.
TEST(LcdRecords, StopAtFourWithADebugLine) {
    PanelBoard board(CHIP_RK80, 2, ROW_1024x768x16, {{u"SupportDualLVDS", 1}});
    for (BYTE port : {0x25, 0x26, 0x2C, 0x31, 0x3D}) board.Attach(1024, 768, Lt10On(port));
    platform::ClearDebugLog();
    ASSERT_NE(board.Start(), nullptr);
    ASSERT_EQ(LcdDeviceCount, 4u);
    EXPECT_EQ(LcdDevices[2].i2cPort, 0x25);
    EXPECT_EQ(LcdDevices[3].i2cPort, 0x26);
    EXPECT_EQ(ConnectedDevices & ~0x02020202u & AllInstances(LCD_BIT), 0u);
    int ignored = 0;
    for (const auto& line : platform::DebugLog()) ignored += line.find("LCD records") != std::string::npos;
    EXPECT_EQ(ignored, 3);
}

// An LT10 on each port in turn, with the pads its chip and port give.
struct PortCase {
    const char* name;
    WORD chip;
    BYTE port;
    DWORD power, source;
};
void PrintTo(const PortCase& c, std::ostream* os) { *os << c.name; }

const PortCase PortCases[] = {
    {"RK10On25", CHIP_RK10, 0x25, 8, 10}, {"RK10On26", CHIP_RK10, 0x26, 8, 10}, {"RK10On2C", CHIP_RK10, 0x2C, 8, 10},
    {"RK10On31", CHIP_RK10, 0x31, 1, 1},  {"RK10On3D", CHIP_RK10, 0x3D, 8, 10}, {"RK50On25", CHIP_RK50, 0x25, 8, 10},
    {"RK50On31", CHIP_RK50, 0x31, 8, 10}, {"RK50On3D", CHIP_RK50, 0x3D, 1, 1},  {"RK70On26", CHIP_RK70, 0x26, 2, 2},
};

class Lt10Ports : public ::testing::TestWithParam<PortCase> {};

TEST_P(Lt10Ports, FoundWithTheChipsPadMasks) {
    const PortCase& c = GetParam();
    PanelBoard board(c.chip, 2, ROW_1024x768x16);
    board.Attach(1024, 768, Lt10On(c.port));
    ASSERT_NE(board.Start(), nullptr);
    ASSERT_GE(LcdDeviceCount, 1u);
    const LcdDeviceInfo& r = LcdDevices[LcdDeviceCount - 1];
    EXPECT_EQ(r.kind, LCD_KIND_LT10);
    EXPECT_EQ(r.i2cPort, c.port);
    EXPECT_EQ(r.PortPowerMask, c.power);
    EXPECT_EQ(r.PortSourceMask, c.source);
}

INSTANTIATE_TEST_SUITE_P(Lcd, Lt10Ports, ::testing::ValuesIn(PortCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LcdDrive, Rk20Panel1600x1200ReachesTheLt10AndTheDvpRegisters) {
    PanelBoard board(CHIP_RK20, 6, ROW_1024x768x16);
    LcdPanel& panel = board.Attach(1600, 1200, Lt10On(0x31));
    ASSERT_NE(board.Start(), nullptr);
    EXPECT_EQ(board.Board().CR(0x9B) & 0x0F, 0x08);
    EXPECT_EQ(board.Board().SR(0x65) & 0x0F, 0x0E);
    // The drive of code 40 on RK20 and its panel patch: reg 8 skew 3, reg 9
    // skew 0x0B. The enable then writes reg 8 whole (the channel mode), so
    // only reg 9 keeps its skew.
    bool reg8Skewed = false;
    for (const auto& access : panel.Lt10()->Accesses())
        reg8Skewed = reg8Skewed || (access.write && access.reg == 0x08 && (access.value & 0x0F) == 0x03);
    EXPECT_TRUE(reg8Skewed);
    EXPECT_EQ(panel.Lt10()->Get(0x09) & 0x1F, 0x0B);
}

TEST(LcdDrive, AnLt10OnAChipWithoutPatchesIsNotPatched) {
    PanelBoard board(CHIP_RK10, 2, ROW_1024x768x16);
    LcdPanel& panel = board.Attach(1024, 768, Lt10On(0x31));
    ASSERT_NE(board.Start(), nullptr);
    // RK10 has no patch list: the skew register 0x09 is written once, by the
    // start-up script; a patch would write it again.
    int writes = 0;
    for (const auto& access : panel.Lt10()->Accesses()) writes += access.write && access.reg == 0x09;
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(panel.Lt10()->Get(0x09), 0xA0);
}

// The delays as the board decodes them, from the default set or the registry.
struct DelayCase {
    const char* name;
    WORD chip;
    std::vector<Setting> settings;
    DWORD first[4];
    DWORD second[4];  // all zero: the chip has no second sequencer
};
void PrintTo(const DelayCase& c, std::ostream* os) { *os << c.name; }

const DelayCase DelayCases[] = {
    {"DefaultSetBothSequencers", CHIP_RK80, {}, {873, 87, 0, 891}, {500, 50, 0, 510}},
    {"DefaultSetFirstOnly", CHIP_RK50, {}, {873, 87, 0, 891}, {0, 0, 0, 0}},
    {"Registry",
     CHIP_RK80,
     {{u"Gfx1UseRegTD", 1}, {u"Gfx1TD0", 1000}, {u"Gfx1TD1", 100}, {u"Gfx1TD2", 10}, {u"Gfx1TD3", 2000},
      {u"Gfx2UseRegTD", 1}, {u"Gfx2TD0", 300}, {u"Gfx2TD1", 30}, {u"Gfx2TD2", 3}, {u"Gfx2TD3", 3000}},
     {1747, 174, 17, 3495},
     {300, 30, 3, 3000}},
};

class PowerSequence : public ::testing::TestWithParam<DelayCase> {};

TEST_P(PowerSequence, ReachesBothSequencers) {
    const DelayCase& c = GetParam();
    PanelBoard board(c.chip, 2, ROW_1024x768x16, c.settings);
    board.Attach(1024, 768, c.chip == CHIP_RK50 ? ChipsetLvds : Integrated(0));
    ASSERT_NE(board.Start(), nullptr);
    const sim::outputs::PowerSequence first = board.Sequencers().First();
    const sim::outputs::PowerSequence second = board.Sequencers().Second();
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(first.units[k], c.first[k]) << "TD" << k;
        EXPECT_EQ(second.units[k], c.second[k]) << "TD" << k;
    }
}

INSTANTIATE_TEST_SUITE_P(Lcd, PowerSequence, ::testing::ValuesIn(DelayCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PowerSequence, DefaultSetIsHalfASecondInTheFirstSequencersUnits) {
    PanelBoard board(CHIP_RK70, 2, ROW_1024x768x16);
    board.Attach(1024, 768, Integrated(0));
    ASSERT_NE(board.Start(), nullptr);
    EXPECT_NEAR(board.Sequencers().First().milliseconds[0], 500, 0.6);
    EXPECT_NEAR(board.Sequencers().First().milliseconds[3], 510, 0.6);
}

TEST(PowerSequence, Lt10TakesTheLvdsDelaysFromTheRegistry) {
    PanelBoard board(CHIP_RK70, 2, ROW_1024x768x16,
                     {{u"Lvds1UseRegTD", 1}, {u"Lvds1TD0", 0x123}, {u"Lvds1TD1", 0x145}, {u"Lvds1TD2", 0x167},
                      {u"Lvds1TD3", 0x289}, {u"Lvds1TD4", 5}});
    LcdPanel& panel = board.Attach(1024, 768, Lt10On(0x31));
    ASSERT_NE(board.Start(), nullptr);
    const sim::i2c::RegisterDevice& lt10 = *panel.Lt10();
    EXPECT_EQ(lt10.Get(0x0C), 0x23);
    EXPECT_EQ(lt10.Get(0x0E), 0x45);
    EXPECT_EQ(lt10.Get(0x0F), 0x67);
    EXPECT_EQ(lt10.Get(0x0D), 0x89);
    EXPECT_EQ(lt10.Get(0x0B), 5 << 4 | 1 << 2 | 2);
    // Bit 8 of TD1 and TD2 go to reg 0x10 bits 7 and 6 beside its power bits;
    // the enable later switches the transmitter on with a plain write.
    bool highBitsWritten = false;
    for (const auto& access : lt10.Accesses())
        highBitsWritten = highBitsWritten || (access.write && access.reg == 0x10 && access.value == 0xD3);
    EXPECT_TRUE(highBitsWritten);
}

// Switching the panel off and on again, on each pipe.
struct SwitchCase {
    const char* name;
    WORD chip;
    PanelWiring wiring;
    std::vector<Setting> settings;
    unsigned pipe;
};
void PrintTo(const SwitchCase& c, std::ostream* os) { *os << c.name; }

const SwitchCase SwitchCases[] = {
    {"ChipsetLvdsOnIga2", CHIP_RK50, ChipsetLvds, {}, IGA2},
    {"ChipsetLvdsOnBothPadsOnIga2", CHIP_RK50, {PanelPath::ChipsetLvds, true, 0x31, 0x2, 0}, {}, IGA2},
    {"Lt10OnIga2", CHIP_RK70, Lt10On(0x31), {}, IGA2},
    {"IntegratedOnIga2", CHIP_RK70, Integrated(0), {}, IGA2},
    // Two panels on a chip with the upscaler: the first goes on IGA1.
    {"IntegratedOnIga1",
     CHIP_RK80,
     Integrated(0),
     {{u"SupportDualLVDS", 1}, {u"LCD2PanelSizeIndex", 2}, {u"DisplayDevice", 0x202}},
     IGA1},
};

class PanelSwitch : public ::testing::TestWithParam<SwitchCase> {};

TEST_P(PanelSwitch, EnableAndDisableLightAndDarkenThePanel) {
    const SwitchCase& c = GetParam();
    PanelBoard board(c.chip, 2, ROW_1024x768x16, c.settings);
    LcdPanel& panel = board.Attach(1024, 768, c.wiring);
    ASSERT_NE(board.Start(), nullptr);
    ASSERT_TRUE(panel.Lit());
    EXPECT_EQ(panel.Pipe(), c.pipe);

    SetActiveOutputDevices(CRT_BIT);
    EXPECT_FALSE(panel.Lit());
    SetActiveOutputDevices(c.pipe == IGA1 ? 0x202 : board.BitOf(c.wiring));
    EXPECT_TRUE(panel.Lit());
    EXPECT_EQ(panel.Pipe(), c.pipe);
}

INSTANTIATE_TEST_SUITE_P(Lcd, PanelSwitch, ::testing::ValuesIn(SwitchCases),
                         [](const auto& info) { return std::string(info.param.name); });

// An 8-bpp desktop on IGA2 goes through the second palette, which the mode
// set loads with the default colours: the panel shows each index as the
// 6-bit DAC drives it.
TEST(LcdPalette, An8BppDesktopOnIga2ShowsTheDefaultPalette) {
    constexpr DWORD ROW_1024x768x8 = 7;
    PanelBoard board(CHIP_RK70, 2, ROW_1024x768x8);
    LcdPanel& panel = board.Attach(1024, 768, Integrated(0));
    ASSERT_NE(board.Start(), nullptr);
    ASSERT_EQ(panel.Pipe(), IGA2);
    const std::optional<sim::outputs::PanelPicture> before = panel.Received();
    ASSERT_TRUE(before.has_value());
    ASSERT_EQ(before->picture.format, sim::scanout::PixelFormat::Indexed8);

    BYTE* desktop = board.Board().VideoMemory() + before->picture.startAddress;
    for (int i = 0; i < 256; ++i) desktop[i] = static_cast<BYTE>(i);
    const sim::scanout::PipePicture shown = panel.Received()->picture;
    const auto level = [](BYTE six) { return static_cast<BYTE>(six << 2 | six >> 4); };
    for (int i = 0; i < 256; ++i) {
        const display_test::SixBitColour& c = display_test::kDefaultPaletteLiteral[i];
        EXPECT_EQ(shown.At(i, 0), (sim::scanout::Rgb{level(c.red), level(c.green), level(c.blue)})) << "index " << i;
    }
}

// The index comes from the registry: one past the table is no panel.
TEST(LcdRecords, APanelIndexPastTheTableIsNoPanel) {
    PanelBoard board(CHIP_RK70, 22, ROW_1024x768x16);
    LcdPanel& panel = board.Attach(1024, 768, Integrated(0));
    platform::ClearDebugLog();
    ASSERT_NE(board.Start(), nullptr);
    EXPECT_EQ(ConnectedDevices & LCD_BIT, 0u);
    EXPECT_EQ(SupportedDevices & LCD_BIT, 0u);
    EXPECT_FALSE(panel.Lit());
    bool said = false;
    for (const auto& line : platform::DebugLog()) said = said || line.find("names no panel") != std::string::npos;
    EXPECT_TRUE(said);
}

// ---- Clock skew ----

const Setting kSkewPatch[] = {
    {u"DFPHighDPASetting", 0x1}, {u"DFPLowDPASetting", 0x2}, {u"DVP1DPASetting", 0x3}, {u"DVP1Driving", 0x4},
    {u"DVP0DPASetting", 0x5},    {u"DVP0DataDrivingS", 1},   {u"DVP0DataDrivingS1", 1}, {u"DVP0ClockDrivingS", 1},
    {u"DVP0ClockDrivingS1", 1},  {u"TE10CLKSKEW", 0},        {u"LT10CLKSKEW1", 0x1A5},  {u"LT10CLKSKEW2", 0},
};
constexpr const char16_t* kPatchKey = u"Drivers\\Display\\Tamber\\SkewPatch\\1024x768\\RK70";

void StorePatch(const char16_t* leaveOut = nullptr) {
    for (const Setting& s : kSkewPatch)
        if (!leaveOut || std::u16string(s.name) != leaveOut) platform::SetRegistryDword(kPatchKey, s.name, s.value);
}

struct DvpState {
    BYTE cr97, cr99, cr9b, sr65, cr96;
    bool sr1b1, sr2a5, sr1e2, sr2a4;
    BYTE lt10Skew8, lt10Skew9;
};
DvpState ReadDvp(sim::Board& b, const LcdPanel& panel) {
    return {static_cast<BYTE>(b.CR(0x97) & 0xF), static_cast<BYTE>(b.CR(0x99) & 0xF),
            static_cast<BYTE>(b.CR(0x9B) & 0xF), static_cast<BYTE>(b.SR(0x65) & 0xF),
            static_cast<BYTE>(b.CR(0x96) & 0xF), (b.SR(0x1B) & 0x02) != 0,
            (b.SR(0x2A) & 0x20) != 0,           (b.SR(0x1E) & 0x04) != 0,
            (b.SR(0x2A) & 0x10) != 0,           static_cast<BYTE>(panel.Lt10()->Get(0x08)),
            static_cast<BYTE>(panel.Lt10()->Get(0x09))};
}

TEST(ClockSkew, ThePatchOfTheModeAndChipStandsAfterTheSwitch) {
    StorePatch();
    PanelBoard board(CHIP_RK70, 2, ROW_1024x768x16);
    LcdPanel& panel = board.Attach(1024, 768, Lt10On(0x31));
    ASSERT_NE(board.Start(), nullptr);
    const DvpState s = ReadDvp(board.Board(), panel);
    EXPECT_EQ(s.cr97, 0x1);
    EXPECT_EQ(s.cr99, 0x2);
    EXPECT_EQ(s.cr9b, 0x3);
    EXPECT_EQ(s.sr65, 0x4);
    EXPECT_EQ(s.cr96, 0x5);
    EXPECT_TRUE(s.sr1b1 && s.sr2a5 && s.sr1e2 && s.sr2a4);
    // 0x1A5: skew bits 5-8 = 0xD into reg 8 bits 0-3, bits 0-4 = 5 into reg 9;
    // the channel, LSB and power bits of reg 8 stay as the enable left them.
    EXPECT_EQ(s.lt10Skew8, 0x10 | 0xD);
    EXPECT_EQ(s.lt10Skew9 & 0x1F, 0x05);
    EXPECT_EQ(s.lt10Skew9 & 0xE0, 0xA0);
    EXPECT_EQ(panel.Lt10()->Get(0x10), 0x33);
}

TEST(ClockSkew, APatchMissingAValueLeavesTheDefaults) {
    StorePatch(u"DVP0DataDrivingS1");
    PanelBoard board(CHIP_RK70, 2, ROW_1024x768x16);
    LcdPanel& panel = board.Attach(1024, 768, Lt10On(0x31));
    ASSERT_NE(board.Start(), nullptr);
    const DvpState s = ReadDvp(board.Board(), panel);
    EXPECT_NE(s.cr97, 0x1);
    EXPECT_EQ(s.cr9b, 0x9);  // the LT10's drive on RK70
    EXPECT_EQ(s.lt10Skew9 & 0x1F, 0x00);
}

int SkewEscape(Tamber* device, std::vector<DWORD> in, void* out, ULONG outSize) {
    return device->DeviceEscape(SkewPatchEscape, static_cast<ULONG>(in.size() * 4), in.data(), outSize, out);
}

TEST(SkewEscape, ReadsSetsAndRestoresTheRecordAndNamesTheChip) {
    PanelBoard board(CHIP_RK70, 2, ROW_1024x768x16);
    LcdPanel& panel = board.Attach(1024, 768, Lt10On(0x31));
    Tamber* device = board.Start();
    ASSERT_NE(device, nullptr);
    const DvpState defaults = ReadDvp(board.Board(), panel);

    DWORD record[12] = {};
    ASSERT_EQ(SkewEscape(device, {16}, record, sizeof record), 1);
    EXPECT_EQ(record[2], defaults.cr9b);
    EXPECT_EQ(record[SKEW_TE10], SKEW_ABSENT);
    EXPECT_EQ(record[SKEW_LT10_1], static_cast<DWORD>((defaults.lt10Skew8 & 0xF) << 5 | (defaults.lt10Skew9 & 0x1F)));
    EXPECT_EQ(record[SKEW_LT10_2], SKEW_ABSENT);

    std::vector<DWORD> set = {18, 0xA, 0xB, 0xC, 0xD, 0xE, 1, 1, 1, 1, SKEW_ABSENT, 0x3F, SKEW_ABSENT};
    DWORD size = 0;
    ASSERT_EQ(SkewEscape(device, set, &size, sizeof size), 1);
    EXPECT_EQ(size, (1024u << 16) | 768u);
    EXPECT_EQ(board.Board().CR(0x9B) & 0xF, 0xC);
    EXPECT_EQ(panel.Lt10()->Get(0x09) & 0x1F, 0x1F);

    ASSERT_EQ(SkewEscape(device, {17}, &size, sizeof size), 1);
    const DvpState restored = ReadDvp(board.Board(), panel);
    EXPECT_EQ(restored.cr9b, defaults.cr9b);
    EXPECT_EQ(restored.cr97, defaults.cr97);
    EXPECT_EQ(restored.lt10Skew9, defaults.lt10Skew9);

    WCHAR name[20] = {};
    ASSERT_EQ(SkewEscape(device, {19}, name, sizeof name), 1);
    EXPECT_EQ(std::u16string(name), u"RK70");
}

// A record handed in with the absent marker or wide values leaves the LT10's
// other bits and the absent transmitter alone.
TEST(SkewEscape, SetMasksTheLt10WordAndSkipsTheAbsentMarker) {
    PanelBoard board(CHIP_RK70, 2, ROW_1024x768x16);
    LcdPanel& panel = board.Attach(1024, 768, Lt10On(0x31));
    Tamber* device = board.Start();
    ASSERT_NE(device, nullptr);
    const BYTE channel = panel.Lt10()->Get(0x08);
    DWORD size = 0;
    std::vector<DWORD> set = {18, 0, 0, 9, 0, 0, 0, 0, 0, 0, SKEW_ABSENT, 0xFFFFFFE1, 0};
    ASSERT_EQ(SkewEscape(device, set, &size, sizeof size), 1);
    EXPECT_EQ(panel.Lt10()->Get(0x08), (channel & 0xF0) | 0x0F);
    EXPECT_EQ(panel.Lt10()->Get(0x09) & 0xE0, 0xA0);
    EXPECT_EQ(panel.Lt10()->Get(0x10), 0x33);

    const size_t writes = panel.Lt10()->Accesses().size();
    set[11] = SKEW_ABSENT;
    ASSERT_EQ(SkewEscape(device, set, &size, sizeof size), 1);
    for (size_t i = writes; i < panel.Lt10()->Accesses().size(); ++i)
        EXPECT_FALSE(panel.Lt10()->Accesses()[i].write)
            << "register 0x" << std::hex << int(panel.Lt10()->Accesses()[i].reg);
}

}  // namespace
}  // namespace output_test
