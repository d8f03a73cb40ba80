// The board program with each digital corpus EDID on its DVI connector and no
// analog monitor, starting in the monitor's preferred timing
// (testdata/mode_by_edid.reg): the report names the monitor as edid-decode
// does and shows what the monitor receives, held against edid-decode's
// modeline of the timing the driver chose.
//
// Known differences:
//  - 1920 x 1080 and 1920 x 1200 at 60 Hz run on the DVI's reduced-blanking
//    timings, whatever the monitor's own timing for the size: edid-decode's
//    CVT-RB modeline with the clocks 138.4 and 154.6 MHz for CVT's 138.5 and
//    154.0, and the mode's sync polarities for CVT's +H -V;
//  - IGA1 times horizontal values in characters of 8 pixels and keeps only an
//    even remainder of the total, and truncates the sync ends;
//  - a monitor's own timing is clocked at the whole megahertz below its clock.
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

// The files whose chosen mode the DVI cannot take (larger than the monitor's
// largest timing, 720 x 480, 720 x 576 or 848 x 480, or a small mode): the
// driver falls back to the CRT and the DVI stays dark. No corpus monitor is one.
const std::set<std::string> kDarkDvi = {};

// Monitors whose largest listed size (1366 x 768) is narrower than the
// table's nearest row for it (1368 wide): the 1366 x 768 mode reaches them
// through the downscaler, and what the simulated monitor shows is the pipe's
// timing in front of it, which no standard gives.
const std::set<std::string> kDownscaled = {"d-002390be16f9.bin", "d-004275e076c3.bin"};

using board_test::FindModeline;
using board_test::Modeline;
using board_test::RunCommand;
using board_test::DigitalFiles;
using board_test::ExpectedName;
using board_test::Lists;
using board_test::StandardModelines;

// What the pipe can send of a timing: IGA1's characters of 8 pixels.
Modeline OnPipe(Modeline l, bool iga1) {
    if (!iga1) return l;
    for (int i = 0; i < 3; ++i) l.h[i] &= ~7u;
    const unsigned remainder = l.h[3] & 7;
    l.h[3] = (l.h[3] & ~7u) + ((remainder == 2 || remainder == 4 || remainder == 6) ? remainder : 0);
    return l;
}

// Empty when the received modeline is the expected one as the pipe can send
// it; sync ends agree modulo what the pipe's fields hold.
std::string Differences(const Modeline& got, const Modeline& want, bool iga1, bool comparePolarity) {
    const Modeline w = OnPipe(want, iga1);
    const unsigned hSyncPeriod = iga1 ? 256 : 512;
    const unsigned vSyncPeriod = iga1 ? 16 : 32;
    std::string out;
    auto check = [&](const char* name, unsigned a, unsigned b, unsigned period = 0) {
        if (period ? (a - b) % period != 0 : a != b)
            out += std::string(" ") + name + " " + std::to_string(a) + "/" + std::to_string(b);
    };
    check("hactive", got.h[0], w.h[0]);
    check("hsyncstart", got.h[1], w.h[1]);
    check("hsyncend", got.h[2], w.h[2], hSyncPeriod);
    check("htotal", got.h[3], w.h[3]);
    check("vactive", got.v[0], w.v[0]);
    check("vsyncstart", got.v[1], w.v[1]);
    check("vsyncend", got.v[2], w.v[2], vSyncPeriod);
    check("vtotal", got.v[3], w.v[3]);
    if (comparePolarity) {
        check("hsync-", got.hNegative, w.hNegative);
        check("vsync-", got.vNegative, w.vNegative);
    }
    // The CRT corpus test's tolerance: the PLL's 0.6 % and the megahertz a
    // computed clock drops.
    const double wanted = want.clockMHz * 1e6;
    if (std::fabs(got.clockMHz * 1e6 - wanted) > wanted * 0.006 + std::fmod(wanted, 1e6))
        out += " clock " + std::to_string(got.clockMHz) + "/" + std::to_string(want.clockMHz);
    return out;
}

class BoardDviCorpus : public ::testing::TestWithParam<std::string> {};

