// The TV adjustments as the control utility makes them, on every encoder kind
// that has them: what each request answers, what the encoder holds afterwards
// and what is saved in the driver's key; the settings brought back after a
// switch and after the driver is loaded again; positions under rotation.
#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <cmath>
#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "driver/core/hw_globals.h"
#include "driver/display/tests/adjust_board.h"
#include "driver/display/tv_internal.h"
#include "driver/display/tv_tables.h"

namespace adjust_test {
namespace {

using sim::i2c::TvEncoder;

// The TV under test: an external encoder on port 0x2C (id 0x10 gives the
// records of kinds 3 and 4, the second on TV2) or the embedded encoder.
struct TvUnderTest {
    const char* label;
    WORD chip;
    BYTE id;  // 0: the embedded encoder
    DWORD standard;
    DWORD signalType;
    DWORD dev = TV1;
};
void PrintTo(const TvUnderTest& tv, std::ostream* os) { *os << tv.label; }
const TvUnderTest KIND2 = {"Kind2", CHIP_RK70, TvEncoder::kIdKind2, 1, 1};
const TvUnderTest KIND3 = {"Kind3", CHIP_RK70, TvEncoder::kIdKind3And4, 1, 1};
const TvUnderTest KIND4 = {"Kind4", CHIP_RK70, TvEncoder::kIdKind3And4, 1, 1, TV2};
const TvUnderTest TE10_COMPOSITE = {"Te10Composite", CHIP_RK70, TvEncoder::kIdTe10, 1, 1};
const TvUnderTest TE10_SVIDEO = {"Te10SVideo", CHIP_RK70, TvEncoder::kIdTe10, 1, 2};
const TvUnderTest TE10_RGB = {"Te10Rgb", CHIP_RK70, TvEncoder::kIdTe10, 1, 8};
const TvUnderTest TE10_COMPONENT = {"Te10Component", CHIP_RK70, TvEncoder::kIdTe10, 1, 4};
const TvUnderTest EMB_SD = {"EmbeddedSd", CHIP_RK30, 0, 1, 1};
const TvUnderTest EMB_HD = {"EmbeddedHd", CHIP_RK30, 0, 0x4000, 1};

// The embedded encoder's scaler steps this many lines per level.
constexpr DWORD kSdInterval = 8;
constexpr DWORD kHdInterval = 4;

// The board with the TV and the driver started on it at 640 x 480.
class TvBoard {
public:
    explicit TvBoard(const TvUnderTest& tv, DWORD rotation = 0) : tv_(tv), rig_(tv.chip) {
        SetDword(u"RotationDegree", rotation);
        const bool embedded = tv.id == 0;
        SetDword(embedded ? u"EmbTVStandard" : u"TVStandard", tv.standard);
        SetDword(embedded ? u"EmbTVSignalType" : u"TVSignalType", tv.signalType);
        SetDword(u"EmbTVContractionIntervalSize", kSdInterval);
        SetDword(u"EmbTVHDContractionIntervalSize", kHdInterval);
        if (embedded) {
            set_ = &rig_.AttachEmbeddedTv(tv.standard);
        } else {
            encoder_ = &rig_.AddEncoder(0x2C, tv.id);
            set_ = &rig_.AttachTv(*encoder_, tv.standard);
        }
        started_ = rig_.Start(Row16(7), tv.dev);
    }
    sim::outputs::TvSet& Set() { return *set_; }
    bool Started() const { return started_; }
    AdjustRig& Rig() { return rig_; }
    // An encoder register, or a field of the embedded encoder.
    DWORD Held(DWORD reg) const {
        return encoder_ ? encoder_->Get(static_cast<BYTE>(reg)) : const_cast<AdjustRig&>(rig_).Embedded().Field(reg);
    }
    TvEncoder* Encoder() { return encoder_; }
    int Send(std::vector<DWORD> request) {
        request.insert(request.begin() + 1, tv_.dev);
        return rig_.Utility(request);
    }
    std::vector<DWORD> Ask(DWORD request, size_t words) { return rig_.Ask(request, tv_.dev, words); }

private:
    TvUnderTest tv_;
    AdjustRig rig_;
    TvEncoder* encoder_ = nullptr;
    sim::outputs::TvSet* set_ = nullptr;
    bool started_ = false;
};

// What a register (or field) holds afterwards: a value, the value it held
// before plus a step, or the value it held before.
struct Held {
    enum How { Is, Plus, Unchanged };
    DWORD reg;
    How how;
    int64_t value = 0;
    DWORD mask = 0xFFFFFFFF;
};
Held Is(DWORD reg, DWORD value, DWORD mask = 0xFFFFFFFF) { return {reg, Held::Is, value, mask}; }
Held Plus(DWORD reg, int64_t step) { return {reg, Held::Plus, step, 0xFF}; }
Held Unchanged(DWORD reg) { return {reg, Held::Unchanged}; }

// In an answer or a saved value: what the first register holds afterwards.
constexpr DWORD kFirstRegister = 0xA5A50001;

struct AdjustCase {
    const char* name;
    TvUnderTest tv;
    std::vector<std::vector<DWORD>> before;  // requests sent first, {number, values}
    std::vector<DWORD> set;                  // {number, values}
    DWORD rangeRequest;                      // 0: none
    std::vector<DWORD> range;
    DWORD getRequest;
    std::vector<DWORD> answer;
    std::vector<Held> held;
    std::vector<std::pair<const char16_t*, DWORD>> saved;
};
void PrintTo(const AdjustCase& c, std::ostream* os) { *os << c.tv.label << c.name; }

// Request numbers as the utility sends them.
enum : DWORD {
    POS_RANGE = 33, POS = 34, SET_POS = 35, SIZE_RANGE = 36, SIZE = 37, SET_SIZE = 38,
    BRIGHT_RANGE = 39, BRIGHT = 40, SET_BRIGHT = 41, CONTRAST_RANGE = 42, CONTRAST = 43, SET_CONTRAST = 44,
    COLOR_RANGE = 45, COLOR = 46, SET_COLOR = 47, TINT_RANGE = 48, TINT = 49, SET_TINT = 50,
    FF_RANGE = 51, FF = 52, SET_FF = 53, AFF_RANGE = 54, AFF = 55, SET_AFF = 56, DOT = 57, SET_DOT = 58,
    TYPE = 81, SET_TYPE = 82, OUTPUT = 84, SET_OUTPUT = 85,
};

// A TE10 mixes saturation s and tint t (degrees) into 0x66 and 0x67.
DWORD Mix(double s, double t, int sign) {
    const double a = t * 3.1415926 / 180;
    return static_cast<DWORD>(static_cast<int64_t>(s * std::cos(a) + sign * s * std::sin(a)) & 0xFF);
}

const AdjustCase AdjustCases[] = {
    // ---- Brightness: raised to 5, the register the encoder kind uses ----
    {"BrightnessBelowFiveIsFive", KIND2, {}, {SET_BRIGHT, 3}, BRIGHT_RANGE, {249}, BRIGHT, {5},
     {Is(0x0B, 5)}, {{u"Brightness", 5}}},
    {"BrightnessBelowFiveIsFive", KIND3, {}, {SET_BRIGHT, 3}, BRIGHT_RANGE, {249}, BRIGHT, {5},
     {Is(0x0B, 5)}, {{u"Brightness", 5}}},
    {"Brightness", KIND4, {}, {SET_BRIGHT, 120}, BRIGHT_RANGE, {249}, BRIGHT, {120},
     {Is(0x0B, 120)}, {{u"Brightness", 120}}},
    {"Brightness", TE10_COMPOSITE, {}, {SET_BRIGHT, 200}, BRIGHT_RANGE, {249}, BRIGHT, {200},
     {Is(0x0B, 200)}, {{u"Brightness", 200}}},
    {"BrightnessBelowFiveIsFive", EMB_SD, {}, {SET_BRIGHT, 3}, BRIGHT_RANGE, {255}, BRIGHT, {5},
     {Is(64, 5)}, {{u"EmbTVBrightness", 5}}},
    {"Brightness", EMB_HD, {}, {SET_BRIGHT, 250}, BRIGHT_RANGE, {255}, BRIGHT, {250},
     {Is(64, 250)}, {{u"EmbTVBrightness", 250}}},

    // ---- Contrast: all ones is the baseline ----
    {"ContrastDefaultIsTheBaseline", KIND2, {}, {SET_CONTRAST, kReset}, CONTRAST_RANGE, {255}, CONTRAST,
     {kFirstRegister}, {Unchanged(0x0C)}, {{u"Contrast", kFirstRegister}}},
    {"Contrast", KIND3, {}, {SET_CONTRAST, 77}, CONTRAST_RANGE, {255}, CONTRAST, {77}, {Is(0x0C, 77)},
     {{u"Contrast", 77}}},
    // Without a composite signal the contrast is register 0x65.
    {"ContrastOfSVideo", TE10_SVIDEO, {}, {SET_CONTRAST, 90}, CONTRAST_RANGE, {255}, CONTRAST, {90},
     {Is(0x65, 90)}, {{u"Contrast", 90}}},
    {"Contrast", EMB_SD, {}, {SET_CONTRAST, 300}, CONTRAST_RANGE, {511}, CONTRAST, {300}, {Is(60, 300)},
     {{u"EmbTVContrast", 300}}},

    // ---- Colour and tint: split registers, the TE10's mix, the fields ----
    {"ColourSplitsIntoTwoRegisters", KIND2, {}, {SET_COLOR, 0x1234}, COLOR_RANGE, {65535}, COLOR, {0x1234},
     {Is(0x0D, 0x12), Is(0x0A, 0x34)}, {{u"Saturation", 0x1234}}},
    {"TintSplitsIntoTwoRegisters", KIND3, {}, {SET_TINT, 0x5A7}, TINT_RANGE, {2047}, TINT, {0x5A7},
     {Is(0x11, 0x5, 0x07), Is(0x10, 0xA7)}, {{u"Hue", 0x5A7}}},
    {"ColourSplitsIntoTwoRegisters", TE10_SVIDEO, {}, {SET_COLOR, 0x0102}, COLOR_RANGE, {65535}, COLOR, {0x0102},
     {Is(0x0D, 0x01), Is(0x0A, 0x02)}, {{u"Saturation", 0x0102}}},
    {"TintSplitsIntoTwoRegisters", TE10_COMPOSITE, {}, {SET_TINT, 0x301}, TINT_RANGE, {2047}, TINT, {0x301},
     {Is(0x11, 0x3, 0x07), Is(0x10, 0x01)}, {{u"Hue", 0x301}}},
    {"TintZeroWithSaturation100", TE10_COMPONENT, {{SET_COLOR, 100}}, {SET_TINT, 0}, TINT_RANGE, {180}, TINT,
     {0}, {Is(0x66, 100), Is(0x67, 100)}, {{u"Hue", 0}}},
    {"Tint30MixesWithTheSaturation", TE10_RGB, {{SET_COLOR, 100}}, {SET_TINT, 30}, TINT_RANGE, {180}, TINT, {30},
     {Is(0x66, Mix(100, 30, -1)), Is(0x67, Mix(100, 30, +1))}, {{u"Hue", 30}}},
    // A negative difference keeps its low eight bits.
    {"Tint90GoesNegative", TE10_COMPONENT, {{SET_COLOR, 100}}, {SET_TINT, 90}, TINT_RANGE, {180}, TINT, {90},
     {Is(0x66, Mix(100, 90, -1)), Is(0x67, Mix(100, 90, +1))}, {{u"Hue", 90}}},
    // The colour answer is what the mix left in register 0x66.
    {"ColourMixesWithTheTint", TE10_RGB, {{SET_TINT, 30}}, {SET_COLOR, 80}, COLOR_RANGE, {255}, COLOR,
     {Mix(80, 30, -1)}, {Is(0x66, Mix(80, 30, -1)), Is(0x67, Mix(80, 30, +1))}, {{u"Saturation", 80}}},
    {"Colour", EMB_SD, {}, {SET_COLOR, 200}, COLOR_RANGE, {511}, COLOR, {200}, {Is(57, 200)},
     {{u"EmbTVSaturation", 200}}},
    {"Tint", EMB_SD, {}, {SET_TINT, 100}, TINT_RANGE, {2047}, TINT, {100}, {Is(70, 100)}, {{u"EmbTVHue", 100}}},
    {"TintAtHd", EMB_HD, {}, {SET_TINT, 7}, TINT_RANGE, {2047}, TINT, {7}, {Is(70, 7)},
     {{u"EmbTVHue", 7}}},

    // ---- Flicker filters ----
    {"FlickerFilterLevel", KIND2, {}, {SET_FF, 1, 2}, FF_RANGE, {3}, FF, {1, 2}, {Is(0x03, 2, 0x03)},
     {{u"TVFFstate", 1}, {u"TVFFvalue", kFirstRegister}}},
    {"FlickerFilterOff", TE10_COMPOSITE, {{SET_FF, 1, 3}}, {SET_FF, 0, 0}, FF_RANGE, {3}, FF, {0, 0},
     {Is(0x03, 0, 0x03)}, {{u"TVFFstate", 0}, {u"TVFFvalue", 0}}},
    {"FlickerFilterLevel", EMB_SD, {}, {SET_FF, 1, 1}, FF_RANGE, {2}, FF, {1, 1}, {Is(23, 1), Is(25, 1)},
     {{u"EmbTVFFstate", 1}, {u"EmbTVFFvalue", 1}}},
    {"AdaptiveLevel2Is127", KIND2, {}, {SET_AFF, 1, 2}, AFF_RANGE, {4}, AFF, {1, 2}, {Is(0x61, 127)},
     {{u"TVAFFstate", 1}, {u"TVAFFvalue", 2}}},
    {"AdaptiveLevel2Is127", KIND4, {}, {SET_AFF, 1, 2}, AFF_RANGE, {4}, AFF, {1, 2}, {Is(0x61, 127)},
     {{u"TVAFFstate", 1}, {u"TVAFFvalue", 2}}},
    {"AdaptiveOnTakesTheFilterToTwo", TE10_COMPOSITE, {}, {SET_AFF, 1, 1}, AFF_RANGE, {2}, AFF, {1, 1},
     {Is(0x62, 0xFF), Is(0x03, 2, 0x03)}, {{u"TVAFFstate", 1}, {u"TVAFFvalue", 1}}},
    {"AdaptiveOffKeepsAFilterThatIsOn", TE10_COMPOSITE, {{SET_FF, 1, 1}, {SET_AFF, 1, 1}}, {SET_AFF, 0, 0},
     AFF_RANGE, {2}, AFF, {0, 0}, {Is(0x62, 0), Is(0x03, 2, 0x03)}, {{u"TVAFFstate", 0}, {u"TVAFFvalue", 0}}},
    {"AdaptiveLevel", EMB_SD, {}, {SET_AFF, 1, 700}, AFF_RANGE, {1024}, AFF, {1, 1},
     {Is(19, 700), Is(22, 1), Is(25, 1)}, {{u"EmbTVAFFstate", 1}, {u"EmbTVAFFvalue", 700}}},

    // ---- Position: each encoder counts its own way from the baseline ----
    {"PositionCountsUpAcrossDown", KIND2, {}, {SET_POS, 7, 4}, POS_RANGE, {11, 11}, POS, {7, 4},
     {Plus(0x08, 2), Plus(0x09, 1)}, {{u"TVposX", 7}, {u"TVposY", 4}}},
    {"PositionCountsUpAcrossDown", KIND3, {}, {SET_POS, 2, 9}, POS_RANGE, {11, 11}, POS, {2, 9},
     {Plus(0x08, -3), Plus(0x09, -4)}, {{u"TVposX", 2}, {u"TVposY", 9}}},
    {"PositionCountsDownBothWays", TE10_COMPOSITE, {}, {SET_POS, 7, 4}, POS_RANGE, {11, 11}, POS, {7, 4},
     {Plus(0x08, -2), Plus(0x09, 1)}, {{u"TVposX", 7}, {u"TVposY", 4}}},
    {"PositionCountsUpBothWays", EMB_SD, {}, {SET_POS, 12, 9}, POS_RANGE, {21, 21}, POS, {12, 9},
     {Plus(51, 2), Plus(54, -1)}, {{u"EmbTVposX", 12}, {u"EmbTVposY", 9}}},
    {"PositionAtHdIsItsOwn", EMB_HD, {}, {SET_POS, 6, 3}, POS_RANGE, {11, 11}, POS, {6, 3},
     {Plus(51, 1), Plus(54, -2)}, {{u"EmbHDTVposX", 6}, {u"EmbHDTVposY", 3}}},
    // The reset restores the register set's own position: the centre.
    {"PositionReset", KIND2, {{SET_POS, 9, 9}}, {SET_POS, kReset, kReset}, POS_RANGE, {11, 11}, POS, {5, 5}, {},
     {{u"TVposX", 5}, {u"TVposY", 5}}},
    {"PositionReset", EMB_SD, {{SET_POS, 3, 3}}, {SET_POS, kReset, kReset}, POS_RANGE, {21, 21}, POS, {10, 10}, {},
     {{u"EmbTVposX", 10}, {u"EmbTVposY", 10}}},

    // ---- Size ----
    {"SizeIsTheVerticalLevel", KIND2, {}, {SET_SIZE, 0, 1}, SIZE_RANGE, {0, 2}, SIZE, {0, 1}, {},
     {{u"TVVertScaleLevel", 1}}},
    // Level 40: x = (63 - 40) << 4 = 368 into 0x5F and 0x60 bits 4-5.
    {"SizeTakesTheHorizontalLevel", KIND3, {}, {SET_SIZE, 40, 1}, SIZE_RANGE, {64, 3}, SIZE, {40, 1},
     {Is(0x5F, 368 & 0xFF), Is(0x60, (368 >> 8) << 4, 0x30)},
     {{u"TVHorzScaleLevel", 40}, {u"TVVertScaleLevel", 1}}},
    {"SizeIsTheVerticalLevel", TE10_COMPOSITE, {}, {SET_SIZE, 0, 2}, SIZE_RANGE, {0, 3}, SIZE, {0, 2}, {},
     {{u"TVVertScaleLevel", 2}}},
    // Totals move by the interval per level from the centre 10.
    {"SizeMovesTheTotals", EMB_SD, {}, {SET_SIZE, 12, 8}, SIZE_RANGE, {21, 21}, SIZE, {12, 8},
     {Plus(29, 2 * kSdInterval), Plus(28, -2 * int64_t{kSdInterval})},
     {{u"EmbTVHorzScaleLevel", 12}, {u"EmbTVVertScaleLevel", 8}}},
    {"SizeMovesTheTotalsFromCentreFive", EMB_HD, {}, {SET_SIZE, 7, 4}, SIZE_RANGE, {11, 11}, SIZE, {7, 4},
     {Plus(29, 2 * kHdInterval), Plus(28, -int64_t{kHdInterval})},
     {{u"EmbHDTVHorzScaleLevel", 7}, {u"EmbHDTVVertScaleLevel", 4}}},
    {"SizeResetIsTheCentre", EMB_SD, {{SET_SIZE, 15, 15}}, {SET_SIZE, kReset, kReset}, SIZE_RANGE, {21, 21}, SIZE,
     {10, 10}, {}, {{u"EmbTVHorzScaleLevel", 10}, {u"EmbTVVertScaleLevel", 10}}},

    // ---- Standard, connector, dot crawl ----
    {"PalIIsStoredAsPal", KIND2, {}, {SET_TYPE, 0x20}, 0, {}, TYPE, {2}, {}, {{u"TVStandard", 2}}},
    {"AnUnknownStandardChangesNothingButIsSaved", KIND3, {}, {SET_TYPE, 0x20000}, 0, {}, TYPE, {1}, {},
     {{u"TVStandard", 1}}},
    {"NtscJapanIsNtsc", TE10_COMPOSITE, {}, {SET_TYPE, 4}, 0, {}, TYPE, {1}, {}, {{u"TVStandard", 1}}},
    {"PalNcIsPal", EMB_SD, {}, {SET_TYPE, 0x40}, 0, {}, TYPE, {2}, {}, {{u"EmbTVStandard", 2}}},
    {"SignalType", KIND2, {}, {SET_OUTPUT, 2}, 0, {}, OUTPUT, {2}, {}, {{u"TVSignalType", 2}}},
    {"SignalType", EMB_SD, {}, {SET_OUTPUT, 2}, 0, {}, OUTPUT, {2}, {}, {{u"EmbTVSignalType", 2}}},
    {"DotCrawl", TE10_COMPOSITE, {}, {SET_DOT, 1}, 0, {}, DOT, {1}, {}, {{u"TVDotCrawlSetting", 1}}},
};

class TvAdjustment : public ::testing::TestWithParam<AdjustCase> {};

TEST_P(TvAdjustment, AnswersHoldsAndSaves) {
    const AdjustCase& c = GetParam();
    TvBoard board(c.tv);
    ASSERT_TRUE(board.Started());
    for (const auto& request : c.before) ASSERT_EQ(board.Send(request), 1);
    std::vector<DWORD> before;
    for (const Held& h : c.held) before.push_back(board.Held(h.reg));

    ASSERT_EQ(board.Send(c.set), 1);

    if (c.rangeRequest) {
        EXPECT_EQ(board.Ask(c.rangeRequest, c.range.size()), c.range) << "range";
    }
    const DWORD first = c.held.empty() ? 0 : board.Held(c.held[0].reg);
    auto expected = [&](DWORD v) { return v == kFirstRegister ? first : v; };
    std::vector<DWORD> answer;
    for (DWORD v : c.answer) answer.push_back(expected(v));
    EXPECT_EQ(board.Ask(c.getRequest, c.answer.size()), answer) << "answer";
    for (size_t i = 0; i < c.held.size(); ++i) {
        const Held& h = c.held[i];
        const DWORD now = board.Held(h.reg);
        switch (h.how) {
            case Held::Is: EXPECT_EQ(now & h.mask, h.value) << "register " << h.reg; break;
            case Held::Plus:
                EXPECT_EQ(now & h.mask, static_cast<DWORD>(before[i] + h.value) & h.mask) << "register " << h.reg;
                break;
            case Held::Unchanged: EXPECT_EQ(now, before[i]) << "register " << h.reg; break;
        }
    }
    for (const auto& [name, value] : c.saved) {
        const auto saved = Saved(name);
        ASSERT_TRUE(saved.has_value()) << Ascii(name);
        EXPECT_EQ(*saved, expected(value)) << Ascii(name);
    }
}

INSTANTIATE_TEST_SUITE_P(Tv, TvAdjustment, ::testing::ValuesIn(AdjustCases), [](const auto& info) {
    return std::string(info.param.tv.label) + info.param.name;
});

}  // namespace
}  // namespace adjust_test

