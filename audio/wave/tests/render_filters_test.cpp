// The render filters on sox-made tones and noise, held against sox's own
// filters where sox has the same design and against the gains the filters
// are designed to have where it does not.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "audio/wave/render_filters.h"
#include "sox_signals.h"

namespace {

using sox_signals::GainDb;
using sox_signals::RawFormat;
using sox_signals::Rms;
using sox_signals::Samples;

// Value initialisation leaves cbSize at zero, as plain PCM needs. The block align and byte rate
// follow from the channel count: 48000 Hz stereo gives 4 bytes per frame and 192000 bytes per
// second.
WAVEFORMATEX Pcm16(RawFormat f) {
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = static_cast<WORD>(f.channels);
    format.nSamplesPerSec = f.rate;
    format.nBlockAlign = static_cast<WORD>(f.channels * 2);
    format.nAvgBytesPerSec = f.rate * format.nBlockAlign;
    format.wBitsPerSample = 16;
    return format;
}

// Replaces band 0 only, with the leading 1 switching it on. The other bands keep the values of a
// default block, which BandsThatChangeNothingLeaveSamplesUntouched holds to pass samples
// unchanged, so a test sees the effect of one section alone.
BandParameterBlock OneBand(LONG type, LONG fc, LONG fb = 500, LONG gain = 0) {
    BandParameterBlock block;
    block.band[0] = {1, type, fc, fb, gain};
    return block;
}

// Runs the signal through a stream's filters as the stream does: formatted
// once, bands reloaded before every 4096-byte transfer.
Samples Filter(RawFormat f, const BandParameterBlock& block, Samples signal) {
    // The signal came in by value and is filtered in place, so the caller's own samples stay as
    // they were and can be compared with the result.
    CRenderFilters filters;
    filters.SetFormat(Pcm16(f));
    const DWORD bytes = static_cast<DWORD>(signal.size() * 2);
    auto* data = reinterpret_cast<BYTE*>(signal.data());
    // A multiple of both frame sizes, 2 and 4 bytes, so no transfer splits a frame. The last
    // transfer is shorter: 48000 bytes make eleven full ones and a rest of 2944.
    for (DWORD at = 0; at < bytes; at += 4096) {
        // Loading an unchanged block must leave the filter state alone. If it cleared the state,
        // each transfer would begin with a new transient and the comparisons with sox would fail.
        filters.LoadBands(block);
        filters.Process(data + at, std::min<DWORD>(4096, bytes - at));
    }
    return signal;
}

// A size mismatch fails the test but does not end it, and the comparison goes on over the shorter
// length. The samples widen to int before the subtraction, so even -32768 against 32767 does not
// overflow.
int MaxDifference(const Samples& a, const Samples& b, size_t from = 0) {
    EXPECT_EQ(a.size(), b.size());
    int worst = 0;
    for (size_t i = from; i < std::min(a.size(), b.size()); ++i) worst = std::max(worst, std::abs(a[i] - b[i]));
    return worst;
}

// Rounds instead of truncating, so a computed frequency a hair below a whole number does not lose
// one hertz.
std::string Hz(double f) { return std::to_string(static_cast<int>(std::lround(f))); }

// RMS gain in dB of a mono tone through the block, after the filter settled.
double ToneGainDb(unsigned rate, double tone, const BandParameterBlock& block) {
    const RawFormat f{rate, 1};
    // A quarter of full scale leaves room for the largest boost in the peak cases: 12 dB is a
    // factor of about 3.98, and 0.25 times that is 0.995, just short of clipping. A louder tone
    // would be clipped and its measured gain would come out too low.
    const Samples in = sox_signals::Synth(f, 1.0, "sine " + Hz(tone), "vol 0.25");
    const Samples out = Filter(f, block, in);
    // The first quarter of a second, 12000 samples at 48000 Hz, is left out of both levels so that
    // the starting transient does not count. With one channel the sample count is also the frame
    // count, which is what Rms takes as its end.
    const size_t settled = rate / 4;
    return GainDb(Rms(out, 1, 0, settled, in.size()), Rms(in, 1, 0, settled, in.size()));
}

// ---- Peak band -------------------------------------------------------------

struct PeakCase {
    unsigned rate;
    LONG gain;
};

class PeakBand : public testing::TestWithParam<PeakCase> {};

TEST_P(PeakBand, ChangesTheCentreByItsGainAndLeavesFarTonesAlone) {
    const auto [rate, gain] = GetParam();
    const LONG fc = 1000;
    const BandParameterBlock block = OneBand(BAND_PEAK, fc, 200, gain);
    // The tone sits exactly on the centre, where a peak section reaches its full gain. The two
    // tones below lie three octaves away, at 125 and 8000 Hz, far outside the 200 Hz bandwidth,
    // and 8000 Hz is still under half of the lower rate.
    EXPECT_NEAR(ToneGainDb(rate, fc, block), gain, 0.1);
    EXPECT_NEAR(ToneGainDb(rate, fc / 8.0, block), 0.0, 0.1);
    EXPECT_NEAR(ToneGainDb(rate, fc * 8.0, block), 0.0, 0.1);
}

INSTANTIATE_TEST_SUITE_P(Rates, PeakBand,
                         testing::Values(PeakCase{48000, 6}, PeakCase{48000, -6}, PeakCase{48000, 12},
                                         PeakCase{44100, -12}, PeakCase{44100, 9}),
                         [](const testing::TestParamInfo<PeakCase>& info) {
                             // Test names may hold letters, digits and underscores only, so the
                             // sign becomes a word: a gain of -12 at 44100 Hz is named
                             // 44100Hz_cut12dB.
                             return std::to_string(info.param.rate) + "Hz_" + (info.param.gain < 0 ? "cut" : "boost") +
                                    std::to_string(std::abs(info.param.gain)) + "dB";
                         });

TEST(RenderFilters, BandsThatChangeNothingLeaveSamplesUntouched) {
    const RawFormat f{48000, 2};
    const Samples in = sox_signals::Synth(f, 0.5, "sine 997 whitenoise", "vol 0.5");
    BandParameterBlock flatPeaks;
    // Every band is on, each at its own centre (500, 1200, 1900 Hz and so on), with a gain of 0
    // dB, which is a factor of one. The results are compared for equality, so not even one LSB of
    // rounding may build up along the chain.
    for (int i = 0; i < kBandCount; ++i) flatPeaks.band[i] = {1, BAND_PEAK, 500 + 700 * i, 300, 0};
    EXPECT_EQ(Filter(f, BandParameterBlock{}, in), in) << "the default block";
    EXPECT_EQ(Filter(f, flatPeaks, in), in) << "enabled peak bands with no gain";
}

TEST(RenderFilters, BoostedFullScaleInputClipsWithoutWrapping) {
    const RawFormat f{48000, 1};
    // With no vol effect the tone is at full scale, so a boost of 12 dB asks for almost four times
    // what 16 bits can hold.
    const Samples in = sox_signals::Synth(f, 0.5, "sine 1000");
    const Samples out = Filter(f, OneBand(BAND_PEAK, 1000, 200, 12), in);
    int high = 0, low = 0;
    for (size_t i = 0; i < in.size(); ++i) {
        high += out[i] == 32767;
        low += out[i] == -32768;
        // Samples near zero are skipped, because there a slight phase shift can change the sign
        // without any wrap. Above a quarter of full scale a changed sign means that the conversion
        // overflowed into the other half of the range.
        if (std::abs(in[i]) > 8192) {
            ASSERT_EQ(in[i] > 0, out[i] > 0) << "sample " << i << " wrapped: " << in[i] << " -> " << out[i];
        }
    }
    // A loose lower bound. A sine boosted 3.98 times is beyond full scale for about 84 percent of
    // its period, so roughly 10000 of the 24000 samples should sit at each limit.
    EXPECT_GT(high, 1000);
    EXPECT_GT(low, 1000);
}

// ---- Second-order high-pass -------------------------------------------------

struct HighPassCase {
    // Both values are in hertz. The struct also carries the FirstOrder cases, where fc is the
    // cut-off of the low-pass as well as of the high-pass.
    unsigned rate;
    LONG fc;
};

// Names the cases of all three cut-off suites, for instance 48000Hz_fc1000. Two cases with the
// same rate and cut-off in one suite would get the same name, which gtest rejects.
std::string HighPassName(const testing::TestParamInfo<HighPassCase>& info) {
    return std::to_string(info.param.rate) + "Hz_fc" + std::to_string(info.param.fc);
}

class HighPass2MatchesSox : public testing::TestWithParam<HighPassCase> {};

// Noise on the left and a tone near the cut-off on the right, so both banks
// are held against sox's two-pole Butterworth high-pass sample by sample.
TEST_P(HighPass2MatchesSox, SampleBySample) {
    const auto [rate, fc] = GetParam();
    const RawFormat f{rate, 2};
    const Samples in = sox_signals::Synth(f, 1.0, "whitenoise sine " + std::to_string(fc), "vol 0.5");
    const Samples ours = Filter(f, OneBand(BAND_HIGH_PASS_2, fc), in);
    const Samples reference = sox_signals::Run(f, in, "highpass " + std::to_string(fc));
    // Two LSB leave room for the different rounding of the two filters. The comparison starts at
    // sample 0, so the transient has to match too.
    EXPECT_LE(MaxDifference(ours, reference), 2);
}

INSTANTIATE_TEST_SUITE_P(Cutoffs, HighPass2MatchesSox,
                         testing::Values(HighPassCase{48000, 1000}, HighPassCase{48000, 4000},
                                         HighPassCase{44100, 1000}, HighPassCase{44100, 10000}),
                         HighPassName);

class HighPass2LowCutoff : public testing::TestWithParam<HighPassCase> {};

// Below 1 kHz the single-precision state of the direct form drifts by tens of
// LSB from a double-precision filter, so the response is held instead.
TEST_P(HighPass2LowCutoff, GainsMatchSoxAroundTheCutoff) {
    const auto [rate, fc] = GetParam();
    const RawFormat f{rate, 1};
    // One tone in the stop band, one at the cut-off and one in the pass band. For 400 Hz these are
    // 100, 400 and 1600 Hz, where a two-pole Butterworth high-pass gives about -24, -3 and 0 dB.
    for (const double tone : {fc / 4.0, static_cast<double>(fc), fc * 4.0}) {
        const Samples in = sox_signals::Synth(f, 2.0, "sine " + Hz(tone), "vol 0.5");
        const Samples ours = Filter(f, OneBand(BAND_HIGH_PASS_2, fc), in);
        const Samples reference = sox_signals::Run(f, in, "highpass " + std::to_string(fc));
        // Low cut-offs settle slowly, so half a second is skipped here. That leaves one and a half
        // seconds to measure, over 22 periods of the lowest tone, 15 Hz.
        const size_t settled = rate / 2;
        const double inRms = Rms(in, 1, 0, settled, in.size());
        EXPECT_NEAR(GainDb(Rms(ours, 1, 0, settled, in.size()), inRms),
                    GainDb(Rms(reference, 1, 0, settled, in.size()), inRms), 0.1)
            << "tone " << tone << " Hz";
    }
}

INSTANTIATE_TEST_SUITE_P(Cutoffs, HighPass2LowCutoff,
                         testing::Values(HighPassCase{48000, 100}, HighPassCase{48000, 400}, HighPassCase{44100, 60}),
                         HighPassName);

TEST(RenderFilters, HundredHertzHighPassOnBandZeroRemovesADcOffset) {
    const RawFormat f{48000, 1};
    const Samples in = sox_signals::Synth(f, 2.0, "sine 440", "vol 0.3 dcshift 0.25");
    const Samples out = Filter(f, OneBand(BAND_HIGH_PASS_2, 100), in);
    double inMean = 0, outMean = 0;
    // The second half is exactly one second, which holds 440 whole periods of the tone. The tone
    // therefore averages out, and what is left in each mean is the offset.
    const size_t from = in.size() / 2;
    for (size_t i = from; i < in.size(); ++i) {
        inMean += in[i];
        outMean += out[i];
    }
    inMean /= static_cast<double>(in.size() - from);
    outMean /= static_cast<double>(in.size() - from);
    // Checks the test signal itself: a shift of 0.25 of full scale is 0.25 * 32768 = 8192. Without
    // it, an input that had no offset would let the next check pass for nothing.
    EXPECT_NEAR(inMean, 8192, 64);
    EXPECT_NEAR(outMean, 0, 1.0);
}

// ---- First-order sections ----------------------------------------------------

class FirstOrder : public testing::TestWithParam<HighPassCase> {};

TEST_P(FirstOrder, HalvesArePointsOfHalfPowerAtTheCutoffAndSumToTheInput) {
    const auto [rate, fc] = GetParam();
    const BandParameterBlock lowPass = OneBand(BAND_LOW_PASS_1, fc);
    const BandParameterBlock highPass = OneBand(BAND_HIGH_PASS_1, fc);
    // Half power is 10 * log10(0.5), about -3.01 dB.
    const double halfPower = 10 * std::log10(0.5);
    EXPECT_NEAR(ToneGainDb(rate, fc, lowPass), halfPower, 0.1);
    EXPECT_NEAR(ToneGainDb(rate, fc, highPass), halfPower, 0.1);

    const RawFormat f{rate, 2};
    const Samples in = sox_signals::Synth(f, 0.5, "whitenoise sine " + std::to_string(fc), "vol 0.5");
    const Samples low = Filter(f, lowPass, in);
    const Samples high = Filter(f, highPass, in);
    int worst = 0;
    // The low-pass and high-pass of one cut-off are complementary, so their outputs add up to the
    // input. Each output is rounded to 16 bits on its own, hence the small tolerance. The sum is
    // taken in int and cannot wrap.
    for (size_t i = 0; i < in.size(); ++i) worst = std::max(worst, std::abs(low[i] + high[i] - in[i]));
    EXPECT_LE(worst, 2);
}

INSTANTIATE_TEST_SUITE_P(Cutoffs, FirstOrder,
                         testing::Values(HighPassCase{48000, 1000}, HighPassCase{44100, 250},
                                         HighPassCase{48000, 8000}),
                         HighPassName);

// ---- Channels and state --------------------------------------------------------

TEST(RenderFilters, MonoStreamRunsOnlyTheLeftBank) {
    const RawFormat f{48000, 1};
    const Samples in = sox_signals::Synth(f, 0.25, "whitenoise", "vol 0.5");
    const BandParameterBlock block = OneBand(BAND_PEAK, 2000, 400, 6);

    // The expected samples come from a single bank run directly over the same buffer. For the
    // comparison to be exact, it gets the same format and block in the same order as the filters
    // under test.
    CChannelFilterBank left;
    left.SetFormat(Pcm16(f));
    left.LoadBands(block);
    Samples expected = in;
    left.ProcessBuffer(reinterpret_cast<BYTE*>(expected.data()), static_cast<DWORD>(expected.size() * 2));

    // One pass over a buffer of exactly the stream's bytes: a right bank
    // would filter every sample a second time and step past the end.
    CRenderFilters filters;
    filters.SetFormat(Pcm16(f));
    filters.LoadBands(block);
    Samples out = in;
    filters.Process(reinterpret_cast<BYTE*>(out.data()), static_cast<DWORD>(out.size() * 2));
    // A second pass through the peak would double its gain in dB, from 6 to 12 at the centre, so
    // the two buffers could not be equal.
    EXPECT_EQ(out, expected);
}

TEST(RenderFilters, StereoFiltersBothChannelsEachWithItsOwnState) {
    const RawFormat stereo{48000, 2};
    const Samples in = sox_signals::Synth(stereo, 0.25, "whitenoise sine 1500", "vol 0.5");
    const Samples out = Filter(stereo, OneBand(BAND_HIGH_PASS_2, 2000), in);
    for (unsigned channel = 0; channel < 2; ++channel) {
        Samples mono(in.size() / 2);
        // Picks one channel out of the interleaved frames: channel 1 takes samples 1, 3, 5 and so
        // on.
        for (size_t i = 0; i < mono.size(); ++i) mono[i] = in[2 * i + channel];
        const Samples expected = Filter({48000, 1}, OneBand(BAND_HIGH_PASS_2, 2000), mono);
        // Equality also shows that state carries over transfer borders, since 4096 bytes hold 1024
        // stereo frames but 2048 mono samples. Any leak between the channels would put noise into
        // the right-hand tone.
        for (size_t i = 0; i < mono.size(); ++i) ASSERT_EQ(out[2 * i + channel], expected[i]) << "channel " << channel;
    }
}

TEST(ChannelFilterBank, NewCutoffOnOneBandClearsOnlyThatBandsState) {
    const WAVEFORMATEX format = Pcm16({48000, 1});
    BandParameterBlock block;
    block.band[0] = {1, BAND_HIGH_PASS_2, 200, 0, 0};
    block.band[1] = {1, BAND_PEAK, 3000, 500, 6};
    CChannelFilterBank bank;
    bank.SetFormat(format);
    bank.LoadBands(block);

    // The same band 0 running on, and a band 1 that starts afresh at the new
    // centre: the chain must match them exactly after the change.
    BandParameterBlock band0Only;
    band0Only.band[0] = block.band[0];
    CChannelFilterBank band0;
    band0.SetFormat(format);
    band0.LoadBands(band0Only);

    // The offset of 4000 keeps the input off centre, between -5000 and 13000, so the sections hold
    // state worth losing when the cut-off changes.
    auto input = [](int n) { return static_cast<float>(9000 * std::sin(n * 0.05) + 4000); };
    for (int n = 0; n < 2000; ++n) {
        const float x = input(n);
        // The outputs are dropped here. These samples only bring band 0 of both banks to the same
        // state before the change.
        bank.ProcessSample(x);
        band0.ProcessSample(x);
    }
    // Only the centre of band 1 differs from the block loaded before, so band 0 has no reason to
    // start over.
    block.band[1].frequency = 5000;
    bank.LoadBands(block);
    BandParameterBlock band1Only;
    band1Only.band[1] = block.band[1];
    CChannelFilterBank band1;
    band1.SetFormat(format);
    band1.LoadBands(band1Only);

    for (int n = 2000; n < 2500; ++n) {
        const float x = input(n);
        // The nesting follows the order of the chain, band 0 first and then band 1. The match
        // fails if band 0 lost its state or if band 1 kept any of its old state.
        ASSERT_EQ(bank.ProcessSample(x), band1.ProcessSample(band0.ProcessSample(x))) << "sample " << n;
    }
}

// ---- Band values no one checked -------------------------------------------------

struct BadBandCase {
    const char* name;
    // In the order on, type, frequency, bandwidth, gain.
    BandParameters band;
    bool reachesPositiveFullScale;  // the filter output runs to +infinity
    bool endsSilent;                // the filter state ends as NaN
};

class BadBand : public testing::TestWithParam<BadBandCase> {};

// The values reach the filters unchecked. Whatever the sections compute, the
// samples stay defined: NaN is silence, infinities clip to full scale
// (the sanitized build stops on an undefined float-to-integer conversion).
TEST_P(BadBand, GivesFiniteClampedSamples) {
    const BadBandCase& c = GetParam();
    const RawFormat f{48000, 2};
    const Samples in = sox_signals::Synth(f, 0.5, "sine 1000 whitenoise", "vol 0.5");
    BandParameterBlock block;
    // The bad values sit in the middle of the chain rather than in band 0, and the other bands
    // keep their defaults.
    block.band[3] = c.band;
    const Samples out = Filter(f, block, in);
    // A false flag means only that the case makes no claim on this point, not that the output
    // stays below full scale.
    if (c.reachesPositiveFullScale) {
        EXPECT_NE(std::find(out.begin(), out.end(), 32767), out.end());
    }
    if (c.endsSilent) {
        // Once NaN is in the state of a recursive filter it stays there, so the tail, the last 500
        // stereo frames, has to be zero throughout.
        EXPECT_TRUE(std::all_of(out.end() - 1000, out.end(), [](int16_t s) { return s == 0; }));
    }
}

// The frequencies are chosen against the 48000 Hz the test runs at: 24000 is half the rate, 36000
// lies above it, and -12000 is a quarter of the rate below zero. 0x7FFFFFFF is the largest LONG.
INSTANTIATE_TEST_SUITE_P(
    Table, BadBand,
    testing::Values(BadBandCase{"HugeGain", {1, BAND_PEAK, 1000, 500, 0x7FFFFFFF}, true, false},
                    BadBandCase{"HugeCut", {1, BAND_PEAK, 1000, 500, -0x7FFFFFFF}, false, false},
                    BadBandCase{"BandwidthZero", {1, BAND_PEAK, 1000, 0, 20}, false, false},
                    BadBandCase{"BandwidthQuarterRateBelowZero", {1, BAND_PEAK, 1000, -12000, 20}, false, true},
                    BadBandCase{"HighPassAtHalfTheRate", {1, BAND_HIGH_PASS_2, 24000, 0, 0}, false, false},
                    BadBandCase{"HighPassAboveHalfTheRate", {1, BAND_HIGH_PASS_2, 36000, 0, 0}, true, true},
                    BadBandCase{"LowPassAtHalfTheRate", {1, BAND_LOW_PASS_1, 24000, 0, 0}, false, false},
                    BadBandCase{"FirstOrderHighPassBelowZero", {1, BAND_HIGH_PASS_1, -12000, 0, 0}, true, false},
                    BadBandCase{"CutoffBeyondAnyRate", {1, BAND_LOW_PASS_1, 0x7FFFFFFF, 0, 0}, false, false}),
    [](const testing::TestParamInfo<BadBandCase>& info) { return info.param.name; });

}  // namespace
