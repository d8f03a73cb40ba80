// Capture through the waveform client: the board's input pin that the
// record selector reads carries a sox-made signal (stereo 16-bit at
// 48000 Hz, what the hardware captures on model 0), and the client's
// buffers hold it decimated and converted to the client's format.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "audio/codec/hd_codec.h"
#include "audio/wave/tests/sox_signals.h"
#include "audio/wave/tests/wave_rig.h"

namespace {

constexpr unsigned kSpdifInPin = 30;

class Capture : public ::testing::Test {
protected:
    explicit Capture(WaveSettings settings = {}) : rig_(0, settings) {}

    void SetUp() override {
        ASSERT_TRUE(rig_.Loaded());
        input_ = ToBytes(sox_signals::Synth({48000, 2}, 1.0, "sine 440 whitenoise", "vol 0.6"));
    }
    void Feed(BYTE pin) {
        ASSERT_NE(pin, 0);
        rig_.BoardCodec().SetPinSignal(pin, [this](uint64_t offset, BYTE* data, size_t bytes) {
            for (size_t i = 0; i < bytes; ++i) data[i] = offset + i < input_.size() ? input_[offset + i] : 0;
        });
    }
    // Captures `total` client bytes in headers of assorted sizes; what the
    // headers got, in order. The descriptor that ran in *descriptor.
    Bytes Record(UINT device, const ClientFormat& format, DWORD total, int* descriptor = nullptr) {
        WaveClient client(false, device, format);
        EXPECT_EQ(client.Open(), MMSYSERR_NOERROR);
        Bytes data(total, 0xEE);
        const std::vector<DWORD> sizes = AssortedSizes(total, format.FrameBytes());
        EXPECT_EQ(client.Submit(data.data(), sizes), MMSYSERR_NOERROR);
        EXPECT_LT(rig_.Running(false), 0) << "adding buffers does not start the DMA";
        EXPECT_EQ(client.Start(), MMSYSERR_NOERROR);
        const int n = rig_.Running(false);
        EXPECT_GE(n, 0);
        if (descriptor) *descriptor = n;
        for (int i = 0; i < 400 && client.Returned().size() < sizes.size(); ++i) EXPECT_TRUE(rig_.Hda().Advance(5000));
        EXPECT_LT(rig_.Running(false), 0) << "the DMA stops once every buffer came back";
        const std::vector<WAVEHDR*> returned = client.Returned();
        EXPECT_EQ(returned.size(), sizes.size());
        for (size_t i = 0; i < returned.size(); ++i) {
            EXPECT_EQ(returned[i], &client.Header(i));
            EXPECT_EQ(returned[i]->dwBytesRecorded, sizes[i]);
        }
        for (UINT message : client.Messages()) EXPECT_EQ(message, MM_WIM_DATA);
        EXPECT_EQ(client.Position(TIME_BYTES), total);
        EXPECT_EQ(client.Close(), MMSYSERR_NOERROR);
        return data;
    }
    Bytes InputFrom(size_t frame, size_t bytes) const {
        return {input_.begin() + static_cast<long>(4 * frame), input_.begin() + static_cast<long>(4 * frame + bytes)};
    }

