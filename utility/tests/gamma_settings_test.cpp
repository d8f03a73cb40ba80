// The gamma settings' ramps and scheme strings, and the overlay colour's
// mapping to the driver's units: against the worked numbers, python3's
// math.pow and glibc's wide printf and scanf.
#include <gtest/gtest.h>

#include <cmath>
#include <cwchar>
#include <limits>
#include <string>
#include <vector>

#include "platform/text.h"
#include "utility/pages/gamma_settings.h"
#include "utility/pages/overlay_scheme.h"
#include "utility/tests/ramp_reference.h"

namespace utility_test {
namespace {

// Checks the gamma and overlay calculations as plain function calls, with no board or window.
// Ramps are compared with a short table of worked entries and, entry by entry, with a separately
// computed reference. Scheme strings are formatted and parsed side by side with the C library's
// wide functions, which take wchar_t, so the char16_t text is widened unit by unit first; that is
// enough for the ASCII used here. The trackbar tests join the two halves by sending each position
// through a factor and a string and back. The overlay tests do the same kind of check for its
// colour values.
std::wstring ToWide(std::u16string_view text) { return std::wstring(text.begin(), text.end()); }

// Gives all three channels the same factors. The ramps must be computed again afterwards, because
// the defaults come with identity ramps that setting a factor does not touch.
GammaSettings WithFactors(Factors f) {
    GammaSettings s = DefaultGammaSettings();
    for (int c = 0; c < 3; ++c) {
        s.gamma[c] = f.gamma;
        s.brightness[c] = f.brightness;
        s.contrast[c] = f.contrast;
    }
    ComputeGammaRamp(&s);
    return s;
}

// One triple of gamma, brightness and contrast with nine sample entries of the ramp it must give.
struct WorkedRamp {
    Factors factors;
    int entries[9];  // at 0, 1, 2, 16, 64, 128, 192, 254, 255
};

const WorkedRamp kWorked[] = {
    {{2.0f, 1.0f, 1.0f}, {0, 40, 50, 101, 160, 202, 231, 254, 255}},
    {{0.5f, 1.0f, 1.0f}, {0, 0, 0, 1, 16, 64, 144, 253, 255}},
    {{0.1f, 1.0f, 1.0f}, {0, 0, 0, 0, 0, 0, 14, 245, 255}},
    {{1.0f, 2.0f, 1.0f}, {150, 151, 152, 166, 214, 255, 255, 255, 255}},
    {{1.0f, 0.5f, 1.0f}, {0, 0, 0, 0, 0, 53, 117, 179, 180}},
    {{1.0f, 1.0f, 2.0f}, {0, 1, 3, 25, 101, 203, 255, 255, 255}},
    {{1.0f, 1.0f, 0.5f}, {0, 1, 2, 12, 46, 91, 136, 180, 180}},
    {{1.5f, 1.2f, 0.8f}, {30, 45, 52, 92, 150, 195, 229, 255, 255}},
};
// Must keep the order of WorkedRamp's entries: entries[5], for example, is compared with ramp
// entry 128.
constexpr int kWorkedIndex[9] = {0, 1, 2, 16, 64, 128, 192, 254, 255};

TEST(GammaRamp, WorkedEntriesOfEachFactorTriple) {
    for (const WorkedRamp& w : kWorked) {
        const GammaSettings s = WithFactors(w.factors);
        for (int n = 0; n < 9; ++n)
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ(s.ramp[c][kWorkedIndex[n]], w.entries[n])
                    << "g " << w.factors.gamma << " b " << w.factors.brightness << " k " << w.factors.contrast
                    << " entry " << kWorkedIndex[n] << " channel " << c;
    }
}

TEST(GammaRamp, EveryEntryEqualsAnIndependentComputation) {
    std::vector<Factors> triples;
    for (const WorkedRamp& w : kWorked) triples.push_back(w.factors);
    // Hundredths as the trackbars store them, where float and double part.
    triples.push_back({FactorOfPosition(53), FactorOfPosition(117), FactorOfPosition(183)});
    triples.push_back({FactorOfPosition(199), FactorOfPosition(10), FactorOfPosition(106)});
    // All ten triples are computed in one call and come back in the same order, so reference[t]
    // belongs to triples[t]. The size is asserted first because the loop indexes by it.
    const std::vector<Ramp> reference = ReferenceRamps(triples);
    ASSERT_EQ(reference.size(), triples.size());
    for (size_t t = 0; t < triples.size(); ++t) {
        WORD ramp[256];
        ComputeChannelRamp(ramp, triples[t].gamma, triples[t].brightness, triples[t].contrast);
        for (int i = 0; i < 256; ++i) ASSERT_EQ(ramp[i], reference[t][i]) << "triple " << t << " entry " << i;
    }
}

// DefaultGammaSettings must fill the ramps itself, as nothing here computes them. Channel 3 lies
// past the colour indices 0 to 2.
TEST(GammaRamp, DefaultsGiveTheIdentityAndTheirSchemeString) {
    const GammaSettings s = DefaultGammaSettings();
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 256; ++i) ASSERT_EQ(s.ramp[c][i], i);
    EXPECT_EQ(FormatGammaScheme(s),
              u"GR:1.00 GG:1.00 GB:1.00 BR:1.00 BG:1.00 BB:1.00 CR:1.00 CG:1.00 CB:1.00 Piv:256 Cali:0 Type:3");
    EXPECT_EQ(s.channel, 3);
    EXPECT_EQ(s.picture, 0);
}

TEST(GammaRamp, LinkRgbTakesTheLargestOfEachKind) {
    GammaSettings s = DefaultGammaSettings();
    const float gamma[3] = {0.8f, 1.4f, 1.1f}, brightness[3] = {1.0f, 0.9f, 1.2f};
    for (int c = 0; c < 3; ++c) {
        s.gamma[c] = gamma[c];
        s.brightness[c] = brightness[c];
    }
    // Each kind is taken on its own: gamma 1.4 comes from channel 1 and brightness 1.2 from
    // channel 2. LinkRgb must also compute the ramps, since the test does not call
    // ComputeGammaRamp.
    LinkRgb(&s);
    const Ramp expected = ReferenceRamp({1.4f, 1.2f, 1.0f});
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(s.gamma[c], 1.4f);
        EXPECT_EQ(s.brightness[c], 1.2f);
        EXPECT_EQ(s.contrast[c], 1.0f);
        for (int i = 0; i < 256; ++i) ASSERT_EQ(s.ramp[c][i], expected[i]) << "channel " << c << " entry " << i;
    }
    // The search for the largest starts at zero, so factors that are all negative give 0 and not
    // the largest of them.
    EXPECT_EQ(LargestFactor(-1.0f, -2.0f, -0.5f), 0.0f);
}

