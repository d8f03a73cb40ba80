// The emulated blit's solid fill and copy of a 1024 x 768 surface at 32 bits
// per pixel, beside memset and memcpy of the same bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "platform/gpe/gpe.h"

// The library asks the driver for these; the benchmark has no driver.
GPE* GetGPE() { return nullptr; }
ULONG* GetColorMasks() {
    static ULONG masks[4] = {0xFF0000, 0xFF00, 0xFF, 0};
    return masks;
}

namespace {

constexpr int kWidth = 1024, kHeight = 768;
constexpr size_t kBytes = static_cast<size_t>(kWidth) * kHeight * 4;

struct Surfaces {
    GPESurf dst{kWidth, kHeight, gpe32Bpp};
    GPESurf src{kWidth, kHeight, gpe32Bpp};
    RECTL rect{0, 0, kWidth, kHeight};
    GPE gpe;
    Surfaces() {
        std::memset(dst.Buffer(), 0, kBytes);
        std::memset(src.Buffer(), 0x5A, kBytes);
    }
    GPEBltParms Parms(ULONG rop4) {
        GPEBltParms p{};
        p.pDst = &dst;
        p.prclDst = &rect;
        p.rop4 = rop4;
        p.solidColor = kNoSolidColor;
        p.xPositive = p.yPositive = 1;
        return p;
    }
};

void BM_EmulatedSolidFill(benchmark::State& state) {
    Surfaces s;
    GPEBltParms p = s.Parms(0xF0F0);
    p.solidColor = 0x00336699;
    for (auto _ : state) {
        s.gpe.EmulatedBlt(&p);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBytes));
}

void BM_Memset(benchmark::State& state) {
    std::vector<BYTE> dst(kBytes);
    for (auto _ : state) {
        std::memset(dst.data(), 0x33, kBytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBytes));
}

void BM_EmulatedSrcCopy(benchmark::State& state) {
    Surfaces s;
    GPEBltParms p = s.Parms(0xCCCC);
    p.pSrc = &s.src;
    p.prclSrc = &s.rect;
    for (auto _ : state) {
        s.gpe.EmulatedBlt(&p);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBytes));
}

void BM_Memcpy(benchmark::State& state) {
    std::vector<BYTE> src(kBytes, 0x5A), dst(kBytes);
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), kBytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBytes));
}

// The pixel-by-pixel path, for scale: SRCINVERT reads source and destination.
void BM_EmulatedSrcInvert(benchmark::State& state) {
    Surfaces s;
    GPEBltParms p = s.Parms(0x6666);
    p.pSrc = &s.src;
    p.prclSrc = &s.rect;
    for (auto _ : state) {
        s.gpe.EmulatedBlt(&p);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBytes));
}

}  // namespace

BENCHMARK(BM_EmulatedSolidFill);
BENCHMARK(BM_Memset);
BENCHMARK(BM_EmulatedSrcCopy);
BENCHMARK(BM_Memcpy);
BENCHMARK(BM_EmulatedSrcInvert);
BENCHMARK_MAIN();
