// The standards a mode has TV register sets for, per encoder family, as the
// utility is told them: 720 x 480 has no 576-line set and 720 x 576 none for
// standard 1; shrink output takes in any SD standard; a chip with the scaler
// (ChipCaps 0x100) adds the standards whose picture the mode fits.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "driver/core/driver_config.h"
#include "driver/core/hw_globals.h"
#include "driver/display/tests/tv_board.h"
#include "driver/display/tv.h"

namespace tv_test {
namespace {

struct StandardsCase {
    const char* name;
    TvFamily family;
    ResolutionCode code;
    bool shrink;
    bool scaler;
    DWORD standards;
};
void PrintTo(const StandardsCase& c, std::ostream* os) { *os << c.name; }

constexpr DWORD SD_TE10 = 0x1001 | 0x2002;
constexpr DWORD HD = 0x4000 | 0x8000;

const StandardsCase Cases[] = {
    {"Kind2At640x480", TvFamily::Kind2, 7, false, false, 0x3},
    {"Kind2At800x600", TvFamily::Kind2, 11, false, false, 0x3},
    {"Kind2At1024x768", TvFamily::Kind2, 21, false, false, 0x3},
    {"Kind2At720x480", TvFamily::Kind2, 8, false, false, 0x1},
    {"Kind2At720x576", TvFamily::Kind2, 9, false, false, 0x2},
    {"Kind2At1280x720", TvFamily::Kind2, 27, false, false, 0x0},
    {"Kinds3And4At720x480", TvFamily::Kind3And4, 8, false, false, 0x1},
    {"Kinds3And4At720x576", TvFamily::Kind3And4, 9, false, false, 0x2},
    {"Te10At640x480", TvFamily::Te10, 7, false, false, SD_TE10 | HD},
    {"Te10At720x480", TvFamily::Te10, 8, false, false, 0x1001 | HD},
    {"Te10At720x576", TvFamily::Te10, 9, false, false, 0x2002 | HD},
    {"Te10At1280x720", TvFamily::Te10, 27, false, false, 0x4000},
    {"Te10At1920x1080", TvFamily::Te10, 44, false, false, 0x8000},
    {"EmbeddedAt640x480", TvFamily::Embedded, 7, false, false, 0x3 | 0x3000 | HD},
    {"EmbeddedAt720x480", TvFamily::Embedded, 8, false, false, 0x1 | 0x1000 | HD},
    {"EmbeddedAt720x576", TvFamily::Embedded, 9, false, false, 0x2 | 0x2000 | HD},
    {"EmbeddedAt1280x720", TvFamily::Embedded, 27, false, false, 0x4000},
    {"EmbeddedAt1920x1080", TvFamily::Embedded, 44, false, false, 0x8000},
    // Shrink output: any SD standard (the TE10 also its progressive and HD ones).
    {"Kind2ShrinkAt1280x720", TvFamily::Kind2, 27, true, false, 0x3},
    {"Te10ShrinkAt1920x1080", TvFamily::Te10, 44, true, false, 0x3 | 0x3000 | HD},
    // The scaler: the standards whose picture the mode fits.
    {"Kind2ScalerAt720x480", TvFamily::Kind2, 8, false, true, 0x3},
    {"Kind2ScalerAt800x600", TvFamily::Kind2, 11, false, true, 0x3},
    {"Kind2ScalerAt1280x720", TvFamily::Kind2, 27, false, true, 0x0},
    {"Te10ScalerAt1280x720", TvFamily::Te10, 27, false, true, 0x4000 | 0x8000},
    {"Te10ScalerAt720x576", TvFamily::Te10, 9, false, true, 0x2002 | HD},
};

class TvStandards : public ::testing::TestWithParam<StandardsCase> {};

TEST_P(TvStandards, ForTheCurrentMode) {
    const StandardsCase& c = GetParam();
    DisplayModeNum = Row16(c.code);
    ModeWidth = ModeTimingTable[DisplayModeNum].width;
    ModeHeight = ModeTimingTable[DisplayModeNum].height;
    ChipCaps = c.scaler ? 0x100 : 0;
    UseShrink = c.shrink ? 1 : 0;
    SetDword(u"Shrink_Device", 0);
    EXPECT_EQ(TvStandardsForMode(c.family, TV_BIT), c.standards);
}

INSTANTIATE_TEST_SUITE_P(Tv, TvStandards, ::testing::ValuesIn(Cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tv_test
