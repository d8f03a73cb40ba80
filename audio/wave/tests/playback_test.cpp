// Playback through the waveform client with the default settings: what the
// front DAC received, the headers that came back, the position, and the
// transport (pause, restart, reset, underrun, a late completion).
#include <gtest/gtest.h>

#include <string>

#include "audio/wave/tests/sox_signals.h"
#include "audio/wave/tests/wave_rig.h"

namespace {

using sim::hda::Serve;

constexpr unsigned kFrontDac = 0;
constexpr DWORD kDmaBytes = 4096;
constexpr uint64_t kHalfFrames = kDmaBytes / 4 / 2;

struct Signal {
    const char* name;
    DWORD rate;
    const char* synth;
};

void PrintTo(const Signal& signal, std::ostream* out) { *out << signal.name; }

class Playback : public ::testing::TestWithParam<Signal> {};

// A stereo 16-bit source in headers of assorted sizes: the front DAC gets
// it one for one, then only silence; headers come back in order once their
// bytes were consumed; after every completion the position is the consumed
// count, in every time format.
TEST_P(Playback, TheFrontDacGetsTheSourceBitExactAndThePositionFollowsEachCompletion) {
    const Signal& signal = GetParam();
    WaveRig rig;
    ASSERT_TRUE(rig.Loaded());
    Bytes source = ToBytes(sox_signals::Synth({signal.rate, 2}, 0.3, signal.synth, "vol 0.8"));
    const std::vector<DWORD> sizes = AssortedSizes(static_cast<DWORD>(source.size()), 4);

    WaveClient client(true, 0, ClientFormat(signal.rate, 2, 16));
    ASSERT_EQ(client.Open(), MMSYSERR_NOERROR);
    ASSERT_EQ(client.Submit(source.data(), sizes), MMSYSERR_NOERROR);
    const int n = rig.Running(true);
    ASSERT_GE(n, 0);
    EXPECT_EQ(client.Position(TIME_BYTES), 0u) << "nothing completes before the hardware moves";

    size_t returnedBefore = 0;
    for (int half = 0; rig.Running(true) == n && half < 400; ++half) {
        ASSERT_TRUE(rig.Frames(n, kHalfFrames));
        const size_t played = rig.Hda().Played(n).size();
        const DWORD expected = static_cast<DWORD>(std::min(played, source.size()));
        EXPECT_EQ(client.Position(TIME_BYTES), expected) << "half " << half;
        EXPECT_EQ(client.Position(TIME_SAMPLES), expected / 4);
        EXPECT_EQ(client.Position(TIME_MS), static_cast<DWORD>(uint64_t{expected} * 1000 / (signal.rate * 4)));
        UINT answered = 0;
        EXPECT_EQ(client.Position(TIME_SMPTE, &answered), expected);
        EXPECT_EQ(answered, TIME_BYTES);

        // Every header returned so far lies wholly within what was played.
        const std::vector<WAVEHDR*> returned = client.Returned();
        DWORD end = 0;
        for (size_t i = 0; i < returned.size(); ++i) end += sizes[i];
        EXPECT_LE(end, played);
        EXPECT_GE(returned.size(), returnedBefore);
        returnedBefore = returned.size();
    }
    EXPECT_LT(rig.Running(true), 0) << "the DMA stops once the queue ran empty";

    const Bytes& dac = rig.ConverterLog(kFrontDac);
    ASSERT_GE(dac.size(), source.size());
    EXPECT_TRUE(std::equal(source.begin(), source.end(), dac.begin())) << "the DAC got the source one for one";
    EXPECT_TRUE(AllFrom(dac, source.size())) << "and only silence after it";

    const std::vector<WAVEHDR*> returned = client.Returned();
    ASSERT_EQ(returned.size(), sizes.size());
    for (size_t i = 0; i < returned.size(); ++i) {
        EXPECT_EQ(returned[i], &client.Header(i)) << "header " << i << " came back out of order";
        EXPECT_TRUE(returned[i]->dwFlags & WHDR_DONE);
        EXPECT_FALSE(returned[i]->dwFlags & WHDR_INQUEUE);
    }
    for (UINT message : client.Messages()) EXPECT_EQ(message, MM_WOM_DONE);
    EXPECT_EQ(client.Position(TIME_BYTES), source.size());
    EXPECT_TRUE(rig.Hda().Flags().empty()) << rig.Hda().Flags().front();
    EXPECT_EQ(client.Close(), MMSYSERR_NOERROR);
}

INSTANTIATE_TEST_SUITE_P(SoxSignals, Playback,
                         ::testing::Values(Signal{"Tone44k1", 44100, "sine 1000"},
                                           Signal{"Ramp48k", 48000, "sawtooth 200"},
                                           Signal{"Noise48k", 48000, "whitenoise"},
                                           Signal{"Noise44k1", 44100, "whitenoise"}),
                         [](const auto& info) { return std::string(info.param.name); });

class Transport : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(rig_.Loaded());
        source_ = ToBytes(sox_signals::Synth({48000, 2}, 0.2, "whitenoise"));
        ASSERT_EQ(client_.Open(), MMSYSERR_NOERROR);
    }
    WaveRig rig_;
    Bytes source_;
    WaveClient client_{true, 0, ClientFormat(48000, 2, 16)};
};

