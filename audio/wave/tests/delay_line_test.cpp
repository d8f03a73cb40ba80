// The delay line held against sox's delay effect on the same input, fed in
// chunks the way playback transfers feed it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "audio/wave/delay_line.h"
#include "platform/error.h"
#include "sox_signals.h"

namespace {

using sox_signals::RawFormat;
using sox_signals::Samples;

constexpr RawFormat kStereo48k{48000, 2};
constexpr DWORD kTenMs = 1920;  // 480 frames of 4 bytes

std::vector<BYTE> Bytes(const Samples& s) {
    std::vector<BYTE> bytes(s.size() * 2);
    std::memcpy(bytes.data(), s.data(), bytes.size());
    return bytes;
}

// Runs bytes [from, to) of `in` through the line in chunks of `chunk` bytes.
void Feed(CDelayLine& line, const std::vector<BYTE>& in, size_t from, size_t to, DWORD chunk, std::vector<BYTE>& out) {
    for (size_t at = from; at < to; at += chunk) {
        const DWORD n = static_cast<DWORD>(std::min<size_t>(chunk, to - at));
        line.Process(out.data() + at, in.data() + at, n);
    }
}

// sox's output for the input delayed by `seconds` on both channels, cut to
// the input's length (sox keeps the delayed tail as well).
std::vector<BYTE> SoxDelay(const Samples& in, const char* seconds) {
    std::vector<BYTE> out = sox_signals::RunBytes(kStereo48k, in, std::string("delay ") + seconds + " " + seconds, "");
    out.resize(in.size() * 2);
    return out;
}

class DelayLineChunks : public testing::TestWithParam<DWORD> {};

TEST_P(DelayLineChunks, EqualsSoxDelayStartingWithSilence) {
    const Samples input = sox_signals::Synth(kStereo48k, 0.25, "sine 440 whitenoise", "vol 0.5");
    const std::vector<BYTE> in = Bytes(input);
    CDelayLine line;
    ASSERT_TRUE(line.Resize(kTenMs));
    std::vector<BYTE> out(in.size(), 0xEE);
    Feed(line, in, 0, in.size(), GetParam(), out);

    EXPECT_TRUE(std::all_of(out.begin(), out.begin() + kTenMs, [](BYTE b) { return b == 0; }));
    EXPECT_EQ(out, SoxDelay(input, "0.01"));
}

INSTANTIATE_TEST_SUITE_P(Chunks, DelayLineChunks, testing::Values(4u, 1000u, 1920u, 1924u, 4096u, 7000u),
                         [](const testing::TestParamInfo<DWORD>& info) { return std::to_string(info.param) + "Bytes"; });

struct ResizeCase {
    const char* name;
    DWORD newSize;
    const char* soxSeconds;
};

class DelayLineResize : public testing::TestWithParam<ResizeCase> {};

// A new size silences the line: the output restarts with the new size of
// zeros, then the input from the resize on.
TEST_P(DelayLineResize, RestartsWithTheNewDelay) {
    const ResizeCase& c = GetParam();
    const Samples input = sox_signals::Synth(kStereo48k, 0.25, "whitenoise", "vol 0.5");
    const std::vector<BYTE> in = Bytes(input);
    const size_t at = 4096 * 5;
    CDelayLine line;
    ASSERT_TRUE(line.Resize(kTenMs));
    std::vector<BYTE> out(in.size());
    Feed(line, in, 0, at, 4096, out);
    ASSERT_TRUE(line.Resize(c.newSize));
    Feed(line, in, at, in.size(), 4096, out);

    const Samples tail(input.begin() + at / 2, input.end());
    const std::vector<BYTE> expected = SoxDelay(tail, c.soxSeconds);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), out.begin() + at));
}

INSTANTIATE_TEST_SUITE_P(Sizes, DelayLineResize,
                         testing::Values(ResizeCase{"Shorter", 960, "0.005"}, ResizeCase{"Longer", 3840, "0.02"}),
                         [](const testing::TestParamInfo<ResizeCase>& info) { return info.param.name; });

TEST(DelayLine, ResizeThatCannotBeAllocatedPassesSamplesUndelayed) {
    const Samples input = sox_signals::Synth(kStereo48k, 0.1, "whitenoise", "vol 0.5");
    const std::vector<BYTE> in = Bytes(input);
    CDelayLine line;
    ASSERT_TRUE(line.Resize(kTenMs));
    std::vector<BYTE> out(in.size());
    Feed(line, in, 0, 4096, 4096, out);

    platform::FailNthLocalAlloc(1);
    EXPECT_FALSE(line.Resize(2 * kTenMs));
    Feed(line, in, 4096, in.size(), 1000, out);
    EXPECT_TRUE(std::equal(in.begin() + 4096, in.end(), out.begin() + 4096));

    // The same request later, with memory to be had, delays again.
    ASSERT_TRUE(line.Resize(2 * kTenMs));
    Feed(line, in, 0, 2 * kTenMs, 4096, out);
    EXPECT_TRUE(std::all_of(out.begin(), out.begin() + 2 * kTenMs, [](BYTE b) { return b == 0; }));
}

}  // namespace
