// The mode table held against the VESA standards, as edid-decode computes
// them: each size and refresh that is a DMT mode against its DMT timing, the
// others against CVT and GTF of the same active size and refresh. The timing
// compared is the one the simulated chip decodes from IGA2's registers after
// the driver programmed the row. Rows that differ stay as the table has them;
// they are listed below, so a change either way shows.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "driver/display/crtc_timing.h"
#include "driver/display/mode_table.h"
#include "driver/display/tests/display_board.h"

namespace {

using display_test::DisplayBoard;

constexpr const char* EDID_DECODE = "/usr/bin/edid-decode";

// A timing as the standards give it, in the table's terms: borders count as blanking.
struct StandardTiming {
    std::string source;  // "DMT 0x04", "CVT", "GTF"
    long width = 0, height = 0;
    double refresh = 0, clockHz = 0;
    long hTotal = 0, hSyncStart = 0, hSyncWidth = 0;  // porches are signed: GTF gives negative ones
    long vTotal = 0, vSyncStart = 0, vSyncWidth = 0;
    bool hNegative = false, vNegative = false;
    bool reducedBlanking = false, interlaced = false;
};

std::string RunEdidDecode(const std::string& args) {
    std::string out;
    FILE* pipe = popen((std::string(EDID_DECODE) + " " + args + " 2>/dev/null").c_str(), "r");
    if (!pipe) return out;
    char buffer[512];
    while (fgets(buffer, sizeof buffer, pipe)) out += buffer;
    pclose(pipe);
    return out;
}

// One timing block: a header line with size, refresh and clock, then the
// horizontal and vertical lines of porches, sync and polarity.
std::optional<StandardTiming> ParseTiming(const std::string& text) {
    static const std::regex header(R"(^(DMT 0x[0-9a-f]+|CVT|GTF):\s+(\d+)x(\d+)(i?)\s+([\d.]+) Hz.*?([\d.]+) MHz(.*)$)");
    static const std::regex porches(
        R"(([HV])front\s+(-?\d+) [HV]sync\s+(-?\d+) [HV]back\s+(-?\d+) [HV]pol ([NP])(?: [HV]border (\d+))?)");
    std::smatch m;
    std::istringstream lines(text);
    std::string line;
    StandardTiming t;
    bool haveHeader = false, haveH = false, haveV = false;
    while (std::getline(lines, line)) {
        if (!haveHeader && std::regex_search(line, m, header)) {
            t.source = m[1];
            t.width = std::stol(m[2]);
            t.height = std::stol(m[3]);
            t.interlaced = m[4] == "i";
            t.refresh = std::stod(m[5]);
            t.clockHz = std::stod(m[6]) * 1e6;
            t.reducedBlanking = m[7].str().find("RB") != std::string::npos;
            haveHeader = true;
        } else if (haveHeader && std::regex_search(line, m, porches)) {
            const long front = std::stol(m[2]), sync = std::stol(m[3]), back = std::stol(m[4]);
            const long border = m[6].matched ? std::stol(m[6]) : 0;
            const bool negative = m[5] == "N";
            if (m[1] == "H" && !haveH) {
                t.hSyncStart = t.width + border + front;
                t.hSyncWidth = sync;
                t.hTotal = t.width + 2 * border + front + sync + back;
                t.hNegative = negative;
                haveH = true;
            } else if (m[1] == "V" && !haveV) {
                t.vSyncStart = t.height + border + front;
                t.vSyncWidth = sync;
                t.vTotal = t.height + 2 * border + front + sync + back;
                t.vNegative = negative;
                haveV = true;
            }
        }
    }
    if (!haveHeader || !haveH || !haveV) return std::nullopt;
    return t;
}

std::vector<StandardTiming> AllDmts() {
    std::vector<StandardTiming> dmts;
    static const std::regex id(R"(^DMT (0x[0-9a-f]+):)");
    std::istringstream list(RunEdidDecode("--list-dmts"));
    std::string line;
    std::smatch m;
    while (std::getline(list, line))
        if (std::regex_search(line, m, id))
            if (auto t = ParseTiming(RunEdidDecode("--dmt " + m[1].str()))) dmts.push_back(*t);
    return dmts;
}

// What the row's timing, decoded from the chip, has where the standard differs.
// DMT clocks are fixed values and must agree to the kHz; CVT and GTF clocks
// are computed, and the table keeps its own rounding of them: within 0.5 %
// (the PLL's own tolerance) they agree.
std::string Differences(const sim::display::PipeTiming& got, DWORD clockHz, const StandardTiming& s) {
    std::string out;
    auto check = [&](const char* name, double a, double b) {
        if (a != b) out += std::string(" ") + name + " " + std::to_string(static_cast<long long>(a)) + "/" +
                           std::to_string(static_cast<long long>(b));
    };
    check("hactive", got.hActive, s.width);
    check("htotal", got.hTotal, s.hTotal);
    check("hsync", got.hSyncStart, s.hSyncStart);
    check("hsyncwidth", got.hSyncEnd - got.hSyncStart, s.hSyncWidth);
    check("vactive", got.vActive, s.height);
    check("vtotal", got.vTotal, s.vTotal);
    check("vsync", got.vSyncStart, s.vSyncStart);
    check("vsyncwidth", got.vSyncEnd - got.vSyncStart, s.vSyncWidth);
    check("hpol-", got.hSyncNegative, s.hNegative);
    check("vpol-", got.vSyncNegative, s.vNegative);
    const double tolerance = s.source.rfind("DMT", 0) == 0 ? 1000 : s.clockHz * 0.005;
    if (std::fabs(clockHz - s.clockHz) > tolerance) check("kHz", clockHz / 1000, std::round(s.clockHz / 1000));
    return out;
}

// Each size and refresh whose timing is not its standard's, by its first row
// (the three depths share the timing), with the verdict the test reaches:
// "not DMT" for a DMT size and refresh whose DMT timing differs (then which of
// CVT and GTF it is), "CVT"/"GTF" alone for a match, "neither" otherwise.
const std::map<DWORD, std::string> KNOWN_DIFFERENCES = {
    {18, "not DMT, GTF"},   // 640x400@85: GTF, not DMT 0x02 (832x445 at 31.5 MHz)
    {69, "neither"},        // 480x234@60 (480x468): GTF's geometry at 17.857 MHz, 3.7 % above GTF (62 Hz)
    {79, "not DMT, GTF"},   // 1280x720@60: GTF at 74.481 MHz, not DMT 0x55 (74.25 MHz)
    {85, "not DMT, GTF"},   // 1920x1080@60: GTF at 172.798 MHz, not DMT 0x52 (148.5 MHz)
    {91, "not DMT"},        // 1400x1050@60: DMT 0x2A but V sync negative; DMT and CVT have it positive
    {97, "not DMT"},        // 1366x768@60: timed 1368 wide; GTF of 1368x768 but H sync positive
    {100, "neither"},       // 640x480@100: GTF with V sync negative, GTF has it positive
    {103, "neither"},       // 640x480@120: the same
    {106, "neither"},       // 800x600@100: GTF with H sync positive, GTF has it negative
    {109, "not DMT"},       // 800x600@120: DMT has only reduced blanking; GTF with H sync positive
    {112, "neither"},       // 1024x768@100: GTF with H sync positive
    {133, "neither"},       // 1400x900@60: GTF's geometry at 106.5 MHz, 2.2 % above GTF (61.3 Hz)
    {175, "not DMT, GTF"},  // 1600x900@60: DMT has only reduced blanking (0x53)
    {181, "not DMT"},       // 1792x1344@60: DMT 0x3E's timing at 204.000 MHz where DMT has 204.750
    {199, "neither"},       // 640x240@60: 712x251 at 17.897 MHz is 100 Hz; no standard
    {202, "neither"},       // 1024x640@60: CVT's geometry at 52.977 MHz, 1.4 % above CVT (60.7 Hz)
    {205, "neither"},       // 1280x720@75: GTF vertically, CVT horizontally
    {219, "neither"},       // 1368x768@60: GTF with H sync positive
};

struct Verdict {
    std::string text;    // "DMT", "CVT", "GTF", "CVT GTF", "not DMT ...", "neither"
    std::string report;  // every comparison made
};

Verdict Judge(const sim::display::PipeTiming& decoded, const ModeTimingRow& row,
              const std::vector<StandardTiming>& dmts) {
    Verdict v;
    auto compare = [&](const StandardTiming& s) {
        const std::string diff = Differences(decoded, row.pixelClockHz, s);
        v.report += " [" + s.source + (s.reducedBlanking ? " RB" : "") + ":" + (diff.empty() ? " same" : diff) + "]";
        return diff.empty();
    };
    bool dmtSize = false;
    for (const StandardTiming& d : dmts) {
        if (d.interlaced || d.width != long(row.width) || d.height != long(row.height) ||
            std::lround(d.refresh) != long(row.refresh))
            continue;
        dmtSize = true;
        if (compare(d)) v.text = "DMT";
    }
    if (!v.text.empty()) return v;
    // CVT and GTF of the area the chip scans: the doubled-line rows scan twice their height.
    const std::string size = "w=" + std::to_string(decoded.hActive) + ",h=" + std::to_string(decoded.vActive) +
                             ",fps=" + std::to_string(row.refresh);
    std::string matches;
    for (const char* kind : {"--cvt ", "--gtf "}) {
        const auto t = ParseTiming(RunEdidDecode(kind + size));
        if (t && compare(*t)) matches += (matches.empty() ? "" : " ") + t->source;
    }
    if (dmtSize)
        v.text = "not DMT" + (matches.empty() ? std::string() : ", " + matches);
    else
        v.text = matches.empty() ? "neither" : matches;
    return v;
}

TEST(VesaReference, TableRowsAgreeWithDmtCvtOrGtfExceptTheKnownOnes) {
    if (FILE* probe = fopen(EDID_DECODE, "r")) {
        fclose(probe);
    } else {
        GTEST_SKIP() << EDID_DECODE << " is not installed";
    }
    const std::vector<StandardTiming> dmts = AllDmts();
    ASSERT_GT(dmts.size(), 80u);

    DisplayBoard board{display_test::RK80};
    std::set<std::tuple<DWORD, DWORD, DWORD>> seen;  // the three depths of a mode share one timing
    for (DWORD i = 0; i < CUSTOM_MODE_ROW; ++i) {
        const ModeTimingRow& row = ModeTimingTable[i];
        if (!seen.emplace(row.width, row.height, row.refresh).second) continue;

        SetCRTCTiming(row.hTotalActive, row.hBlank, row.hSync, row.vTotalActive, row.vBlank, row.vSync, 2);
        WritePortByte(0x3C2, static_cast<UCHAR>(row.polarity));
        const Verdict v = Judge(board.Decode().CrtcTiming(1), row, dmts);

        const auto known = KNOWN_DIFFERENCES.find(i);
        const bool plain = v.text == "DMT" || v.text == "CVT" || v.text == "GTF" || v.text == "CVT GTF";
        const std::string expected = known != KNOWN_DIFFERENCES.end() ? known->second : "a standard";
        EXPECT_TRUE(known != KNOWN_DIFFERENCES.end() ? v.text == known->second : plain)
            << "row " << i << " " << row.width << "x" << row.height << "@" << row.refresh << ": " << v.text
            << ", listed as " << expected << ";" << v.report;
    }
}

}  // namespace