TEST_P(BoardDviCorpus, ReportNamesTheMonitorAndShowsTheTimingItReceives) {
    if (!edid_decode::Available()) GTEST_SKIP() << "edid-decode is not installed";
    const std::string& file = GetParam();
    const std::string name = file.substr(file.find_last_of('/') + 1);
    const std::string outDir = ::testing::TempDir() + "board-dvi-" + name;
    const std::string out = RunCommand(std::string(BOARD_PROGRAM) + " --monitor none --monitor 'dvi=" + file + "' --reg " +
                                BOARD_TESTDATA + "/mode_by_edid.reg --out '" + outDir + "'");
    const edid_decode::Report report = edid_decode::ParseReport(edid_decode::Run("'" + file + "'"));
    ASSERT_FALSE(report.blocks.empty());

    std::smatch m;
    static const std::regex dviLine(R"re(\ndvi1: DVI 1, monitor "([^"]*)", ([^\n]*))re");
    ASSERT_TRUE(std::regex_search(out, m, dviLine)) << out;
    EXPECT_EQ(m[1].str(), ExpectedName(report));
    const std::string state = m[2];
    if (kDarkDvi.count(name)) {
        EXPECT_EQ(state, "not lit, dark");
        return;
    }
    static const std::regex litOn(R"(^lit on (IGA[12]), receives )");
    std::smatch lit;
    ASSERT_TRUE(std::regex_search(state, lit, litOn)) << state;
    const bool iga1 = lit[1] == "IGA1";
    const std::optional<Modeline> got = FindModeline(state);
    ASSERT_TRUE(got.has_value()) << state;
    EXPECT_NE(out.find("picture " + outDir + "/dvi1.png"), std::string::npos);

    static const std::regex modeLine(R"(\n  mode (\d+): (\d+)x(\d+) (\d+) bpp (\d+) Hz)");
    ASSERT_TRUE(std::regex_search(out, m, modeLine)) << out;
    const unsigned row = static_cast<unsigned>(std::stoul(m[1]));
    const unsigned width = static_cast<unsigned>(std::stoul(m[2]));
    const unsigned height = static_cast<unsigned>(std::stoul(m[3]));
    const unsigned refresh = static_cast<unsigned>(std::stoul(m[5]));
    SCOPED_TRACE("mode " + std::to_string(row) + ": " + m[2].str() + "x" + m[3].str() + "@" + m[5].str());

    if (width == 1920 && (height == 1080 || height == 1200) && refresh == 60) {
        const auto cvt = FindModeline(edid_decode::Run("-X --cvt w=1920,h=" + std::to_string(height) + ",fps=60,rb=1"));
        ASSERT_TRUE(cvt.has_value());
        Modeline builtIn = *cvt;
        builtIn.clockMHz = height == 1080 ? 138.4 : 154.6;
        EXPECT_EQ(Differences(*got, builtIn, iga1, false), "");
        return;
    }
    if (row == 222) {
        // The preferred detailed timing became the mode.
        const std::string decoded = edid_decode::Run("-X '" + file + "'");
        const auto preferred = FindModeline(decoded);
        ASSERT_TRUE(preferred.has_value()) << decoded;
        EXPECT_EQ(Differences(*got, *preferred, iga1, true), "");
        return;
    }
    EXPECT_TRUE(Lists(report, width, height)) << "the monitor does not list the mode";
    if (kDownscaled.count(name)) return;
    const std::vector<Modeline> standards = StandardModelines(width, height, refresh);
    ASSERT_FALSE(standards.empty());
    std::string tried;
    bool matched = false;
    for (const Modeline& s : standards) {
        const std::string diff = Differences(*got, s, iga1, true);
        matched = matched || diff.empty();
        tried += " [" + diff + "]";
    }
    EXPECT_TRUE(matched) << tried;
}

INSTANTIATE_TEST_SUITE_P(Corpus, BoardDviCorpus, ::testing::ValuesIn(DigitalFiles()),
                         [](const auto& info) { return edid_corpus::TestName(info.param); });

}  // namespace
