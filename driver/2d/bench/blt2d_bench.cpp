// Solid fills and copies of 16 x 16 pixels and of the whole 1024 x 768
// 32-bpp screen on a simulated RK70, through the driver (BltPrepare, the
// engine routine, BltComplete; direct register writes) and through the class
// library's emulated blitter on the same surfaces.
//
// The driver's own cost (DriverOnly) is timed with the simulated engine
// dropping each operation it is given, beside a memcpy of as many words as the
// driver writes to the engine per blit; EndToEnd has the engine draw every
// pixel as well.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "driver/2d/bench/bench_display.h"
#include "driver/core/device_objects.h"
#include "driver/core/tamber.h"
#include "platform/gpe/ddi_internal.h"
#include "platform/registry.h"
#include "sim/board.h"
#include "sim/engine2d/engine2d.h"

namespace {

struct Rig : blt_bench::BenchDisplay {
    Rig() : BenchDisplay("blt2d_bench") {
        primary = device->PrimarySurface();
        device->AllocSurface(&copy, primary->Width(), primary->Height(), gpe32Bpp, GPE_REQUIRE_VIDEO_MEMORY);
        if (!copy) std::exit(1);
    }

    GPESurf* primary = nullptr;
    GPESurf* copy = nullptr;
    GPE emulation;
};

Rig& TheRig() {
    static Rig* rig = new Rig;
    return *rig;
}

enum Path { ACCELERATED, EMULATED, DRIVER_ONLY };

sim::engine2d::Engine2D& Engine(Rig& rig) { return *rig.board->Find<sim::engine2d::Engine2D>(); }

// The register words one blit writes through the window.
size_t WordsPerBlit(Rig& rig, GPEBltParms parms) {
    Engine(rig).SetTiming(sim::engine2d::Timing::Discard);
    const size_t before = rig.board->Mmio().Log().Size();
    gpe_ddi::RunBlt(rig.device, parms, nullptr);
    const size_t words = rig.board->Mmio().Log().Size() - before;
    Engine(rig).SetTiming(sim::engine2d::Timing::Immediate);
    return words;
}

void Blt(benchmark::State& state, Path path, GPEBltParms parms) {
    Rig& rig = TheRig();
    GPE* device = path == EMULATED ? &rig.emulation : static_cast<GPE*>(rig.device);
    if (path == DRIVER_ONLY) {
        state.counters["register_words"] = static_cast<double>(WordsPerBlit(rig, parms));
        Engine(rig).SetTiming(sim::engine2d::Timing::Discard);
    }
    unsigned blits = 0;
    for (auto _ : state) {
        gpe_ddi::RunBlt(device, parms, nullptr);
        benchmark::ClobberMemory();
        // The simulated register window keeps a record of every write; keep it short.
        if (++blits % 4096 == 0) {
            state.PauseTiming();
            rig.board->Mmio().Log().Clear();
            state.ResumeTiming();
        }
    }
    Engine(rig).SetTiming(sim::engine2d::Timing::Immediate);
    rig.board->Mmio().Log().Clear();
    const RECTL& r = *parms.prclDst;
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(r.right - r.left) * (r.bottom - r.top));
}

RECTL Area(benchmark::State& state) {
    const LONG side = static_cast<LONG>(state.range(0));
    return side >= 768 ? RECTL{0, 0, 1024, 768} : RECTL{0, 0, side, side};
}

void BM_SolidFill(benchmark::State& state, Path path) {
    Rig& rig = TheRig();
    RECTL r = Area(state);
    GPEBltParms p{};
    p.pDst = rig.primary;
    p.prclDst = &r;
    p.rop4 = 0xF0F0;
    p.solidColor = 0x00336699;
    Blt(state, path, p);
}

void BM_Copy(benchmark::State& state, Path path) {
    Rig& rig = TheRig();
    RECTL r = Area(state);
    RECTL s = r;
    GPEBltParms p{};
    p.pDst = rig.copy;
    p.pSrc = rig.primary;
    p.prclDst = &r;
    p.prclSrc = &s;
    p.rop4 = 0xCCCC;
    p.solidColor = 0xFFFFFFFF;
    Blt(state, path, p);
}

// A memcpy of as many words as a blit writes to the engine: the bound for the
// driver's part of it.
void BM_MemcpyRegisterWords(benchmark::State& state) {
    Rig& rig = TheRig();
    RECTL r{0, 0, 16, 16}, s = r;
    GPEBltParms p{};
    p.pDst = rig.copy;
    p.pSrc = rig.primary;
    p.prclDst = &r;
    p.prclSrc = &s;
    p.rop4 = state.range(0) ? 0xCCCC : 0xF0F0;
    p.solidColor = state.range(0) ? 0xFFFFFFFF : 0x00336699;
    if (!state.range(0)) p.pSrc = nullptr, p.prclSrc = nullptr;
    const size_t words = WordsPerBlit(rig, p);
    std::vector<DWORD> from(words, 0x5A5A5A5A), to(words);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), words * sizeof(DWORD));
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.counters["register_words"] = static_cast<double>(words);
    state.SetItemsProcessed(state.iterations());
}

void Sizes(benchmark::internal::Benchmark* b) { b->Arg(16)->Arg(768)->ArgNames({"side"}); }

BENCHMARK_CAPTURE(BM_SolidFill, DriverOnly, DRIVER_ONLY)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_SolidFill, EndToEnd, ACCELERATED)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_SolidFill, Emulated, EMULATED)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_Copy, DriverOnly, DRIVER_ONLY)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_Copy, EndToEnd, ACCELERATED)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_Copy, Emulated, EMULATED)->Apply(Sizes);
BENCHMARK(BM_MemcpyRegisterWords)->Arg(0)->Arg(1)->ArgNames({"copy"});

}  // namespace

BENCHMARK_MAIN();
