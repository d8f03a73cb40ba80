// Not a test: the playback completion path's CPU time per DMA period with the
// band filters (twelve peak bands), the delay line and stereo extension on,
// as a fraction of the period. The driver is loaded on the simulated board
// and a stereo 16-bit 48 kHz stream opened through WAV_IOControl; its DMA is
// held stopped, and each iteration runs what a completion runs for one half
// of the buffer: count the half as played and fill it again (take the
// client's data, widen it to eight channels, run it through the delay line
// and the bands). Next to it, a plain memcpy of the same DMA bytes. The
// link-position read of a completion, one register read, is not counted.
#include <benchmark/benchmark.h>

#include <cstring>
#include <ctime>
#include <vector>

#include "audio/driver_context.h"
#include "audio/wave/stream_context.h"
#include "audio/wave/tests/wave_rig.h"

namespace {

constexpr DWORD kDmaBytes = 16384;  // the stereo-extension buffer: 8 channels, 1024 frames
constexpr DWORD kHalf = kDmaBytes / 2;
constexpr double kPeriodSeconds = 1024.0 / 48000;

double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec * 1e-9;
}

// The CPU time of the loop, two halves per period, in per cent of the period.
void PeriodPercent(benchmark::State& state, double cpuSeconds) {
    const double perHalf = cpuSeconds / static_cast<double>(state.iterations());
    state.counters["period_percent"] = 100.0 * 2 * perHalf / kPeriodSeconds;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kHalf);
}

void BM_Memcpy(benchmark::State& state) {
    std::vector<BYTE> in(kHalf, 3), out(kHalf);
    const double start = ThreadCpuSeconds();
    for (auto _ : state) {
        std::memcpy(out.data(), in.data(), kHalf);
        benchmark::ClobberMemory();
    }
    PeriodPercent(state, ThreadCpuSeconds() - start);
}
BENCHMARK(BM_Memcpy);

void BM_CompletionFill(benchmark::State& state) {
    WaveRig rig(0, {.stereoExtend = 1});
    if (!rig.Loaded()) {
        state.SkipWithError("the driver did not load");
        return;
    }
    CDriverContext& context = rig.Context();
    context.bandSwitch = 1;
    for (int i = 0; i < kBandCount; ++i) context.bands.band[i] = {1, BAND_PEAK, 500 + 1500 * i, 400, i % 2 ? 6 : -6};
    context.delaySwitch = 1;
    context.delayMs = 10;

    ClientFormat format(48000, 2, 16);
    WAVEOPENDESC desc{nullptr, format.Get(), 0, 0};
    DWORD_PTR handle = 0;
    if (rig.Message(0, WODM_OPEN, reinterpret_cast<DWORD_PTR>(&handle), reinterpret_cast<DWORD_PTR>(&desc), 0) != 0) {
        state.SkipWithError("the stream did not open");
        return;
    }
    rig.Message(0, WODM_PAUSE, handle, 0, 0);  // queued data stays queued, the DMA stays stopped
    std::vector<BYTE> tone(48000 * 4);
    for (size_t i = 0; i < tone.size() / 2; ++i) {
        const auto s = static_cast<SHORT>((i * 37) % 20000 - 10000);
        std::memcpy(&tone[2 * i], &s, 2);
    }
    WAVEHDR header{};
    header.lpData = reinterpret_cast<LPSTR>(tone.data());
    header.dwBufferLength = static_cast<DWORD>(tone.size());
    header.dwFlags = WHDR_BEGINLOOP | WHDR_ENDLOOP;
    header.dwLoops = 0xFFFFFFFF;  // endless: the fill never runs dry
    rig.Message(0, WODM_WRITE, handle, reinterpret_cast<DWORD_PTR>(&header), sizeof header);

    auto* stream = reinterpret_cast<CStreamContext*>(handle);
    const double start = ThreadCpuSeconds();
    for (auto _ : state) {
        stream->Advance(kHalf);
        benchmark::ClobberMemory();
    }
    PeriodPercent(state, ThreadCpuSeconds() - start);
    rig.Message(0, WODM_RESET, handle, 0, 0);
    rig.Message(0, WODM_CLOSE, handle, 0, 0);
}
BENCHMARK(BM_CompletionFill);

}  // namespace

BENCHMARK_MAIN();
