// What the DVI and DisplayPort corpus tests share: the board program run with
// one digital corpus EDID on a port and no analog monitor, starting in the
// monitor's preferred timing (testdata/mode_by_edid.reg); the port's report
// line and mode read back; and the received modeline held against the
// timings edid-decode gives for the mode the driver chose.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "driver/display/tests/edid_decode.h"
#include "tools/board/tests/board_corpus_reference.h"
#include "tools/board/tests/board_modeline.h"

namespace board_test {

struct PortRun {
    std::string out;     // the whole report
    std::string outDir;  // where the pictures go
    edid_decode::Report report;
    std::string monitor;  // the name the port's line gives
    std::string state;    // the rest of the port's line: "not lit, dark" or "lit on ..."
};

// `port` is the --monitor key ("dvi", "dp"), `title` what the report calls
// the port ("DVI 1").
inline void RunWithMonitorOn(const std::string& port, const std::string& title, const std::string& file,
                             PortRun& run) {
    const std::string name = file.substr(file.find_last_of('/') + 1);
    run.outDir = ::testing::TempDir() + "board-" + port + "-" + name;
    run.out = RunCommand(std::string(BOARD_PROGRAM) + " --monitor none --monitor '" + port + "=" + file + "' --reg " +
                         BOARD_TESTDATA + "/mode_by_edid.reg --out '" + run.outDir + "'");
    run.report = edid_decode::ParseReport(edid_decode::Run("'" + file + "'"));
    ASSERT_FALSE(run.report.blocks.empty());

    const std::regex portLine("\n" + port + "1: " + title + R"re(, monitor "([^"]*)", ([^\n]*))re");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(run.out, m, portLine)) << run.out;
    run.monitor = m[1];
    run.state = m[2];
}

// The pipe the port is lit on, the timing it receives, and the mode row the
// driver chose.
struct LitPort {
    bool iga1 = false;
    Modeline received;
    unsigned row = 0, width = 0, height = 0, refresh = 0;
    std::string mode;  // "1920x1080@60"
};

inline void ReadLitPort(const PortRun& run, const std::string& port, LitPort& lit) {
    static const std::regex litOn(R"(^lit on (IGA[12]), receives )");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(run.state, m, litOn)) << run.state;
    lit.iga1 = m[1] == "IGA1";
    const std::optional<Modeline> got = FindModeline(run.state);
    ASSERT_TRUE(got.has_value()) << run.state;
    lit.received = *got;
    EXPECT_NE(run.out.find("picture " + run.outDir + "/" + port + "1.png"), std::string::npos);

    static const std::regex modeLine(R"(\n  mode (\d+): (\d+)x(\d+) (\d+) bpp (\d+) Hz)");
    ASSERT_TRUE(std::regex_search(run.out, m, modeLine)) << run.out;
    lit.row = static_cast<unsigned>(std::stoul(m[1]));
    lit.width = static_cast<unsigned>(std::stoul(m[2]));
    lit.height = static_cast<unsigned>(std::stoul(m[3]));
    lit.refresh = static_cast<unsigned>(std::stoul(m[5]));
    lit.mode = m[2].str() + "x" + m[3].str() + "@" + m[5].str();
}

// What a port can send of a timing: IGA1's characters of 8 pixels (horizontal
// values truncated, only an even remainder of the total kept), and sync ends
// that agree only modulo what the pipe's fields hold (0: exactly).
struct PipeRounding {
    bool characters = false;
    unsigned hSyncEndPeriod = 0, vSyncEndPeriod = 0;
};

inline Modeline OnPipe(Modeline l, const PipeRounding& pipe) {
    if (!pipe.characters) return l;
    for (int i = 0; i < 3; ++i) l.h[i] &= ~7u;
    const unsigned remainder = l.h[3] & 7;
    l.h[3] = (l.h[3] & ~7u) + ((remainder == 2 || remainder == 4 || remainder == 6) ? remainder : 0);
    return l;
}

// Empty when the received modeline is the expected one as the pipe can send
// it.
inline std::string Differences(const Modeline& got, const Modeline& want, const PipeRounding& pipe,
                               bool comparePolarity = true) {
    const Modeline w = OnPipe(want, pipe);
    std::string out;
    auto check = [&](const char* name, unsigned a, unsigned b, unsigned period = 0) {
        if (period ? (a - b) % period != 0 : a != b)
            out += std::string(" ") + name + " " + std::to_string(a) + "/" + std::to_string(b);
    };
    check("hactive", got.h[0], w.h[0]);
    check("hsyncstart", got.h[1], w.h[1]);
    check("hsyncend", got.h[2], w.h[2], pipe.hSyncEndPeriod);
    check("htotal", got.h[3], w.h[3]);
    check("vactive", got.v[0], w.v[0]);
    check("vsyncstart", got.v[1], w.v[1]);
    check("vsyncend", got.v[2], w.v[2], pipe.vSyncEndPeriod);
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

// Mode row 222 is the monitor's preferred detailed timing.
inline void ExpectThePreferredTiming(const std::string& file, const LitPort& lit, const PipeRounding& pipe) {
    const std::string decoded = edid_decode::Run("-X '" + file + "'");
    const auto preferred = FindModeline(decoded);
    ASSERT_TRUE(preferred.has_value()) << decoded;
    EXPECT_EQ(Differences(lit.received, *preferred, pipe), "");
}

// Any other row is one of its size's standard timings.
inline void ExpectAStandardTiming(const LitPort& lit, const PipeRounding& pipe) {
    const std::vector<Modeline> standards = StandardModelines(lit.width, lit.height, lit.refresh);
    ASSERT_FALSE(standards.empty());
    std::string tried;
    bool matched = false;
    for (const Modeline& s : standards) {
        const std::string diff = Differences(lit.received, s, pipe);
        matched = matched || diff.empty();
        tried += " [" + diff + "]";
    }
    EXPECT_TRUE(matched) << tried;
}

}  // namespace board_test