TEST(GammaScheme, FormatsAsGlibcWidePrintf) {
    // Halfway cases among them: 0.125 and 0.375 are exact binary halves,
    // 1.005f and 0.015f lie just off their decimal halves.
    const float factors[] = {0.1f, 0.125f, 0.375f, 0.53f, 1.005f, 0.015f, 1.125f, 1.875f, 1.5f, 2.0f, 0.625f, 1.995f};
    // glibc rounds an exact half to the even digit, so 0.125 gives 0.12 and 0.375 gives 0.38,
    // while 1.005f is slightly below its half and gives 1.00. 0.015f is printed as 0.01:
    // formatting does not clamp.
    for (float f : factors) {
        GammaSettings s = DefaultGammaSettings();
        s.gamma[0] = f;
        // Each kind is changed on a different channel, so a mix-up in the order of the fields
        // would show.
        s.brightness[1] = 2.0f - f / 2;
        s.contrast[2] = f / 2 + 0.5f;
        s.picture = 11;
        s.channel = 1;
        wchar_t expected[256];
        std::swprintf(expected, 256,
                      L"GR:%.2f GG:%.2f GB:%.2f BR:%.2f BG:%.2f BB:%.2f CR:%.2f CG:%.2f CB:%.2f Piv:%d Cali:%d Type:%d",
                      double(s.gamma[0]), double(s.gamma[1]), double(s.gamma[2]), double(s.brightness[0]),
                      double(s.brightness[1]), double(s.brightness[2]), double(s.contrast[0]), double(s.contrast[1]),
                      double(s.contrast[2]), 256, 11, 1);
        EXPECT_EQ(ToWide(FormatGammaScheme(s)), expected) << f;
    }
}

struct ParseCase {
    const char* name;
    const char16_t* text;
};

