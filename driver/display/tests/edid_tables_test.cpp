// The fixed tables held against edid-decode's own lists of the same standards.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <sstream>

#include "driver/display/edid_tables.h"
#include "edid_decode.h"

namespace {

std::vector<edid_decode::Timing> TimingLines(const std::string& text, size_t maxLines) {
    std::vector<edid_decode::Timing> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line) && out.size() < maxLines;) {
        edid_decode::Timing t;
        if (edid_decode::ParseTiming(line, &t)) out.push_back(t);
    }
    return out;
}

TEST(EdidTables, EstablishedTimingTableMatchesTheVesaList) {
    if (!edid_decode::Available()) GTEST_SKIP() << "edid-decode is not installed";
    // The first 17 lines are Established Timings I and II in bit order.
    const auto reference = TimingLines(edid_decode::Run("--list-established-timings"), ESTABLISHED_TIMING_COUNT);
    ASSERT_EQ(reference.size(), ESTABLISHED_TIMING_COUNT);
    for (DWORD k = 0; k < ESTABLISHED_TIMING_COUNT; ++k) {
        SCOPED_TRACE(k);
        const EdidTimingEntry& row = EstablishedTimingTable[k];
        EXPECT_EQ(row.width, reference[k].width);
        EXPECT_EQ(row.height, reference[k].height);
        EXPECT_EQ(row.interlaced != 0, reference[k].interlaced);
        // The table keeps the nominal rate the timing is named by (72 for 72.81 Hz).
        EXPECT_LT(std::fabs(row.refreshHz - reference[k].refreshHz), 1.0);
    }
}

TEST(EdidTables, CeaVicTableMatchesTheCeaFormatList) {
    if (!edid_decode::Available()) GTEST_SKIP() << "edid-decode is not installed";
    const auto reference = TimingLines(edid_decode::Run("--list-vics"), CEA_VIC_COUNT - 1);
    ASSERT_EQ(reference.size(), CEA_VIC_COUNT - 1);
    // Deliberate difference: the pixel-repeated formats are kept 720 pixels
    // wide, where the format list gives the 1440 the link carries.
    const std::set<DWORD> pixelRepeated = {6, 7, 8, 9, 21, 22, 23, 24, 44, 45, 50, 51, 54, 55, 58, 59};
    EXPECT_EQ(CeaVicTable[0].width, 0u);
    for (DWORD vic = 1; vic < CEA_VIC_COUNT; ++vic) {
        SCOPED_TRACE(vic);
        const edid_decode::Timing& ref = reference[vic - 1];
        ASSERT_EQ(ref.vic, vic);
        const EdidTimingEntry& row = CeaVicTable[vic];
        EXPECT_EQ(row.width, pixelRepeated.count(vic) ? ref.width / 2 : ref.width);
        EXPECT_EQ(row.height, ref.height);
        EXPECT_EQ(row.interlaced != 0, ref.interlaced);
        EXPECT_EQ(row.refreshHz, static_cast<DWORD>(std::lround(ref.refreshHz)));
    }
}

}  // namespace
