// The contraction and position of a shrunk output: ranges from the output's
// size, the settings stored for the output's mode, and the destination
// rectangle of the refresh that they give.
#include <gtest/gtest.h>

#include "driver/core/driver_config.h"
#include "driver/core/shrink_internal.h"
#include "driver/display/output_manager.h"
#include "driver/display/tv.h"
#include "platform/registry.h"

namespace {

constexpr std::u16string_view kKey = u"Drivers\\Display\\Tamber";

class ShrinkSettings : public ::testing::Test {
protected:
    void SetUp() override {
        platform::ResetRegistry();
        // Set after the reset, which would wipe it. The device mask and the TV table are globals,
        // so they are put back here too, or one test's output would leak into the next.
        platform::SetRegistryDword(kKey, u"UseShrink", 1);
        ShrinkDevices = 0;
        TvDeviceCount = 1;
        TvDevices[0] = {};
        TvDevices[0].standard = TV_STANDARD_NTSC;
    }
    void TearDown() override {
        platform::ResetRegistry();
        ShrinkDevices = 0;
        TvDeviceCount = 0;
        TvDevices[0] = {};
    }

    // A 720 x 480 TV on IGA1, set up as the output code leaves it.
    ShrinkRecord Tv720x480() {
        ShrinkRecord r{};
        r.Pipe = 1;
        // Width in the high 16 bits, height in the low: 720 and 480 pack to 0x02D001E0.
        r.OutputSize = 720u << 16 | 480u;
        return r;
    }
    static DWORD Stored(std::u16string_view name) {
        // A missing value reads as 0xDEADBEEF rather than 0, so a setting that was not written
        // fails the comparison instead of passing for a zero.
        return platform::GetRegistryDword(kKey, name).value_or(0xDEADBEEF);
    }
    static void Store(const char16_t* prefix, DWORD mode, DWORD xc, DWORD yc, DWORD xp, DWORD yp) {
        const std::u16string p = prefix;
        // One device value serves both pipes, while the other five carry the pipe's prefix. A test
        // that wants another device has to overwrite this after calling Store.
        platform::SetRegistryDword(kKey, u"Shrink_Device", TV_BIT);
        platform::SetRegistryDword(kKey, p + u"_Mode", mode);
        platform::SetRegistryDword(kKey, p + u"_XContraction", xc);
        platform::SetRegistryDword(kKey, p + u"_YContraction", yc);
        platform::SetRegistryDword(kKey, p + u"_XPosition", xp);
        platform::SetRegistryDword(kKey, p + u"_YPosition", yp);
    }
};

TEST_F(ShrinkSettings, A720x480TvHasHalfSizeRangesAndCentresWithNothingStored) {
    ShrinkRecord r = Tv720x480();
    SetupShrinkEngine(&r, TV_BIT);

    // Each range is half the output, 720 / 2 = 360 and 480 / 2 = 240, and each centre half its
    // range, 180 and 120. With nothing stored the settings start at the centres, so cuts and
    // shifts are zero.
    EXPECT_EQ(r.xContractionRange, 360u);
    EXPECT_EQ(r.yContractionRange, 240u);
    EXPECT_EQ(r.xPositionSteps, 360u);
    EXPECT_EQ(r.yPositionSteps, 240u);
    EXPECT_EQ(r.xContractionCentre, 180u);
    EXPECT_EQ(r.yPositionCentre, 120u);
    EXPECT_EQ(r.xContraction, 180u);
    EXPECT_EQ(r.yPosition, 120u);
    EXPECT_EQ(r.xCut, 0u);
    EXPECT_EQ(r.yShift, 0u);
    EXPECT_EQ(r.Mode, 1u);  // NTSC
    EXPECT_EQ(r.DeviceMask, TV_BIT);
    EXPECT_EQ(r.Changed, 1u);
    EXPECT_EQ(ShrinkDevices, TV_BIT);
    // What was made is stored for the next start.
    EXPECT_EQ(Stored(u"Shrink_Device"), TV_BIT);
    EXPECT_EQ(Stored(u"ShrinkIGA1_Mode"), 1u);
    EXPECT_EQ(Stored(u"ShrinkIGA1_XContraction"), 180u);
    EXPECT_EQ(Stored(u"ShrinkIGA1_YPosition"), 120u);
}

TEST_F(ShrinkSettings, StoredSettingsOfTheSameModeComeBackOnTheSecondPipe) {
    Store(u"ShrinkIGA2", 1, 170, 110, 200, 100);
    Store(u"ShrinkIGA1", 1, 1, 2, 3, 4);  // the other pipe's are not taken
    ShrinkRecord r = Tv720x480();
    r.Pipe = 2;
    SetupShrinkEngine(&r, TV_BIT);

    EXPECT_EQ(r.xContraction, 170u);
    EXPECT_EQ(r.yContraction, 110u);
    EXPECT_EQ(r.xPosition, 200u);
    EXPECT_EQ(r.yPosition, 100u);
    // A cut is the centre minus the contraction: 180 - 170 and 120 - 110 both give 10.
    EXPECT_EQ(static_cast<LONG>(r.xCut), 10);
    EXPECT_EQ(static_cast<LONG>(r.yCut), 10);
    // The shifts run in opposite senses. X is position minus centre, 200 - 180 = 20; Y is centre
    // minus position, 120 - 100 = 20, so a smaller Y position gives a positive shift.
    EXPECT_EQ(static_cast<LONG>(r.xShift), 20);
    EXPECT_EQ(static_cast<LONG>(r.yShift), 20);
}

// Settings that do not fit the output now give way to the centres.
struct DiscardCase {
    const char* name;
    DWORD storedDevices;
    DWORD storedMode;
    bool dropOne;
};
void PrintTo(const DiscardCase& c, std::ostream* os) { *os << c.name; }

// The fixture already derives from Test, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class ShrinkSettingsDiscarded : public ShrinkSettings, public ::testing::WithParamInterface<DiscardCase> {};

TEST_P(ShrinkSettingsDiscarded, TheCentresAreUsedAndStored) {
    const DiscardCase& c = GetParam();
    Store(u"ShrinkIGA1", c.storedMode, 170, 110, 200, 100);
    // After Store, which has just written TV_BIT here.
    platform::SetRegistryDword(kKey, u"Shrink_Device", c.storedDevices);
    if (c.dropOne) {
        HKEY key = nullptr;
        ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Drivers\\Display\\Tamber", 0, 0, &key), ERROR_SUCCESS);
        // Only one of the four settings goes, yet all four must fall back to the centres: stored
        // settings are taken as a whole set or not at all.
        RegDeleteValueW(key, u"ShrinkIGA1_YPosition");
        RegCloseKey(key);
    }
    ShrinkRecord r = Tv720x480();
    SetupShrinkEngine(&r, TV_BIT);

    // None of the stored numbers 170, 110, 200 and 100 equals its centre, so a setting wrongly
    // kept would be seen.
    EXPECT_EQ(r.xContraction, 180u);
    EXPECT_EQ(r.yContraction, 120u);
    EXPECT_EQ(r.xPosition, 180u);
    EXPECT_EQ(r.yPosition, 120u);
    EXPECT_EQ(r.Mode, 1u);
    EXPECT_EQ(r.DeviceMask, TV_BIT);
    EXPECT_EQ(Stored(u"ShrinkIGA1_XContraction"), 180u);
    EXPECT_EQ(Stored(u"ShrinkIGA1_Mode"), 1u);
    EXPECT_EQ(Stored(u"Shrink_Device"), TV_BIT);
}

// Each row breaks a single condition and leaves the others matching. A stored device mask of 0
// counts as a mismatch, not as a wildcard.
const DiscardCase DiscardCases[] = {
    {"MadeForPalNowNtsc", TV_BIT, 2, false},
    {"MadeForAnotherOutput", LCD_BIT, 1, false},
    {"MadeForEveryOutput", 0, 1, false},
    {"OneSettingMissing", TV_BIT, 1, true},
};
INSTANTIATE_TEST_SUITE_P(Cases, ShrinkSettingsDiscarded, ::testing::ValuesIn(DiscardCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ShrinkSettings, ASettingPastItsStepsIsClampedAndSavedSo) {
    // Both contractions and the Y position sit at their centres, so only the X position of 400 is
    // out of range. With 360 steps the last valid one is 359, which makes the shift 359 - 180 =
    // 179.
    Store(u"ShrinkIGA1", 1, 180, 120, 400, 120);
    ShrinkRecord r = Tv720x480();
    SetupShrinkEngine(&r, TV_BIT);

    EXPECT_EQ(r.xPosition, 359u);
    EXPECT_EQ(static_cast<LONG>(r.xShift), 179);
    EXPECT_EQ(Stored(u"ShrinkIGA1_XPosition"), 359u);
}

TEST_F(ShrinkSettings, AFailedWriteStopsTheSaveButNotTheScale) {
    ShrinkRecord r = Tv720x480();
    SetupShrinkEngine(&r, TV_BIT);
    // Armed only after the set-up has stored 180, so the old value is there to be found unchanged
    // at the end.
    platform::SetRegistryWriteFault(kKey);
    r.xContraction = 170;
    // The answer is 0 although the cut has already been worked out from the new contraction, 180 -
    // 170 = 10. The record and the registry therefore differ after a failed write.
    EXPECT_EQ(ComputeShrinkScale(&r), 0u);
    platform::SetRegistryWriteFault(u"");

    EXPECT_EQ(static_cast<LONG>(r.xCut), 10);
    EXPECT_EQ(Stored(u"ShrinkIGA1_XContraction"), 180u);
}

// The mode code the stored settings are matched against, per output kind.
struct ModeCodeCase {
    const char* name;
    DWORD mask;
    DWORD tvStandard;
    DWORD code;
};
void PrintTo(const ModeCodeCase& c, std::ostream* os) { *os << c.name; }
class ShrinkModeCodes : public ShrinkSettings, public ::testing::WithParamInterface<ModeCodeCase> {};

TEST_P(ShrinkModeCodes, OfTheOutput) {
    const ModeCodeCase& c = GetParam();
    // The standard reaches ShrinkModeCode through this global and not as an argument, so it must
    // be set before the call.
    TvDevices[0].standard = c.tvStandard;
    EXPECT_EQ(ShrinkModeCode(c.mask), c.code);
}

// Standards that share a code also share stored settings, as 1080i and 1080p do with 5. The LCD,
// DVI and DisplayPort rows set a TV standard too, and their codes show that it is ignored.
const ModeCodeCase ModeCodeCases[] = {
    {"TvPalM", TV_BIT, 4, 1},
    {"TvPal", TV_BIT, TV_STANDARD_PAL, 2},
    {"Tv480p", TV_BIT, TV_STANDARD_480P, 3},
    {"Tv576p", TV_BIT, TV_STANDARD_576P, 4},
    {"Tv1080i", TV_BIT, TV_STANDARD_1080I, 5},
    {"Tv1080p", TV_BIT, TV_STANDARD_1080P, 5},
    {"Tv720p", TV_BIT, TV_STANDARD_720P, 6},
    {"Lcd", LCD_BIT, 1, 14},
    {"Dvi", DVI_BIT, 1, 13},
    {"DisplayPort", DP_BIT, 1, 15},
    {"TvFirstWhenTheMaskHasSeveral", TV_BIT | LCD_BIT, TV_STANDARD_PAL, 2},
};
INSTANTIATE_TEST_SUITE_P(Cases, ShrinkModeCodes, ::testing::ValuesIn(ModeCodeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The destination the refresh draws into on a 720 x 480 output, from the
// whole 800 x 600 desktop.
struct ClipCase {
    const char* name;
    LONG xCut, yCut, xShift, yShift;
    Blt3DRect src, dst;
};
void PrintTo(const ClipCase& c, std::ostream* os) { *os << c.name; }
class ShrinkClip : public ::testing::TestWithParam<ClipCase> {};

TEST_P(ShrinkClip, DestinationAndSource) {
    const ClipCase& c = GetParam();
    ShrinkRecord r{};
    r.OutputSize = 720u << 16 | 480u;
    // The record keeps cuts and shifts unsigned, so a negative one is stored wrapped, -5 as
    // 0xFFFFFFFB, and has to be read back as a LONG.
    r.xCut = static_cast<DWORD>(c.xCut);
    r.yCut = static_cast<DWORD>(c.yCut);
    r.xShift = static_cast<DWORD>(c.xShift);
    r.yShift = static_cast<DWORD>(c.yShift);
    Blt3DRect src{0, 0, 800, 600};
    Blt3DRect dst{0, 0, 720, 480};
    // Both rectangles are changed in place: the destination is contracted, moved and clipped, and
    // the source loses the part that falls outside the output.
    ClipShrinkRects(&src, &dst, &r);

    EXPECT_EQ(dst.left, c.dst.left);
    EXPECT_EQ(dst.top, c.dst.top);
    EXPECT_EQ(dst.right, c.dst.right);
    EXPECT_EQ(dst.bottom, c.dst.bottom);
    EXPECT_EQ(src.left, c.src.left);
    EXPECT_EQ(src.top, c.src.top);
    EXPECT_EQ(src.right, c.src.right);
    EXPECT_EQ(src.bottom, c.src.bottom);
}

// Left is cut plus shift and right is 720 minus cut plus shift; a Y shift is subtracted.
// PastTheLeftEdge spans -50 to 650, so 50 * 800 / 700 = 57 source pixels go. PastTheTopAndBottom
// spans -10 to 390, so 10 * 600 / 400 = 15 rows go. EnlargedPastEveryEdge is 792 wide and loses 36
// * 800 / 792 = 36 on each side. A right or bottom edge pushed past the output ends at 719 or 479;
// one exactly on it stays at 720 or 480.
const ClipCase ClipCases[] = {
    {"Centred", 0, 0, 0, 0, {0, 0, 800, 600}, {0, 0, 720, 480}},
    {"ContractedTenEachSide", 10, 0, 0, 0, {0, 0, 800, 600}, {10, 0, 710, 480}},
    // Up is a positive Y shift.
    {"ContractedAndMovedUpLeft", 10, 20, -5, 8, {0, 0, 800, 600}, {5, 12, 705, 452}},
    // 100 pixels past the right edge of a 700-wide picture: 800 / 700 source
    // pixels each, (int)(100 * 1.142857) = 114 cut from the source.
    {"PastTheRightEdge", 10, 0, 110, 0, {0, 0, 686, 600}, {120, 0, 719, 480}},
    {"PastTheLeftEdge", 10, 0, -60, 0, {57, 0, 800, 600}, {0, 0, 650, 480}},
    {"PastTheTopAndBottom", 0, 40, 0, 50, {0, 15, 800, 600}, {0, 0, 720, 390}},
    {"EnlargedPastEveryEdge", -36, -24, 0, 0, {36, 27, 764, 573}, {0, 0, 719, 479}},
};
INSTANTIATE_TEST_SUITE_P(Cases, ShrinkClip, ::testing::ValuesIn(ClipCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
