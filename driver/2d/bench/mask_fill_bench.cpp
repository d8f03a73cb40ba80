// Glyph-sized mask fills (a solid colour through a 1-bpp mask, the way text
// is drawn) on the 1024 x 768 32-bpp screen of a simulated board: through
// the driver's direct build (RK70's by default, RK60's realigning one with
// --chip=rk60), through the class library's emulated blitter, and memcpy of
// the same mask bytes. Masks start at pixel 0 or 5 of their row.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "driver/2d/bench/bench_display.h"
#include "driver/2d/bench/bench_main.h"
#include "platform/gpe/ddi_internal.h"

namespace {

WORD BenchChip = blt_bench::BenchDisplay::RK70;

struct Rig : blt_bench::BenchDisplay {
    Rig() : BenchDisplay("mask_fill_bench", false, BenchChip), mask(64, 64, gpe1Bpp) {
        primary = device->PrimarySurface();
        auto* bytes = static_cast<BYTE*>(mask.Buffer());
        for (int i = 0; i < mask.Stride() * mask.Height(); ++i) bytes[i] = static_cast<BYTE>(i * 151 + 7);
    }
    GPESurf* primary = nullptr;
    GPESurf mask;
    GPE emulation;
};

Rig& TheRig() {
    static Rig* rig = new Rig;
    return *rig;
}

enum Path { ACCELERATED, EMULATED };

// Arguments: path, width, height, mask left.
void BM_MaskFill(benchmark::State& state) {
    Rig& rig = TheRig();
    const auto w = static_cast<LONG>(state.range(1)), h = static_cast<LONG>(state.range(2));
    const auto mL = static_cast<LONG>(state.range(3));
    RECTL dst{100, 100, 100 + w, 100 + h};
    RECTL m{mL, 0, mL + w, h};
    GPEBltParms p{};
    p.pDst = rig.primary;
    p.pMask = &rig.mask;
    p.prclDst = &dst;
    p.prclMask = &m;
    p.rop4 = 0xAAF0;
    p.solidColor = 0x00FFFFFF;
    p.xPositive = p.yPositive = 1;
    GPE* device = state.range(0) == ACCELERATED ? static_cast<GPE*>(rig.device) : &rig.emulation;
    for (auto _ : state) {
        gpe_ddi::RunBlt(device, p, nullptr);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}

// The mask bytes a fill of the same size reads.
void BM_MaskMemcpy(benchmark::State& state) {
    Rig& rig = TheRig();
    const auto w = static_cast<int>(state.range(1)), h = static_cast<int>(state.range(2));
    const auto mL = static_cast<int>(state.range(3));
    const size_t rowBytes = static_cast<size_t>((mL + w - 1) / 8 - mL / 8 + 1);
    std::vector<BYTE> out(rowBytes * static_cast<size_t>(h));
    for (auto _ : state) {
        for (int y = 0; y < h; ++y) std::memcpy(out.data() + rowBytes * y, rig.mask.GetPtr(mL, y), rowBytes);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}

void Glyphs(benchmark::internal::Benchmark* b, bool withPath) {
    for (const auto& [w, h] : {std::pair{8, 16}, std::pair{16, 16}, std::pair{16, 24}, std::pair{32, 32}})
        for (const int mL : {0, 5}) {
            if (withPath) {
                b->Args({ACCELERATED, w, h, mL});
                b->Args({EMULATED, w, h, mL});
            } else {
                b->Args({0, w, h, mL});
            }
        }
    b->ArgNames({"path", "w", "h", "maskLeft"});
}

BENCHMARK(BM_MaskFill)->Apply([](benchmark::internal::Benchmark* b) { Glyphs(b, true); });
BENCHMARK(BM_MaskMemcpy)->Apply([](benchmark::internal::Benchmark* b) { Glyphs(b, false); });

}  // namespace

int main(int argc, char** argv) {
    return blt_bench::RunBenchmarks(argc, argv,
                                    {{"--chip=rk60", [] { BenchChip = blt_bench::BenchDisplay::RK60; }},
                                     {"--chip=rk70", [] { BenchChip = blt_bench::BenchDisplay::RK70; }}},
                                    [] { TheRig(); });
}
