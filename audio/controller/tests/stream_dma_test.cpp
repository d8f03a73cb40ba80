// Running streams on the simulated controller: what its DMA engine read or
// wrote, the completions the interrupt thread served through each stream's
// callback, the link position, and stopping, closing and tearing down.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <numeric>

#include "audio/controller/tests/controller_rig.h"
#include "platform/ddk.h"
#include "platform/threads.h"

namespace {

using namespace hda;
using sim::hda::Serve;

constexpr DWORD kBufferBytes = 4096;  // 44.1 kHz stereo 16-bit: 1024 frames, two halves of 512
constexpr uint64_t kBufferFrames = 1024;

// Gives each test a started controller and one output stream that is opened, programmed and
// filled, but not yet running. A failed ASSERT in SetUp makes gtest skip the test body, so the
// tests can rely on index_ and buffer_ being valid.
class StreamDma : public ::testing::Test {
protected:
    void SetUp() override {
        rig_.Add({});
        ASSERT_EQ(rig_.Init(), 0u);
        index_ = rig_.StartOutput(Pcm(44100, 2, 16), kBufferBytes, &log_);
        PVOID buffer = nullptr;
        DWORD size = 0;
        ASSERT_EQ(rig_.Controller().GetStreamBuffer(index_, &buffer, &size), 0u);
        buffer_ = static_cast<BYTE*>(buffer);
        pattern_.resize(size);
        // Byte i holds (7 + i) modulo 256, so the sequence wraps to 0 at byte 249 and repeats
        // every 256 bytes.
        std::iota(pattern_.begin(), pattern_.end(), BYTE{7});
        std::memcpy(buffer_, pattern_.data(), size);
    }
    // The values written to this stream's status register, oldest first. The tests read them as
    // the interrupt thread's acknowledgements.
    std::vector<DWORD> StatusWrites() { return rig_.WritesAt(StreamDescriptors::At<SDnSTS>(index_)); }

