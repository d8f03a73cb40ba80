// Formats and routing on playback: multichannel streams spread over the
// DACs, the 24-bit path, stereo extension, speaker fill, the S/PDIF copy,
// and the delay and band filters of the driver context on what is played.
#include <gtest/gtest.h>

#include <string>

#include "audio/codec/hd_codec.h"
#include "audio/wave/tests/sox_signals.h"
#include "audio/wave/tests/wave_rig.h"

namespace {

// Model 0's converters by role: the front DAC, the extra pairs' DACs (rear,
// centre/LFE, side) and the S/PDIF output.
constexpr unsigned kFront = 0, kRear = 16, kCenterLfe = 17, kSide = 18, kSpdifOut = 25;

// Plays `source` in assorted headers to the end; the descriptor. With
// `queuedFirst` the headers are queued while paused, so the stream starts
// with the whole source queued (the band filters run over whatever a
// transfer writes, the silence of an underrun included).
int PlayAll(WaveRig& rig, WaveClient& client, Bytes& source, DWORD frameBytes, bool queuedFirst = false) {
    // Any step that fails gives -1. Descriptor 0 is a valid result, so callers have to test for >=
    // 0 and not for non-zero.
    if (client.Open() != MMSYSERR_NOERROR) return -1;
    // The pause has to come before the headers are submitted and the restart after the last of
    // them. Otherwise the stream could start on the first header and run dry.
    if (queuedFirst && client.Pause() != MMSYSERR_NOERROR) return -1;
    if (client.Submit(source.data(), AssortedSizes(static_cast<DWORD>(source.size()), frameBytes)) != 0) return -1;
    if (queuedFirst && client.Restart() != MMSYSERR_NOERROR) return -1;
    const int n = rig.Running(true);
    if (n < 0 || !rig.PlayOut(n)) return -1;
    return n;
}

// The log starts with `expected` and holds only silence after it.
::testing::AssertionResult PlaysThenSilence(const Bytes& log, const Bytes& expected) {
    // The length is checked first because the comparison below reads expected.size() bytes of the
    // log and would run past the end of a shorter one.
    if (log.size() < expected.size())
        return ::testing::AssertionFailure() << "only " << log.size() << " of " << expected.size() << " bytes";
    if (!std::equal(expected.begin(), expected.end(), log.begin())) {
        // Searches again only after a mismatch is known, to name the first byte that differs.
        size_t at = std::mismatch(expected.begin(), expected.end(), log.begin()).first - expected.begin();
        return ::testing::AssertionFailure() << "differs at byte " << at;
    }
    if (!AllFrom(log, expected.size())) return ::testing::AssertionFailure() << "something other than silence after it";
    return ::testing::AssertionSuccess();
}

struct Layout {
    WORD channels;
    std::vector<unsigned> pairs;  // the role of the DAC that carries channels 2p, 2p + 1
};

// gtest finds this by argument-dependent lookup, so it must stay in the namespace of Layout.
// Without it a failing case would be printed as raw bytes.
void PrintTo(const Layout& layout, std::ostream* out) { *out << layout.channels << " channels"; }

class Multichannel : public ::testing::TestWithParam<Layout> {};

TEST_P(Multichannel, OnDeviceZeroEachDacPlaysItsChannelPairBitExact) {
    const Layout& layout = GetParam();
    WaveRig rig;
    ASSERT_TRUE(rig.Loaded());
    ASSERT_EQ(rig.Context().codec->MaxOutputChannels(), 8u);
    Bytes source = ToBytes(sox_signals::Synth({48000, layout.channels}, 0.25, "whitenoise"));
    WaveClient client(true, 0, ClientFormat(48000, layout.channels, 16));
    ASSERT_EQ(client.Open(), MMSYSERR_NOERROR);
    // Two bytes for each channel, so six channels make a 12-byte frame.
    const DWORD frame = 2u * layout.channels;
    ASSERT_EQ(client.Submit(source.data(), AssortedSizes(static_cast<DWORD>(source.size()), frame)), 0u);
    const int n = rig.Running(true);
    ASSERT_GE(n, 0);
    // The buffer is eight times the base size: 32768 bytes asked, whole frames kept.
    EXPECT_EQ(rig.Cbl(n), 32768 - 32768 % frame);
    // The converter logs are compared only after the stream has played to its end. Before that
    // they would hold just part of the source.
    ASSERT_TRUE(rig.PlayOut(n));
    // Entry p of the layout names the DAC for channels 2p and 2p + 1, so the six-channel case
    // looks for channels 4-5 on the rear DAC.
    for (unsigned p = 0; p < layout.pairs.size(); ++p)
        EXPECT_TRUE(PlaysThenSilence(rig.ConverterLog(layout.pairs[p]), ChannelPair(source, layout.channels, 2 * p)))
            << "channels " << 2 * p << "-" << 2 * p + 1;
    EXPECT_EQ(client.Returned().size(), client.Headers());
    // front() is evaluated only when the check fails, as gtest skips the streamed message on
    // success. It is therefore not called on an empty list.
    EXPECT_TRUE(rig.Hda().Flags().empty()) << rig.Hda().Flags().front();
}

// The rear pair moves with the channel count. With four channels it is channels 2-3, but with six
// or eight the centre/LFE pair takes that place and the rear becomes 4-5.
INSTANTIATE_TEST_SUITE_P(Extensible16Bit, Multichannel,
                         ::testing::Values(Layout{4, {kFront, kRear}}, Layout{6, {kFront, kCenterLfe, kRear}},
                                           Layout{8, {kFront, kCenterLfe, kRear, kSide}}),
                         [](const auto& info) { return std::to_string(info.param.channels) + "Channels"; });

TEST(Multichannel, OnDeviceOneIsNotExpanded) {
    WaveRig rig;
    ASSERT_TRUE(rig.Loaded());
    Bytes source = ToBytes(sox_signals::Synth({48000, 6}, 0.05, "whitenoise"));
    WaveClient client(true, 1, ClientFormat(48000, 6, 16));
    ASSERT_EQ(client.Open(), MMSYSERR_NOERROR);
    // The whole source goes in as one header: 2400 frames of 12 bytes, 28800 bytes, several times
    // the size of the buffer.
    ASSERT_EQ(client.Submit(source.data(), {static_cast<DWORD>(source.size())}), 0u);
    const int n = rig.Running(true);
    ASSERT_GE(n, 0);
    // 4096 % 12 is 4, so 4092 bytes remain. The base size, not the eightfold one of device 0, is
    // what shows that the stream was not widened.
    EXPECT_EQ(rig.Cbl(n), 4092u) << "4096 bytes asked, in whole 12-byte frames";
    ASSERT_TRUE(rig.PlayOut(n));
    EXPECT_TRUE(rig.ConverterLog(kFront).empty()) << "the front DAC is not part of this stream";
}

// A 24-bit stereo stream plays its upper 16 bits, and each completion
// counts 1.5 times what the DMA advanced.
TEST(Playback24Bit, PlaysTheUpperSixteenBitsAndCountsOneAndAHalfTimesTheAdvance) {
    WaveRig rig;
    ASSERT_TRUE(rig.Loaded());
    Bytes source = sox_signals::SynthBytes({44100, 2}, 24, 0.25, "sine 440 whitenoise", "vol 0.7");
    Bytes upper;
    // Samples are packed in three bytes, lowest first, and the first byte is dropped: 0x123456 is
    // stored as 56 34 12 and leaves 34 12, which is 0x1234. The bound on i keeps the loop from
    // reading past the end if the size is not a multiple of three.
    for (size_t i = 0; i + 3 <= source.size(); i += 3) upper.insert(upper.end(), {source[i + 1], source[i + 2]});
    const std::vector<int16_t> sox16 =
        ToSamples(sox_signals::ConvertBytes({44100, 2}, 24, source, "-b 16 -e signed-integer"));

    WaveClient client(true, 0, ClientFormat(44100, 2, 24));
    ASSERT_EQ(client.Open(), MMSYSERR_NOERROR);
    ASSERT_EQ(client.Submit(source.data(), AssortedSizes(static_cast<DWORD>(source.size()), 6)), 0u);
    const int n = rig.Running(true);
    ASSERT_GE(n, 0);
    // Eight halves are 4096 frames, well within the 11025 of the source. All that is played here
    // is client data, so the position needs no cap yet.
    for (int half = 0; half < 8; ++half) {
        ASSERT_TRUE(rig.Frames(n, 512));
        // A frame is 6 bytes for the client and 4 for the DMA. One half of 512 frames is 2048 DMA
        // bytes and must count as 3072.
        EXPECT_EQ(client.Position(TIME_BYTES), rig.Hda().Played(n).size() * 3 / 2) << "half " << half;
    }
    ASSERT_TRUE(rig.PlayOut(n));
    const Bytes& dac = rig.ConverterLog(kFront);
    EXPECT_TRUE(PlaysThenSilence(dac, upper));
    const std::vector<int16_t> played = ToSamples(dac);
    ASSERT_GE(played.size(), sox16.size());
    int worst = 0;
    for (size_t i = 0; i < sox16.size(); ++i) worst = std::max(worst, std::abs(played[i] - sox16[i]));
    // Dropping the low byte truncates, while sox rounds to the nearest value, so the two can
    // differ by one.
    EXPECT_LE(worst, 1) << "against sox -D -b 16";
    // The silence played after the last header must not count, so the position ends at the size of
    // the source.
    EXPECT_EQ(client.Position(TIME_BYTES), source.size());
}

// Stereo extension carries a stereo client on eight channels: every frame
// repeated on each DAC. Completion and position count what was played, so
// the last header's data reaches the DACs before the DMA stops.
TEST(StereoExtension, RepeatsEachFrameOnEveryDacAndCountsWhatWasPlayed) {
    WaveRig rig(0, {.stereoExtend = 1});
    ASSERT_TRUE(rig.Loaded());
    Bytes source = ToBytes(sox_signals::Synth({48000, 2}, 0.25, "sawtooth 300 whitenoise", "vol 0.5"));
    WaveClient client(true, 0, ClientFormat(48000, 2, 16));
    ASSERT_EQ(client.Open(), MMSYSERR_NOERROR);
    // The first header is 1000 bytes, or 250 client frames. Widened fourfold it takes 4000 DMA
    // bytes, less than the first half of 8192, so the change to the second header falls inside the
    // first transfer.
    std::vector<DWORD> sizes{1000};
    for (DWORD size : AssortedSizes(static_cast<DWORD>(source.size()) - 1000, 4)) sizes.push_back(size);
    ASSERT_EQ(client.Submit(source.data(), sizes), 0u);
    const int n = rig.Running(true);
    ASSERT_GE(n, 0);
    // Four times the base size of 4096, in step with the widening from 4-byte to 16-byte frames.
    EXPECT_EQ(rig.Cbl(n), 16384u);

    ASSERT_TRUE(rig.Frames(n, 1024));  // one half: 16384 / 16 / 2 frames
    const Bytes& played = rig.Hda().Played(n);
    ASSERT_GE(played.size(), 4000u);
    // A 16-byte DMA frame holds the same 4 client bytes four times, once for each DAC. Frame 1 of
    // the source is thus expected at DMA bytes 16, 20, 24 and 28.
    for (size_t frame = 0; frame < 250; ++frame)
        for (size_t copy = 0; copy < 4; ++copy)
            ASSERT_TRUE(std::equal(source.begin() + 4 * frame, source.begin() + 4 * frame + 4,
                                   played.begin() + 16 * frame + 4 * copy))
                << "the first 1000-byte header fills 4000 DMA bytes; frame " << frame;
    // Runs until the stream has stopped by itself, with the checks made after every half rather
    // than only at the end.
    while (rig.Running(true) == n) {
        // A quarter of the DMA bytes are client bytes. The minimum is needed for the last halves,
        // where the DMA is past the end of the source and plays silence.
        EXPECT_EQ(client.Position(TIME_BYTES), std::min(rig.Hda().Played(n).size() / 4, source.size()));
        // Adds up the sizes of the headers that are back, taking them to return in the order they
        // were submitted. The first one, of 1000 bytes, may be back only once 4000 DMA bytes have
        // been played.
        DWORD returnedEnd = 0;
        const size_t returned = client.Returned().size();
        for (size_t i = 0; i < returned; ++i) returnedEnd += sizes[i];
        EXPECT_LE(returnedEnd, rig.Hda().Played(n).size() / 4) << "a header came back before it was played";
        ASSERT_TRUE(rig.Frames(n, 1024));
    }
    for (unsigned role : {kFront, kCenterLfe, kRear, kSide})
        EXPECT_TRUE(PlaysThenSilence(rig.ConverterLog(role), source)) << "role " << role;
    EXPECT_EQ(client.Returned().size(), sizes.size());
    EXPECT_EQ(client.Position(TIME_BYTES), source.size());
    EXPECT_TRUE(rig.Hda().Flags().empty()) << rig.Hda().Flags().front();
}

// A 24-bit stereo source under stereo extension: converted to 16 bits, then
// widened, and each completion counts 3/8 of the DMA advance (6 client bytes
// per 16-byte frame).
TEST(StereoExtension, A24BitSourceIsConvertedThenWidened) {
    WaveRig rig(0, {.stereoExtend = 1});
    ASSERT_TRUE(rig.Loaded());
    Bytes source = sox_signals::SynthBytes({48000, 2}, 24, 0.2, "sine 440 whitenoise", "vol 0.5");
    Bytes upper;
    // The same upper 16 bits as in the plain 24-bit test. Since the DACs are compared with these
    // bytes exactly, the widening must not alter the converted samples.
    for (size_t i = 0; i + 3 <= source.size(); i += 3) upper.insert(upper.end(), {source[i + 1], source[i + 2]});
    WaveClient client(true, 0, ClientFormat(48000, 2, 24));
    ASSERT_EQ(client.Open(), MMSYSERR_NOERROR);
    ASSERT_EQ(client.Submit(source.data(), AssortedSizes(static_cast<DWORD>(source.size()), 6)), 0u);
    const int n = rig.Running(true);
    ASSERT_GE(n, 0);
    // Six halves are 6144 frames out of 9600, so the source has not run out and the 3/8 ratio
    // holds without a cap.
    for (int half = 0; half < 6; ++half) {
        ASSERT_TRUE(rig.Frames(n, 1024));
        // One half of 1024 frames is 16384 DMA bytes, and 3/8 of that is 6144, the same 1024
        // frames at 6 bytes each.
        EXPECT_EQ(client.Position(TIME_BYTES), rig.Hda().Played(n).size() * 3 / 8) << "half " << half;
    }
    ASSERT_TRUE(rig.PlayOut(n));
    for (unsigned role : {kFront, kCenterLfe, kRear, kSide})
        EXPECT_TRUE(PlaysThenSilence(rig.ConverterLog(role), upper)) << "role " << role;
    EXPECT_EQ(client.Position(TIME_BYTES), source.size());
}

TEST(SpeakerFill, FeedsTheExtraDacsTheFrontPair) {
    WaveRig rig(0, {.speakerFill = 1});
    ASSERT_TRUE(rig.Loaded());
    Bytes source = ToBytes(sox_signals::Synth({44100, 2}, 0.2, "whitenoise"));
    WaveClient client(true, 0, ClientFormat(44100, 2, 16));
    ASSERT_GE(PlayAll(rig, client, source, 4), 0);
    // The front DAC is checked along with the others, so the fill may not disturb the pair it
    // copies.
    for (unsigned role : {kFront, kCenterLfe, kRear, kSide})
        EXPECT_TRUE(PlaysThenSilence(rig.ConverterLog(role), source)) << "role " << role;
}

TEST(SpeakerFill, AFourChannelStreamKeepsItsRearPairOnTheRearDac) {
    WaveRig rig(0, {.speakerFill = 1});
    ASSERT_TRUE(rig.Loaded());
    Bytes source = ToBytes(sox_signals::Synth({48000, 4}, 0.2, "whitenoise"));
    WaveClient client(true, 0, ClientFormat(48000, 4, 16));
    ASSERT_GE(PlayAll(rig, client, source, 8), 0);
    EXPECT_TRUE(PlaysThenSilence(rig.ConverterLog(kFront), ChannelPair(source, 4, 0)));
    EXPECT_TRUE(PlaysThenSilence(rig.ConverterLog(kRear), ChannelPair(source, 4, 2)));
    // A four-channel stream has no side pair of its own, so the side DAC gets channels 0-1. The
    // rear DAC, which does have a pair, must not be overwritten with them.
    EXPECT_TRUE(PlaysThenSilence(rig.ConverterLog(kSide), ChannelPair(source, 4, 0)));
}

TEST(SpdifCopy, CarriesAnalogOutputZeroBitExact) {
    WaveRig rig(0, {.spdifCopy = true});
    ASSERT_TRUE(rig.Loaded());
    Bytes source = ToBytes(sox_signals::Synth({48000, 2}, 0.2, "sine 997 whitenoise", "vol 0.5"));
    WaveClient client(true, 0, ClientFormat(48000, 2, 16));
    ASSERT_GE(PlayAll(rig, client, source, 4), 0);
    EXPECT_TRUE(PlaysThenSilence(rig.ConverterLog(kFront), source));
    // The copy is checked at two points: the data that reached the S/PDIF converter, and below it
    // what was sent on the link.
    EXPECT_TRUE(PlaysThenSilence(rig.ConverterLog(kSpdifOut), source));
    EXPECT_TRUE(PlaysThenSilence(rig.BoardCodec().SpdifLog(), source)) << "what left on the S/PDIF link";
}

TEST(RenderProcessing, TheDelayOfTheDriverContextShiftsThePlayedSamplesExactly) {
    WaveRig rig;
    ASSERT_TRUE(rig.Loaded());
    // Set before the client opens, so the stream runs with the delay from its first sample.
    rig.Context().delaySwitch = 1;
    rig.Context().delayMs = 10;
    const std::vector<int16_t> samples = sox_signals::Synth({48000, 2}, 0.25, "whitenoise", "vol 0.5");
    // Sox takes one delay in seconds per channel. 0.01 s matches the 10 ms of the context and is
    // 480 frames at 48000 Hz, so the output starts with 480 silent frames.
    const std::vector<int16_t> reference = sox_signals::Run({48000, 2}, samples, "delay 0.01 0.01");
    Bytes source = ToBytes(samples);
    WaveClient client(true, 0, ClientFormat(48000, 2, 16));
    ASSERT_GE(PlayAll(rig, client, source, 4), 0);
    const std::vector<int16_t> played = ToSamples(rig.ConverterLog(kFront));
    ASSERT_GE(played.size(), samples.size());
    // Only as many samples as the source has are compared. The end of the signal, which the delay
    // pushes beyond that, is not checked.
    EXPECT_TRUE(std::equal(played.begin(), played.begin() + samples.size(), reference.begin()));
}

TEST(RenderProcessing, AHighPassBandOfTheDriverContextMatchesSox) {
    WaveRig rig;
    ASSERT_TRUE(rig.Loaded());
    rig.Context().bandSwitch = 1;
    rig.Context().bands.band[0] = {1, BAND_HIGH_PASS_2, 2000, 0, 0};
    const std::vector<int16_t> samples = sox_signals::Synth({44100, 2}, 0.25, "whitenoise sine 2000", "vol 0.5");
    const std::vector<int16_t> reference = sox_signals::Run({44100, 2}, samples, "highpass 2000");
    Bytes source = ToBytes(samples);
    WaveClient client(true, 0, ClientFormat(44100, 2, 16));
    // Queued first, because silence inserted by an underrun would pass through the filter and
    // change its state, and every later sample would then differ from the reference.
    ASSERT_GE(PlayAll(rig, client, source, 4, true), 0);
    const std::vector<int16_t> played = ToSamples(rig.ConverterLog(kFront));
    ASSERT_GE(played.size(), samples.size());
    int worst = 0;
    for (size_t i = 0; i < samples.size(); ++i) worst = std::max(worst, std::abs(played[i] - reference[i]));
    // The tolerance is the one the direct test of this high-pass against sox uses, so the playback
    // path may add no error of its own.
    EXPECT_LE(worst, 2);
}

}  // namespace
