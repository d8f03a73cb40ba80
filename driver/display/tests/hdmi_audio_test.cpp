// The integrated HDMI's audio clock on the simulated board: the sample rate
// the monitor regenerates from N and CTS, fs = f_TMDS x N / (128 x CTS), for
// each HD Audio rate on each format's clock, over windows of board time; the
// values the start writes; the CTS dither; a format change; the thread's
// start and end, also while it waits for the display-engine lock; and the
// audio format words and clocks that give no rate.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <future>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "driver/core/register_access.h"
#include "driver/display/display_lock.h"
#include "driver/display/hdmi.h"
#include "driver/display/tests/hdmi_board.h"
#include "driver/display/tests/output_board.h"
#include "platform/registry.h"
#include "platform/threads.h"
#include "sim/outputs/register_race_watch.h"

namespace output_test {
namespace {

using hdmi_test::HdmiSinkEdid;
using hdmi_test::RowOf;
using hdmi_test::UseMode;

constexpr uint64_t STEP_US = 20000;  // one thread period of board time
constexpr uint64_t WINDOW_US = 50 * STEP_US;

// HD Audio stream format words (bits/channels 0x11: 16 bits, stereo).
struct Rate {
    const char* name;
    DWORD word;
    DWORD hz;
};
constexpr Rate RATES[] = {
    {"R32k", 0x0A11, 32000},   {"R44k1", 0x4011, 44100},  {"R48k", 0x0011, 48000},   {"R88k2", 0x4811, 88200},
    {"R96k", 0x0811, 96000},   {"R176k4", 0x5811, 176400}, {"R192k", 0x1811, 192000},
};
// The formats whose clocks the audio runs on, with the desktop mode that fills each.
struct Clock {
    const char* name;
    DWORD format;
    DWORD width, height;
};
constexpr Clock CLOCKS[] = {
    {"F25m175", 0, 640, 480}, {"F27m027", 1, 720, 480}, {"F74m25", 4, 1280, 720},
    {"F74m481", 2, 1280, 720}, {"F148m5", 3, 1920, 1080},
};

// Waits in real time, bounded, without touching the board's clock.
template <typename Done>
bool WaitFor(Done done, std::chrono::seconds limit = std::chrono::seconds(60)) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// The integrated HDMI of an RK80 on board time: every Sleep moves the board's
// clock at once, so the audio clock thread steps exactly 20 ms of board time
// apart and the monitor's windows are exact.
class AudioBoard {
public:
    AudioBoard() : board_(display_test::RK80) {
        rig_ = hdmi_test::AttachIntegrated(board_.Board(), HdmiSinkEdid());
        InitCrt();
        InitHdmi();
        platform::SetBoardTimeMode(true);
    }
    ~AudioBoard() {
        PowerOffOutputDevices(ALL_OUTPUTS);
        platform::SetBoardTimeMode(false);
    }
    void Show(DWORD format, DWORD width, DWORD height) {
        platform::SetRegistryDword(kDriverKey, u"InternalHDMIModeIndex", format);
        UseMode(RowOf(width, height));
        DetectOutputDevices(HDMI_BIT);
        SetHdmiInfo();
        ConnectedDevices |= CRT_BIT;
        SupportedDevices |= CRT_BIT;
        SetActiveOutputDevices(HDMI_BIT);
    }
    // Board time once the thread has run the given steps from now.
    uint64_t RunSteps(uint64_t steps) {
        const uint64_t until = platform::BoardTimeMicroseconds() + steps * STEP_US;
        EXPECT_TRUE(WaitFor([&] { return platform::BoardTimeMicroseconds() >= until; }))
            << "the audio clock thread stopped stepping";
        return until;
    }
    sim::outputs::HdmiMonitor& Monitor() { return *rig_.monitor; }
    sim::outputs::IntegratedHdmiEncoder& Encoder() { return *rig_.encoder; }
    OutputBoard& Board() { return board_; }

private:
    OutputBoard board_;
    hdmi_test::IntegratedRig rig_;
};

struct RegenerationCase {
    Rate rate;
    Clock clock;
};
void PrintTo(const RegenerationCase& c, std::ostream* os) { *os << c.rate.name << c.clock.name; }

std::vector<RegenerationCase> RegenerationCases() {
    std::vector<RegenerationCase> cases;
    for (const Clock& c : CLOCKS)
        for (const Rate& r : RATES) cases.push_back({r, c});
    return cases;
}

class AudioRegeneration : public ::testing::TestWithParam<RegenerationCase> {};

TEST_P(AudioRegeneration, MonitorRegeneratesTheRateWithinOnePpmOverTwentyWindows) {
    const RegenerationCase& c = GetParam();
    AudioBoard board;
    board.Encoder().SetAudioFormat(c.rate.word);
    board.Show(c.clock.format, c.clock.width, c.clock.height);
    ASSERT_TRUE(board.Monitor().Received().has_value());
    // The thread's first step follows the pipe's PLL clock and starts the
    // first window of its dither; the windows are those of the thread.
    board.RunSteps(20 * 50 + 2);
    const auto values = board.Encoder().ClockValues();
    ASSERT_GE(values.size(), 2u);
    const uint64_t from = values[1].atMicroseconds;

    const double rate = c.rate.hz;
    double worst = 0;
    for (unsigned w = 0; w < 20; ++w) {
        const double got = board.Monitor().RegeneratedRate(from + w * WINDOW_US, from + (w + 1) * WINDOW_US);
        worst = std::max(worst, std::abs(got - rate) / rate * 1e6);
    }
    const double all = board.Monitor().RegeneratedRate(from, from + 20 * WINDOW_US);
    EXPECT_LE(std::abs(all - rate) / rate * 1e6, 1.0) << "regenerated " << all << " Hz";
    // A window sends CTS + 1 in whole steps of 50, so where one step is worth
    // more than 2 ppm (a CTS below 10000: 176.4 kHz and up on the slowest
    // clocks) a window may miss by up to that step.
    const double cts = board.Encoder().TmdsClockHz() * 6144 / (128.0 * rate);
    EXPECT_LE(worst, std::max(2.0, 1e6 / (50 * cts))) << "worst single window, ppm";
    EXPECT_EQ(board.Encoder().ClockValues().back().n, 6144u);
}

INSTANTIATE_TEST_SUITE_P(RatesOnClocks, AudioRegeneration, ::testing::ValuesIn(RegenerationCases()),
                         [](const auto& info) {
                             return std::string(info.param.rate.name) + info.param.clock.name;
                         });

// The start writes N and CTS from the format's own clock.
TEST(AudioStart, FortyEightKilohertzOn148m5GivesN6144AndCts148500) {
    AudioBoard board;
    board.Encoder().SetAudioFormat(0x0011);
    board.Show(3, 1920, 1080);
    const auto values = board.Encoder().ClockValues();
    ASSERT_FALSE(values.empty());
    EXPECT_EQ(values.front().n, 6144u);
    EXPECT_EQ(values.front().cts, 148500u);
    // 0xC294 carries the same CTS with its send flags.
    EXPECT_EQ(board.Board().Board().Mmio().Peek(0xC294) & 0x0FFFFF00, values.back().cts << 8);
    EXPECT_EQ(board.Board().Board().Mmio().Peek(0xC294) & 0x100000C0, 0x100000C0u);
}

// 44.1 kHz on 27.027 MHz: CTS 29417 and 142 thousandths. Each window of 50
// steps sends CTS + 1 while 20 x step is below the thousandths less the error
// carried from the window before: 8 steps in the first window, 7 or 8 later.
TEST(CtsDither, SpreadsTheFractionOverEachWindow) {
    OutputBoard board(display_test::RK80);
    SetAudioNCts(44100, 27027000);
    AudioClockStateRecord state{};
    const uint64_t exact = uint64_t{27027000} * 6144 * 1000 / (128 * 44100);
    state.cts = static_cast<DWORD>(exact / 1000);
    state.thousandths = static_cast<DWORD>(exact % 1000);
    ASSERT_EQ(state.cts, 29417u);
    ASSERT_EQ(state.thousandths, 142u);
    auto cts = [&] {
        const sim::RegisterWindow& mmio = board.Board().Mmio();
        return (mmio.Peek(0xC29C) & 0xFF) << 12 | mmio.Peek(0xC298) >> 20;
    };
    unsigned total = 0;
    for (unsigned window = 0; window < 20; ++window) {
        unsigned high = 0;
        for (unsigned step = 0; step < 50; ++step) {
            DitherCts(&state);
            EXPECT_TRUE(cts() == 29417 || cts() == 29418) << cts();
            EXPECT_EQ((board.Board().Mmio().Peek(0xC294) >> 8) & 0xFFFFF, cts());
            high += cts() == 29418;
        }
        if (window == 0) {
            EXPECT_EQ(high, 8u);
        } else {
            EXPECT_TRUE(high == 7 || high == 8) << "window " << window << ": " << high;
        }
        total += high;
    }
    // 0.142 of 1000 steps, to the step.
    EXPECT_NEAR(total, 142, 1);
}

// The thread follows a new stream format at its next step.
TEST(AudioClockThread, FollowsAFormatChangeWithinOnePeriod) {
    AudioBoard board;
    board.Encoder().SetAudioFormat(0x4011);
    board.Show(4, 1280, 720);
    board.RunSteps(5);
    const size_t before = board.Encoder().ClockValues().size();

    board.Encoder().SetAudioFormat(0x0011);
    const uint64_t changed = board.Encoder().AudioFormatSetAt();
    board.RunSteps(3);

    const auto values = board.Encoder().ClockValues();
    const double want = board.Encoder().TmdsClockHz() * 6144 / (128.0 * 48000);
    size_t first = before;
    while (first < values.size() && std::abs(values[first].cts - want) > 1.5) ++first;
    ASSERT_LT(first, values.size()) << "CTS never followed 48 kHz";
    EXPECT_LE(values[first].atMicroseconds - changed, STEP_US);
}

// The thread starts with the first enable at the creator's priority; a second
// enable starts no second thread; the disable ends it, waiting for its end,
// and a second disable does not wait.
TEST(AudioClockThread, OneThreadFromTheFirstEnableToTheDisable) {
    AudioBoard board;
    const unsigned threads = platform::RunningThreadCount();
    CeSetThreadPriority(GetCurrentThread(), 100);
    board.Encoder().SetAudioFormat(0x0011);
    board.Show(0, 640, 480);
    ASSERT_NE(HdmiAudioThread, nullptr);
    EXPECT_EQ(CeGetThreadPriority(HdmiAudioThread), 100);
    EXPECT_EQ(platform::RunningThreadCount(), threads + 1);
    const HANDLE first = HdmiAudioThread;

    EnableHdmi(HDMI_BIT);

    EXPECT_EQ(HdmiAudioThread, first);
    EXPECT_EQ(platform::RunningThreadCount(), threads + 1);
    board.RunSteps(3);
    EXPECT_NE(AudioClockState.rate, 0u);

    DisableHdmi(HDMI_BIT);

    EXPECT_EQ(HdmiAudioThread, nullptr);
    EXPECT_EQ(platform::RunningThreadCount(), threads);
    EXPECT_EQ(AudioClockState.rate, 0u);
    EXPECT_EQ(AudioClockState.cts, 0u);
    const uint64_t before = platform::BoardTimeMicroseconds();
    DisableHdmi(HDMI_BIT);
    EXPECT_EQ(platform::BoardTimeMicroseconds(), before) << "the second disable waited";
    CeSetThreadPriority(GetCurrentThread(), CE_THREAD_PRIO_256_NORMAL);
}

// An output switch holds the display-engine lock while it disables the
// output and waits for the thread's end; the thread, waiting for the lock
// for its next step, sees the request and ends.
TEST(AudioClockThread, DisableWhileTheThreadWaitsForTheLockEnds) {
    AudioBoard board;
    board.Encoder().SetAudioFormat(0x0011);
    board.Show(0, 640, 480);
    ASSERT_NE(HdmiAudioThread, nullptr);
    auto done = std::async(std::launch::async, [] {
        DisplayEngineLock hold;
        // While the lock is held the thread's tries move board time on.
        const uint64_t start = platform::BoardTimeMicroseconds();
        WaitFor([&] { return platform::BoardTimeMicroseconds() > start + 5 * STEP_US; });
        DisableHdmi(HDMI_BIT);
    });
    if (done.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        ADD_FAILURE() << "the disable and the audio clock thread wait for each other";
        std::_Exit(1);
    }
    EXPECT_EQ(HdmiAudioThread, nullptr);
}

// Mode sets on another thread against the audio clock thread: both write
// CRFD and the encoder's CTS register by read-modify-write; under the
// display-engine lock neither loses the other's update.
TEST(AudioClockThread, ModeSetsOnAnotherThreadLoseNoUpdate) {
    OutputBoard board(display_test::RK80);
    auto& watch = board.Board().Attach<sim::outputs::RegisterRaceWatch>(
        board.Board(), std::vector<DWORD>{0xC280, 0xC294, 0xC298, 0xC29C, 0xC424, 0xC4D4, 0xC740});
    const hdmi_test::IntegratedRig rig = hdmi_test::AttachIntegrated(board.Board(), HdmiSinkEdid());
    rig.encoder->SetAudioFormat(0x0011);
    InitCrt();
    InitHdmi();
    platform::SetClockSpeedup(1000);  // a thread step every 20 microseconds
    UseMode(RowOf(640, 480));
    DetectOutputDevices(HDMI_BIT);
    SetHdmiInfo();
    SetActiveOutputDevices(HDMI_BIT);
    ASSERT_NE(HdmiAudioThread, nullptr);

    std::thread modes([] {
        for (int i = 0; i < 300; ++i) {
            SetOutputModes(HDMI_BIT);
            DisplayEngineLock hold;
            WriteRegMask(0xFD, static_cast<BYTE>(i & 1 ? 0x01 : 0x00), 0x01);
            StartHdmiAudio(HDMI_BIT);
        }
    });
    modes.join();
    SetActiveOutputDevices(CRT_BIT);
    platform::SetClockSpeedup(1);

    const auto lost = watch.LostUpdates();
    EXPECT_TRUE(lost.empty()) << lost.size() << " lost, first " << lost.front().file << std::hex << " "
                              << lost.front().index;
    EXPECT_GE(watch.ThreadsSeen(), 2u);
}

// Format words with multiplier and divisor fields of 0 and 7: 0 is x1 and /1,
// a divisor of 7 is /8, and a multiplier of 7 (reserved) leaves the base rate.
struct FormatWordCase {
    const char* name;
    DWORD word;
    DWORD hz;
};
void PrintTo(const FormatWordCase& c, std::ostream* os) { *os << c.name; }
const FormatWordCase FormatWordCases[] = {
    {"Base48k", 0x0000, 48000},       {"Base44k1", 0x4000, 44100},   {"DivisorSeven", 0x0700, 6000},
    {"MultiplierSeven", 0x3800, 48000}, {"BothSeven44k1", 0x7F00, 5512}, {"TimesFour", 0x1800, 192000},
};

class AudioFormatWord : public ::testing::TestWithParam<FormatWordCase> {};

TEST_P(AudioFormatWord, GivesTheHdAudioRateAndItsCts) {
    const FormatWordCase& c = GetParam();
    AudioBoard board;
    board.Encoder().SetAudioFormat(c.word);
    EXPECT_EQ(AudioSampleRate(), c.hz);
    EXPECT_EQ(board.Board().Board().Mmio().Peek(0xC4D4) >> 24, 0x01u);
    board.Show(0, 640, 480);
    board.RunSteps(3);
    const double want = board.Encoder().TmdsClockHz() * 6144 / (128.0 * c.hz);
    EXPECT_NEAR(board.Encoder().ClockValues().back().cts, want, 1.5);
}

INSTANTIATE_TEST_SUITE_P(Words, AudioFormatWord, ::testing::ValuesIn(FormatWordCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A rate or a clock of 0 leaves the audio registers as they are, also when
// the encoder's pipe has a PLL word without M.
TEST(AudioClockValues, ZeroRateOrClockWritesNothing) {
    AudioBoard board;
    board.Encoder().SetAudioFormat(0x0011);
    board.Show(0, 640, 480);
    board.RunSteps(3);
    sim::RegisterWindow& mmio = board.Board().Board().Mmio();
    const DWORD clockHz = AudioClockState.clockHz;
    const DWORD cts = AudioClockState.cts;
    ASSERT_NE(clockHz, 0u);
    {
        DisplayEngineLock hold;
        mmio.Log().Clear();
        SetAudioNCts(48000, 0);
        SetAudioNCts(0, 25175000);
        SetAudioClockRatios(48000, 0);
        SetAudioClockRatios(0, 25175000);
        EXPECT_EQ(mmio.Log().Size(), 0u);
        // The encoder's pipe (IGA2) without M in its PLL word: no clock.
        board.Board().Sr().Set(0x4C, board.Board().Sr().Get(0x4C) & 0x80);
    }
    board.RunSteps(5);
    // The thread keeps the clock it had and goes on dithering its CTS.
    EXPECT_EQ(AudioClockState.clockHz, clockHz);
    for (DWORD offset : {0xC400u, 0xC404u, 0xC410u, 0xC414u, 0xC424u}) EXPECT_TRUE(mmio.Log().At(offset).empty());
    const DWORD last = board.Encoder().ClockValues().back().cts;
    EXPECT_TRUE(last == cts || last == cts + 1) << last;
}

}  // namespace
}  // namespace output_test