namespace adjust_test {
namespace {

// ---- What each TV offers ----

struct CapsCase {
    TvUnderTest tv;
    DWORD caps;
};
void PrintTo(const CapsCase& c, std::ostream* os) { *os << c.tv.label; }

class TvAdjustCaps : public ::testing::TestWithParam<CapsCase> {};

TEST_P(TvAdjustCaps, AnswerTheKindsAdjustments) {
    TvBoard board(GetParam().tv);
    ASSERT_TRUE(board.Started());
    std::vector<DWORD> caps(1, 0);
    EXPECT_EQ(board.Rig().Utility({30, GetParam().tv.dev}, &caps), 1);
    EXPECT_EQ(caps[0], GetParam().caps);
}

// Kinds 2-4 at standard 1 composite: 0xD4D with colour and tint 0x30; the
// TE10 0x97C | 0x401; without baseband signals neither colour nor tint for
// kinds 2-4, and the embedded encoder without tint; HD standards no filters.
const CapsCase CapsCases[] = {
    {KIND2, 0xD7D},
    {KIND4, 0xD7D},
    {{"Kind3Component", CHIP_RK70, TvEncoder::kIdKind3And4, 1, 4}, 0x54D},
    {TE10_COMPOSITE, 0xD7D},
    {{"Te10PalComponent", CHIP_RK70, TvEncoder::kIdTe10, 2, 4}, 0x57D},
    {EMB_SD, 0x57D},
    {{"EmbeddedHdComponent", CHIP_RK30, 0, 0x4000, 4}, 0x15C},
};

INSTANTIATE_TEST_SUITE_P(Tv, TvAdjustCaps, ::testing::ValuesIn(CapsCases),
                         [](const auto& info) { return std::string(info.param.tv.label); });

// ---- Persistence ----

// Every adjustment the kind has, as a user would make them.
std::vector<std::vector<DWORD>> SettingsFor(const TvUnderTest& tv) {
    const bool embedded = tv.id == 0;
    std::vector<std::vector<DWORD>> s = {{SET_BRIGHT, 100}, {SET_CONTRAST, 90}, {SET_COLOR, 150}, {SET_TINT, 20}};
    // The filters are offered at the SD standards only.
    if (tv.standard == 1 || tv.standard == 2) {
        s.push_back({SET_FF, 1, 1});
        s.push_back({SET_AFF, 1, 1});
    }
    s.push_back(embedded && tv.standard == 1 ? std::vector<DWORD>{SET_POS, 12, 9} : std::vector<DWORD>{SET_POS, 7, 4});
    if (embedded) s.push_back({SET_SIZE, 12, 8});
    else if (tv.id == TvEncoder::kIdKind3And4) s.push_back({SET_SIZE, 40, 1});
    else s.push_back({SET_SIZE, 0, 1});
    if (tv.id == TvEncoder::kIdTe10) s.push_back({SET_DOT, 1});
    return s;
}

// The answers of every get request, in request order.
std::vector<DWORD> Answers(TvBoard& board) {
    std::vector<DWORD> all;
    for (DWORD request : {BRIGHT, CONTRAST, COLOR, TINT, DOT, TYPE, OUTPUT}) all.push_back(board.Ask(request, 1)[0]);
    for (DWORD request : {FF, AFF, POS, SIZE})
        for (DWORD v : board.Ask(request, 2)) all.push_back(v);
    return all;
}

// The encoder's registers, or the embedded encoder's block.
std::vector<DWORD> Registers(TvBoard& board) {
    std::vector<DWORD> all;
    if (TvEncoder* e = board.Encoder()) {
        for (unsigned r = 0; r < 256; ++r) all.push_back(e->Get(static_cast<BYTE>(r)));
    } else {
        for (DWORD offset = 0xC000; offset < 0xC0F0; offset += 4) all.push_back(board.Rig().Embedded().Register(offset));
    }
    return all;
}

class TvPersistence : public ::testing::TestWithParam<TvUnderTest> {};

TEST_P(TvPersistence, TheDriverLoadedAgainBringsEverySettingBack) {
    TvBoard board(GetParam());
    ASSERT_TRUE(board.Started());
    const std::vector<DWORD> fresh = Registers(board);
    std::vector<DWORD> registers, answers;
    {
        // What the first module made goes with it at the unload.
#if defined(__SANITIZE_ADDRESS__)
        __lsan::ScopedDisabler keep;
#endif
        for (const auto& request : SettingsFor(GetParam())) ASSERT_EQ(board.Send(request), 1);
        registers = Registers(board);
        answers = Answers(board);
        ASSERT_NE(registers, fresh) << "the settings changed nothing";
        board.Rig().Stop();
    }

    ASSERT_TRUE(board.Rig().Start(Row16(7), GetParam().dev));
    ASSERT_EQ(board.Rig().Utility({SetActiveDevicesRequest, GetParam().dev}), 1);
    EXPECT_EQ(Registers(board), registers);
    EXPECT_EQ(Answers(board), answers);
}

INSTANTIATE_TEST_SUITE_P(Tv, TvPersistence,
                         ::testing::Values(KIND2, KIND3, KIND4, TE10_COMPOSITE, TE10_COMPONENT, EMB_SD, EMB_HD),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace adjust_test

namespace adjust_test {
namespace {

// ---- Position and rotation ----

struct RotationCase {
    TvUnderTest tv;
    DWORD rotation;
};
void PrintTo(const RotationCase& c, std::ostream* os) { *os << c.tv.label << c.rotation; }

class TvPositionRotation : public ::testing::TestWithParam<RotationCase> {};

// The utility sends and reads positions in screen orientation; the encoder
// keeps them in its own. A read after a set, and after a switch that writes
// the register set and the settings again, answers what was set.
TEST_P(TvPositionRotation, ReadsBackWhatWasSetBeforeAndAfterASwitch) {
    const RotationCase& c = GetParam();
    TvBoard board(c.tv, c.rotation);
    ASSERT_TRUE(board.Started());
    ASSERT_EQ(board.Ask(GetRotationRequest, 2), (std::vector<DWORD>{c.rotation, 1}));
    const std::vector<DWORD> position = {3, 8};
    ASSERT_EQ(board.Send({SET_POS, position[0], position[1]}), 1);
    EXPECT_EQ(board.Ask(POS, 2), position);
    const std::vector<DWORD> registers = Registers(board);

    ASSERT_EQ(board.Rig().Utility({SetActiveDevicesRequest, c.tv.dev}), 1);
    EXPECT_EQ(Registers(board), registers) << "the switch moved the picture";
    EXPECT_EQ(board.Ask(POS, 2), position);
}

std::vector<RotationCase> RotationCases() {
    std::vector<RotationCase> cases;
    for (const TvUnderTest& tv : {KIND2, KIND3, KIND4, TE10_COMPOSITE, EMB_SD, EMB_HD})
        for (DWORD rotation = 0; rotation < 4; ++rotation) cases.push_back({tv, rotation});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Tv, TvPositionRotation, ::testing::ValuesIn(RotationCases()), [](const auto& info) {
    return std::string(info.param.tv.label) + "Rotation" + std::to_string(info.param.rotation);
});

TEST(TvSizeRotation, TurnedBy90DegreesAKind3TvAnswersItsRangeTurned) {
    TvBoard board(KIND3, 1);
    ASSERT_TRUE(board.Started());
    EXPECT_EQ(board.Ask(SIZE_RANGE, 2), (std::vector<DWORD>{3, 64}));
    // The size itself is turned both ways: {vertical, horizontal} in.
    ASSERT_EQ(board.Send({SET_SIZE, 1, 40}), 1);
    EXPECT_EQ(board.Ask(SIZE, 2), (std::vector<DWORD>{1, 40}));
    EXPECT_EQ(Saved(u"TVHorzScaleLevel"), 40u);
    EXPECT_EQ(Saved(u"TVVertScaleLevel"), 1u);
}

// ---- Size and the register set ----

// The H and V totals of the kinds 3 and 4 set for 640 x 480 at standard 1.
std::pair<DWORD, DWORD> SetTotals(DWORD level) {
    for (const TvModeRow& row : TvModesKind3And4) {
        if (row.code != 7) continue;
        const WORD* list = TvSdList(row.first, TV_GROUP_MAIN, level);
        if (!list) break;
        return {list[TV_MAIN_ENTRIES], list[TV_MAIN_ENTRIES + 6]};
    }
    ADD_FAILURE() << "no set of level " << level;
    return {0, 0};
}

class TvSizeSwitch : public ::testing::TestWithParam<TvUnderTest> {};

TEST_P(TvSizeSwitch, AVerticalLevelSwitchesToItsSetsTiming) {
    TvBoard board(GetParam());
    ASSERT_TRUE(board.Started());
    const auto level0 = SetTotals(0);
    const auto level2 = SetTotals(2);
    ASSERT_NE(level0, level2) << "the levels' sets share a timing";
    ASSERT_TRUE(board.Set().Received().has_value());
    EXPECT_EQ(board.Set().Received()->timing.hTotal, level0.first);

    ASSERT_EQ(board.Send({SET_SIZE, 40, 2}), 1);
    ASSERT_TRUE(board.Set().Received().has_value());
    EXPECT_EQ(board.Set().Received()->timing.hTotal, level2.first);
    EXPECT_EQ(board.Set().Received()->timing.vTotal, level2.second);
    // The horizontal level is laid over the new set.
    EXPECT_EQ(board.Encoder()->Get(0x5F), (23u << 4) & 0xFF);
}

INSTANTIATE_TEST_SUITE_P(Tv, TvSizeSwitch, ::testing::Values(KIND3, KIND4),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace adjust_test

namespace adjust_test {
namespace {

// ---- Outputs without adjustments, and what is refused ----

const char16_t* const kTvValueNames[] = {
    u"Brightness", u"Contrast", u"Saturation", u"Hue", u"TVFFstate", u"TVFFvalue", u"TVAFFstate", u"TVAFFvalue",
    u"TVposX", u"TVposY", u"TVHorzScaleLevel", u"TVVertScaleLevel", u"TVDotCrawlSetting",
};

struct NoAdjustCase {
    const char* name;
    BYTE encoderId;  // the encoder on port 0x2C
    DWORD dev;       // the output the requests name
};
void PrintTo(const NoAdjustCase& c, std::ostream* os) { *os << c.name; }

class WithoutAdjustments : public ::testing::TestWithParam<NoAdjustCase> {};

TEST_P(WithoutAdjustments, AnswerZeroAndWriteNothing) {
    const NoAdjustCase& c = GetParam();
    AdjustRig rig(CHIP_RK70);
    TvEncoder& encoder = rig.AddEncoder(0x2C, c.encoderId);
    rig.AttachTv(encoder);
    ASSERT_TRUE(rig.Start(Row16(7), TV1));
    const size_t accesses = encoder.Accesses().size();

    const std::vector<std::vector<DWORD>> sets = {
        {SET_BRIGHT, 100}, {SET_CONTRAST, 100}, {SET_COLOR, 100}, {SET_TINT, 100}, {SET_FF, 1, 1},
        {SET_AFF, 1, 1},   {SET_POS, 7, 7},     {SET_SIZE, 1, 1}, {SET_DOT, 1},    {SET_TYPE, 2},
        {SET_OUTPUT, 2},
    };
    for (std::vector<DWORD> request : sets) {
        request.insert(request.begin() + 1, c.dev);
        EXPECT_EQ(rig.Utility(request), 1) << "request " << request[0];
    }
    EXPECT_EQ(encoder.Accesses().size(), accesses) << "the encoder was reached";
    for (const char16_t* name : kTvValueNames) EXPECT_FALSE(Saved(name).has_value()) << Ascii(name);
    EXPECT_EQ(Saved(u"TVStandard"), 1u);
    EXPECT_EQ(Saved(u"TVSignalType"), 1u);

    for (DWORD request : {BRIGHT_RANGE, BRIGHT, CONTRAST_RANGE, CONTRAST, COLOR_RANGE, COLOR, TINT_RANGE, TINT,
                          FF_RANGE, AFF_RANGE, DOT, OUTPUT})
        EXPECT_EQ(rig.Ask(request, c.dev)[0], 0u) << "request " << request;
    for (DWORD request : {FF, AFF, POS_RANGE, POS})
        EXPECT_EQ(rig.Ask(request, c.dev, 2), (std::vector<DWORD>{0, 0})) << "request " << request;
    // The standard and the size of a device that is no TV (and has no scaler
    // here) are not asked of any output: the request leaves its answer.
    if (c.dev & TV1) {
        EXPECT_EQ(rig.Ask(TYPE, c.dev)[0], 0u);
        EXPECT_EQ(rig.Ask(SIZE_RANGE, c.dev, 2), (std::vector<DWORD>{0, 0}));
        EXPECT_EQ(rig.Ask(SIZE, c.dev, 2), (std::vector<DWORD>{0, 0}));
    }
    // Without a single adjustment the capability request is refused.
    std::vector<DWORD> caps(1, 0xEEEEEEEE);
    EXPECT_EQ(rig.Utility({30, c.dev}, &caps), -1);
    EXPECT_EQ(caps[0], 0u);
}

// The requests name a kind-1 TV, or a CRT while a kind-2 TV is on.
INSTANTIATE_TEST_SUITE_P(Tv, WithoutAdjustments,
                         ::testing::Values(NoAdjustCase{"Kind1Tv", TvEncoder::kIdKind1, TV1},
                                           NoAdjustCase{"Crt", TvEncoder::kIdKind2, 0x1}),
                         [](const auto& info) { return std::string(info.param.name); });

// A level so far below the centre that a total would be 0 or less is
// refused: the scaler fields and the levels stay.
TEST(EmbeddedScaler, ALevelThatLeavesNoTotalIsRefused) {
    AdjustRig rig(CHIP_RK30);
    SetDword(u"EmbTVContractionIntervalSize", 1000);
    rig.AttachEmbeddedTv();
    ASSERT_TRUE(rig.Start(Row16(7), TV1));
    ASSERT_EQ(rig.Utility({SET_SIZE, TV1, 11, 11}), 1);
    const std::vector<DWORD> size = rig.Ask(SIZE, TV1, 2);
    ASSERT_EQ(size, (std::vector<DWORD>{11, 11}));
    const std::vector<DWORD> fields = {rig.Embedded().Field(24), rig.Embedded().Field(29), rig.Embedded().Field(21),
                                       rig.Embedded().Field(28)};

    for (const std::vector<DWORD>& level : {std::vector<DWORD>{0, 10}, std::vector<DWORD>{10, 0}}) {
        ASSERT_EQ(rig.Utility({SET_SIZE, TV1, level[0], level[1]}), 1);
        EXPECT_EQ(rig.Ask(SIZE, TV1, 2), size);
        EXPECT_EQ((std::vector<DWORD>{rig.Embedded().Field(24), rig.Embedded().Field(29), rig.Embedded().Field(21),
                                      rig.Embedded().Field(28)}),
                  fields);
        EXPECT_EQ(Saved(u"EmbTVHorzScaleLevel"), 11u);
        EXPECT_EQ(Saved(u"EmbTVVertScaleLevel"), 11u);
    }
}

// A vertical level past the encoder's sets selects none: the switch writes
// no register set and the answer is the level asked for.
TEST(TvSizeLevels, ALevelPastTheSetsWritesNoSet) {
    TvBoard board(KIND2);
    ASSERT_TRUE(board.Started());
    const size_t firstEntryWrites = board.Encoder()->Writes(0x00).size();
    ASSERT_EQ(board.Send({SET_SIZE, 0, 7}), 1);
    EXPECT_EQ(board.Encoder()->Writes(0x00).size(), firstEntryWrites);
    EXPECT_EQ(board.Ask(SIZE, 2), (std::vector<DWORD>{0, 7}));
    // Back at a level the encoder has, the set is written again.
    ASSERT_EQ(board.Send({SET_SIZE, 0, 1}), 1);
    EXPECT_GT(board.Encoder()->Writes(0x00).size(), firstEntryWrites);
}

}  // namespace
}  // namespace adjust_test

namespace adjust_test {
namespace {

// With no setting saved, the settings laid over each register set change
// none of its values.
TEST(TvSettingsUnset, LeaveTheRegisterSetsOwnValues) {
    TvBoard board(KIND2);
    ASSERT_TRUE(board.Started());
    const WORD* list = nullptr;
    for (const TvModeRow& row : TvModesKind2)
        if (row.code == 7) list = TvSdList(row.first, TV_GROUP_MAIN, 0);
    ASSERT_NE(list, nullptr);
    for (BYTE reg : {0x03, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x10, 0x61})
        EXPECT_EQ(board.Encoder()->Get(reg), TvListValue(list, reg)) << "register " << int(reg);
    for (const char16_t* name : kTvValueNames) EXPECT_FALSE(Saved(name).has_value()) << Ascii(name);
}

}  // namespace
}  // namespace adjust_test
