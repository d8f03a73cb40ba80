// The whole driver on boards with a DVI monitor: the output switch lights the
// monitor behind each kind of source with the mode's timing and darkens it
// again; the 1920-wide 60 Hz modes run on the reduced-blanking timings that
// edid-decode computes for them; a kind-4 transmitter that never reports ready
// is given up on.
#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "driver/core/i2c.h"
#include "driver/display/mode_table.h"
#include "driver/display/tests/dvi_board.h"
#include "driver/display/tests/edid_decode.h"
#include "driver/display/tests/edid_fixture.h"
#include "driver/display/tests/output_board.h"
#include "driver/display/tests/timing_expect.h"
#include "platform/threads.h"
#include "sim/scanout/scanout.h"

namespace output_test {
namespace {

using dvi_test::SourceCase;
using edid_fixture::EdidImage;

// A digital monitor whose largest timing is 1920 x 1200.
std::vector<BYTE> WideDigitalEdid() {
    EdidImage image;
    image.Set(20, {0x80});
    image.Put(54, EdidImage::Timing(154000, 1920, 160, 1200, 35));
    image.Descriptor(72, 0xFC, {'W', 'I', 'D', 'E', 0x0A});
    return image.Bytes();
}

// The row of the size and refresh at 32 bits per pixel.
DWORD RowOf(DWORD width, DWORD height, DWORD refresh) {
    for (DWORD i = 0; i < CUSTOM_MODE_ROW; ++i) {
        const ModeTimingRow& r = ModeTimingTable[i];
        if (r.width == width && r.height == height && r.refresh == refresh && r.bpp == 32) return i;
    }
    ADD_FAILURE() << "no row " << width << "x" << height << "@" << refresh;
    return 0;
}

// A started driver with the DVI monitor behind the source and the mode row
// asked for in the registry.
class DviDriverBoard {
public:
    DviDriverBoard(const SourceCase& source, DWORD row) : board_(source.chip) {
        rig_ = dvi_test::AttachDvi(board_.Board(), source, WideDigitalEdid());
        platform::SetRegistryDword(kDriverKey, u"DisplayModeNum", row);
        platform::SetClockSpeedup(1000);  // the kind-4 start-up's waits
        started_ = board_.Start() != nullptr;
        // The source's record; on chips with the integrated HDMI encoder its
        // DVI twin comes first.
        for (DWORD i = 0; i < DviDeviceCount; ++i)
            if (DviDevices[i].kind == source.kind) bit_ = InstanceBit(DVI_BIT, i);
    }
    ~DviDriverBoard() { platform::SetClockSpeedup(1); }
    bool Started() const { return started_; }
    // The DeviceMask bit of the source's DVI record; 0 when the probe missed it.
    DWORD Bit() const { return bit_; }
    DriverBoard& Driver() { return board_; }
    dvi_test::DviRig& Rig() { return rig_; }
    std::optional<sim::outputs::ReceivedPicture> Received() { return rig_.monitor->Received(); }
    bool ListedAsLit() {
        for (const auto& lit : board_.Board().Find<sim::scanout::Scanout>()->LitOutputs())
            if (std::string(lit.output) == "DVI") return true;
        return false;
    }

private:
    DriverBoard board_;
    dvi_test::DviRig rig_;
    bool started_ = false;
    DWORD bit_ = 0;
};

const display_test::EndPeriods& PeriodsOf(unsigned pipe) {
    return pipe == sim::outputs::IGA1 ? display_test::IGA1_PERIODS : display_test::IGA2_PERIODS;
}

class DviSwitch : public ::testing::TestWithParam<SourceCase> {};

TEST_P(DviSwitch, LightsTheMonitorWithTheModeAndDarkensItAgain) {
    const DWORD row = 6;  // 1024 x 768, 16 bpp, 60 Hz
    DviDriverBoard board(GetParam(), row);
    ASSERT_TRUE(board.Started());
    ASSERT_NE(board.Bit(), 0u);

    board.Driver().SwitchOutputsOn(board.Bit());

    ASSERT_EQ(ActiveDevices, board.Bit());
    const std::optional<sim::outputs::ReceivedPicture> picture = board.Received();
    ASSERT_TRUE(picture.has_value()) << "the DVI monitor stays dark";
    EXPECT_TRUE(board.ListedAsLit());
    const ModeTimingRow& mode = ModeTimingTable[row];
    EXPECT_EQ(display_test::TimingDifferences(picture->timing, display_test::RowTiming(mode), PeriodsOf(picture->pipe),
                                              false),
              "");
    EXPECT_NEAR(picture->pixelClockHz, mode.pixelClockHz, mode.pixelClockHz * 0.012);
    EXPECT_FALSE(board.Driver().Routing().dac.Lit());

    SetActiveOutputDevices(CRT_BIT);

    EXPECT_FALSE(board.Received().has_value()) << "the DVI monitor stays lit";
    EXPECT_FALSE(board.ListedAsLit());
}

INSTANTIATE_TEST_SUITE_P(Kinds, DviSwitch, ::testing::ValuesIn(dvi_test::SOURCES),
                         [](const auto& info) { return std::string(info.param.name); });

// The kind-4 start-up pulses the reset at most 20 more times; without ready
// the link stays off, and the bus still answers.
TEST(DviKind4, StartUpGivesUpAfterTwentyResetPulses) {
    DviDriverBoard board(dvi_test::KIND_4, 6);
    ASSERT_TRUE(board.Started());
    board.Rig().dac->SetReadyAfter(std::nullopt);

    board.Driver().SwitchOutputsOn(board.Bit());

    ASSERT_EQ(ActiveDevices, board.Bit());
    EXPECT_EQ(board.Rig().dac->ResetPulses(), 21u);
    EXPECT_FALSE(board.Received().has_value());
    EXPECT_EQ(I2CReadByte(dvi_test::KIND_4.port, dvi_test::KIND_4.address, 0x4B), 0x17);
}

TEST(DviKind4, ReadyAfterSomePulsesStopsPulsing) {
    DviDriverBoard board(dvi_test::KIND_4, 6);
    ASSERT_TRUE(board.Started());
    board.Rig().dac->SetReadyAfter(3);

    board.Driver().SwitchOutputsOn(board.Bit());

    EXPECT_EQ(board.Rig().dac->ResetPulses(), 3u);
    EXPECT_TRUE(board.Received().has_value());
}

// edid-decode's CVT reduced-blanking timing as the decoded pipe timing.
struct CvtTiming {
    sim::display::PipeTiming timing{};
    double clockMHz = 0;
};

CvtTiming Cvt(DWORD width, DWORD height) {
    const std::string text = edid_decode::Run("--cvt w=" + std::to_string(width) + ",h=" + std::to_string(height) +
                                              ",fps=60,rb=1");
    CvtTiming c;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("CVT:", 0) == 0) {
            const size_t mhz = line.rfind(" MHz");
            const size_t start = line.rfind(' ', mhz - 1);
            c.clockMHz = std::stod(line.substr(start + 1, mhz - start - 1));
            continue;
        }
        std::istringstream words(line);
        std::string name, front, sync, back, pol, polarity;
        unsigned f = 0, s = 0, b = 0;
        words >> front >> f >> sync >> s >> back >> b >> pol >> polarity;
        sim::display::PipeTiming& t = c.timing;
        if (front == "Hfront") {
            t.hActive = t.hBlankStart = width;
            t.hSyncStart = width + f;
            t.hSyncEnd = t.hSyncStart + s;
            t.hTotal = t.hBlankEnd = t.hSyncEnd + b;
            t.hSyncNegative = polarity == "N";
        } else if (front == "Vfront") {
            t.vActive = t.vBlankStart = height;
            t.vSyncStart = height + f;
            t.vSyncEnd = t.vSyncStart + s;
            t.vTotal = t.vBlankEnd = t.vSyncEnd + b;
            t.vSyncNegative = polarity == "N";
        }
    }
    return c;
}

