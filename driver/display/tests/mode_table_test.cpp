// The mode table's layout and the resolution-code look-ups.
#include <gtest/gtest.h>

#include "driver/display/mode_table.h"

namespace {

TEST(ModeTable, EveryConstantRowHasItsDepthLayoutAndBlankingRule) {
    struct Depth {
        DWORD format, pixelFormat, red, green, blue;
    };
    for (DWORD i = 0; i < CUSTOM_MODE_ROW; ++i) {
        const ModeTimingRow& row = ModeTimingTable[i];
        SCOPED_TRACE(testing::Message() << "row " << i << " " << row.width << "x" << row.height << "@" << row.refresh
                                        << " " << row.bpp << " bpp");
        EXPECT_EQ(row.modeId, i);
        EXPECT_EQ(row.extendedSize, 88u);
        Depth expected{};
        switch (row.bpp) {
        case 8: expected = {3, 3, 0, 0, 0}; break;
        case 16: expected = {4, 4, 0xF800, 0x7E0, 0x1F}; break;
        case 32: expected = {6, 9, 0xFF0000, 0xFF00, 0xFF}; break;
        default: ADD_FAILURE() << "depth " << row.bpp;
        }
        EXPECT_EQ(row.format, expected.format);
        EXPECT_EQ(row.pixelFormat, expected.pixelFormat);
        EXPECT_EQ(row.redMask, expected.red);
        EXPECT_EQ(row.greenMask, expected.green);
        EXPECT_EQ(row.blueMask, expected.blue);
        EXPECT_EQ(row.alphaMask, 0u);
        // Blank start is the active size and the blank lasts to the total.
        EXPECT_EQ(Low16(row.hBlank), High16(row.hTotalActive));
        EXPECT_EQ(Low16(row.hBlank) + High16(row.hBlank), Low16(row.hTotalActive));
        EXPECT_EQ(Low16(row.vBlank), High16(row.vTotalActive));
        EXPECT_EQ(Low16(row.vBlank) + High16(row.vBlank), Low16(row.vTotalActive));
        // Sync lies inside the blanking.
        EXPECT_GE(Low16(row.hSync), High16(row.hTotalActive));
        EXPECT_LE(Low16(row.hSync) + High16(row.hSync), Low16(row.hTotalActive));
        EXPECT_GE(Low16(row.vSync), High16(row.vTotalActive));
        EXPECT_LE(Low16(row.vSync) + High16(row.vSync), Low16(row.vTotalActive));
        // The 1366- and 1368-wide rows keep a 1366-pixel pitch.
        const DWORD pitchWidth = row.code == 33 ? 1366 : row.width;
        EXPECT_EQ(row.pitch, pitchWidth * row.bpp / 8);
    }
}

TEST(ModeTable, TheThreeDepthsOfASizeShareTheirTiming) {
    // Triples as the table lists them (8, 16, 32 bpp), including the first
    // three (16 bpp first) and the 32-bit 1600x1200 rows 217 and 218.
    const DWORD triples[][3] = {{1, 0, 2}, {4, 3, 5}, {7, 6, 8}, {9, 10, 11}, {75, 76, 217}, {77, 78, 218},
                                {97, 98, 99}, {219, 220, 221}};
    for (const auto& t : triples) {
        SCOPED_TRACE(testing::Message() << "rows " << t[0] << ", " << t[1] << ", " << t[2]);
        const ModeTimingRow& a = ModeTimingTable[t[0]];
        EXPECT_EQ(a.bpp, 8u);
        EXPECT_EQ(ModeTimingTable[t[1]].bpp, 16u);
        EXPECT_EQ(ModeTimingTable[t[2]].bpp, 32u);
        for (DWORD other : {t[1], t[2]}) {
            const ModeTimingRow& b = ModeTimingTable[other];
            EXPECT_EQ(b.width, a.width);
            EXPECT_EQ(b.height, a.height);
            EXPECT_EQ(b.refresh, a.refresh);
            EXPECT_EQ(b.code, a.code);
            EXPECT_EQ(b.pixelClockHz, a.pixelClockHz);
            EXPECT_EQ(b.hTotalActive, a.hTotalActive);
            EXPECT_EQ(b.vSync, a.vSync);
            EXPECT_EQ(b.polarity, a.polarity);
        }
    }
}

TEST(ModeTable, CustomRowStartsWithOnlyItsFixedWords) {
    const ModeTimingRow& row = ModeTimingTable[CUSTOM_MODE_ROW];
    EXPECT_EQ(row.modeId, 222u);
    EXPECT_EQ(row.format, 4u);
    EXPECT_EQ(row.extendedSize, 88u);
    EXPECT_EQ(row.pixelFormat, 4u);
    EXPECT_EQ(row.polarity, 0xC0u);
    EXPECT_EQ(row.width, 0u);
    EXPECT_EQ(row.pixelClockHz, 0u);
    EXPECT_EQ(row.hTotalActive, 0u);
    EXPECT_EQ(row.code, 0u);
}

TEST(ResolutionCodes, SizesMapToTheirCodesAndEveryOtherSizeToNone) {
    struct Case {
        DWORD width, height;
        ResolutionCode code;
    };
    const Case cases[] = {
        {320, 200, 0},   {480, 234, 3},     {848, 480, 12},   {856, 480, 14},   {1360, 768, 32},
        {1368, 768, 33}, {2048, 1536, 47},  {1366, 768, 255}, {2048, 1535, 255}, {1535, 2048, 255},
        {0, 0, 255},     {640, 480, 7},     {1920, 1440, 46}, {200, 320, 255},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ResolutionToCode(c.width, c.height), c.code) << c.width << "x" << c.height;
}

TEST(ResolutionCodes, EveryRowsCodeNamesItsSize) {
    for (DWORD i = 0; i < CUSTOM_MODE_ROW; ++i) {
        const ModeTimingRow& row = ModeTimingTable[i];
        if (row.width == 1366) {
            EXPECT_EQ(ResolutionToCode(row.width, row.height), NO_RESOLUTION_CODE) << "row " << i;
            EXPECT_EQ(row.code, 33u) << "row " << i;
        } else {
            EXPECT_EQ(ResolutionToCode(row.width, row.height), row.code) << "row " << i;
        }
    }
}

TEST(ResolutionCodes, FindModeRowTakesTheFirstSixtyHertzRow) {
    EXPECT_EQ(FindModeRow(44), 85);   // 1920x1080 at 60 Hz, 8 bpp
    EXPECT_EQ(FindModeRow(11), 3);    // the 16-bit row comes first in the first triples
    EXPECT_EQ(FindModeRow(27), 79);   // 1280x720 has 50, 60 and 75 Hz rows
    EXPECT_EQ(FindModeRow(33), 97);   // 1366x768 rows carry 1368x768's code
    EXPECT_EQ(FindModeRow(0), 0);     // 320x200 has only an 85 Hz row: none
    EXPECT_EQ(FindModeRow(48), 0);
    EXPECT_EQ(FindModeRow(255), 0);
}

TEST(ResolutionCodes, NearestCodeFitsTheActiveArea) {
    struct Case {
        DWORD width, height;
        ResolutionCode code;
    };
    const Case cases[] = {
        {1366, 768, 32},  // the 1366x768 rows are 1368 active: 1360x768 fits best
        {1368, 768, 33},
        {600, 400, 0},    // the doubled 320x200 rows have V active 400
        {639, 479, 3},    // 480x234 is timed as 480x468
        {640, 480, 7},
        {4000, 4000, 47},
        {1920, 1079, 41},  // 1920x1080 misses by a line: 1680x1050 is closest
    };
    for (const Case& c : cases)
        EXPECT_EQ(NearestResolutionCode(c.width, c.height), c.code) << c.width << "x" << c.height;
}

TEST(ResolutionCodes, NearestCodeFallsToTheEmptyCustomRow) {
    // Nothing constant fits 100x100; the custom row, still 0x0, does and its code is 0.
    EXPECT_EQ(NearestResolutionCode(100, 100), 0u);
    EXPECT_EQ(NearestResolutionCode(0, 0), 0u);
}

TEST(ResolutionCodes, NearestCodeSeesAFilledCustomRow) {
    ModeTimingRow saved = ModeTimingTable[CUSTOM_MODE_ROW];
    ModeTimingTable[CUSTOM_MODE_ROW].hTotalActive = PackTiming(2200, 1900);
    ModeTimingTable[CUSTOM_MODE_ROW].vTotalActive = PackTiming(1125, 1070);
    ModeTimingTable[CUSTOM_MODE_ROW].code = 44;
    EXPECT_EQ(NearestResolutionCode(1920, 1079), 44u);
    ModeTimingTable[CUSTOM_MODE_ROW] = saved;
}

}  // namespace
