// Capture conversion fed with sox-made hardware frames (stereo 16-bit) in
// DMA-sized regions, read back from the client's headers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <vector>

#include "audio/tests/pcm_format.h"
#include "audio/wave/capture_conversion.h"
#include "sox_signals.h"

namespace {

using sox_signals::RawFormat;
using sox_signals::Samples;

constexpr DWORD kRegion = 4096;  // half of an 8 KB capture DMA buffer

// A capture stream's conversion with one client header large enough for
// everything, fed region by region.
struct CaptureRig {
    CaptureRig(DWORD model, const WAVEFORMATEX& client, DWORD headerBytes) : data(headerBytes) {
        conversion.SetBuffer(buffer.data(), static_cast<DWORD>(buffer.size()));
        conversion.SetCodecModel(model, client);
        header.lpData = data.data();
        header.dwBufferLength = headerBytes;
        EXPECT_TRUE(queue.Enqueue(&header));
    }

    // Converts the frames region by region; returns the client bytes the
    // header has received so far.
    std::vector<BYTE> Capture(const Samples& frames) {
        const auto* bytes = reinterpret_cast<const BYTE*>(frames.data());
        const DWORD total = static_cast<DWORD>(frames.size() * 2);
        for (DWORD at = 0; at < total; at += kRegion)
            conversion.ConvertTransfer(queue, bytes + at, std::min(kRegion, total - at));
        queue.CompleteBytes(0xFFFFFFFF);
        return {data.begin(), data.begin() + header.dwBytesRecorded};
    }

