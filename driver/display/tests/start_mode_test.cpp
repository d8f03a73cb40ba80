// The start mode from the monitors' EDID: the common mode of several
// monitors' timing lists, and, at start-up with SetModeByEDID 2, the custom
// row built from an analog monitor's preferred timing, which the monitor then
// receives, checked against edid-decode's reading of the same EDID.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "driver/display/display_engine.h"
#include "driver/display/mode_table.h"
#include "driver/display/tests/edid_corpus.h"
#include "driver/display/tests/edid_decode.h"
#include "driver/display/tests/output_board.h"
#include "driver/display/tests/timing_expect.h"

namespace output_test {
namespace {

struct T {
    DWORD width, height, refresh;
    DWORD interlaced = 0;
};

// A monitor's lists as detection builds them; the timings go into its
// detailed list, `established` into the established one.
class Monitors {
public:
    ~Monitors() {
        while (MonitorModeList) RemoveMonitorModes(&MonitorModeList, MonitorModeList->deviceMask);
    }
    void Add(DWORD mask, const std::vector<T>& detailed, const std::vector<T>& established = {}) {
        MonitorModes node{};
        node.detailed = List(detailed);
        node.established = List(established);
        AddMonitorModes(&node, &MonitorModeList, mask);
        FreeTimingList(node.detailed);
        FreeTimingList(node.established);
    }

private:
    static TimingNode* List(const std::vector<T>& timings) {
        TimingNode* head = nullptr;
        for (auto it = timings.rbegin(); it != timings.rend(); ++it)
            head = new TimingNode{it->width, it->height, it->refresh, it->interlaced, 0, 0, head};
        return head;
    }
};

struct CommonCase {
    const char* name;
    std::vector<std::vector<T>> monitors;
    DWORD preferBpp;
    DWORD width, height, refresh;  // of the row it must give, at PreferBpp
};
void PrintTo(const CommonCase& c, std::ostream* os) { *os << c.name; }

const CommonCase CommonCases[] = {
    {"InterlacedTimingsAreSkipped", {{{1920, 1080, 60, 1}, {1280, 1024, 60, 1}, {640, 480, 60}}}, 32, 640, 480, 60},
    {"LargestSharedTimingWithARow",
     {{{1920, 1080, 50}, {1280, 1024, 60}, {1024, 768, 60}}, {{1920, 1080, 50}, {1280, 1024, 60}}},
     16, 1280, 1024, 60},
    {"NothingSharedGivesTheFloor", {{{1280, 1024, 60}}, {{1024, 768, 75}}}, 32, 640, 480, 60},
    {"SharedEightHundredAt32Bpp", {{{800, 600, 60}}, {{800, 600, 60}, {1024, 768, 60}}}, 32, 800, 600, 60},
    {"SharedEightHundredAt8Bpp", {{{800, 600, 60}}, {{800, 600, 60}, {1024, 768, 60}}}, 8, 800, 600, 60},
    {"OneMonitorLargestTimingWithARow", {{{1440, 1050, 70}, {1280, 1024, 75}, {1280, 1024, 60}}}, 8, 1280, 1024, 75},
};

class FindCommonEdidModeCase : public ::testing::TestWithParam<CommonCase> {};

TEST_P(FindCommonEdidModeCase, GivesTheLargestTimingEveryMonitorHoldsAtPreferBpp) {
    const CommonCase& c = GetParam();
    Monitors monitors;
    for (size_t i = 0; i < c.monitors.size(); ++i) monitors.Add(InstanceBit(CRT_BIT, static_cast<DWORD>(i)), c.monitors[i]);
    PreferBpp = c.preferBpp;

    const DWORD row = FindCommonEdidMode(MonitorModeList);

    ASSERT_LT(row, MODE_TIMING_ROWS);
    const ModeTimingRow& r = ModeTimingTable[row];
    EXPECT_EQ(r.width, c.width);
    EXPECT_EQ(r.height, c.height);
    EXPECT_EQ(r.refresh, c.refresh);
    EXPECT_EQ(r.bpp, c.preferBpp);
}

INSTANTIATE_TEST_SUITE_P(Cases, FindCommonEdidModeCase, ::testing::ValuesIn(CommonCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FindCommonEdidMode, SharedSizeComesAtTheDepthOfPreferBpp) {
    Monitors monitors;
    monitors.Add(0x1, {{800, 600, 60}});
    monitors.Add(0x100, {{800, 600, 60}});
    PreferBpp = 32;
    EXPECT_EQ(FindCommonEdidMode(MonitorModeList), 5u);
    PreferBpp = 8;
    EXPECT_EQ(FindCommonEdidMode(MonitorModeList), 4u);
}

TEST(FindCommonEdidMode, NoMonitorKeepsDisplayModeNum) {
    DisplayModeNum = 33;
    EXPECT_EQ(FindCommonEdidMode(nullptr), 33u);
}

// What edid-decode reads as the first detailed timing.
struct DecodedDtd {
    bool found = false;
    unsigned width = 0, height = 0;
    double clockMHz = 0;
    unsigned hFront = 0, hSync = 0, hBack = 0, vFront = 0, vSync = 0, vBack = 0;
    bool hNegative = false, vNegative = false;
};

DecodedDtd FirstDtd(const std::string& report) {
    DecodedDtd d;
    std::istringstream lines(report);
    std::string line;
    while (std::getline(lines, line)) {
        const size_t at = line.find("DTD 1:");
        if (at == std::string::npos) continue;
        std::string rate, hz, aspect, khz, khzUnit;
        char x = 0;
        std::istringstream first(line.substr(at + 6));
        first >> d.width >> x >> d.height >> rate >> hz >> aspect >> khz >> khzUnit >> d.clockMHz;
        char pol = 0;
        std::string w[4];
        std::string hLine, vLine;
        std::getline(lines, hLine);
        std::getline(lines, vLine);
        std::istringstream h(hLine), v(vLine);
        h >> w[0] >> d.hFront >> w[1] >> d.hSync >> w[2] >> d.hBack >> w[3] >> pol;
        d.hNegative = pol == 'N';
        v >> w[0] >> d.vFront >> w[1] >> d.vSync >> w[2] >> d.vBack >> w[3] >> pol;
        d.vNegative = pol == 'N';
        d.found = x == 'x' && w[3] == "Vpol";
        break;
    }
    return d;
}

sim::display::PipeTiming TimingOf(const DecodedDtd& d) {
    sim::display::PipeTiming t{};
    t.hActive = t.hBlankStart = d.width;
    t.hSyncStart = d.width + d.hFront;
    t.hSyncEnd = t.hSyncStart + d.hSync;
    t.hTotal = t.hBlankEnd = t.hSyncEnd + d.hBack;
    t.vActive = t.vBlankStart = d.height;
    t.vSyncStart = d.height + d.vFront;
    t.vSyncEnd = t.vSyncStart + d.vSync;
    t.vTotal = t.vBlankEnd = t.vSyncEnd + d.vBack;
    t.hSyncNegative = d.hNegative;
    t.vSyncNegative = d.vNegative;
    return t;
}

// IGA1 counts horizontal positions in characters of 8 pixels and keeps only an
// even remainder of the total: what the monitor can receive of a timing.
sim::display::PipeTiming OnIga1(sim::display::PipeTiming t) {
    auto character = [](DWORD& v) { v &= ~7u; };
    for (DWORD* v : {&t.hActive, &t.hBlankStart, &t.hBlankEnd, &t.hSyncStart, &t.hSyncEnd}) character(*v);
    const DWORD remainder = t.hTotal & 7;
    t.hTotal = (t.hTotal & ~7u) + ((remainder == 2 || remainder == 4 || remainder == 6) ? remainder : 0);
    return t;
}

// Every size the report lists for the monitor.
bool ListsSize(const edid_decode::Report& report, DWORD width, DWORD height) {
    for (const edid_decode::Block& b : report.blocks)
        for (const auto* list : {&b.established, &b.standard, &b.detailed})
            for (const edid_decode::Timing& t : *list)
                if (t.width == width && t.height == height) return true;
    return false;
}

std::vector<std::string> AnalogFiles() {
    std::vector<std::string> files;
    for (const std::string& f : edid_corpus::Files())
        if (f.substr(f.find_last_of('/') + 1).rfind("a-", 0) == 0) files.push_back(f);
    return files;
}

class StartModeFromEdid : public ::testing::TestWithParam<std::string> {};

// Start-up with SetModeByEDID 2 and one analog monitor: a preferred timing
// whose size has a resolution code becomes row 222 and is what the monitor
// receives; otherwise the common-mode search picks a row the monitor lists.
TEST_P(StartModeFromEdid, MonitorReceivesItsPreferredTimingOrACommonMode) {
    if (!edid_decode::Available()) GTEST_SKIP() << "edid-decode is not installed";
    const std::string& file = GetParam();
    const std::string text = edid_decode::Run("'" + file + "'");
    const edid_decode::Report report = edid_decode::ParseReport(text);
    const DecodedDtd dtd = FirstDtd(text);
    ASSERT_TRUE(dtd.found) << text;

    DriverBoard board(CHIP_RK80);
    sim::outputs::CrtMonitor& monitor = board.AttachMonitor(0x2C, edid_corpus::Read(file));
    platform::SetRegistryDword(kDriverKey, u"SetModeByEDID", 2);
    platform::SetRegistryDword(kDriverKey, u"PreferBpp", 32);
    ASSERT_NE(board.Start(), nullptr);
    board.SwitchOutputsOn(0);

    const bool custom = report.preferredTiming && ResolutionToCode(dtd.width, dtd.height) != NO_RESOLUTION_CODE;
    const std::optional<sim::outputs::ReceivedPicture> picture = monitor.Received();
    ASSERT_TRUE(picture.has_value());
    EXPECT_EQ(picture->pipe, sim::outputs::IGA1);
    const ModeTimingRow& row = ModeTimingTable[DisplayModeNum];
    EXPECT_EQ(row.bpp, 32u);
    if (custom) {
        EXPECT_EQ(DisplayModeNum, CUSTOM_MODE_ROW);
        EXPECT_EQ(SetModeByEDID, 2u);
        EXPECT_EQ(display_test::TimingDifferences(picture->timing, OnIga1(TimingOf(dtd)), display_test::IGA1_PERIODS), "");
        // The clock is computed for the whole megahertz below the timing's.
        const double wanted = dtd.clockMHz * 1e6;
        EXPECT_NEAR(picture->pixelClockHz, wanted, wanted * 0.006 + std::fmod(wanted, 1e6));
    } else {
        EXPECT_NE(DisplayModeNum, CUSTOM_MODE_ROW);
        EXPECT_EQ(SetModeByEDID, 1u);
        EXPECT_TRUE(ListsSize(report, row.width, row.height) || (row.width == 640 && row.height == 480))
            << row.width << "x" << row.height;
        EXPECT_EQ(display_test::TimingDifferences(picture->timing, display_test::RowTiming(row),
                                                  display_test::IGA1_PERIODS),
                  "");
    }
}

INSTANTIATE_TEST_SUITE_P(Corpus, StartModeFromEdid, ::testing::ValuesIn(AnalogFiles()),
                         [](const auto& info) { return edid_corpus::TestName(info.param); });

// Without the preferred flag anywhere, SetModeByEDID 2 becomes 1 and the
// common mode is chosen; a size without a code does the same from inside
// SelectModeByEDID.
TEST(SelectModeByEDID, SizeWithoutACodeFallsBackToTheCommonMode) {
    Monitors monitors;
    monitors.Add(0x1, {{1152, 870, 75}}, {{1024, 768, 60}, {800, 600, 60}});
    SetModeByEDID = 2;
    PreferBpp = 16;

    const DWORD row = SelectModeByEDID();

    EXPECT_EQ(SetModeByEDID, 1u);
    EXPECT_EQ(ModeTimingTable[row].width, 1024u);
    EXPECT_EQ(ModeTimingTable[row].height, 768u);
    EXPECT_EQ(ModeTimingTable[row].bpp, 16u);
}

TEST(SelectModeByEDID, NoDetailedTimingFallsBackToTheCommonMode) {
    Monitors monitors;
    monitors.Add(0x1, {}, {{800, 600, 60}});
    SetModeByEDID = 2;
    PreferBpp = 8;
    EXPECT_EQ(SelectModeByEDID(), 4u);
    EXPECT_EQ(SetModeByEDID, 1u);
}

// HDMI monitors do not count; CRT, DVI and DP ones do, by the mask.
TEST(AnyMonitorHasPreferredTiming, LooksAtCrtDviAndDpOfTheMask) {
    AddCrt(0);
    AddDvi(1, 0, 0);
    AddHdmi(3, 0, 0);
    AddDp(5, 0, 0);
    HdmiDevices[0].monitor.preferred = 1;
    EXPECT_FALSE(AnyMonitorHasPreferredTiming(ALL_OUTPUTS));
    DpDevices[0].monitor.preferred = 1;
    EXPECT_TRUE(AnyMonitorHasPreferredTiming(ALL_OUTPUTS));
    EXPECT_FALSE(AnyMonitorHasPreferredTiming(0x19));
    DviDevices[0].monitor.preferred = 1;
    EXPECT_TRUE(AnyMonitorHasPreferredTiming(0x8));
}

}  // namespace
}  // namespace output_test
