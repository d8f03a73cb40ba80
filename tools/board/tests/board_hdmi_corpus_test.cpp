// The board program with each digital corpus EDID on its HDMI connector and
// no analog monitor, at the driver's plain start mode (--reg none: 640 x 480,
// the size of the HDMI format the driver runs without a registry index), on
// the integrated encoder of an RK80 and behind the HDMI transmitter of an
// RK70. An HDMI sink (edid-decode: a CTA-861 revision 3 first extension with
// the HDMI vendor-specific block) gets the hdmi1 line with edid-decode's
// modeline of VIC 1; a DVI sink the dvi1 line of its DVI twin with the mode
// row's modeline, DMT 0x04. Each line names the monitor as edid-decode does.
//
// Known difference: IGA2 starts the HDMI format's horizontal sync one pixel
// early.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "driver/display/tests/edid_corpus.h"
#include "driver/display/tests/edid_decode.h"
#include "tools/board/tests/board_modeline.h"

namespace {

using board_test::FindModeline;
using board_test::Modeline;
using board_test::RunCommand;

// Empty when equal; IGA1 sends horizontal values in characters of 8 pixels.
std::string Differences(const Modeline& got, Modeline want, bool iga1) {
    if (iga1)
        for (int i = 0; i < 3; ++i) want.h[i] &= ~7u;
    std::string out;
    for (int i = 0; i < 4; ++i) {
        if (got.h[i] != want.h[i]) out += " h" + std::to_string(i) + " " + std::to_string(got.h[i]) + "/" + std::to_string(want.h[i]);
        if (got.v[i] != want.v[i]) out += " v" + std::to_string(i) + " " + std::to_string(got.v[i]) + "/" + std::to_string(want.v[i]);
    }
    if (std::fabs(got.clockMHz - want.clockMHz) > want.clockMHz * 0.006)
        out += " clock " + std::to_string(got.clockMHz) + "/" + std::to_string(want.clockMHz);
    return out;
}

struct Reading {
    bool hdmiSink = false;
    std::string name = "UnKnown";
};

Reading Decode(const std::string& file) {
    Reading r;
    std::istringstream lines(edid_decode::Run("'" + file + "'"));
    std::string line, name;
    int block = -1;
    bool cta3 = false;
    while (std::getline(lines, line)) {
        if (line.rfind("Block ", 0) == 0) {
            block = std::stoi(line.substr(6));
            cta3 = false;
        } else if (block == 0 && line.find("Display Product Name: '") != std::string::npos) {
            const size_t start = line.find('\'') + 1;
            const std::string n = line.substr(start, line.rfind('\'') - start);
            if (!n.empty()) name = n;
        } else if (block == 1 && line.find("Revision: 3") != std::string::npos) {
            cta3 = true;
        } else if (block == 1 && cta3 && line.find("Vendor-Specific Data Block (HDMI)") != std::string::npos) {
            r.hdmiSink = true;
        }
    }
    if (!name.empty()) r.name = name.substr(0, 13);
    return r;
}

struct BoardCase {
    std::string file;
    const char* chip;
};
void PrintTo(const BoardCase& c, std::ostream* os) { *os << edid_corpus::TestName(c.file) << " " << c.chip; }

std::vector<BoardCase> Cases() {
    std::vector<BoardCase> cases;
    for (const std::string& f : edid_corpus::Files()) {
        if (f.substr(f.find_last_of('/') + 1).rfind("d-", 0) != 0) continue;
        cases.push_back({f, "RK80"});
        cases.push_back({f, "RK70"});
    }
    return cases;
}

class BoardHdmiCorpus : public ::testing::TestWithParam<BoardCase> {};

TEST_P(BoardHdmiCorpus, HdmiSinksGetTheVicAndDviSinksTheModeRow) {
    if (!edid_decode::Available()) GTEST_SKIP() << "edid-decode is not installed";
    const BoardCase& c = GetParam();
    const std::string outDir = ::testing::TempDir() + "board-hdmi-" + edid_corpus::TestName(c.file) + c.chip;
    const std::string out = RunCommand(std::string(BOARD_PROGRAM) + " --chip " + c.chip +
                                       " --monitor none --monitor 'hdmi=" + c.file + "' --reg none --out '" +
                                       outDir + "'");
    const Reading want = Decode(c.file);

    std::smatch m;
    static const std::regex hdmiLine(R"re(\nhdmi1: HDMI 1, monitor "([^"]*)", lit on (IGA[12]), receives ([^\n]*))re");
    static const std::regex dviLine(R"re(\ndvi1: DVI 1, monitor "([^"]*)", lit on (IGA[12]), receives ([^\n]*))re");
    ASSERT_TRUE(std::regex_search(out, m, want.hdmiSink ? hdmiLine : dviLine)) << out;
    EXPECT_EQ(m[1].str(), want.name);
    const bool iga1 = m[2] == "IGA1";
    const std::optional<Modeline> got = FindModeline(m[3].str());
    ASSERT_TRUE(got.has_value()) << m[3].str();
    std::optional<Modeline> expected = FindModeline(edid_decode::Run(want.hdmiSink ? "-X --vic 1" : "-X --dmt 0x04"));
    ASSERT_TRUE(expected.has_value());
    if (want.hdmiSink && !iga1) {
        expected->h[1] -= 1;
        expected->h[2] -= 1;
    }
    EXPECT_EQ(Differences(*got, *expected, iga1), "") << m[3].str();
    const std::string picture = outDir + (want.hdmiSink ? "/hdmi1.png" : "/dvi1.png");
    EXPECT_TRUE(std::filesystem::exists(picture)) << picture;
}

INSTANTIATE_TEST_SUITE_P(Corpus, BoardHdmiCorpus, ::testing::ValuesIn(Cases()), [](const auto& info) {
    return edid_corpus::TestName(info.param.file) + "_" + info.param.chip;
});

}  // namespace