    WaveRig rig_;
    Bytes input_;
};

// One to one, the decimator's start holds back the first hardware frame;
// every frame after it arrives unchanged.
TEST_F(Capture, At48000StereoSixteenBitTheBuffersHoldTheInput) {
    Feed(rig_.RecordPin());
    int n = -1;
    const Bytes captured = Record(0, ClientFormat(48000, 2, 16), 96000, &n);
    EXPECT_EQ(captured, InputFrom(1, captured.size()));
    EXPECT_EQ(rig_.Cbl(static_cast<unsigned>(n)), 8192u);
}

TEST_F(Capture, At8000StereoSixteenBitModelZeroKeepsWhatSoxDownsampleKeeps) {
    Feed(rig_.RecordPin());
    int n = -1;
    const Bytes captured = Record(0, ClientFormat(8000, 2, 16), 16000, &n);
    const Bytes reference = sox_signals::RunBytes({48000, 2}, ToSamples(input_), "trim 6s downsample 6",
                                                  "-r 8000 -c 2 -b 16 -e signed-integer");
    ASSERT_GE(reference.size(), captured.size());
    EXPECT_TRUE(std::equal(captured.begin(), captured.end(), reference.begin()));
    EXPECT_EQ(rig_.Cbl(static_cast<unsigned>(n)), 4096u) << "8000 Hz takes the base buffer";
}

struct EightBitCase {
    const char* name;
    WORD channels;
    WORD bits;
    const char* soxEffects;
    const char* soxOutput;
    int tolerance;
};

void PrintTo(const EightBitCase& c, std::ostream* out) { *out << c.name; }

class CaptureForms : public Capture, public ::testing::WithParamInterface<EightBitCase> {};

// At 8000 Hz the kept frames are sox's; mono is the clipped sum of both
// channels, and 8 bits the high byte (sox rounds where the driver
// truncates, so 8-bit forms may differ by one).
TEST_P(CaptureForms, At8000HzFollowTheConversionRules) {
    const EightBitCase& c = GetParam();
    Feed(rig_.RecordPin());
    const DWORD frame = c.channels * c.bits / 8u;
    const Bytes captured = Record(0, ClientFormat(8000, c.channels, c.bits), 4000 * frame);
    const std::string output = "-r 8000 -c " + std::to_string(c.channels) + " " + c.soxOutput;
    const Bytes reference = sox_signals::RunBytes({48000, 2}, ToSamples(input_), c.soxEffects, output);
    ASSERT_GE(reference.size(), captured.size());
    int worst = 0;
    if (c.bits == 8) {
        for (size_t i = 0; i < captured.size(); ++i) worst = std::max(worst, std::abs(captured[i] - reference[i]));
    } else {
        const std::vector<int16_t> ours = ToSamples(captured), theirs = ToSamples(reference);
        for (size_t i = 0; i < ours.size(); ++i) worst = std::max(worst, std::abs(ours[i] - theirs[i]));
    }
    EXPECT_LE(worst, c.tolerance);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CaptureForms,
    ::testing::Values(
        EightBitCase{"Stereo8Bit", 2, 8, "trim 6s downsample 6", "-b 8 -e unsigned-integer", 1},
        EightBitCase{"Mono8Bit", 1, 8, "trim 6s downsample 6 remix -m 1v1,2v1", "-b 8 -e unsigned-integer", 1},
        EightBitCase{"Mono16Bit", 1, 16, "trim 6s downsample 6 remix -m 1v1,2v1", "-b 16 -e signed-integer", 0}),
    [](const auto& info) { return std::string(info.param.name); });

struct RateCase {
    DWORD rate;
    DWORD a, b;  // B of every A hardware frames are kept
    DWORD cbl;
};

void PrintTo(const RateCase& c, std::ostream* out) { *out << c.rate << " Hz"; }

class CaptureRates : public Capture, public ::testing::WithParamInterface<RateCase> {};

// Every captured frame is an input frame, in input order, and over whole
// decimation cycles B of every A input frames are kept.
TEST_P(CaptureRates, KeepInputFramesInOrderAtTheDecimationRatio) {
    const RateCase& c = GetParam();
    Feed(rig_.RecordPin());
    constexpr DWORD kCycles = 6;
    int n = -1;
    const Bytes captured = Record(0, ClientFormat(c.rate, 2, 16), kCycles * c.b * 4, &n);
    EXPECT_EQ(rig_.Cbl(static_cast<unsigned>(n)), c.cbl);
    size_t at = 0;  // the input frame after the one matched last
    size_t keptInCycles = 0;
    for (size_t f = 0; f < captured.size() / 4; ++f) {
        while (at < input_.size() / 4 && std::memcmp(&input_[4 * at], &captured[4 * f], 4) != 0) ++at;
        ASSERT_LT(at, input_.size() / 4) << "captured frame " << f << " is no later input frame";
        if (at < kCycles * c.a) ++keptInCycles;
        ++at;
    }
    // The first cycle lacks at most the frame the decimator's start holds back.
    EXPECT_GE(keptInCycles + 1, kCycles * c.b);
    EXPECT_LE(keptInCycles, kCycles * c.b);
}

INSTANTIATE_TEST_SUITE_P(Model0, CaptureRates,
                         ::testing::Values(RateCase{11025, 6400, 1470, 4096}, RateCase{22050, 5760, 2646, 8192},
                                           RateCase{44100, 6080, 5586, 8192}),
                         [](const auto& info) { return std::to_string(info.param.rate) + "Hz"; });

class SpdifCapture : public Capture {
protected:
    SpdifCapture() : Capture({.spdifIn = true}) {}
};

// The S/PDIF input copies what arrives, without conversion.
TEST_F(SpdifCapture, CopiesTheDigitalInputUnconverted) {
    Feed(rig_.RoleNode(kSpdifInPin));
    const UINT device = rig_.Context().codec->AnalogInputCount();
    const Bytes captured = Record(device, ClientFormat(48000, 2, 16), 48000);
    EXPECT_EQ(captured, InputFrom(0, captured.size()));
}

}  // namespace
