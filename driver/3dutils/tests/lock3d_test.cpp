// Several threads building 3D streams at once, through the frame every
// newer-core builder follows: with the command buffer off they share the one
// staging buffer, with it on each writes into its own run. Every stream must
// reach the engine whole, its blocks together and in order.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "driver/3dutils/stream3d.h"
#include "driver/3dutils/tests/three_d_board.h"

namespace blitter3d_test {
namespace {

constexpr DWORD THREADS = 4;
constexpr DWORD STREAMS = 30;
constexpr DWORD SPACES[] = {0x00010000, 0x00020000, 0x00040000};
constexpr DWORD WORDS = 5;
constexpr DWORD RESERVE = 3 * 48;
constexpr auto BOUND = std::chrono::seconds(60);

// Data word k of block b of stream s of thread t, sub-register k.
DWORD Tagged(DWORD t, DWORD s, DWORD b, DWORD k) { return k << 24 | t << 16 | s << 8 | b; }

void BuildStream(DWORD t, DWORD s) {
    if (!Begin3DStream(RESERVE)) {
        ADD_FAILURE() << "no stream space";
        return;
    }
    for (DWORD b = 0; b < std::size(SPACES); ++b) {
        Emit3DSpaceHeader(SPACES[b]);
        for (DWORD k = 0; k < WORDS; ++k) Emit3DWord(Tagged(t, s, b, k));
        // Let another thread run in the middle of a build.
        std::this_thread::yield();
    }
    Submit3DStream(s % 2 == 0);
}

class StreamsApart : public ::testing::TestWithParam<bool> {};

TEST_P(StreamsApart, EveryStreamArrivesWholeAndUnmixed) {
    ThreeDBoard started(RK70, GetParam());
    ASSERT_NE(started.Device(), nullptr);
    const size_t before = started.Engine()->Blocks().size();

    std::mutex lock;
    std::condition_variable finished;
    DWORD done = 0;
    for (DWORD t = 0; t < THREADS; ++t) {
        std::thread([t, &lock, &finished, &done] {
            for (DWORD s = 0; s < STREAMS; ++s) BuildStream(t, s);
            std::lock_guard guard(lock);
            ++done;
            finished.notify_all();
        }).detach();
    }
    {
        std::unique_lock guard(lock);
        if (!finished.wait_for(guard, BOUND, [&] { return done == THREADS; })) {
            // Threads stuck on a lock cannot be joined: report and leave.
            std::fprintf(stderr, "3D stream builders did not finish within the bound: deadlock\n");
            std::_Exit(1);
        }
    }

    const auto all = started.Engine()->Blocks();
    const std::vector<sim::engine3d::SpaceBlock> blocks(all.begin() + static_cast<long>(before), all.end());
    ASSERT_EQ(blocks.size(), THREADS * STREAMS * std::size(SPACES));
    std::set<std::pair<DWORD, DWORD>> seen;
    for (size_t i = 0; i < blocks.size(); i += std::size(SPACES)) {
        SCOPED_TRACE(i);
        const DWORD first = blocks[i].words.empty() ? 0 : blocks[i].words[0];
        const DWORD t = (first >> 16) & 0xFF, s = (first >> 8) & 0xFF;
        EXPECT_TRUE(seen.insert({t, s}).second) << "stream " << t << "." << s << " arrived twice";
        for (DWORD b = 0; b < std::size(SPACES); ++b) {
            const auto& block = blocks[i + b];
            EXPECT_EQ(block.space, SPACES[b]);
            ASSERT_GE(block.words.size(), WORDS);
            for (DWORD k = 0; k < WORDS; ++k) EXPECT_EQ(block.words[k], Tagged(t, s, b, k));
            // Only padding after the data: the stream's next block header, or its end.
            for (size_t k = WORDS; k < block.words.size(); ++k) EXPECT_EQ(block.words[k], 0xCC000000u);
        }
    }
    EXPECT_EQ(seen.size(), THREADS * STREAMS);
}

INSTANTIATE_TEST_SUITE_P(Modes, StreamsApart, ::testing::Values(false, true),
                         [](const auto& info) { return std::string(info.param ? "CommandBuffer" : "Direct"); });

}  // namespace
}  // namespace blitter3d_test
