// The per-pipe geometry, the start offsets each pipe shows, and the panel
// scaler: sizes, scaling direction and centring per output kind, the factors
// the scaler is given, and where they land in the chip's registers.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>

#include "driver/display/crtc_timing.h"
#include "driver/display/display_engine.h"
#include "driver/display/mode_table.h"
#include "driver/display/panel_scaler.h"
#include "driver/display/pipe_geometry.h"
#include "driver/display/tests/output_board.h"
#include "driver/display/tests/timing_expect.h"
#include "platform/testing/expect_break.h"

namespace output_test {
namespace {

void UseMode(DWORD row) {
    const ModeTimingRow& r = ModeTimingTable[row];
    DisplayModeNum = row;
    ModeTimingId = r.code;
    ModeWidth = r.width;
    ModeHeight = r.height;
    ModeBpp = r.bpp;
    ModeRefresh = r.refresh;
}

TEST(GetDeviceTiming, LcdRefreshIs85ForTheSmallestModesElse60) {
    AddLcd(1, 0, 0);
    UseMode(57);  // 320x200, code 0
    EXPECT_EQ(GetDeviceTiming(LCD_BIT).refresh, 85u);
    UseMode(1);   // 640x480
    EXPECT_EQ(GetDeviceTiming(LCD_BIT).refresh, 60u);
}

// A panel on a chip with the upscaler: the mode is enlarged and centred.
TEST(GetDeviceTiming, PanelLargerThanTheModeIsUpscaledAndCentred) {
    ChipCaps = 0x100;
    AddLcd(1, 0, 0);
    LcdDevices[0].panelWidth = 1024;
    LcdDevices[0].panelHeight = 768;
    UseMode(4);  // 800x600 at 8 bpp
    IGA2Devices = LCD_BIT;

    const PipeGeometry g = GetDeviceTiming(LCD_BIT);

    EXPECT_EQ(g.upscale, 1u);
    EXPECT_EQ(g.downscale, 0u);
    EXPECT_EQ(g.sourceWidth, 800u);
    EXPECT_EQ(g.outputWidth, 1024u);
    EXPECT_EQ(g.hOffset, 112u);
    EXPECT_EQ(g.vOffset, 84u);
    EXPECT_EQ(g.bpp, 8u);
    // It is IGA2's record that was filled.
    EXPECT_EQ(PipeGeometries[1].outputHeight, 768u);
    EXPECT_EQ(PipeGeometries[0].outputHeight, 0u);
}

TEST(GetDeviceTiming, SameSizeOnTheDownscalerNeitherScalesNorCentres) {
    ChipCaps = 0x10;
    AddCrt(0);
    UseMode(6);  // 1024x768
    const PipeGeometry g = GetDeviceTiming(CRT_BIT);
    EXPECT_EQ(g.upscale, 0u);
    EXPECT_EQ(g.downscale, 0u);
    EXPECT_EQ(g.hOffset, (1024u - 1024u * 3 / 4) / 2);
    EXPECT_EQ(g.vOffset, (768u - 768u * 3 / 4) / 2);
}

// A TV standard the record should never hold names no size: without shrink
// the mode's sizes stay; with shrink an external encoder's become 0x0.
TEST(GetDeviceTiming, UnknownTvStandardKeepsTheModeUnlessShrunk) {
    AddTv(1, 0, 0);
    TvDevices[0].standard = 3;
    UseMode(4);
    PipeGeometry g = GetDeviceTiming(TV_BIT);
    EXPECT_EQ(g.outputWidth, 800u);
    EXPECT_EQ(g.outputHeight, 600u);
    EXPECT_EQ(g.refresh, 60u);

    UseShrink = 1;
    platform::SetRegistryDword(kDriverKey, u"Shrink_Device", 0);
    g = GetDeviceTiming(TV_BIT);
    EXPECT_EQ(g.sourceWidth, 0u);
    EXPECT_EQ(g.outputHeight, 0u);
    EXPECT_EQ(g.sourceCode, 255u);
    EXPECT_EQ(g.outputCode, 255u);
}

TEST(GetDeviceTiming, PalTvOnTheUpscalerTakesItsSizeAndRefresh) {
    ChipCaps = 0x100;
    AddTv(6, 0, 0);
    TvDevices[0].standard = TV_STANDARD_PAL;
    UseMode(1);  // 640x480 fits into 720x576
    const PipeGeometry g = GetDeviceTiming(TV_BIT);
    EXPECT_EQ(g.outputWidth, 720u);
    EXPECT_EQ(g.outputHeight, 576u);
    EXPECT_EQ(g.outputCode, 9u);
    EXPECT_EQ(g.refresh, 50u);
}

// The interlaced HDMI format counts one field's lines: the output is twice
// that high, and the refresh is the field rate rounded.
TEST(GetDeviceTiming, InterlacedHdmiFormatDoublesItsHeight) {
    ChipCaps = 0x10;
    AddHdmi(7, 0, 0);
    HdmiDevices[0].modeIndex = 6;
    UseMode(6);
    const PipeGeometry g = GetDeviceTiming(HDMI_BIT);
    EXPECT_EQ(g.outputWidth, 1920u);
    EXPECT_EQ(g.outputHeight, 1080u);
    EXPECT_EQ(g.refresh, 60u);  // 74.25 MHz / (2200 x 562) = 60.05
    EXPECT_EQ(g.downscale, 0u);  // larger, and only 0x10
}

// The first instance byte with an output decides, CRT before the others.
TEST(GetDeviceTiming, FirstInstanceByteAndFirstKindDecide) {
    ChipCaps = 0x10;
    AddCrt(0);
    AddDvi(1, 0, 0);
    AddDvi(1, 0, 0);
    DviDevices[1].nativeCode = 44;  // 1920x1080
    UseMode(6);
    EXPECT_EQ(GetDeviceTiming(0x9).outputWidth, 1024u);    // CRT1 and DVI1: the CRT
    EXPECT_EQ(GetDeviceTiming(0x800).outputWidth, 1920u);  // DVI2's native size
    EXPECT_EQ(GetDeviceTiming(0x800).outputCode, 44u);
}

TEST(ContractTiming, ShrinksTheActiveAreaInsideTheSameTotals) {
    PipeGeometry g{};
    g.xContraction = 16;
    g.yContraction = 8;
    const TimingWords in{PackTiming(2200, 1920), PackTiming(1920, 280), PackTiming(2008, 44),
                         PackTiming(1125, 1080), PackTiming(1080, 45), PackTiming(1084, 5)};
    const TimingWords out = ContractTiming(g, in);
    EXPECT_EQ(out.hTotalActive, PackTiming(2200, 1888));
    EXPECT_EQ(out.hBlank, PackTiming(1904, 280));
    EXPECT_EQ(out.hSync, PackTiming(1992, 44));
    EXPECT_EQ(out.vTotalActive, PackTiming(1125, 1064));
    EXPECT_EQ(out.vBlank, PackTiming(1072, 45));
    EXPECT_EQ(out.vSync, PackTiming(1076, 5));
}

struct OffsetCase {
    const char* name;
    DWORD active;
    DWORD primaryOnIga1;
    DWORD pipeMode;
    DWORD iga1, iga2;
};
void PrintTo(const OffsetCase& c, std::ostream* os) { *os << c.name; }

// Desktop 0 at 0x1003, desktop 1 at 0x20005.
const OffsetCase OffsetCases[] = {
    {"OneOutputOnIga1", 0x1, 1, 2, 0x1003, 0x20005},
    {"OneOutputOnIga2", 0x2, 0, 2, 0x20005, 0x1003},
    {"SeveralOneObject", 0x3, 0, 2, 0x1003, 0x20005},
    {"TwoObjectsPrimaryOnIga1", 0x3, 1, 4, 0x1003, 0x20000},
    {"TwoObjectsPrimaryOnIga2", 0x3, 0, 4, 0x20005, 0x1000},
};

class StartOffsets : public ::testing::TestWithParam<OffsetCase> {};

TEST_P(StartOffsets, EachPipeShowsItsDesktop) {
    const OffsetCase& c = GetParam();
    DesktopStartOffsets[0] = 0x1003;
    DesktopStartOffsets[1] = 0x20005;
    ActiveDevices = c.active;
    PrimaryOnIGA1 = c.primaryOnIga1;
    PipeMode = c.pipeMode;
    DWORD iga1 = 0, iga2 = 0;
    GetIGAStartOffsets(&iga1, &iga2);
    EXPECT_EQ(iga1, c.iga1);
    EXPECT_EQ(iga2, c.iga2);
}

INSTANTIATE_TEST_SUITE_P(Cases, StartOffsets, ::testing::ValuesIn(OffsetCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A desktop twice as wide: the pitch covers both halves and IGA2 starts at
// the right half.
TEST(ComputePipePitch, DoubleWidthDesktopMovesTheSecondPipe) {
    UseMode(6);  // 1024x768 at 16 bpp
    PipeGeometries[1].sourceWidth = 1024;
    PipeGeometries[1].bpp = 16;
    VirtualScreen = 1;
    DWORD pitch = 0;
    EXPECT_EQ(ComputePipePitch(2, &pitch, 0), 1u);
    EXPECT_EQ(pitch, 2048u * 2);
    EXPECT_EQ(DesktopStartOffsets[1], 2048u);
    EXPECT_EQ(ComputePipePitch(2, &pitch, 1), 1u);
    EXPECT_EQ(pitch, 2048u);
}

struct FactorCase {
    const char* name;
    DWORD caps;
    DWORD srcW, srcH, dstW, dstH;
    DWORD horizontal, vertical;
};
void PrintTo(const FactorCase& c, std::ostream* os) { *os << c.name; }

const FactorCase FactorCases[] = {
    {"Upscale", 0, 1024, 768, 1280, 1024, (1023u << 12) / 1279, (767u << 11) / 1023},
    {"HorizontalOnly", 0, 800, 600, 1024, 600, (799u << 12) / 1023, 0},
    {"DownscaleNeedsTheDownscaler", 0, 1280, 1024, 1024, 768, 0, 0},
    {"Downscale", 0x10, 1280, 1024, 1024, 768, (256u << 12) / 1023, (256u << 11) / 767},
    {"DestinationOfOnePixelHasNoRatio", 0x10, 8, 8, 1, 1, 0, 0},
    {"EmptySourceHasNoRatio", 0, 0, 0, 640, 480, 0, 0},
};

class ScalingFactorsCase : public ::testing::TestWithParam<FactorCase> {};

TEST_P(ScalingFactorsCase, RatioOfSourceToPanel) {
    const FactorCase& c = GetParam();
    ChipCaps = c.caps;
    ScalingFactors f{99, 99};
    CalcScalingFactors(c.srcW, c.srcH, c.dstW, c.dstH, &f);
    EXPECT_EQ(f.horizontal, c.horizontal);
    EXPECT_EQ(f.vertical, c.vertical);
}

INSTANTIATE_TEST_SUITE_P(Cases, ScalingFactorsCase, ::testing::ValuesIn(FactorCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CalcScalingFactors, NullRecordIsTheDisplayEnginesCheck) {
    platform::testing::ExpectDebugBreak expect;
    CalcScalingFactors(640, 480, 800, 600, nullptr);
    ASSERT_EQ(expect.Count(), 1u);
    EXPECT_EQ(expect.Reasons()[0], "Unknown: DEBUGCHK failed in file driver\\display\\dispenginectrl at line 3417");
}

// The factors in the scaler's fields as the chip reads them, and its enables.
TEST(ProgramPanelScaling, FactorsLandInTheScalerFields) {
    OutputBoard board(display_test::RK80);
    ChipCaps = 0x100;
    const ScalingFactors f{0xABC, 0x5A5};
    ProgramPanelScaling(1, 2, &f);
    auto& cr = board.Cr();
    const DWORD horizontal = (cr.Get(0x9F) & 0x3) | cr.Get(0x77) << 2 | ((cr.Get(0x79) >> 4) & 0x3) << 10;
    const DWORD vertical = ((cr.Get(0x79) >> 3) & 0x1) | cr.Get(0x78) << 1 | ((cr.Get(0x79) >> 6) & 0x3) << 9;
    EXPECT_EQ(horizontal, 0xABCu);
    EXPECT_EQ(vertical, 0x5A5u);
    EXPECT_EQ(cr.Get(0x79) & 0x07, 0x07);  // scaler, horizontal, vertical on
    EXPECT_EQ(cr.Get(0xA2) & 0xC8, 0xC8);
    EXPECT_EQ(cr.Get(0xFD) & 0x80, 0x80);  // the scaler serves IGA1

    const ScalingFactors none{0, 0};
    ProgramPanelScaling(2, 0, &none);
    EXPECT_EQ(cr.Get(0x79) & 0x01, 0);
    EXPECT_EQ(cr.Get(0xFD) & 0x80, 0);
}

// The mode's active size inside the panel's blanking on the pipe, the panel
// timing on IGA2's fields, and the factors between them.
TEST(SetCenteredTiming, KeepsThePanelBlankingAroundTheMode) {
    OutputBoard board(display_test::RK80);
    ChipCaps = 0x100;
    const ModeTimingRow& mode = ModeTimingTable[4];   // 800x600
    const ModeTimingRow& panel = ModeTimingTable[7];  // 1024x768
    const TimingWords m{mode.hTotalActive, mode.hBlank, mode.hSync, mode.vTotalActive, mode.vBlank, mode.vSync};
    const TimingWords p{panel.hTotalActive, panel.hBlank, panel.hSync, panel.vTotalActive, panel.vBlank, panel.vSync};
    UnlockCRTC();

    SetCenteredTiming(1, m, p);

    sim::display::PipeTiming want{};
    want.hTotal = 1344 - 1024 + 800;
    want.hActive = want.hBlankStart = 800;
    want.hBlankEnd = want.hTotal;
    want.hSyncStart = 802;
    want.hSyncEnd = 803;
    want.vTotal = 806 - 768 + 600;
    want.vActive = want.vBlankStart = 600;
    want.vBlankEnd = want.vTotal;
    want.vSyncStart = 601;
    want.vSyncEnd = 602;
    // IGA1 counts 8-pixel characters: the sync start and end land on 800 and 803 / 8.
    sim::display::PipeTiming iga1 = board.Decode().CrtcTiming(0);
    EXPECT_EQ(iga1.hTotal, want.hTotal);
    EXPECT_EQ(iga1.hActive, want.hActive);
    EXPECT_EQ(iga1.vTotal, want.vTotal);
    EXPECT_EQ(iga1.vSyncStart, want.vSyncStart);
    EXPECT_EQ(display_test::TimingDifferences(board.Decode().CrtcTiming(1), display_test::RowTiming(panel),
                                              display_test::IGA2_PERIODS, false),
              "");
    EXPECT_EQ(board.Board().CR(0x89) & 0x80, 0);  // a panel of at most 1024 pixels
}

}  // namespace
}  // namespace output_test
