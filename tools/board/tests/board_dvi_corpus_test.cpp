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

#include <set>
#include <string>

#include "driver/display/tests/edid_corpus.h"
#include "driver/display/tests/edid_decode.h"
#include "tools/board/tests/board_corpus_reference.h"
#include "tools/board/tests/board_modeline.h"
#include "tools/board/tests/board_port_run.h"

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

// IGA1 sends horizontal values in characters of 8 pixels; sync ends agree
// modulo what each pipe's sync-end fields hold.
board_test::PipeRounding Pipe(bool iga1) {
    if (iga1) return {true, 256, 16};
    return {false, 512, 32};
}

class BoardDviCorpus : public ::testing::TestWithParam<std::string> {};

TEST_P(BoardDviCorpus, ReportNamesTheMonitorAndShowsTheTimingItReceives) {
    if (!edid_decode::Available()) GTEST_SKIP() << "edid-decode is not installed";
    const std::string& file = GetParam();
    const std::string name = file.substr(file.find_last_of('/') + 1);
    board_test::PortRun run;
    ASSERT_NO_FATAL_FAILURE(board_test::RunWithMonitorOn("dvi", "DVI 1", file, run));
    EXPECT_EQ(run.monitor, board_test::ExpectedName(run.report));
    if (kDarkDvi.count(name)) {
        EXPECT_EQ(run.state, "not lit, dark");
        return;
    }
    board_test::LitPort lit;
    ASSERT_NO_FATAL_FAILURE(board_test::ReadLitPort(run, "dvi", lit));
    SCOPED_TRACE("mode " + std::to_string(lit.row) + ": " + lit.mode);
    const board_test::PipeRounding pipe = Pipe(lit.iga1);

    if (lit.width == 1920 && (lit.height == 1080 || lit.height == 1200) && lit.refresh == 60) {
        const auto cvt = board_test::FindModeline(
            edid_decode::Run("-X --cvt w=1920,h=" + std::to_string(lit.height) + ",fps=60,rb=1"));
        ASSERT_TRUE(cvt.has_value());
        board_test::Modeline builtIn = *cvt;
        builtIn.clockMHz = lit.height == 1080 ? 138.4 : 154.6;
        EXPECT_EQ(board_test::Differences(lit.received, builtIn, pipe, false), "");
        return;
    }
    if (lit.row == 222) {
        board_test::ExpectThePreferredTiming(file, lit, pipe);
        return;
    }
    EXPECT_TRUE(board_test::Lists(run.report, lit.width, lit.height)) << "the monitor does not list the mode";
    if (kDownscaled.count(name)) return;
    board_test::ExpectAStandardTiming(lit, pipe);
}

INSTANTIATE_TEST_SUITE_P(Corpus, BoardDviCorpus, ::testing::ValuesIn(board_test::DigitalFiles()),
                         [](const auto& info) { return edid_corpus::TestName(info.param); });

}  // namespace
