// A control panel alternating two whole band blocks and two delays through
// the private requests while the interrupt thread fills the playback buffer.
// Each transfer must have worked with one reading of the settings: what the
// front DAC received for it equals the render filters and delay line run with
// one of the blocks and one of the delays, carried on from the transfers
// before, never a mix. Built and run under ThreadSanitizer as well (the race
// label of build/tsan), where an unguarded read of the settings is reported.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <optional>
#include <set>
#include <thread>
#include <vector>

#include "audio/band_parameters.h"
#include "audio/tests/pcm_format.h"
#include "audio/tests/render_requests.h"
#include "audio/wave/render_filters.h"
#include "audio/wave/tests/wave_rig.h"

namespace {

constexpr DWORD kDelayMs[2] = {5, 10};

// Two blocks that differ in every band.
BandParameterBlock Block(int which) {
    BandParameterBlock block;
    for (int b = 0; b < kBandCount; ++b)
        block.band[b] = {1, BAND_PEAK, 300 + 1500 * b + 400 * which, 200 + 100 * which, which ? -6 : 6};
    return block;
}

// A noise source the test can recreate: a fixed pseudo-random sequence.
Bytes Noise(size_t bytes) {
    Bytes data(bytes);
    uint32_t state = 12345;
    for (size_t i = 0; i < bytes; i += 2) {
        state = state * 1664525u + 1013904223u;
        const int16_t sample = static_cast<int16_t>(static_cast<int32_t>(state >> 16) / 4);
        std::memcpy(&data[i], &sample, 2);
    }
    return data;
}

// The playback path's processing as the wave code builds it: the delay line
// (silent for its length after every change of length), then the band
// filters over each transfer's bytes, their state carried from transfer to
// transfer. The filters cannot be copied, so a candidate runs on filters
// replayed over the transfers before it.
class Reference {
public:
    explicit Reference(const Bytes& source, DWORD delayBytes) : source_(source), delayBytes_(delayBytes) {}

    // What a transfer of `length` bytes at stream offset `at` gives with
    // this block and delay.
    Bytes Candidate(size_t at, size_t length, int block, DWORD delay, size_t* start) const {
        *start = delay == delayBytes_ ? delayStart_ : at;
        Bytes out(length);
        for (size_t i = 0; i < length; ++i) {
            const size_t q = at + i;
            out[i] = q - *start < delay ? 0 : source_[q - delay];
        }
        CRenderFilters filters;
        filters.SetFormat(Pcm(kRate, 2, 16));
        for (const Step& step : history_) {
            Bytes replay = step.delayed;
            filters.LoadBands(Block(step.block));
            filters.Process(replay.data(), static_cast<DWORD>(replay.size()));
        }
        Bytes delayed = out;
        filters.LoadBands(Block(block));
        filters.Process(out.data(), static_cast<DWORD>(out.size()));
        lastDelayed_ = std::move(delayed);
        return out;
    }
    // Takes the last candidate as what the transfer did.
    void Accept(int block, DWORD delay, size_t start) {
        history_.push_back({block, std::move(lastDelayed_)});
        delayBytes_ = delay;
        delayStart_ = start;
    }

private:
    struct Step {
        int block;
        Bytes delayed;
    };
    const Bytes& source_;
    DWORD delayBytes_;
    size_t delayStart_ = 0;  // stream offset where the current delay began
    std::vector<Step> history_;
    mutable Bytes lastDelayed_;
};

TEST(RenderSettingsRace, EachTransferUsesOneWholeBlockAndOneDelay) {
    WaveRig rig;
    ASSERT_TRUE(rig.Loaded());
    const BandParameterBlock blocks[2] = {Block(0), Block(1)};
    auto delayOf = [](DWORD ms) { return kRate / 1000 * kFrameBytes * ms; };
    DWORD one = 1;
    ASSERT_TRUE(Request(rig, kSetBands, &blocks[0], sizeof blocks[0]));
    ASSERT_TRUE(Request(rig, kSetDelay, &kDelayMs[0], sizeof(DWORD)));
    ASSERT_TRUE(Request(rig, kSetBandSwitch, &one, sizeof one));
    ASSERT_TRUE(Request(rig, kSetDelaySwitch, &one, sizeof one));

    Bytes source = Noise(kRate * kFrameBytes / 2);  // half a second
    WaveClient client(true, 0, ClientFormat(kRate, 2, 16));
    ASSERT_EQ(client.Open(), MMSYSERR_NOERROR);
    // Everything queued before the DMA starts, so that no transfer runs short.
    ASSERT_EQ(client.Pause(), MMSYSERR_NOERROR);
    ASSERT_EQ(client.Submit(source.data(), std::vector<DWORD>(source.size() / 3200, 3200)), 0u);
    ASSERT_EQ(client.Restart(), MMSYSERR_NOERROR);
    const int n = rig.Running(true);
    ASSERT_GE(n, 0);

    std::atomic<bool> stop{false};
    std::atomic<unsigned> failed{0};
    std::thread panel([&] {
        for (unsigned i = 0; !stop; ++i) {
            if (!Request(rig, kSetBands, &blocks[i % 2], sizeof blocks[0])) ++failed;
            if (!Request(rig, kSetDelay, &kDelayMs[(i / 2) % 2], sizeof(DWORD))) ++failed;
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
    });
    const bool done = rig.PlayOut(n);
    stop = true;
    panel.join();
    ASSERT_TRUE(done);
    EXPECT_EQ(failed.load(), 0u);

    // Walk the transfers in order, finding for each the settings it matches;
    // the previous transfer's are tried first.
    const Bytes& log = rig.ConverterLog(0);
    Reference reference(source, delayOf(kDelayMs[0]));
    std::pair<int, DWORD> last{0, kDelayMs[0]};
    std::set<std::pair<int, DWORD>> seen;
    size_t at = 0;
    for (size_t length = kPrefillBytes; at + length + delayOf(10) <= source.size(); at += length, length = kTransferBytes) {
        ASSERT_LE(at + length, log.size());
        const Bytes played(log.begin() + at, log.begin() + at + length);
        std::vector<std::pair<int, DWORD>> candidates{last};
        for (int block = 0; block < 2; ++block)
            for (DWORD ms : kDelayMs)
                if (std::pair{block, ms} != last) candidates.push_back({block, ms});
        std::optional<std::pair<int, DWORD>> match;
        for (const auto& [block, ms] : candidates) {
            size_t start = 0;
            if (reference.Candidate(at, length, block, delayOf(ms), &start) != played) continue;
            reference.Accept(block, delayOf(ms), start);
            match = {block, ms};
            break;
        }
        ASSERT_TRUE(match) << "the transfer at byte " << at << " matches no single block and delay";
        seen.insert(*match);
        last = *match;
    }
    // The panel did change the settings while the stream played.
    EXPECT_GT(seen.size(), 1u);
}

}  // namespace
