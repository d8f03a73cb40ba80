// One transfer is 4096 bytes of the DMA buffer: 1024 stereo 16-bit frames at
// 48000 Hz, 21.3 ms of sound. Each benchmark does what a completion does with
// it and reports "realtime", the seconds of sound handled per second, so the
// margin the interrupt thread has is that multiple.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "audio/tests/pcm_format.h"
#include "audio/wave/capture_conversion.h"
#include "audio/wave/delay_line.h"
#include "audio/wave/render_filters.h"

namespace {

constexpr DWORD kTransfer = 4096;
constexpr DWORD kFrames = kTransfer / 4;
constexpr double kRate = 48000;

std::vector<BYTE> Tone() {
    std::vector<BYTE> bytes(kTransfer);
    for (DWORD n = 0; n < kTransfer / 2; ++n) {
        const auto s = static_cast<SHORT>(12000 * std::sin(n * 0.037));
        std::memcpy(&bytes[2 * n], &s, 2);
    }
    return bytes;
}

void RealTime(benchmark::State& state) {
    state.counters["realtime"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kFrames / kRate, benchmark::Counter::kIsRate);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kTransfer);
}

void BM_Memcpy(benchmark::State& state) {
    const std::vector<BYTE> in = Tone();
    std::vector<BYTE> out(kTransfer);
    for (auto _ : state) {
        std::memcpy(out.data(), in.data(), kTransfer);
        benchmark::ClobberMemory();
    }
    RealTime(state);
}
BENCHMARK(BM_Memcpy);

// Bands are reloaded before every transfer, as the stream does while the
// band switch is on.
void BM_TwelvePeakBands(benchmark::State& state) {
    BandParameterBlock block;
    for (int i = 0; i < kBandCount; ++i) block.band[i] = {1, BAND_PEAK, 60 << (i % 8), 200, i % 2 ? 6 : -6};
    CRenderFilters filters;
    filters.SetFormat(Pcm(48000, 2, 16));
    std::vector<BYTE> data = Tone();
    for (auto _ : state) {
        filters.LoadBands(block);
        filters.Process(data.data(), kTransfer);
        benchmark::ClobberMemory();
    }
    RealTime(state);
}
BENCHMARK(BM_TwelvePeakBands);

void BM_DelayLine(benchmark::State& state) {
    CDelayLine line;
    line.Resize(1920);  // 10 ms
    const std::vector<BYTE> in = Tone();
    std::vector<BYTE> out(kTransfer);
    for (auto _ : state) {
        line.Resize(1920);
        line.Process(out.data(), in.data(), kTransfer);
        benchmark::ClobberMemory();
    }
    RealTime(state);
}
BENCHMARK(BM_DelayLine);

// A captured region converted into an endlessly looping client header, so
// the queue always has room.
void Capture(benchmark::State& state, DWORD rate, WORD channels, WORD bits) {
    std::vector<BYTE> buffer(2 * kTransfer);
    std::vector<char> client(1 << 16);
    WAVEHDR header{client.data(), static_cast<DWORD>(client.size()), 0, 0, WHDR_BEGINLOOP | WHDR_ENDLOOP,
                   0xFFFFFFFF, nullptr, 0};
    CWaveHdrQueue queue;
    queue.Enqueue(&header);
    CCaptureConversion conversion;
    conversion.SetBuffer(buffer.data(), static_cast<DWORD>(buffer.size()));
    conversion.SetCodecModel(0, Pcm(rate, channels, bits));
    const std::vector<BYTE> region = Tone();
    for (auto _ : state) {
        conversion.ConvertTransfer(queue, region.data(), kTransfer);
        queue.CompleteBytes(kTransfer);
        benchmark::ClobberMemory();
    }
    RealTime(state);
}
BENCHMARK_CAPTURE(Capture, MonoU8_8000, 8000, 1, 8);
BENCHMARK_CAPTURE(Capture, StereoU8_22050, 22050, 2, 8);
BENCHMARK_CAPTURE(Capture, Mono16_44100, 44100, 1, 16);
BENCHMARK_CAPTURE(Capture, Stereo16_48000, 48000, 2, 16);

}  // namespace

BENCHMARK_MAIN();