    std::vector<BYTE> buffer = std::vector<BYTE>(2 * kRegion);
    CCaptureConversion conversion;
    CWaveHdrQueue queue;
    std::vector<char> data;
    WAVEHDR header{};
};

Samples HardwareFrames(double seconds, const char* synth = "sine 440 whitenoise") {
    return sox_signals::Synth({48000, 2}, seconds, synth, "vol 0.6");
}

TEST(CaptureConversion, Mono8BitAt8000OnModel0KeepsEverySixthFrameFromTheSeventh) {
    const Samples hardware = HardwareFrames(0.5);
    CaptureRig rig(0, Pcm(8000, 1, 8), 1 << 16);
    const std::vector<BYTE> captured = rig.Capture(hardware);

    // sox picks the frames; the client's 8-bit rule is applied to them here.
    const std::vector<BYTE> kept = sox_signals::RunBytes({48000, 2}, hardware, "trim 6s downsample 6",
                                                         "-r 8000 -c 2 -b 16 -e signed-integer");
    std::vector<BYTE> expected;
    for (size_t i = 0; i + 3 < kept.size(); i += 4) {
        const int left = static_cast<int16_t>(kept[i] | kept[i + 1] << 8);
        const int right = static_cast<int16_t>(kept[i + 2] | kept[i + 3] << 8);
        const int sum = left + right;
        expected.push_back(sum > 32767 ? 0xFF : sum < -32768 ? 0x00 : static_cast<BYTE>(((sum >> 8) & 0xFF) ^ 0x80));
    }
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(captured, expected);
}

struct RateCase {
    DWORD model;
    DWORD clientRate;
    DWORD hardwareRate;  // what the opener runs the hardware at for this model
};

class DecimationRate : public testing::TestWithParam<RateCase> {};

// Over a whole number of decimation cycles exactly client / hardware of the
// frames are kept (on model 0, for instance, 5586 of every 6080 at 44100 Hz),
// carried across regions; the first window lacks at most the one frame the
// accumulator's start holds back.
TEST_P(DecimationRate, KeepsTheClientShareOfHardwareFrames) {
    const auto [model, clientRate, hardwareRate] = GetParam();
    const DWORD cycle = hardwareRate / std::gcd(hardwareRate, clientRate);
    const DWORD frames = cycle * std::max<DWORD>(1, 20000 / cycle);
    const uint64_t share = static_cast<uint64_t>(frames) * clientRate / hardwareRate;
    const Samples window(2 * static_cast<size_t>(frames), 1000);
    CaptureRig rig(model, Pcm(clientRate, 2, 16), 2 * frames * 4);
    const size_t first = rig.Capture(window).size() / 4;
    const size_t both = rig.Capture(window).size() / 4;
    EXPECT_GE(first + 1, share);
    EXPECT_LE(first, share);
    EXPECT_EQ(both - first, share);
}

INSTANTIATE_TEST_SUITE_P(
    Table, DecimationRate,
    testing::Values(RateCase{0, 8000, 48000}, RateCase{0, 11025, 48000}, RateCase{0, 22050, 48000},
                    RateCase{0, 44100, 48000}, RateCase{0, 48000, 48000}, RateCase{3, 8000, 48000},
                    RateCase{3, 11025, 44100}, RateCase{7, 22050, 44100}, RateCase{11, 44100, 44100},
                    RateCase{11, 48000, 48000}),
    [](const testing::TestParamInfo<RateCase>& info) {
        return "Model" + std::to_string(info.param.model) + "_" + std::to_string(info.param.clientRate) + "Hz";
    });

struct MonoSumCase {
    const char* name;
    int16_t left, right;
    int16_t mono16;
    BYTE monoU8;
};

class MonoSum : public testing::TestWithParam<MonoSumCase> {};

// Mono is the sum of both channels, clipped, not their average.
TEST_P(MonoSum, ClipsTheSumOfBothChannels) {
    const MonoSumCase& c = GetParam();
    // The first frame is held back by the decimator's start; the second counts.
    const Samples frames = {0, 0, c.left, c.right};
    CaptureRig mono16(0, Pcm(48000, 1, 16), 2);
    const std::vector<BYTE> sample16 = mono16.Capture(frames);
    ASSERT_EQ(sample16.size(), 2u);
    EXPECT_EQ(static_cast<int16_t>(sample16[0] | sample16[1] << 8), c.mono16);
    CaptureRig monoU8(0, Pcm(48000, 1, 8), 1);
    EXPECT_EQ(monoU8.Capture(frames), std::vector<BYTE>{c.monoU8});
}

INSTANTIATE_TEST_SUITE_P(Table, MonoSum,
                         testing::Values(MonoSumCase{"PositiveOverflow", 20000, 20000, 32767, 0xFF},
                                         MonoSumCase{"NegativeOverflow", -20000, -20000, -32768, 0x00},
                                         MonoSumCase{"JustInRange", 16384, 16383, 32767, 0xFF},
                                         MonoSumCase{"Opposites", 12000, -12000, 0, 0x80}),
                         [](const testing::TestParamInfo<MonoSumCase>& info) { return info.param.name; });

// The accumulator starts at half a step, which holds back the very first
// hardware frame even at one to one; every frame after it passes unchanged.
TEST(CaptureConversion, Stereo16BitAt48000PassesFramesUnchanged) {
    const Samples hardware = HardwareFrames(0.25);
    for (const DWORD model : {0u, 5u}) {
        CaptureRig rig(model, Pcm(48000, 2, 16), static_cast<DWORD>(hardware.size() * 2));
        const std::vector<BYTE> captured = rig.Capture(hardware);
        ASSERT_EQ(captured.size(), hardware.size() * 2 - 4) << "model " << model;
        EXPECT_EQ(std::memcmp(captured.data(), hardware.data() + 2, captured.size()), 0) << "model " << model;
    }
}

struct EightBitCase {
    const char* name;
    WORD channels;
    const char* soxEffects;
};

class EightBitAgreesWithSox : public testing::TestWithParam<EightBitCase> {};

// sox rounds where the capture routines truncate, so they may differ by one.
// At one to one the decimator holds back the first frame, as trim 1s does.
TEST_P(EightBitAgreesWithSox, WithinOneStep) {
    const EightBitCase& c = GetParam();
    const Samples hardware = HardwareFrames(0.5, "whitenoise sine 1000");
    CaptureRig rig(0, Pcm(48000, c.channels, 8), static_cast<DWORD>(hardware.size()));
    const std::vector<BYTE> captured = rig.Capture(hardware);
    const std::string output = "-r 48000 -c " + std::to_string(c.channels) + " -b 8 -e unsigned-integer";
    const std::vector<BYTE> reference = sox_signals::RunBytes({48000, 2}, hardware, c.soxEffects, output);
    ASSERT_EQ(captured.size(), reference.size());
    int worst = 0;
    for (size_t i = 0; i < captured.size(); ++i) worst = std::max(worst, std::abs(captured[i] - reference[i]));
    EXPECT_LE(worst, 1);
}

INSTANTIATE_TEST_SUITE_P(Layouts, EightBitAgreesWithSox,
                         testing::Values(EightBitCase{"Stereo", 2, "trim 1s"},
                                         EightBitCase{"MonoSum", 1, "trim 1s remix -m 1v1,2v1"}),
                         [](const testing::TestParamInfo<EightBitCase>& info) { return info.param.name; });

TEST(CaptureConversion, OutputWithoutAHeaderIsDropped) {
    const Samples hardware = HardwareFrames(0.1);
    const auto* bytes = reinterpret_cast<const BYTE*>(hardware.data());
    std::vector<BYTE> buffer(2 * kRegion);
    CCaptureConversion conversion;
    conversion.SetBuffer(buffer.data(), static_cast<DWORD>(buffer.size()));
    conversion.SetCodecModel(0, Pcm(48000, 2, 16));
    CWaveHdrQueue queue;

    // No header at all: the region is consumed.
    conversion.ConvertTransfer(queue, bytes, kRegion);

    // A header smaller than the region's output takes its start; the rest
    // is not kept for the next header.
    std::vector<char> small(100), next(kRegion);
    WAVEHDR first{small.data(), 100, 0, 0, 0, 0, nullptr, 0};
    ASSERT_TRUE(queue.Enqueue(&first));
    conversion.ConvertTransfer(queue, bytes + kRegion, kRegion);
    WAVEHDR second{next.data(), kRegion, 0, 0, 0, 0, nullptr, 0};
    ASSERT_TRUE(queue.Enqueue(&second));
    conversion.ConvertTransfer(queue, bytes + 2 * kRegion, kRegion);

    EXPECT_EQ(std::memcmp(small.data(), bytes + kRegion, 100), 0);
    EXPECT_EQ(std::memcmp(next.data(), bytes + 2 * kRegion, kRegion), 0);
}

}  // namespace
