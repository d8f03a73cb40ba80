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

#include <map>
#include <set>
#include <string>

#include "driver/display/tests/edid_corpus.h"
#include "driver/display/tests/edid_decode.h"
#include "tools/board/tests/board_corpus_reference.h"
#include "tools/board/tests/board_modeline.h"
#include "tools/board/tests/board_port_run.h"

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

// The stream carries every value as it is.
const board_test::PipeRounding kStream;

class BoardDpCorpus : public ::testing::TestWithParam<std::string> {};

TEST_P(BoardDpCorpus, ReportNamesTheMonitorAndShowsTheStreamItReceives) {
    if (!edid_decode::Available()) GTEST_SKIP() << "edid-decode is not installed";
    const std::string& file = GetParam();
    board_test::PortRun run;
    ASSERT_NO_FATAL_FAILURE(board_test::RunWithMonitorOn("dp", "DisplayPort 1", file, run));
    EXPECT_EQ(run.monitor, board_test::ExpectedName(run.report));
    if (kDarkDp.count(file.substr(file.find_last_of('/') + 1))) {
        EXPECT_EQ(run.state, "not lit, dark");
        return;
    }
    board_test::LitPort lit;
    ASSERT_NO_FATAL_FAILURE(board_test::ReadLitPort(run, "dp", lit));
    SCOPED_TRACE("mode " + std::to_string(lit.row) + ": " + lit.mode);

    if (lit.row == 222) {
        board_test::ExpectThePreferredTiming(file, lit, kStream);
        return;
    }
    EXPECT_TRUE(board_test::Lists(run.report, lit.width, lit.height)) << "the monitor does not list the mode";
    const auto own = kOwnTimings.find(lit.mode);
    if (own != kOwnTimings.end()) {
        const auto standard = board_test::FindModeline(edid_decode::Run(std::string("-X ") + own->second.standard));
        ASSERT_TRUE(standard.has_value());
        EXPECT_EQ(board_test::Differences(lit.received, *standard, kStream, own->second.polarities), "");
        return;
    }
    board_test::ExpectAStandardTiming(lit, kStream);
}

INSTANTIATE_TEST_SUITE_P(Corpus, BoardDpCorpus, ::testing::ValuesIn(board_test::DigitalFiles()),
                         [](const auto& info) { return edid_corpus::TestName(info.param); });

}  // namespace
