// The picture settings of the outputs that are not TVs, as the utility's
// requests reach them: the HDMI formats offered and chosen, the panel
// expansion and size, and the size of an output shown through the scaler.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "driver/core/driver_config.h"
#include "driver/core/hw_globals.h"
#include "driver/core/shrink.h"
#include "driver/core/tamber.h"
#include "driver/display/crt.h"
#include "driver/display/dvi.h"
#include "driver/display/hdmi.h"
#include "driver/display/lcd.h"
#include "driver/display/output_adjustments.h"
#include "driver/display/output_manager.h"
#include "driver/display/pipe_geometry.h"
#include "driver/display/tests/hdmi_board.h"
#include "driver/display/tests/output_board.h"
#include "driver/display/utility_escape.h"
#include "platform/registry.h"
#include "platform/threads.h"
#include "sim/outputs/lcd_panel.h"

namespace output_test {
namespace {

constexpr DWORD CRT1 = 0x1, LCD1 = 0x2, LCD2 = 0x200, DVI1 = 0x8, DVI2 = 0x800, HDMI1 = 0x10;

std::vector<DWORD> Request(std::vector<DWORD> in, size_t answerWords) {
    in.resize(std::max<size_t>(in.size(), 4));
    std::vector<DWORD> answer(answerWords, 0xEEEEEEEE);
    EXPECT_EQ(HandleUtilityEscape(static_cast<ULONG>(in.size() * sizeof(DWORD)), in.data(),
                                  static_cast<ULONG>(answer.size() * sizeof(DWORD)), answer.data()),
              1);
    return answer;
}

std::optional<DWORD> Saved(const char16_t* name) {
    return platform::GetRegistryDword(kDriverKey, name);
}

// ---- HDMI formats offered ----

// A board only for its registry and register window: the answers come from
// the records and the mode globals a test sets.
class RecordBoard {
public:
    RecordBoard() : board_(sim::BoardConfig{}) { board_.Install(); }

private:
    sim::Board board_;
};

struct TypeCapsCase {
    const char* name;
    DWORD chipCaps;
    DWORD width, height;
    DWORD modeIndex;
    bool shrink;
    DWORD caps;
};
void PrintTo(const TypeCapsCase& c, std::ostream* os) { *os << c.name; }

const TypeCapsCase TypeCapsCases[] = {
    // Without a scaler only the format in use: index 3 is 1080p.
    {"NoScalerTheFormatInUse", 0, 1920, 1080, 3, false, 0x10000},
    {"NoScalerIndexSixNeedsInterlace", 0, 1920, 1080, 6, false, 0},
    {"InterlaceIndexSix", 0x200, 1920, 1080, 6, false, 0x8000},
    {"IndexPastTheFormats", 0, 640, 480, 9, false, 0},
    // The upscaler offers every format at least the mode's size.
    {"Upscaler640x480", 0x100, 640, 480, 0, false, 0x1037000},
    {"Upscaler720x480", 0x100, 720, 480, 1, false, 0x37000},
    {"Upscaler800x576", 0x100, 720, 576, 5, false, 0x36000},
    {"Upscaler1024x720", 0x100, 1024, 720, 2, false, 0x34000},
    {"Upscaler1920x1080", 0x100, 1920, 1080, 3, false, 0x10000},
    {"Upscaler1920x1080Interlace", 0x300, 1920, 1080, 3, false, 0x18000},
    {"UpscalerTooLarge", 0x100, 1920, 1200, 3, false, 0x10000},
    // The downscaler: modes up to 4/3 of a format.
    {"Downscaler640x480", 0x10, 640, 480, 0, false, 0x1000000},
    // 800 x 600 is within 4/3 of 640 x 480, 720 x 480 and 720 x 576.
    {"Downscaler800x600", 0x10, 800, 600, 1, false, 0x1003000},
    {"Downscaler853x640", 0x10, 853, 640, 1, false, 0x1003000},
    {"Downscaler854x640", 0x10, 854, 640, 1, false, 0x3000},
    {"Downscaler720x576", 0x10, 720, 576, 5, false, 0x1003000},
    {"Downscaler1280x720", 0x10, 1280, 720, 2, false, 0x24000},
    {"Downscaler1600x960", 0x10, 1600, 960, 2, false, 0x24000},
    {"Downscaler1920x1080", 0x10, 1920, 1080, 3, false, 0x10000},
    {"Downscaler1920x1080Interlace", 0x210, 1920, 1080, 3, false, 0x18000},
    // Both scalers together.
    {"BothScalers1280x720", 0x110, 1280, 720, 2, false, 0x34000},
    // A shrunk transmitter output takes every format.
    {"Shrink", 0x100, 1920, 1080, 3, true, 0x1037000},
    {"ShrinkInterlace", 0x200, 1920, 1080, 3, true, 0x103F000},
};

class HdmiTypeCaps : public ::testing::TestWithParam<TypeCapsCase> {};

TEST_P(HdmiTypeCaps, OfferTheFormatsTheScalersReach) {
    const TypeCapsCase& c = GetParam();
    RecordBoard board;
    ChipCaps = c.chipCaps;
    ModeWidth = c.width;
    ModeHeight = c.height;
    HdmiDeviceCount = 1;
    HdmiDevices[0] = HdmiDeviceInfo{};
    HdmiDevices[0].kind = HDMI_KIND_TRANSMITTER;
    HdmiDevices[0].modeIndex = c.modeIndex;
    UseShrink = c.shrink ? 1 : 0;
    ShrinkDevices = c.shrink ? HDMI1 : 0;
    EXPECT_EQ(Request({GetTvTypeCapsRequest, HDMI1}, 1)[0], c.caps);
}

INSTANTIATE_TEST_SUITE_P(Hdmi, HdmiTypeCaps, ::testing::ValuesIn(TypeCapsCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Panel expansion answers ----

struct ExpansionCase {
    const char* name;
    DWORD dev;
    DWORD chipCaps;
    DWORD pipeMode;
    DWORD active;
    DWORD modeWidth;            // panels are 1024 x 768
    std::optional<DWORD> lcd1Expand, lcd2Expand;
    bool shrink;
    DWORD answer;               // bit 0 selectable, bit 1 expanded
};
void PrintTo(const ExpansionCase& c, std::ostream* os) { *os << c.name; }

const ExpansionCase ExpansionCases[] = {
    {"Lcd1SmallerModeCentred", LCD1, 0, 2, LCD1, 800, 0u, {}, false, 1},
    {"Lcd1SmallerModeExpanded", LCD1, 0, 2, LCD1, 800, 1u, {}, false, 3},
    // A value never saved counts as not expanded.
    {"Lcd1NoValueSaved", LCD1, 0, 2, LCD1, 800, {}, {}, false, 1},
    {"Lcd1PanelSizeMode", LCD1, 0, 2, LCD1, 1024, 0u, {}, false, 2},
    {"Lcd1Shrink", LCD1, 0, 2, LCD1, 800, 0u, {}, true, 2},
    // Without per-panel settings LCD2 follows LCD1's value.
    {"Lcd2FollowsLcd1", LCD2, 0, 2, LCD2, 800, 1u, 0u, false, 3},
    {"Lcd2OwnValue", LCD2, 0x2000, 2, LCD2, 800, 1u, 0u, false, 1},
    {"Lcd2TwoDesktops", LCD2, 0x2000, 4, LCD1 | LCD2, 800, 1u, 1u, false, 0},
    {"Lcd2TwoDesktopsOtherOutputs", LCD2, 0x2000, 4, LCD2 | CRT1, 800, 1u, 1u, false, 3},
    {"Dvi1", DVI1, 0, 2, DVI1, 800, {}, {}, false, 2},
    {"Dvi2", DVI2, 0, 2, DVI2, 800, {}, {}, false, 2},
    {"Crt", CRT1, 0, 2, CRT1, 800, {}, {}, false, 1},
};

class ExpansionAnswers : public ::testing::TestWithParam<ExpansionCase> {};

TEST_P(ExpansionAnswers, FollowThePanelTheModeAndTheSavedValue) {
    const ExpansionCase& c = GetParam();
    RecordBoard board;
    ChipCaps = c.chipCaps;
    PipeMode = c.pipeMode;
    ActiveDevices = c.active;
    ModeWidth = c.modeWidth;
    ModeHeight = c.modeWidth * 3 / 4;
    LcdDeviceCount = 2;
    for (LcdDeviceInfo& r : LcdDevices) {
        r = LcdDeviceInfo{};
        r.panelWidth = 1024;
        r.panelHeight = 768;
    }
    if (c.lcd1Expand) platform::SetRegistryDword(kDriverKey, u"LCD1Expand", *c.lcd1Expand);
    if (c.lcd2Expand) platform::SetRegistryDword(kDriverKey, u"LCD2Expand", *c.lcd2Expand);
    UseShrink = c.shrink ? 1 : 0;
    ShrinkDevices = c.shrink ? c.dev : 0;
    EXPECT_EQ(Request({GetExpansionRequest, c.dev}, 1)[0], c.answer);
}

INSTANTIATE_TEST_SUITE_P(Lcd, ExpansionAnswers, ::testing::ValuesIn(ExpansionCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Panel and sink sizes ----

TEST(PanelSize, ThePanelOrTheLastDigitalSinkOfTheDeviceAndNothingElse) {
    RecordBoard board;
    LcdDeviceCount = 1;
    LcdDevices[0] = LcdDeviceInfo{};
    LcdDevices[0].panelWidth = 1280;
    LcdDevices[0].panelHeight = 1024;
    DviDeviceCount = 1;
    DviDevices[0] = DviDeviceInfo{};
    DviDevices[0].nativeWidth = 0x10000 + 1920;
    DviDevices[0].nativeHeight = 1200;
    HdmiDeviceCount = 0;
    using Words = std::vector<DWORD>;
    // {width, height} in the first word, the type (TFT) in the second's low half.
    EXPECT_EQ(Request({GetPanelInfoRequest, LCD1}, 2), (Words{1024u << 16 | 1280, 0xEEEE0001}));
    // A later match replaces an earlier one; only the low 16 bits count.
    EXPECT_EQ(Request({GetPanelInfoRequest, LCD1 | DVI1}, 2), (Words{1200u << 16 | 1920, 0xEEEE0001}));
    EXPECT_EQ(Request({GetPanelInfoRequest, CRT1}, 2), (Words{0, 0xEEEE0001}));
    EXPECT_EQ(Request({GetPanelInfoRequest, 0x4}, 2), (Words{0, 0xEEEE0001}));
}

// ---- The panel's picture ----

constexpr DWORD ROW_800x600x16 = 3;

TEST(PanelExpansion, SwitchesThePanelBetweenTheCentredAndTheFilledPicture) {
    DriverBoard board(CHIP_RK60);
    platform::SetRegistryDword(kDriverKey, u"IsMobile", 1);
    platform::SetRegistryDword(kDriverKey, u"LCD1PanelSizeIndex", 2);  // 1024 x 768
    platform::SetRegistryDword(kDriverKey, u"DisplayModeNum", ROW_800x600x16);
    platform::SetRegistryDword(kDriverKey, u"DisplayDevice", LCD1);
    platform::SetRegistryDword(kDriverKey, u"LCD1Expand", 0);
    auto& panel = board.Board().Attach<sim::outputs::LcdPanel>(
        board.Board(), 1024, 768, sim::outputs::PanelWiring{sim::outputs::PanelPath::IntegratedPort, false, 0x31, 0x2, 0});
    Tamber* device = board.Start();
    ASSERT_NE(device, nullptr);
    ASSERT_EQ(device->SetMode(0, nullptr), S_OK);

    // 800 x 600 centred in 1024 x 768: 112 columns and 84 rows of border.
    auto received = panel.Received();
    ASSERT_TRUE(received.has_value());
    EXPECT_EQ(received->firstColumn, 112u);
    EXPECT_EQ(received->firstRow, 84u);
    EXPECT_EQ(received->hFactor, 0u);
    EXPECT_EQ(Request({GetExpansionRequest, LCD1}, 1)[0], 1u);

    // Expanded, the scaler fills the panel: h = (799 << 12) / 1023, v = (599 << 11) / 767.
    Request({SetExpansionRequest, LCD1, 2}, 0);
    received = panel.Received();
    ASSERT_TRUE(received.has_value());
    EXPECT_TRUE(received->nativeTiming);
    EXPECT_EQ(received->firstColumn, 0u);
    EXPECT_EQ(received->firstRow, 0u);
    EXPECT_EQ(received->hFactor, 3199u);
    EXPECT_EQ(received->vFactor, 1599u);
    EXPECT_EQ(Saved(u"LCD1Expand"), 1u);
    EXPECT_EQ(Request({GetExpansionRequest, LCD1}, 1)[0], 3u);

    Request({SetExpansionRequest, LCD1, 0}, 0);
    received = panel.Received();
    ASSERT_TRUE(received.has_value());
    EXPECT_EQ(received->firstColumn, 112u);
    EXPECT_EQ(received->hFactor, 0u);
    EXPECT_EQ(Saved(u"LCD1Expand"), 0u);
}

// ---- HDMI format chosen, and the scaler's size ----

// The integrated encoder of an RK80 with an HDMI monitor, CRT1 recorded, the
// desktop at 1280 x 720 on the format of the index.
class HdmiBoard {
public:
    explicit HdmiBoard(DWORD index) : board_(display_test::RK80) {
        platform::SetClockSpeedup(100);  // the encoder's start-up wait
        rig_ = hdmi_test::AttachIntegrated(board_.Board(), hdmi_test::HdmiSinkEdid());
        InitCrt();
        InitHdmi();
        platform::SetRegistryDword(kDriverKey, u"InternalHDMIModeIndex", index);
        hdmi_test::UseMode(hdmi_test::RowOf(1280, 720));
        DetectOutputDevices(HDMI_BIT);
        SetHdmiInfo();
        ConnectedDevices |= HDMI_BIT;
        SetActiveOutputDevices(HDMI_BIT);
    }
    ~HdmiBoard() {
        PowerOffOutputDevices(ALL_OUTPUTS);  // ends the audio clock thread
        platform::SetClockSpeedup(1);
    }
    sim::outputs::HdmiMonitor& Monitor() { return *rig_.monitor; }

private:
    OutputBoard board_;
    hdmi_test::IntegratedRig rig_;
};

TEST(HdmiModeIndex, AChangeDrivesTheMonitorAtTheNewFormat) {
    if (!edid_decode::Available()) GTEST_SKIP() << "edid-decode is not installed";
    // Index 4 is VIC 19 (720p at 50 Hz), index 2 VIC 4 (720p at 60 Hz).
    const hdmi_test::VicTiming vic19 = hdmi_test::Vic(19);
    const hdmi_test::VicTiming vic4 = hdmi_test::Vic(4);
    ASSERT_NE(vic19.timing.hTotal, vic4.timing.hTotal);
    HdmiBoard board(4);
    ASSERT_TRUE(board.Monitor().Received().has_value());
    EXPECT_EQ(board.Monitor().Received()->picture.timing.hTotal, vic19.timing.hTotal);
    EXPECT_EQ(Request({GetTvTypeRequest, HDMI1}, 1)[0], 0x20000u);

    Request({SetTvTypeRequest, HDMI1, 0x4000}, 0);
    const auto received = board.Monitor().Received();
    ASSERT_TRUE(received.has_value());
    EXPECT_EQ(received->picture.timing.hTotal, vic4.timing.hTotal);
    EXPECT_EQ(received->picture.timing.vTotal, vic4.timing.vTotal);
    EXPECT_EQ(Request({GetTvTypeRequest, HDMI1}, 1)[0], 0x4000u);
    EXPECT_EQ(Saved(u"InternalHDMIModeIndex"), 2u);
    EXPECT_FALSE(Saved(u"HDMIModeIndex").has_value());
}

// With the chip's scaler the HDMI picture is contracted: the range is the
// pipe's centring offsets, the size what is left of them.
TEST(ScalerSize, ContractsTheMonitorsPictureAndSavesThePipesValues) {
    HdmiBoard board(2);
    ASSERT_TRUE(board.Monitor().Received().has_value());
    const auto before = board.Monitor().Received()->picture.timing;
    ASSERT_EQ(before.hActive, 1280u);
    ASSERT_EQ(before.vActive, 720u);
    // 1280 x 720 unscaled: offsets (1280 - 960) / 2 and (720 - 540) / 2.
    const std::vector<DWORD> range = Request({GetTvSizeRangeRequest, HDMI1}, 2);
    EXPECT_EQ(range, (std::vector<DWORD>{160, 90}));
    EXPECT_EQ(Request({GetTvSizeRequest, HDMI1}, 2), (std::vector<DWORD>{159, 89}));

    // The values are the pipe's that drives the monitor.
    const bool iga2 = board.Monitor().Received()->picture.pipe == sim::outputs::IGA2;
    const char16_t* x = iga2 ? u"IGA2Scaling_XContraction" : u"IGA1Scaling_XContraction";
    const char16_t* y = iga2 ? u"IGA2Scaling_YContraction" : u"IGA1Scaling_YContraction";

    Request({SetTvSizeRequest, HDMI1, 150, 84}, 0);
    const auto after = board.Monitor().Received();
    ASSERT_TRUE(after.has_value());
    // Contractions of 10 and 6 on each side.
    EXPECT_EQ(after->picture.timing.hActive, 1280u - 20);
    EXPECT_EQ(after->picture.timing.vActive, 720u - 12);
    EXPECT_EQ(after->picture.timing.hTotal, before.hTotal);
    EXPECT_EQ(Saved(x), 10u);
    EXPECT_EQ(Saved(y), 6u);
    EXPECT_EQ(Request({GetTvSizeRequest, HDMI1}, 2), (std::vector<DWORD>{149, 83}));

    Request({SetTvSizeRequest, HDMI1, 0xFFFFFFFF, 0xFFFFFFFF}, 0);
    EXPECT_EQ(board.Monitor().Received()->picture.timing.hActive, 1280u);
    EXPECT_EQ(Saved(x), 0u);
    EXPECT_EQ(Saved(y), 0u);

    // A size past the range is the whole range: no contraction.
    Request({SetTvSizeRequest, HDMI1, 150, 84}, 0);
    Request({SetTvSizeRequest, HDMI1, 5000, 90}, 0);
    ASSERT_TRUE(board.Monitor().Received().has_value());
    EXPECT_EQ(board.Monitor().Received()->picture.timing.hActive, 1280u);
    EXPECT_EQ(board.Monitor().Received()->picture.timing.vActive, 720u);
    EXPECT_EQ(Saved(x), 0u);
    EXPECT_EQ(Request({GetTvSizeRequest, HDMI1}, 2), (std::vector<DWORD>{159, 89}));
}

}  // namespace
}  // namespace output_test

namespace output_test {
namespace {

// The contraction the scaler size saved is the pipes' at the next start.
TEST(ScalerSize, TheSavedContractionIsThePipesAtTheNextStart) {
    RecordBoard board;
    platform::SetRegistryDword(kDriverKey, u"IGA1Scaling_XContraction", 10);
    platform::SetRegistryDword(kDriverKey, u"IGA1Scaling_YContraction", 6);
    platform::SetRegistryDword(kDriverKey, u"IGA2Scaling_XContraction", 4);
    platform::SetRegistryDword(kDriverKey, u"IGA2Scaling_YContraction", 2);
    ReadDriverRegistry();
    EXPECT_EQ(PipeGeometries[0].xContraction, 10u);
    EXPECT_EQ(PipeGeometries[0].yContraction, 6u);
    EXPECT_EQ(PipeGeometries[1].xContraction, 4u);
    EXPECT_EQ(PipeGeometries[1].yContraction, 2u);
}

}  // namespace
}  // namespace output_test
