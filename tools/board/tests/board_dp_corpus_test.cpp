// The board program with each digital corpus EDID behind the DisplayPort
// sink on Dp1 and no analog monitor, starting in the monitor's preferred
// timing (testdata/mode_by_edid.reg): the report names the monitor as
// edid-decode does and, when the port takes the mode, shows the timing the
// sink decodes from the stream registers, held against edid-decode's modeline
// of the timing the driver chose.
//
// Known differences:
//  - the stream's clock is the pixel/link ratio times the link clock, a step
//    of 270 MHz / 2^15 below the mode's at most;
//  - a monitor's own timing is clocked at the whole megahertz below its clock
//    (the CRT corpus test's tolerance covers both).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "driver/display/tests/edid_corpus.h"
#include "driver/display/tests/edid_decode.h"
#include "tools/board/tests/board_corpus_reference.h"
#include "tools/board/tests/board_modeline.h"

namespace {

// The files whose chosen mode the port does not take (larger than the
// monitor's largest listed width or height, 720 x 480, 720 x 576, 848 x 480,
// narrower than 600 pixels, or a clock whose bandwidth ratio exceeds 32767):
// the driver falls back to the CRT and the DisplayPort stays dark. Two
// monitors prefer 1920 x 1080 at 240 Hz, 563.1 and 571 MHz, beyond the
// 360 MHz four lanes carry at 2.7 Gb/s.
const std::set<std::string> kDarkDp = {"d-0048f22da66d.bin", "d-00599e38b5bf.bin"};

// Mode rows the stream carries as the table times them, not as their size's
// DMT mode (vesa_reference_test.cpp names them): the standard each follows,
// and whether its sync polarities are the standard's too. The 1366 x 768 row
// is timed 1368 wide with H sync positive.
struct OwnTiming {
    const char* standard;
    bool polarities;
};
const std::map<std::string, OwnTiming> kOwnTimings = {
    {"1920x1080@60", {"--gtf w=1920,h=1080,fps=60", true}},
    {"1366x768@60", {"--gtf w=1368,h=768,fps=60", false}},
};

using board_test::FindModeline;
using board_test::Modeline;
using board_test::RunCommand;
using board_test::DigitalFiles;
using board_test::ExpectedName;
using board_test::Lists;
using board_test::StandardModelines;

// Empty when the received modeline is the expected one; the stream carries
// every value as it is.
std::string Differences(const Modeline& got, const Modeline& want, bool comparePolarity = true) {
    std::string out;
    auto check = [&](const char* name, unsigned a, unsigned b) {
        if (a != b) out += std::string(" ") + name + " " + std::to_string(a) + "/" + std::to_string(b);
    };
    const char* names[] = {"hactive", "hsyncstart", "hsyncend", "htotal"};
    const char* vnames[] = {"vactive", "vsyncstart", "vsyncend", "vtotal"};
    for (int i = 0; i < 4; ++i) {
        check(names[i], got.h[i], want.h[i]);
        check(vnames[i], got.v[i], want.v[i]);
    }
    if (comparePolarity) {
        check("hsync-", got.hNegative, want.hNegative);
        check("vsync-", got.vNegative, want.vNegative);
    }
    // The CRT corpus test's tolerance: the PLL's 0.6 % and the megahertz a
    // computed clock drops.
    const double wanted = want.clockMHz * 1e6;
    if (std::fabs(got.clockMHz * 1e6 - wanted) > wanted * 0.006 + std::fmod(wanted, 1e6))
        out += " clock " + std::to_string(got.clockMHz) + "/" + std::to_string(want.clockMHz);
    return out;
}

class BoardDpCorpus : public ::testing::TestWithParam<std::string> {};

TEST_P(BoardDpCorpus, ReportNamesTheMonitorAndShowsTheStreamItReceives) {
    if (!edid_decode::Available()) GTEST_SKIP() << "edid-decode is not installed";
    const std::string& file = GetParam();
    const std::string name = file.substr(file.find_last_of('/') + 1);
    const std::string outDir = ::testing::TempDir() + "board-dp-" + name;
    const std::string out = RunCommand(std::string(BOARD_PROGRAM) + " --monitor none --monitor 'dp=" + file +
                                       "' --reg " + BOARD_TESTDATA + "/mode_by_edid.reg --out '" + outDir + "'");
    const edid_decode::Report report = edid_decode::ParseReport(edid_decode::Run("'" + file + "'"));
    ASSERT_FALSE(report.blocks.empty());

    std::smatch m;
    static const std::regex dpLine(R"re(\ndp1: DisplayPort 1, monitor "([^"]*)", ([^\n]*))re");
    ASSERT_TRUE(std::regex_search(out, m, dpLine)) << out;
    EXPECT_EQ(m[1].str(), ExpectedName(report));
    const std::string state = m[2];
    if (kDarkDp.count(name)) {
        EXPECT_EQ(state, "not lit, dark");
        return;
    }
    static const std::regex litOn(R"(^lit on (IGA[12]), receives )");
    std::smatch lit;
    ASSERT_TRUE(std::regex_search(state, lit, litOn)) << state;
    const std::optional<Modeline> got = FindModeline(state);
    ASSERT_TRUE(got.has_value()) << state;
    EXPECT_NE(out.find("picture " + outDir + "/dp1.png"), std::string::npos);

    static const std::regex modeLine(R"(\n  mode (\d+): (\d+)x(\d+) (\d+) bpp (\d+) Hz)");
    ASSERT_TRUE(std::regex_search(out, m, modeLine)) << out;
    const unsigned row = static_cast<unsigned>(std::stoul(m[1]));
    const unsigned width = static_cast<unsigned>(std::stoul(m[2]));
    const unsigned height = static_cast<unsigned>(std::stoul(m[3]));
    const unsigned refresh = static_cast<unsigned>(std::stoul(m[5]));
    SCOPED_TRACE("mode " + std::to_string(row) + ": " + m[2].str() + "x" + m[3].str() + "@" + m[5].str());

    if (row == 222) {
        // The preferred detailed timing became the mode.
        const std::string decoded = edid_decode::Run("-X '" + file + "'");
        const auto preferred = FindModeline(decoded);
        ASSERT_TRUE(preferred.has_value()) << decoded;
        EXPECT_EQ(Differences(*got, *preferred), "");
        return;
    }
    EXPECT_TRUE(Lists(report, width, height)) << "the monitor does not list the mode";
    const auto own = kOwnTimings.find(m[2].str() + "x" + m[3].str() + "@" + m[5].str());
    if (own != kOwnTimings.end()) {
        const auto standard = FindModeline(edid_decode::Run(std::string("-X ") + own->second.standard));
        ASSERT_TRUE(standard.has_value());
        EXPECT_EQ(Differences(*got, *standard, own->second.polarities), "");
        return;
    }
    const std::vector<Modeline> standards = StandardModelines(width, height, refresh);
    ASSERT_FALSE(standards.empty());
    std::string tried;
    bool matched = false;
    for (const Modeline& s : standards) {
        const std::string diff = Differences(*got, s);
        matched = matched || diff.empty();
        tried += " [" + diff + "]";
    }
    EXPECT_TRUE(matched) << tried;
}

INSTANTIATE_TEST_SUITE_P(Corpus, BoardDpCorpus, ::testing::ValuesIn(DigitalFiles()),
                         [](const auto& info) { return edid_corpus::TestName(info.param); });

}  // namespace
