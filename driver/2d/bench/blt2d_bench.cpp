// Solid fills and copies of 16 x 16 pixels and of the whole 1024 x 768
// 32-bpp screen on a simulated RK70, through the driver (BltPrepare, the
// engine routine, BltComplete; direct register writes) and through the class
// library's emulated blitter on the same surfaces.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "driver/2d/bench/bench_display.h"
#include "driver/core/device_objects.h"
#include "driver/core/tamber.h"
#include "platform/gpe/ddi_internal.h"
#include "platform/registry.h"
#include "sim/board.h"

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

enum Path { ACCELERATED, EMULATED };

void Blt(benchmark::State& state, GPEBltParms parms) {
    Rig& rig = TheRig();
    GPE* device = state.range(0) == ACCELERATED ? static_cast<GPE*>(rig.device) : &rig.emulation;
    for (auto _ : state) {
        gpe_ddi::RunBlt(device, parms, nullptr);
        benchmark::ClobberMemory();
    }
    const RECTL& r = *parms.prclDst;
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(r.right - r.left) * (r.bottom - r.top));
}

RECTL Area(benchmark::State& state) {
    const LONG side = static_cast<LONG>(state.range(1));
    return side >= 768 ? RECTL{0, 0, 1024, 768} : RECTL{0, 0, side, side};
}

void BM_SolidFill(benchmark::State& state) {
    Rig& rig = TheRig();
    RECTL r = Area(state);
    GPEBltParms p{};
    p.pDst = rig.primary;
    p.prclDst = &r;
    p.rop4 = 0xF0F0;
    p.solidColor = 0x00336699;
    Blt(state, p);
}

void BM_Copy(benchmark::State& state) {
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
    Blt(state, p);
}

void Sizes(benchmark::internal::Benchmark* b) {
    for (const int path : {ACCELERATED, EMULATED})
        for (const int side : {16, 768}) b->Args({path, side});
    b->ArgNames({"emulated", "side"});
}

BENCHMARK(BM_SolidFill)->Apply(Sizes);
BENCHMARK(BM_Copy)->Apply(Sizes);

}  // namespace

BENCHMARK_MAIN();