    ControllerRig rig_;
    CallbackLog log_;
    DWORD index_ = 0;
    BYTE* buffer_ = nullptr;
    std::vector<BYTE> pattern_;
};

// Plays the buffer three times without refilling it and checks the data, the callbacks, the
// acknowledgements and the clock together.
TEST_F(StreamDma, ARunningOutputIsReadCyclicallyWithOneCallbackPerHalfOnTheInterruptThread) {
    constexpr unsigned kPeriods = 3;
    const uint64_t boardBefore = platform::BoardTimeMicroseconds();
    const DWORD ticksBefore = GetTickCount();
    ASSERT_EQ(rig_.Controller().SetStreamRun(index_, 1), 0u);
    ASSERT_TRUE(rig_.Hda().AdvanceFrames(index_, kPeriods * kBufferFrames));

    std::vector<BYTE> expected;
    for (unsigned i = 0; i < kPeriods; ++i) expected.insert(expected.end(), pattern_.begin(), pattern_.end());
    EXPECT_EQ(rig_.Hda().Played(index_), expected);
    // Two halves in each of three passes make six calls.
    ASSERT_EQ(log_.calls.size(), 2 * kPeriods);
    for (const auto& call : log_.calls) {
        // The callback must not run on the test's own thread, and all calls must come from one and
        // the same thread.
        EXPECT_NE(call.threadId, GetCurrentThreadId());
        EXPECT_EQ(call.threadId, log_.calls.front().threadId);
        EXPECT_EQ(call.priority, 210);
    }
    // 0x1C covers the three status bits: completion, FIFO error and descriptor error. They are
    // cleared by writing 1, so one write per interrupt acknowledges whichever of them are set.
    EXPECT_EQ(StatusWrites(), std::vector<DWORD>(2 * kPeriods, 0x1C));
    // The board's clock saw the time the DMA took, 3072 frames at 44.1 kHz
    // (69659.9 µs), and the tick count moved with it.
    EXPECT_EQ(platform::BoardTimeMicroseconds() - boardBefore, 69660u);
    const DWORD ticks = GetTickCount() - ticksBefore;
    // 69.66 ms can cross 69 or 70 millisecond boundaries, depending on how far into a millisecond
    // the run began.
    EXPECT_TRUE(ticks == 69 || ticks == 70) << ticks;
    EXPECT_TRUE(rig_.Hda().Flags().empty());
}

// Shows that the engine takes data from the buffer as it plays it, not ahead of time. A refill
// written too early is therefore heard, and tests can detect it in Played.
TEST_F(StreamDma, ARefillThatOverwritesUnplayedDataShowsInWhatWasPlayed) {
    ASSERT_EQ(rig_.Controller().SetStreamRun(index_, 1), 0u);
    ASSERT_TRUE(rig_.Hda().AdvanceFrames(index_, 256));  // a quarter: the first half is still playing
    // Overwrites bytes 0 to 2047, of which the engine has already read the first 1024. The next
    // 256 frames read bytes 1024 to 2047 and so return 0xEE.
    std::memset(buffer_, 0xEE, kBufferBytes / 2);
    ASSERT_TRUE(rig_.Hda().AdvanceFrames(index_, 256));
    const std::vector<BYTE>& played = rig_.Hda().Played(index_);
    ASSERT_EQ(played.size(), kBufferBytes / 2);
    EXPECT_TRUE(std::equal(played.begin(), played.begin() + 1024, pattern_.begin()));
    EXPECT_EQ(std::vector<BYTE>(played.begin() + 1024, played.end()), std::vector<BYTE>(1024, 0xEE));
}

TEST_F(StreamDma, TheLinkPositionComesInWholeFramesAndWrapsAtTheBufferEnd) {
    ASSERT_EQ(rig_.Controller().SetStreamRun(index_, 1), 0u);
    const DWORD lpib = StreamDescriptors::At<SDnLPIB>(index_);
    // 44.1 kHz stereo 16-bit moves 0.1764 bytes per microsecond: 5817 µs
    // leave the engine in the middle of a frame.
    ASSERT_TRUE(rig_.Hda().Advance(5817));
    const DWORD raw = rig_.Hda().Registers().Peek(lpib);
    // Guards the test itself: 5817 * 0.1764 is about 1026 bytes, 2 past a frame boundary. On a
    // whole frame, the rounding down to 1024 checked below would prove nothing.
    ASSERT_NE(raw % 4, 0u);
    DWORD position = 0;
    ASSERT_EQ(rig_.Controller().GetLinkPosition(index_, &position), 0u);
    EXPECT_EQ(position, raw - raw % 4);

    // 1024 frames are 4096 bytes, exactly one trip round the buffer, so the position wraps and
    // comes back to the same value.
    ASSERT_TRUE(rig_.Hda().AdvanceFrames(index_, kBufferFrames));
    ASSERT_EQ(rig_.Controller().GetLinkPosition(index_, &position), 0u);
    EXPECT_EQ(position, raw - raw % 4) << "one whole buffer later the position is where it was";
}

// The stream is not running here, so the injected error is the only status bit raised. The
// interrupt thread must clear it without reporting a finished half to the callback.
TEST_F(StreamDma, AFifoErrorAloneIsAcknowledgedWithoutACallback) {
    rig_.Hda().InjectFifoError(index_);
    ASSERT_TRUE(rig_.Board().WaitInterruptsServiced(rig_.Hda().Config().irq));
    EXPECT_TRUE(log_.calls.empty());
    EXPECT_EQ(StatusWrites(), std::vector<DWORD>{0x1C});
    EXPECT_EQ(rig_.Hda().Registers().Peek(StreamDescriptors::At<SDnSTS>(index_)) & 0x1C, 0u);
    EXPECT_FALSE(rig_.Hda().InterruptLine());
}

// A completion is a status bit, not a counter. A callback may therefore stand for more than one
// finished half, and its user cannot count halves by counting calls.
TEST_F(StreamDma, ACompletionServedLateGivesOneCallback) {
    ASSERT_EQ(rig_.Controller().SetStreamRun(index_, 1), 0u);
    // Both halves complete while the interrupt thread is held back: one
    // status bit, one interrupt, one callback.
    ASSERT_TRUE(rig_.Hda().AdvanceFrames(index_, kBufferFrames, Serve::Late));
    // Serve::Late lets the advance return before the interrupt thread has run, so the calls can be
    // counted only after this wait.
    ASSERT_TRUE(rig_.Board().WaitInterruptsServiced(rig_.Hda().Config().irq));
    EXPECT_EQ(log_.calls.size(), 1u);
}

// Removes the callback while the stream runs. The interrupt thread must go on clearing the status,
// or the level line would stay up.
TEST_F(StreamDma, WithoutACallbackCompletionsAreStillAcknowledged) {
    ASSERT_EQ(rig_.Controller().SetStreamRun(index_, 1), 0u);
    ASSERT_TRUE(rig_.Hda().AdvanceFrames(index_, kBufferFrames / 2));
    ASSERT_EQ(rig_.Controller().SetStreamCallback(index_, nullptr, nullptr), 0u);
    ASSERT_TRUE(rig_.Hda().AdvanceFrames(index_, 2 * kBufferFrames));
    EXPECT_EQ(log_.calls.size(), 1u);
    // One half with the callback and four without it, from two passes of the buffer, make five
    // acknowledgements but only the one call counted above.
    EXPECT_EQ(StatusWrites().size(), 5u);
    EXPECT_FALSE(rig_.Hda().InterruptLine());
}

TEST_F(StreamDma, StoppingHaltsTheEngineAndClosingGivesBackTagAndBuffers) {
    ASSERT_EQ(rig_.Controller().SetStreamRun(index_, 1), 0u);
    ASSERT_TRUE(rig_.Hda().AdvanceFrames(index_, 100));
    ASSERT_EQ(rig_.Controller().SetStreamRun(index_, 0), 0u);
    EXPECT_FALSE(rig_.Hda().StreamRunning(index_));
    const size_t played = rig_.Hda().Played(index_).size();
    // 50000 µs would be 2205 frames at 44.1 kHz, more than two passes of the buffer, so an engine
    // still running would certainly have played more.
    ASSERT_TRUE(rig_.Hda().Advance(50000));
    EXPECT_EQ(rig_.Hda().Played(index_).size(), played);

    // One common buffer holds the rings and the open stream accounts for the other two. Closing
    // must return those two and leave the rings in place.
    EXPECT_EQ(platform::LiveCommonBuffers(), 3u);
    ASSERT_EQ(rig_.Controller().CloseStream(index_), 0u);
    EXPECT_EQ(platform::LiveCommonBuffers(), 1u);
    EXPECT_EQ(rig_.Controller().CloseStream(index_), 0u) << "a second close does nothing";
    EXPECT_EQ(platform::LiveCommonBuffers(), 1u);
    // The reopened stream must get the same slot and carry tag 1, so repeated opening and closing
    // does not use up slots or tags.
    const DWORD again = rig_.StartOutput(Pcm(48000, 2, 16), kBufferBytes, nullptr);
    EXPECT_EQ(again, index_);
    EXPECT_EQ(SDnCTL2::STRM::Get(static_cast<BYTE>(rig_.Hda().Registers().Peek(StreamDescriptors::At<SDnCTL2>(again)))),
              1);
}

// Opens an input stream beside the fixture's idle output stream, so the test also shows that a
// completion reaches only the callback of the stream it belongs to.
TEST_F(StreamDma, AnInputStreamReceivesWhatTheInputModelDelivers) {
    WAVEFORMATEX format = Pcm(48000, 2, 16);
    DWORD index = 0, fifo = 0;
    WORD word = 0;
    BYTE tag = 0;
    ASSERT_EQ(rig_.Controller().OpenInputStream(&format, &index, &word), 0u);
    ASSERT_EQ(rig_.Controller().AllocateStreamBuffer(index, kBufferBytes, &tag, &fifo), 0u);
    CallbackLog inputLog;
    ASSERT_EQ(rig_.Controller().SetStreamCallback(index, CallbackLog::Record, &inputLog), 0u);
    ASSERT_EQ(rig_.Controller().ProgramStream(index), 0u);
    rig_.Hda().SetInputModel(index, [](uint64_t offset, BYTE* data, size_t bytes) {
        // The value depends on the byte's position in the stream: byte 100 is 300 modulo 256 = 44.
        // Data that is shifted, missing or stored twice therefore shows up in the comparison.
        for (size_t i = 0; i < bytes; ++i) data[i] = static_cast<BYTE>((offset + i) * 3);
    });
    PVOID buffer = nullptr;
    DWORD size = 0;
    ASSERT_EQ(rig_.Controller().GetStreamBuffer(index, &buffer, &size), 0u);
    ASSERT_EQ(rig_.Controller().SetStreamRun(index, 1), 0u);
    ASSERT_TRUE(rig_.Hda().AdvanceFrames(index, 512));
    EXPECT_EQ(inputLog.calls.size(), 1u);
    EXPECT_TRUE(log_.calls.empty()) << "the idle output stream completed nothing";
    const BYTE* captured = static_cast<const BYTE*>(buffer);
    // 512 frames are 2048 bytes, so the engine has filled just the first half, and checking
    // further would read bytes it has not delivered yet.
    for (DWORD i = 0; i < size / 2; ++i) ASSERT_EQ(captured[i], static_cast<BYTE>(i * 3)) << "byte " << i;
}

// Stops and closes the stream, then deletes the controller and checks that the thread, the handler
// and the ring buffer are all gone.
TEST_F(StreamDma, TheDestructorEndsTheInterruptThreadPromptly) {
    ASSERT_EQ(rig_.Controller().SetStreamRun(index_, 1), 0u);
    ASSERT_TRUE(rig_.Hda().AdvanceFrames(index_, kBufferFrames));
    // The single running thread is the interrupt thread, so the count of 0 after the controller is
    // deleted means that this thread has ended.
    ASSERT_EQ(platform::RunningThreadCount(), 1u);
    ASSERT_EQ(rig_.Controller().SetStreamRun(index_, 0), 0u);
    ASSERT_EQ(rig_.Controller().CloseStream(index_), 0u);
    const auto start = std::chrono::steady_clock::now();
    rig_.DestroyController();
    // Uses the real clock, since the wait for the thread to end takes real time that the simulated
    // clock does not measure.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_EQ(platform::RunningThreadCount(), 0u);
    EXPECT_EQ(platform::LoadedIntChainHandlers(), 0u);
    EXPECT_EQ(platform::LiveCommonBuffers(), 0u);
}

}  // namespace