// Both sides start from the same values and read the same text. glibc's factors are clamped only
// when compared, while ParseGammaScheme has to clamp its own.
TEST(GammaScheme, ParsesAsGlibcWideScanfThenClamps) {
    const ParseCase cases[] = {
        {"whole", u"GR:1.50 GG:0.70 GB:1.20 BR:0.90 BG:1.10 BB:1.30 CR:0.60 CG:1.40 CB:1.90 Piv:256 Cali:4 Type:2"},
        {"cut after GG", u"GR:1.50 GG:0.70"},
        {"not a number", u"GR:abc"},
        {"factor 5 and -1", u"GR:5 GG:-1 GB:1"},
        {"nan", u"GR:nan GG:NAN GB:1.0"},
        {"Cali and Type taken as read",
         u"GR:1 GG:1 GB:1 BR:1 BG:1 BB:1 CR:1 CG:1 CB:1 Piv:-99999 Cali:12 Type:7"},
        {"spaces and none", u"GR:  1.25GG:1.75    GB:\t0.5"},
        {"hex and exponent", u"GR:0x1.8p0 GG:12e-1"},
        {"leading blank", u" GR:1.5"},
        {"empty", u""},
        {"bad Piv", u"GR:1 GG:1 GB:1 BR:1 BG:1 BB:1 CR:1 CG:1 CB:1 Piv:x Cali:5 Type:0"},
    };
    for (const ParseCase& c : cases) {
        // Starting values that none of the strings writes by chance.
        GammaSettings ours = DefaultGammaSettings();
        // These values all lie between 0.1 and 2.0, so clamping leaves a factor that was not read
        // as it was.
        for (int k = 0; k < 3; ++k) {
            ours.gamma[k] = 0.3f + 0.1f * k;
            ours.brightness[k] = 1.6f + 0.1f * k;
            ours.contrast[k] = 0.45f + 0.2f * k;
        }
        ours.picture = 6;
        ours.channel = 2;
        GammaSettings glibc = ours;
        // The pivot is read only to get past it; formatting writes 256 whatever the string held.
        int pivot = 0, picture = glibc.picture, channel = glibc.channel;
        // Reading stops at the first field that does not match and leaves the rest alone. With
        // "bad Piv" the nine factors are read but Cali and Type are not, so picture stays 6 and
        // channel 2. With the leading blank nothing is read, because a literal G does not skip
        // spaces.
        std::swscanf(ToWide(c.text).c_str(),
                     L"GR:%f GG:%f GB:%f BR:%f BG:%f BB:%f CR:%f CG:%f CB:%f Piv:%d Cali:%d Type:%d", &glibc.gamma[0],
                     &glibc.gamma[1], &glibc.gamma[2], &glibc.brightness[0], &glibc.brightness[1],
                     &glibc.brightness[2], &glibc.contrast[0], &glibc.contrast[1], &glibc.contrast[2], &pivot,
                     &picture, &channel);
        ParseGammaScheme(c.text, &ours);
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(ours.gamma[k], ClampFactor(glibc.gamma[k])) << c.name << " gamma " << k;
            EXPECT_EQ(ours.brightness[k], ClampFactor(glibc.brightness[k])) << c.name << " brightness " << k;
            EXPECT_EQ(ours.contrast[k], ClampFactor(glibc.contrast[k])) << c.name << " contrast " << k;
        }
        // Picture and channel are compared without a clamp: Cali:12 and Type:7 must come through
        // as they stand.
        EXPECT_EQ(ours.picture, picture) << c.name;
        EXPECT_EQ(ours.channel, channel) << c.name;
    }
}

TEST(GammaScheme, ClampsReadFactorsIntoTheirRange) {
    GammaSettings s = DefaultGammaSettings();
    // Factors end between 0.10 and 2.00: 5 and 2.01 become 2.00, while -1, 0.05 and nan become
    // 0.10.
    ParseGammaScheme(u"GR:5 GG:-1 GB:nan BR:0.05 BG:2.01 BB:0.1 CR:2 CG:1 CB:1 Piv:0 Cali:12 Type:7", &s);
    EXPECT_EQ(FormatGammaScheme(s),
              u"GR:2.00 GG:0.10 GB:0.10 BR:0.10 BG:2.00 BB:0.10 CR:2.00 CG:1.00 CB:1.00 Piv:256 Cali:12 Type:7");
    // A cut string changes only what it holds.
    ParseGammaScheme(u"GR:1.50 GG:0.70", &s);
    EXPECT_EQ(FormatGammaScheme(s),
              u"GR:1.50 GG:0.70 GB:0.10 BR:0.10 BG:2.00 BB:0.10 CR:2.00 CG:1.00 CB:1.00 Piv:256 Cali:12 Type:7");
}

// Positions 10 to 200 stand for factors 0.10 to 2.00, one position to a hundredth, so the two
// decimals of a scheme string are enough to bring each one back.
TEST(GammaTrackbar, EveryPositionIsShownAsSetAndSurvivesItsSchemeString) {
    for (int p = 10; p <= 200; ++p) {
        // The product as the utility forms it (in double) and in float.
        const float stored[2] = {FactorOfPosition(p), static_cast<float>(p) * 0.01f};
        for (float factor : stored) {
            // The float nearest to 0.29 lies just below it, so cutting off factor times 100 would
            // give 28; the position must still be 29.
            EXPECT_EQ(PositionOfFactor(factor), p) << factor;
            GammaSettings s = DefaultGammaSettings();
            s.contrast[1] = factor;
            GammaSettings back = DefaultGammaSettings();
            ParseGammaScheme(FormatGammaScheme(s).c_str(), &back);
            EXPECT_EQ(PositionOfFactor(back.contrast[1]), p) << factor;
        }
        GammaSettings s = DefaultGammaSettings();
        s.gamma[0] = FactorOfPosition(p);
        GammaSettings back = DefaultGammaSettings();
        ParseGammaScheme(FormatGammaScheme(s).c_str(), &back);
        // Here the float itself must come back bit for bit, which is asked only of
        // FactorOfPosition; for the pure float product above the position is enough.
        EXPECT_EQ(back.gamma[0], s.gamma[0]) << p;
    }
}

