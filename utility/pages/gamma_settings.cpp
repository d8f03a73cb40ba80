/*
 * Converts gamma factors into 256-entry ramps, scheme strings and trackbar positions. The
 * functions share no state and work only on the record or values passed in. Ramps do not follow
 * the factors by themselves: after ParseGammaScheme or a direct edit the caller must run
 * ComputeGammaRamp, while DefaultGammaSettings and LinkRgb do so themselves.
 */
#include "utility/pages/gamma_settings.h"

#include <cmath>

#include "platform/text.h"

GammaSettings DefaultGammaSettings() {
    GammaSettings s{};
    s.channel = kLinkRgbChannel;
    s.picture = 0;
    for (int c = 0; c < 3; ++c) s.gamma[c] = s.brightness[c] = s.contrast[c] = 1.0f;
    ComputeGammaRamp(&s);
    return s;
}

std::u16string FormatGammaScheme(const GammaSettings& s) {
    // The order and labels must match ParseGammaScheme, or saved schemes stop reading back. Two
    // decimals are enough for a trackbar value: position 135 is written as 1.35.
    return platform::FormatWide(
        u"GR:%.2f GG:%.2f GB:%.2f BR:%.2f BG:%.2f BB:%.2f CR:%.2f CG:%.2f CB:%.2f Piv:%d Cali:%d Type:%d",
        static_cast<double>(s.gamma[0]), static_cast<double>(s.gamma[1]), static_cast<double>(s.gamma[2]),
        static_cast<double>(s.brightness[0]), static_cast<double>(s.brightness[1]),
        static_cast<double>(s.brightness[2]), static_cast<double>(s.contrast[0]),
        static_cast<double>(s.contrast[1]), static_cast<double>(s.contrast[2]), 256, static_cast<int>(s.picture),
        static_cast<int>(s.channel));
}

void ParseGammaScheme(const WCHAR* text, GammaSettings* s) {
    int pivot = 0;  // always written as 256 and never used
    // Seeded with the current values, so text that stops before these fields leaves both
    // unchanged.
    int picture = s->picture;
    int channel = s->channel;
    swscanf(text, u"GR:%f GG:%f GB:%f BR:%f BG:%f BB:%f CR:%f CG:%f CB:%f Piv:%d Cali:%d Type:%d", &s->gamma[0],
            &s->gamma[1], &s->gamma[2], &s->brightness[0], &s->brightness[1], &s->brightness[2], &s->contrast[0],
            &s->contrast[1], &s->contrast[2], &pivot, &picture, &channel);
    s->picture = picture;
    s->channel = channel;
    for (int c = 0; c < 3; ++c) {
        s->brightness[c] = ClampFactor(s->brightness[c]);
        s->gamma[c] = ClampFactor(s->gamma[c]);
        s->contrast[c] = ClampFactor(s->contrast[c]);
    }
}

float ClampFactor(float v) {
    // NaN fails every comparison and would pass through both limits, so it needs its own test.
    if (std::isnan(v) || v < 0.1f) return 0.1f;
    if (v > 2.0f) return 2.0f;
    return v;
}

// One ramp entry before clamping: a gamma curve, plus contrast growing with i, plus a constant
// brightness offset. For i = 128, g = 1.5, b = 1.2 and k = 1.2, the effective gamma is 2.0, the
// curve gives 180, contrast 15 and brightness 30, so 225.
int32_t ComputeRampEntry(int i, float g, float b, float k) {
    constexpr double r = 1.0 / 255.0;
    const double x = i * r;
    const double effective = g <= 1.0f ? static_cast<double>(g) : static_cast<double>(static_cast<float>(2.0 * g - 1.0));
    const double curve = x == 0.0 ? 0.0 : std::pow(x, 1.0 / effective);
    // The small addition keeps a product that lands just under a whole number from being truncated
    // to one less, which would spoil the identity ramp at factor 1.0.
    const double gammaTerm = std::trunc(255.0 * curve + 0.005);
    const double contrastTerm = std::trunc((static_cast<double>(k) - 1.0) * 150.0 * x);
    const double brightnessTerm = std::trunc((static_cast<double>(b) - 1.0) * 150.0);
    return static_cast<int32_t>(gammaTerm) + static_cast<int32_t>(contrastTerm) + static_cast<int32_t>(brightnessTerm);
}

// Entry 0 has to be computed first because it is the floor for the rest. With g = 0.1, b = 1.2 and
// k = 0.5, entry 0 is 30; entry 128 comes to 0 - 37 + 30 = -7, is clamped to 0 and then raised to
// 30.
void ComputeChannelRamp(WORD ramp[256], float g, float b, float k) {
    for (int i = 0; i < 256; ++i) {
        int32_t v = ComputeRampEntry(i, g, b, k);
        if (v < 0) v = 0;
        if (v > 255) v = 255;
        // No entry is darker than the black level of entry 0.
        if (i > 0 && v < ramp[0]) v = ramp[0];
        ramp[i] = static_cast<WORD>(v);
    }
}

void ComputeGammaRamp(GammaSettings* s) {
    for (int c = 0; c < 3; ++c) ComputeChannelRamp(s->ramp[c], s->gamma[c], s->brightness[c], s->contrast[c]);
}

float LargestFactor(float a, float b, float c) {
    float largest = 0;
    if (a > largest) largest = a;
    if (b > largest) largest = b;
    if (c > largest) largest = c;
    return largest;
}

void LinkRgb(GammaSettings* s) {
    const float g = LargestFactor(s->gamma[0], s->gamma[1], s->gamma[2]);
    const float b = LargestFactor(s->brightness[0], s->brightness[1], s->brightness[2]);
    const float k = LargestFactor(s->contrast[0], s->contrast[1], s->contrast[2]);
    for (int c = 0; c < 3; ++c) {
        s->gamma[c] = g;
        s->brightness[c] = b;
        s->contrast[c] = k;
    }
    ComputeGammaRamp(s);
}

float FactorOfPosition(int position) { return static_cast<float>(position * 0.01); }

// Rounded, not truncated: a float hundredth such as 0.53f lies just below its
// decimal and would show one position less than was set.
int PositionOfFactor(float factor) { return static_cast<int>(std::lround(static_cast<double>(factor) * 100.0)); }