struct WideCase {
    const char* name;
    DWORD width, height, refresh;
    double clockMHz;  // of the built-in timing; 0 for the mode row's own
};
void PrintTo(const WideCase& c, std::ostream* os) { *os << c.name; }

class DviWideMode : public ::testing::TestWithParam<WideCase> {};

// Known differences from CVT: the built-in clocks are 138.4 and 154.6 MHz
// where CVT gives 138.5 and 154.0; the sync polarities the monitor sees are
// the mode row's (the misc output register), not CVT's +H -V.
TEST_P(DviWideMode, SixtyHertzRunsOnTheReducedBlankingTiming) {
    if (!edid_decode::Available()) GTEST_SKIP() << "edid-decode is not installed";
    const WideCase& c = GetParam();
    const DWORD row = RowOf(c.width, c.height, c.refresh);
    DviDriverBoard board(dvi_test::KIND_1, row);
    ASSERT_TRUE(board.Started());

    board.Driver().SwitchOutputsOn(board.Bit());

    ASSERT_EQ(ActiveDevices, board.Bit());
    const std::optional<sim::outputs::ReceivedPicture> picture = board.Received();
    ASSERT_TRUE(picture.has_value());
    const display_test::EndPeriods& periods = PeriodsOf(picture->pipe);
    if (c.clockMHz == 0) {
        const ModeTimingRow& mode = ModeTimingTable[row];
        EXPECT_EQ(display_test::TimingDifferences(picture->timing, display_test::RowTiming(mode), periods, false), "");
        EXPECT_NEAR(picture->pixelClockHz, mode.pixelClockHz, mode.pixelClockHz * 0.012);
        return;
    }
    const CvtTiming cvt = Cvt(c.width, c.height);
    ASSERT_EQ(cvt.timing.hActive, c.width) << "edid-decode gave no CVT timing";
    EXPECT_EQ(display_test::TimingDifferences(picture->timing, cvt.timing, periods, false), "");
    EXPECT_NE(cvt.clockMHz, c.clockMHz) << "the known clock difference is gone";
    EXPECT_NEAR(cvt.clockMHz, c.clockMHz, 0.7);
    EXPECT_NEAR(picture->pixelClockHz, c.clockMHz * 1e6, c.clockMHz * 1e6 * 0.006);
}

INSTANTIATE_TEST_SUITE_P(Modes, DviWideMode,
                         ::testing::Values(WideCase{"W1920x1080At60", 1920, 1080, 60, 138.4},
                                           WideCase{"W1920x1200At60", 1920, 1200, 60, 154.6},
                                           WideCase{"W1920x1080At75", 1920, 1080, 75, 0},
                                           WideCase{"W1920x1200At75", 1920, 1200, 75, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace output_test