// Both members list hue, saturation, brightness and contrast in that order.
struct MapCase {
    OverlayColor colour;  // hue, saturation, brightness, contrast
    OverlayDriverColor driver;
};

TEST(OverlayMapping, UtilityValuesToDriverUnits) {
    constexpr int32_t kMin = std::numeric_limits<int32_t>::min(), kMax = std::numeric_limits<int32_t>::max();
    // With all four at 128, saturation and contrast are exactly 10000; once any value differs they
    // follow v * 20000 / 255, so 128 gives 10039. Hue 64 gives (64 - 128) * 180 / 128 = -90.
    // Brightness has two slopes that meet at 750: 68 gives 68 * 750 / 128 = 398, and 188 gives 750
    // + 60 * 9250 / 127 = 5120. Fractions are cut off.
    const MapCase cases[] = {
        {{128, 128, 128, 128}, {0, 10000, 750, 10000}},
        {{128, 128, 128, 129}, {0, 10039, 750, 10117}},
        {{0, 128, 128, 128}, {-180, 10039, 750, 10039}},
        {{127, 128, 128, 128}, {-1, 10039, 750, 10039}},
        {{255, 128, 128, 128}, {180, 10039, 750, 10039}},
        {{128, 128, 68, 128}, {0, 10039, 398, 10039}},
        {{128, 128, 188, 128}, {0, 10039, 5120, 10039}},
        {{128, 128, 0, 128}, {0, 10039, 0, 10039}},
        {{128, 128, 255, 128}, {0, 10039, 10000, 10039}},
        {{64, 200, 100, 30}, {-90, 15686, 585, 2352}},
        // Outside 0-255, as a hand-written scheme may hold: taken as read and
        // extrapolated, held at the 32-bit limits.
        {{128, 128, 300, 128}, {0, 10039, 13277, 10039}},
        {{-5, 128, 128, 128}, {-187, 10039, 750, 10039}},
        {{128, 128, 128, 99999999}, {0, 10039, 750, kMax}},
        {{kMin, 128, 128, 128}, {kMin, 10039, 750, 10039}},
        {{kMax, kMax, kMax, kMin}, {kMax, kMax, kMax, kMin}},
    };
    for (const MapCase& c : cases) {
        const OverlayDriverColor d = MapOverlayToDriver(c.colour);
        EXPECT_EQ(d.hue, c.driver.hue) << c.colour.hue;
        EXPECT_EQ(d.saturation, c.driver.saturation) << c.colour.saturation;
        EXPECT_EQ(d.brightness, c.driver.brightness) << c.colour.brightness;
        EXPECT_EQ(d.contrast, c.driver.contrast) << c.colour.contrast;
    }
}

TEST(OverlayScheme, ReadsAsWrittenAndWritesOnlyTheRange) {
    OverlayColor c{};
    SetOverlayDefaults(&c);
    EXPECT_EQ(FormatOverlayScheme(&c), u"HU:128 SA:128 BR:128 CO:128");
    // Parsing does not limit the values, and CO, which the string lacks, keeps its 128.
    ParseOverlayScheme(u"HU:99999999 SA:-3 BR:300", &c);
    EXPECT_EQ(c.hue, 99999999);
    EXPECT_EQ(c.saturation, -3);
    EXPECT_EQ(c.brightness, 300);
    EXPECT_EQ(c.contrast, 128);
    // Reading stops at SA:x, so BR:1 is never reached and brightness is still 300.
    ParseOverlayScheme(u"HU:10 SA:x BR:1", &c);
    EXPECT_EQ(c.hue, 10);
    EXPECT_EQ(c.saturation, -3);
    // A value outside the range goes back to 128, not to the nearest limit: saturation -3 and
    // brightness 300 both become 128, while hue 10 stays.
    EXPECT_EQ(FormatOverlayScheme(&c), u"HU:10 SA:128 BR:128 CO:128");
    EXPECT_EQ(c.saturation, 128);  // the record itself is put in range
}

}  // namespace
}  // namespace utility_test