TEST_F(Transport, PauseHoldsTheDmaAndThePositionAndRestartGoesOn) {
    ASSERT_EQ(client_.Submit(source_.data(), {8192, 8192, 8192}), MMSYSERR_NOERROR);
    const int n = rig_.Running(true);
    ASSERT_GE(n, 0);
    ASSERT_TRUE(rig_.Frames(n, kHalfFrames));
    ASSERT_EQ(client_.Pause(), MMSYSERR_NOERROR);
    EXPECT_LT(rig_.Running(true), 0);
    const DWORD position = client_.Position(TIME_BYTES);
    const size_t played = rig_.Hda().Played(n).size();
    rig_.Hda().Advance(50000);
    EXPECT_EQ(rig_.Hda().Played(n).size(), played) << "nothing plays while paused";
    EXPECT_EQ(client_.Position(TIME_BYTES), position);
    ASSERT_EQ(client_.Pause(), MMSYSERR_NOERROR) << "a second pause does nothing";

    ASSERT_EQ(client_.Restart(), MMSYSERR_NOERROR);
    EXPECT_EQ(rig_.Running(true), n);
    for (int i = 0; i < 40 && rig_.Running(true) == n; ++i) ASSERT_TRUE(rig_.Frames(n, kHalfFrames));
    EXPECT_EQ(client_.Returned().size(), 3u);
    EXPECT_EQ(client_.Position(TIME_BYTES), 3 * 8192u);
}

TEST_F(Transport, ResetStopsTheDmaAndReturnsEveryHeader) {
    ASSERT_EQ(client_.Submit(source_.data(), {8192, 8192, 8192}), MMSYSERR_NOERROR);
    const int n = rig_.Running(true);
    ASSERT_GE(n, 0);
    ASSERT_TRUE(rig_.Frames(n, kHalfFrames));
    EXPECT_EQ(client_.Close(), WAVERR_STILLPLAYING) << "headers are still queued";
    ASSERT_EQ(client_.Reset(), MMSYSERR_NOERROR);
    EXPECT_LT(rig_.Running(true), 0);
    ASSERT_EQ(client_.Returned().size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(client_.Returned()[i], &client_.Header(i));
        EXPECT_TRUE(client_.Header(i).dwFlags & WHDR_DONE);
    }
    EXPECT_EQ(client_.Position(TIME_BYTES), 0u) << "the position starts again";
    EXPECT_EQ(client_.Close(), MMSYSERR_NOERROR);
}

// The queue runs dry: the rest of the buffer plays silence, the DMA stops
// at the completion that finds the queue empty, and the next write starts
// again with a full prefill. The descriptor stopped at the end of its first
// entry and resumes there, so the prefill has to start there too for the new
// data to play in order.
TEST_F(Transport, AnUnderrunPlaysSilenceStopsTheDmaAndTheNextWriteStartsAgainInOrder) {
    constexpr DWORD kFirst = 1000;  // less than one half of the buffer
    constexpr DWORD kHalf = kDmaBytes / 2;
    ASSERT_EQ(client_.Submit(source_.data(), {kFirst}), MMSYSERR_NOERROR);
    const int n = rig_.Running(true);
    ASSERT_GE(n, 0);
    ASSERT_TRUE(rig_.Frames(n, kHalfFrames));
    EXPECT_LT(rig_.Running(true), 0) << "the completion found the queue empty";
    const Bytes first = rig_.Hda().Played(n);
    ASSERT_EQ(first.size(), kHalf);
    EXPECT_TRUE(std::equal(source_.begin(), source_.begin() + kFirst, first.begin()));
    EXPECT_TRUE(AllFrom(first, kFirst)) << "the rest of the half was silence";
    ASSERT_EQ(client_.Returned().size(), 1u);

    BYTE* more = source_.data() + kFirst;
    ASSERT_EQ(client_.Submit(more, {6000, 6000}), MMSYSERR_NOERROR);
    ASSERT_EQ(rig_.Running(true), n);
    for (int i = 0; i < 20 && rig_.Running(true) == n; ++i) ASSERT_TRUE(rig_.Frames(n, kHalfFrames));
    const Bytes& played = rig_.Hda().Played(n);
    ASSERT_GE(played.size(), kHalf + 12000);
    EXPECT_TRUE(std::equal(more, more + 12000, played.begin() + kHalf));
    EXPECT_TRUE(AllFrom(played, kHalf + 12000));
    EXPECT_EQ(client_.Position(TIME_BYTES), kFirst + 12000);
    EXPECT_EQ(client_.Returned().size(), 3u);
}

// The interrupt thread is held back while the board plays more than a whole
// buffer: the completion counts one whole buffer and the fill restarts at
// the hardware position.
TEST_F(Transport, ACompletionServedLateCountsAWholeBufferAndRefillsFromTheHardwarePosition) {
    ASSERT_EQ(client_.Submit(source_.data(), {16384, 16384}), MMSYSERR_NOERROR);
    const int n = rig_.Running(true);
    ASSERT_GE(n, 0);
    ASSERT_TRUE(rig_.Frames(n, kHalfFrames));  // one ordinary completion
    EXPECT_EQ(client_.Position(TIME_BYTES), 2048u);
    // A buffer and a half go by before the thread gets to run.
    ASSERT_TRUE(rig_.Frames(n, 3 * kHalfFrames, Serve::Late));
    ASSERT_TRUE(rig_.Driver().Board().WaitInterruptsServiced(rig_.Hda().Config().irq));
    EXPECT_EQ(client_.Position(TIME_BYTES), 2048u + kDmaBytes) << "a late completion counts one whole buffer";

    // The fill restarted at the hardware position (the end of the first
    // entry): the next buffer played is the client's data that follows what
    // the late completion counted, in order.
    const size_t before = rig_.Hda().Played(n).size();
    ASSERT_TRUE(rig_.Frames(n, 2 * kHalfFrames));
    const Bytes& played = rig_.Hda().Played(n);
    const size_t next = 2048 + kDmaBytes;  // what was handed out before the late completion
    ASSERT_EQ(played.size(), before + kDmaBytes);
    EXPECT_TRUE(std::equal(played.begin() + before, played.end(), source_.begin() + next));
}

}  // namespace
