// The DisplayPort output on the simulated board: the stream the sink decodes
// from the stream registers against the mode row and edid-decode's DMT
// timing, the bandwidth ratio that decides whether a mode fits the link,
// Dp1's audio values against DisplayPort's Maud / Naud relation, and the
// whole driver lighting, darkening and (through the poll thread) re-lighting
// the port.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>

#include "driver/core/driver_config.h"
#include "driver/display/display_engine.h"
#include "driver/display/display_lock.h"
#include "driver/display/tests/dp_board.h"
#include "driver/display/tests/edid_decode.h"
#include "driver/display/tests/output_board.h"
#include "driver/display/tests/timing_expect.h"
#include "platform/threads.h"
#include "sim/outputs/hdmi_monitor.h"
#include "sim/scanout/scanout.h"

namespace dp_test {
namespace {

using sim::outputs::DpTrainingNeeds;

// Rate codes are the sink's own: 0x0A is 2.7 Gb/s and 0x06 is 1.62. With 0x06 the sink refuses the
// first attempt at 2.7, so a test that asks for the low rate also goes through the driver's
// fall-back.
DpTrainingNeeds TrainsUpTo(BYTE rateCode) {
    DpTrainingNeeds n;
    n.maxTrainingRate = rateCode;
    return n;
}

// The mode trained and streamed on Dp1 as the output manager runs it.
void SetUpAndEnable(DWORD row) {
    LinkBoard::UseRow(row);
    // The row has to be chosen first, since SetDpInfo judges the current mode against the link.
    // SetDpInfo trains and offers the port in SupportedDevices; EnableDp then trains again and
    // programs the stream.
    SetDpInfo();
    EnableDp(DP1);
}

// edid-decode's DMT timing in the decoded form, blanking as DisplayPort
// sends it: everything outside the active area.
struct DmtTiming {
    sim::display::PipeTiming timing{};
    double clockHz = 0;
};
// Reads three lines of edid-decode output: the first gives the active size and the pixel clock,
// the next two give the horizontal and vertical porches, sync width and polarity. Positions are
// built by adding these up from the active size, so 1024 with 24, 136 and 160 becomes sync 1048 to
// 1184 and a total of 1344.
DmtTiming Dmt(const std::string& id) {
    DmtTiming d;
    std::istringstream lines(edid_decode::Run("--dmt " + id));
    unsigned width = 0, height = 0;
    std::string line;
    std::getline(lines, line);
    std::sscanf(line.c_str(), "DMT %*s %ux%u", &width, &height);
    const size_t mhzAt = line.find(" MHz");
    // The search starts one character before the space of " MHz", so it finds the space in front
    // of the number and not that one. The text between the two is the clock, for example "65.000",
    // which becomes 65e6 Hz.
    const size_t start = line.rfind(' ', mhzAt - 1);
    d.clockHz = std::stod(line.substr(start + 1, mhzAt - start - 1)) * 1e6;
    for (int axis = 0; axis < 2 && std::getline(lines, line); ++axis) {
        unsigned front = 0, sync = 0, back = 0;
        char pol = 'P';
        // The starred conversions skip the labels, so only the three numbers and the first letter
        // of the polarity are stored. The blank before each conversion lets the column padding
        // vary.
        std::sscanf(line.c_str(), " %*s %u %*s %u %*s %u %*s %c", &front, &sync, &back, &pol);
        sim::display::PipeTiming& t = d.timing;
        const unsigned active = axis == 0 ? width : height;
        (axis == 0 ? t.hActive : t.vActive) = active;
        (axis == 0 ? t.hBlankStart : t.vBlankStart) = active;
        (axis == 0 ? t.hSyncStart : t.vSyncStart) = active + front;
        (axis == 0 ? t.hSyncEnd : t.vSyncEnd) = active + front + sync;
        (axis == 0 ? t.hTotal : t.vTotal) = active + front + sync + back;
        (axis == 0 ? t.hBlankEnd : t.vBlankEnd) = active + front + sync + back;
        (axis == 0 ? t.hSyncNegative : t.vSyncNegative) = pol == 'N';
    }
    return d;
}

constexpr display_test::EndPeriods EXACT{0, 0, 0, 0};
const char* const SW_SUCCESS_TEXT = "DpLinkTrainingSW: Successful Link Training by SW!!";

// `rate` is both the highest rate the sink accepts and the rate code the stream is expected to run
// at. `dmt` is the id handed to edid-decode, or null where the row is compared with the mode table
// alone.
struct StreamCase {
    DWORD width, height;
    const char* dmt;
    BYTE rate;
};
void PrintTo(const StreamCase& c, std::ostream* os) {
    *os << c.width << "x" << c.height << (c.rate == 0x0A ? " at 2.7" : " at 1.62");
}
// The heaviest load is 1920 x 1080 at 1.62 Gb/s: at 148.5 MHz it takes 22452 of the link's 32768
// parts, so each mode here fits at the rate it is listed with.
const StreamCase StreamCases[] = {
    {800, 600, "0x09", 0x0A},   {1024, 768, "0x10", 0x0A},  {1024, 768, "0x10", 0x06},
    {1280, 1024, "0x23", 0x0A}, {1280, 1024, "0x23", 0x06}, {1680, 1050, "0x3A", 0x0A},
    {1680, 1050, "0x3A", 0x06}, {1920, 1080, nullptr, 0x0A}, {1920, 1080, nullptr, 0x06},
};

class DpStream : public ::testing::TestWithParam<StreamCase> {};

TEST_P(DpStream, SinkDecodesTheModeRowAndTheDmtTimingOnFourLanes) {
    if (!edid_decode::Available()) GTEST_SKIP() << "edid-decode is not installed";
    const StreamCase& c = GetParam();
    LinkBoard board(true, TrainsUpTo(c.rate));
    const DWORD row = LinkBoard::RowOf(c.width, c.height);

    SetUpAndEnable(row);

    ASSERT_EQ(SupportedDevices & DP1, DP1);
    const sim::outputs::DpStream stream = board.Port(0).Stream();
    EXPECT_EQ(stream.linkRate, c.rate);
    sim::display::PipeTiming fromRow = display_test::RowTiming(ModeTimingTable[row]);
    // The sink sees active pixels and everything else, with no separate border. The row's blanking
    // is therefore stretched from the end of the active area to the total on both axes; a row that
    // starts blanking later would otherwise be reported as different.
    fromRow.hBlankStart = fromRow.hActive;
    fromRow.hBlankEnd = fromRow.hTotal;
    fromRow.vBlankStart = fromRow.vActive;
    fromRow.vBlankEnd = fromRow.vTotal;
    EXPECT_EQ(display_test::TimingDifferences(stream.timing, fromRow, EXACT), "");
    // The pixel/link ratio carries the clock to one step of the link clock / 2^15.
    const double step = (c.rate == 0x0A ? 270e6 : 162e6) / 32768;
    // One step is about 8240 Hz at 2.7 Gb/s and 4944 Hz at 1.62. For 65 MHz at 2.7 the ratio is 65
    // / 270 * 32768 = 7888.6; cut to 7888 it gives back 64,995,117 Hz, which is low by less than
    // one step.
    EXPECT_NEAR(stream.pixelClockHz, ModeTimingTable[row].pixelClockHz, step);
    // The table's 1920 x 1080 row is not DMT's (vesa_reference_test.cpp).
    if (!c.dmt) return;
    const DmtTiming dmt = Dmt(c.dmt);
    EXPECT_EQ(display_test::TimingDifferences(stream.timing, dmt.timing, EXACT), "");
    EXPECT_NEAR(stream.pixelClockHz, dmt.clockHz, step);
}

// The rate is part of the name because most sizes appear twice and gtest needs unique names. It is
// written with underscores since a dot is not allowed there.
INSTANTIATE_TEST_SUITE_P(Modes, DpStream, ::testing::ValuesIn(StreamCases), [](const auto& info) {
    return std::to_string(info.param.width) + "x" + std::to_string(info.param.height) +
           (info.param.rate == 0x0A ? "_2_7" : "_1_62");
});

// Dp2 trains on its own registers, in hardware and in software, and its
// stream carries the mode; Dp1 is not touched.
class DpSecondPort : public ::testing::TestWithParam<bool> {};

TEST_P(DpSecondPort, TrainsAndStreamsOnItsOwnRegisters) {
    const bool hardware = GetParam();
    // The last argument puts the sink on port index 1, which is Dp2; port 0 stays empty, so
    // SetDpInfo must offer DP2 alone.
    LinkBoard board(hardware, {}, 1);
    const DWORD row = LinkBoard::RowOf(1024, 768);
    LinkBoard::UseRow(row);

    SetDpInfo();
    EXPECT_EQ(SupportedDevices & (DP1 | DP2), DP2);
    // Clears the register log, so the checks on Dp1's registers below cover EnableDp only. The
    // driver's debug messages and the count of training starts survive this, and both are still
    // checked for SetDpInfo's share.
    board.ClearLogs();
    EnableDp(DP2);

    EXPECT_TRUE(board.Port(1).Sink()->Trained());
    // Two starts because SetDpInfo and EnableDp each train the link once. In software mode the
    // chip's own training must not be started at all.
    EXPECT_EQ(board.Port(1).HwTrainingStarts(), hardware ? 2u : 0u);
    sim::display::PipeTiming fromRow = display_test::RowTiming(ModeTimingTable[row]);
    fromRow.hBlankStart = fromRow.hActive;
    fromRow.hBlankEnd = fromRow.hTotal;
    fromRow.vBlankStart = fromRow.vActive;
    fromRow.vBlankEnd = fromRow.vTotal;
    EXPECT_EQ(display_test::TimingDifferences(board.Port(1).Stream().timing, fromRow, EXACT), "");
    EXPECT_EQ(board.Board().Mmio().Peek(0xC6C0) & 0x3300000Du, 0x3300000Du);
    // Dp1's stream and link control stay as they were.
    EXPECT_TRUE(board.Board().Mmio().Log().At(0xC650).empty());
    EXPECT_TRUE(board.Board().Mmio().Log().At(0xC614).empty());
    if (hardware) {
        EXPECT_TRUE(LinkBoard::Logged("SetDpInfo: Dp2 use HW link training!."));
        EXPECT_TRUE(LinkBoard::Logged("EnableDp: Dp2 use HW link training!."));
    } else {
        EXPECT_TRUE(LinkBoard::Logged(SW_SUCCESS_TEXT));
    }

    DisableDp(DP2);
    // Bits 0 and 3 belong to the mask that was found fully set after EnableDp, so reading them as
    // 0 shows that DisableDp cleared them.
    EXPECT_EQ(board.Board().Mmio().Peek(0xC6C0) & 0x9, 0u);
    EXPECT_EQ((board.Board().Mmio().Peek(0xC7C0) >> 8) & 0xFFF, 0xFAAu);
}

INSTANTIATE_TEST_SUITE_P(Training, DpSecondPort, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Hardware" : "Software"; });

// Most words can be checked by hand against 1024 x 768 at 60 Hz. 0xC650 holds the totals 806 and
// 1344, 0xC654 the sync width plus back porch (35 lines, 296 pixels), 0xC658 the sync widths 6 and
// 136 with the top bit of each half set, and 0xC65C the active size. The low half of 0xC64C is
// 7888, the pixel clock's share of the link clock in parts of the 0x8000 in 0xC610.
TEST(DpStreamRegisters, Xga60At27HoldTheWordsTheStreamIsMadeOf) {
    LinkBoard board(true);

    SetUpAndEnable(LinkBoard::RowOf(1024, 768));

    const sim::RegisterWindow& mmio = board.Board().Mmio();
    EXPECT_EQ(mmio.Peek(0xC650), 0x03260540u);
    EXPECT_EQ(mmio.Peek(0xC654), 0x00230128u);
    EXPECT_EQ(mmio.Peek(0xC658), 0x80068088u);
    EXPECT_EQ(mmio.Peek(0xC65C), 0x03000400u);
    EXPECT_EQ(mmio.Peek(0xC648), 0x029115BFu);
    EXPECT_EQ(mmio.Peek(0xC64C), 0x20001ED0u);
    EXPECT_EQ(mmio.Peek(0xC644), 0x2E3978FFu);
    EXPECT_EQ(mmio.Peek(0xC640) & 0x3300000Du, 0x3300000Du);
    EXPECT_EQ(mmio.Peek(0xC610) & 0xFFFFFF, 0x8000u);
}

TEST(DpBandwidthRatio, IsTheWholeMegahertzShareOfFourLanes) {
    struct Case {
        DWORD clockHz;
        DWORD linkRate;
        DWORD ratio;
    };
    // Four lanes carry four bytes per link clock and a pixel takes three, so the full load is 270
    // * 4 / 3 = 360 MHz, or 216 MHz at rate 1. The clock is cut to whole megahertz first: 148.5
    // MHz counts as 148, and 148 * 32768 / 360 gives 13471. Likewise 359999999 Hz counts as 359,
    // and anything below 1 MHz gives 0.
    const Case cases[] = {
        {148500000, 2, 13471}, {148500000, 1, 22452}, {65000000, 2, 5916},  {360000000, 2, 32768},
        {359999999, 2, 32676}, {216000000, 1, 32768}, {215999999, 1, 32616}, {999999, 2, 0},
    };
    DpBoard board;
    for (const Case& c : cases) {
        DpDevices[0].LinkRate = c.linkRate;
        EXPECT_EQ(DpBandwidthRatio(DP1, c.clockHz), c.ratio) << c.clockHz << " Hz at rate " << c.linkRate;
    }
}

TEST(DpBandwidthRatio, ModesAboveTheLimitLeaveSupportedDevicesAtEitherRate) {
    struct Case {
        BYTE sinkRate;
        DWORD clockHz;
        bool fits;
    };
    for (const Case& c : {Case{0x0A, 359999999, true}, Case{0x0A, 360000000, false}, Case{0x06, 215999999, true},
                          Case{0x06, 216000000, false}}) {
        SCOPED_TRACE(c.clockHz);
        LinkBoard board(true, TrainsUpTo(c.sinkRate));
        // Starts from a complete 1920 x 1080 row so that the clock is the only thing that differs
        // between the cases.
        ModeTimingTable[CUSTOM_MODE_ROW] = ModeTimingTable[LinkBoard::RowOf(1920, 1080)];
        ModeTimingTable[CUSTOM_MODE_ROW].pixelClockHz = c.clockHz;
        LinkBoard::UseRow(CUSTOM_MODE_ROW);

        SetDpInfo();

        // The link trains in each case, so a missing DP1 bit can only come from the bandwidth
        // check. A ratio of exactly 32768 is already refused; one hertz less is cut to the next
        // lower megahertz and fits.
        EXPECT_EQ(DpDevices[0].LinkTrained, 1u);
        EXPECT_EQ(SupportedDevices & DP1, c.fits ? DP1 : 0u);
    }
}

struct AudioCase {
    const char* name;
    DWORD format;  // HD Audio stream format: bit 14 44.1 kHz base, bits 11-13 multiplier - 1, bits 8-10 divisor - 1
    DWORD rate;    // what the format gives
    BYTE link;
    bool row;      // DpAudioMNTable has one
};
void PrintTo(const AudioCase& c, std::ostream* os) {
    *os << c.name;
}
// Worked from the format bits: 0x0A00 has multiplier 2 and divisor 3, so 48000 * 2 / 3 = 32000.
// 0x4100 is the 44.1 kHz base divided by 2, so 22050. The last two rates have no table row and
// expect zeros.
const AudioCase AudioCases[] = {
    {"48k_162", 0x0000, 48000, 0x06, true},  {"44k1_162", 0x4000, 44100, 0x06, true},
    {"32k_162", 0x0A00, 32000, 0x06, true},  {"48k_270", 0x0000, 48000, 0x0A, true},
    {"44k1_270", 0x4000, 44100, 0x0A, true}, {"32k_270", 0x0A00, 32000, 0x0A, true},
    {"96k_270", 0x0800, 96000, 0x0A, false}, {"22k05_162", 0x4100, 22050, 0x06, false},
};

class DpAudio : public ::testing::TestWithParam<AudioCase> {};

TEST_P(DpAudio, MaudOverNaudIs512TimesTheSampleRateOverTheLinkClock) {
    const AudioCase& c = GetParam();
    LinkBoard board(true, TrainsUpTo(c.link));
    auto* encoder = board.Board().Find<sim::outputs::IntegratedHdmiEncoder>();
    ASSERT_NE(encoder, nullptr);
    encoder->SetAudioFormat(c.format);
    // A non-zero fill, so that the zeros expected for a format without a table row must have been
    // written by the driver and are not just the state the board started in.
    board.Board().Mmio().Poke(0xC738, 0x00ABCDEF);
    board.Board().Mmio().Poke(0xC73C, 0x00ABCDEF);

    SetUpAndEnable(LinkBoard::RowOf(1024, 768));

    // The expected link clock below is picked from c.link, so the relation means nothing unless
    // training really ended at that rate.
    ASSERT_EQ(board.Sink().TrainedRate(), c.link);
    const uint64_t maud = board.Port(0).Maud();
    const uint64_t naud = board.Port(0).Naud();
    if (c.row) {
        const uint64_t linkHz = c.link == 0x0A ? 270000000 : 162000000;
        ASSERT_NE(naud, 0u);
        // Multiplied out to stay in whole numbers, which makes the comparison exact. 48 kHz at
        // 1.62 Gb/s: 512 * 162000000 equals 512 * 48000 * 3375.
        EXPECT_EQ(maud * linkHz, 512 * c.rate * naud) << maud << " / " << naud;
    } else {
        EXPECT_EQ(maud, 0u);
        EXPECT_EQ(naud, 0u);
    }
    // These two hold with or without a table row: a format the table lacks zeroes Maud and Naud
    // but does not stop the rest of the audio set-up.
    EXPECT_EQ(board.Port(0).AudioInfoFrameHeader(), 0x441B8400u);
    EXPECT_EQ(board.Board().Mmio().Peek(0xC660), 1u);
}

INSTANTIATE_TEST_SUITE_P(Formats, DpAudio, ::testing::ValuesIn(AudioCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The ratio test would also accept a multiple such as 1024 / 6750, so this one pins the actual
// pair.
TEST(DpAudio, Format48kAt162WritesTheTablesValues) {
    LinkBoard board(true, TrainsUpTo(0x06));
    board.Board().Find<sim::outputs::IntegratedHdmiEncoder>()->SetAudioFormat(0x0000);

    SetUpAndEnable(LinkBoard::RowOf(1024, 768));

    EXPECT_EQ(board.Port(0).Maud(), 512u);
    EXPECT_EQ(board.Port(0).Naud(), 3375u);
}

TEST(DpEnable, AFailedSinkPowerWriteIsPrintedAndEnablingGoesOn) {
    LinkBoard board(true);
    LinkBoard::UseRow(LinkBoard::RowOf(1024, 768));
    SetDpInfo();
    // The sink goes silent only after SetDpInfo has trained it. The power write to DPCD 0x600 and
    // the training inside EnableDp then both fail, which is why LinkTrained drops back to 0.
    board.Sink().SetDpcdAnswering(false);
    board.ClearLogs();
    platform::ClearDebugLog();

    EnableDp(DP1);

    EXPECT_TRUE(LinkBoard::Logged("EnableDp: Dp1 write DPCD 0x600 fail!."));
    EXPECT_TRUE(LinkBoard::Logged("EnableDp: Dp1 use HW link training!."));
    EXPECT_EQ(DpDevices[0].LinkTrained, 0u);
    // The stream is programmed all the same.
    EXPECT_EQ(board.Board().Mmio().Peek(0xC650), 0x03260540u);
    EXPECT_FALSE(board.Port(0).Received().has_value());
}

// The whole driver with a DisplayPort monitor on Dp1 and none on the CRT.
class DpDriver : public ::testing::Test {
protected:
    void SetUp() override {
        ports_ = driver_.Board().Find<sim::outputs::DisplayPorts>();
        ASSERT_NE(ports_, nullptr);
        // Plugged before Start so that the driver's own detection at start-up finds the monitor.
        ports_->Port(0).Plug(Edid());
        ASSERT_NE(driver_.Start(), nullptr);
        // Both entries get the same offset, so the expected start address does not depend on which
        // of them the lit picture uses.
        DesktopStartOffsets[0] = DesktopStartOffsets[1] = 0x12340;
    }
    // The poll thread runs for good: with no output active its passes touch
    // no register, and taking the display lock waits out a pass in flight,
    // so none reaches the board while the fixture takes it down.
    void TearDown() override {
        {
            // The inner scope releases the lock before the members are destroyed. The speed-up is
            // process-wide, so it is set back for the tests that follow.
            DisplayEngineLock lock;
            ActiveDevices = 0;
        }
        platform::SetClockSpeedup(1);
    }
    static std::vector<BYTE> Edid() { return edid_corpus::Read(output_test::CorpusFile("d-00002d99eefd.bin")); }

    // The DP monitor's picture while it is listed as lit.
    std::optional<sim::scanout::PipePicture> DpPicture() {
        for (const sim::scanout::OutputPicture& lit : driver_.Board().Find<sim::scanout::Scanout>()->LitOutputs())
            if (std::string(lit.output) == "DP1") return lit.picture;
        return std::nullopt;
    }
    // Checks the picture from both ends: what the scan-out model fetches from memory and what the
    // sink decodes. An ASSERT here leaves only this helper, and the calling test runs on.
    void ExpectDesktop() {
        const std::optional<sim::scanout::PipePicture> picture = DpPicture();
        ASSERT_TRUE(picture.has_value());
        EXPECT_TRUE(picture->running);
        EXPECT_EQ(picture->startAddress, 0x12340u);
        EXPECT_EQ(picture->width, ModeWidth);
        EXPECT_EQ(picture->height, ModeHeight);
        const std::optional<sim::outputs::DpReception> received = ports_->Port(0).Received();
        ASSERT_TRUE(received.has_value());
        EXPECT_EQ(received->stream.timing.hActive, ModeWidth);
        EXPECT_EQ(received->stream.timing.vActive, ModeHeight);
    }
    // Board time passes while the poll thread runs (its period shortened).
    static void PollPeriods(unsigned periods) { Sleep(periods * 5000); }

    output_test::DriverBoard driver_{CHIP_RK80};
    // Points into the board owned by driver_; null until SetUp has looked it up.
    sim::outputs::DisplayPorts* ports_ = nullptr;
};

TEST_F(DpDriver, EnableLightsTheMonitorWithTheDesktopAndDisableDarkensIt) {
    driver_.SwitchOutputsOn(DP1);

    EXPECT_EQ(ActiveDevices, DP1);
    ExpectDesktop();

    // Switching to the CRT alone is what turns DP1 off here; no call names the port directly.
    SetActiveOutputDevices(CRT_BIT);
    EXPECT_FALSE(DpPicture().has_value());
    EXPECT_FALSE(ports_->Port(0).Received().has_value());
}

TEST_F(DpDriver, PollLeavesAnUnpluggedPortAsItWasAndTrainsAReplug) {
    driver_.SwitchOutputsOn(DP1);
    ExpectDesktop();
    // Set only once the port is lit. From here a 5000 ms period of board time takes about 5 ms, so
    // the wait loop below gives up after roughly five seconds.
    platform::SetClockSpeedup(1000);
    sim::RegisterWindow& mmio = driver_.Board().Mmio();

    ports_->Port(0).Unplug();
    // Cleared after the unplug, so whatever is logged from here on was done by the poll thread.
    mmio.Log().Clear();
    PollPeriods(3);

    EXPECT_EQ(ActiveDevices & DP1, DP1);
    // No pass switched anything of the port: not the encoder, not the stream.
    EXPECT_TRUE(mmio.Log().At(0xC000).empty());
    EXPECT_TRUE(mmio.Log().At(0xC640).empty());
    EXPECT_EQ(mmio.Peek(0xC640) & 0x9, 0x9u);

    sim::outputs::DpSink& sink = ports_->Port(0).Plug(Edid());
    // The replugged sink must start untrained, or finding it trained later would not prove that
    // the poll did the work.
    ASSERT_FALSE(sink.Trained());
    for (int wait = 0; wait < 1000 && !DpPicture(); ++wait) PollPeriods(1);

    EXPECT_TRUE(sink.Trained());
    ExpectDesktop();
}

}  // namespace
}  // namespace dp_test
