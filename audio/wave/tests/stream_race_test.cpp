// Streams opened, played and closed on several threads at once while the
// board runs and the interrupt thread completes their buffers. Built and run
// under ThreadSanitizer as well (the race label of build/tsan), where any
// unguarded access between the message threads and the interrupt thread is
// reported; under AddressSanitizer a completion reaching a closed (freed)
// stream is.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "audio/wave/tests/wave_rig.h"
#include "platform/testing/eventually.h"

namespace {

// Waits until `done` holds.
template <typename Done>
bool WaitFor(Done done) {
    return platform::testing::Eventually(done, std::chrono::microseconds(200));
}

struct Lane {
    bool output;
    UINT device;
    DWORD rate;
};

TEST(StreamRace, StreamsOpenedPlayedAndClosedOnSeveralThreadsWhileBuffersComplete) {
    WaveRig rig(0, {.spdifIn = true});
    ASSERT_TRUE(rig.Loaded());
    std::atomic<bool> stop{false};
    std::atomic<unsigned> lateCallbacks{0};
    std::atomic<unsigned> failures{0};

    std::thread board([&] {
        while (!stop) {
            if (!rig.Hda().Advance(2000)) ++failures;
            std::this_thread::yield();
        }
    });

    const Lane lanes[] = {{true, 0, 48000}, {true, 1, 44100}, {false, 0, 48000}, {false, 1, 22050}};
    std::vector<std::thread> threads;
    for (const Lane& lane : lanes)
        threads.emplace_back([&, lane] {
            for (int round = 0; round < 12; ++round) {
                const ClientFormat format(lane.rate, 2, 16);
                WaveClient client(lane.output, lane.device, format);
                if (client.Open() != MMSYSERR_NOERROR) {
                    ++failures;
                    continue;
                }
                Bytes data(4 * 3000, static_cast<BYTE>(round));
                if (client.Submit(data.data(), {3000, 3000, 3000, 3000}) != MMSYSERR_NOERROR) ++failures;
                if (!lane.output) client.Start();
                // Every other round ends early with a reset, racing the completions.
                const size_t wanted = round % 2 ? 1 : 4;
                if (!WaitFor([&] { return client.Returned().size() >= wanted; })) ++failures;
                if (round % 2) client.Reset();
                if (!WaitFor([&] { return client.Returned().size() == 4; })) ++failures;
                const size_t returned = client.Returned().size();
                if (client.Close() != MMSYSERR_NOERROR) ++failures;
                // Nothing comes back once the stream is closed.
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                if (client.Returned().size() != returned) ++lateCallbacks;
            }
        });
    for (std::thread& t : threads) t.join();
    stop = true;
    board.join();

    EXPECT_EQ(failures.load(), 0u);
    EXPECT_EQ(lateCallbacks.load(), 0u);
    EXPECT_EQ(rig.Context().openOutputs + rig.Context().openInputs, 0);
    EXPECT_TRUE(rig.Hda().Flags().empty()) << rig.Hda().Flags().front();
}

}  // namespace
