// Band filters and delay set through the private requests while a stream
// plays: what the front DAC received stays the source up to the transfer
// after the request and is processed from that transfer on, compared with
// sox's high-pass and delay of the same samples.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "audio/band_parameters.h"
#include "audio/tests/render_requests.h"
#include "audio/wave/tests/sox_signals.h"
#include "audio/wave/tests/wave_rig.h"

namespace {

constexpr uint64_t kTransferFrames = kTransferBytes / kFrameBytes;

BOOL RequestDword(WaveRig& rig, DWORD code, DWORD value) { return Request(rig, code, &value, sizeof value); }

struct Change {
    const char* what;
    void (*apply)(WaveRig&);
    const char* soxEffect;
};

void HighPassOn(WaveRig& rig) {
    BandParameterBlock block;
    block.band[0] = {1, BAND_HIGH_PASS_2, 2000, 0, 0};
    ASSERT_TRUE(Request(rig, kSetBands, &block, sizeof block));
    ASSERT_TRUE(RequestDword(rig, kSetBandSwitch, 1));
}

void DelayOn(WaveRig& rig) {
    ASSERT_TRUE(RequestDword(rig, kSetDelay, 10));
    ASSERT_TRUE(RequestDword(rig, kSetDelaySwitch, 1));
}

class SetDuringPlayback : public testing::TestWithParam<Change> {};

TEST_P(SetDuringPlayback, ActsFromTheNextTransfer) {
    const Change& change = GetParam();
    WaveRig rig;
    ASSERT_TRUE(rig.Loaded());
    const std::vector<int16_t> samples = sox_signals::Synth({kRate, 2}, 0.5, "whitenoise sine 2000", "vol 0.5");
    Bytes source = ToBytes(samples);
    WaveClient client(true, 0, ClientFormat(kRate, 2, 16));
    ASSERT_EQ(client.Open(), MMSYSERR_NOERROR);
    // Everything queued before the DMA starts, so that no transfer runs short.
    ASSERT_EQ(client.Pause(), MMSYSERR_NOERROR);
    ASSERT_EQ(client.Submit(source.data(), AssortedSizes(static_cast<DWORD>(source.size()), kFrameBytes)), 0u);
    ASSERT_EQ(client.Restart(), MMSYSERR_NOERROR);
    const int n = rig.Running(true);
    ASSERT_GE(n, 0);
    // Four completions served, and a little beyond so that the fourth has
    // run before the request: the next transfer is the fifth.
    ASSERT_TRUE(rig.Frames(n, 4 * kTransferFrames + 16));
    change.apply(rig);
    ASSERT_TRUE(rig.PlayOut(n));

    const size_t from = kPrefillBytes + 4 * kTransferBytes;
    const Bytes& played = rig.ConverterLog(0);
    ASSERT_GE(played.size(), source.size());
    EXPECT_TRUE(std::equal(source.begin(), source.begin() + from, played.begin())) << "before the change";

    const std::vector<int16_t> tail(samples.begin() + from / 2, samples.end());
    const std::vector<int16_t> reference = sox_signals::Run({kRate, 2}, tail, change.soxEffect);
    const std::vector<int16_t> after = ToSamples(Bytes(played.begin() + from, played.begin() + source.size()));
    ASSERT_EQ(after.size(), tail.size());
    int worst = 0;
    for (size_t i = 0; i < tail.size(); ++i) worst = std::max(worst, std::abs(after[i] - reference[i]));
    EXPECT_LE(worst, 2) << "from the change on";
}

INSTANTIATE_TEST_SUITE_P(Requests, SetDuringPlayback,
                         testing::Values(Change{"HighPass", HighPassOn, "highpass 2000"},
                                         Change{"Delay", DelayOn, "delay 0.01 0.01"}),
                         [](const testing::TestParamInfo<Change>& info) { return std::string(info.param.what); });

}  // namespace
