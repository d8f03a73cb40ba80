// The render band parameters that the driver context keeps and the private
// requests exchange whole: a band count and twelve bands of five signed
// DWORDs each (244 bytes). Every playback stream loads them into its filters.
#pragma once

#include "platform/types.h"

inline constexpr int kBandCount = 12;

// What a band runs; any other type value runs nothing.
enum BandType : LONG {
    BAND_PEAK = 0,               // second-order peak equaliser at fc, bandwidth fb, gain G
    BAND_HIGH_PASS_2 = 1,        // second-order Butterworth high-pass at fc
    BAND_LOW_PASS_1 = 2,         // first-order low-pass at fc
    BAND_HIGH_PASS_1 = 3,        // first-order high-pass at fc
};

struct BandParameters {
    LONG enable = 0;             // non-zero runs the band
    LONG type = BAND_PEAK;
    LONG frequency = 1000;       // fc in Hz: peak centre or cut-off
    LONG bandwidth = 500;        // fb in Hz (peak only)
    LONG gain = 0;               // G in dB (peak only)
};

struct BandParameterBlock {
    LONG bandCount = kBandCount; // the bank always runs all twelve
    BandParameters band[kBandCount];
};

static_assert(sizeof(BandParameters) == 5 * sizeof(DWORD));
static_assert(sizeof(BandParameterBlock) == 244);
