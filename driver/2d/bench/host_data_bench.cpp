// Host data on a simulated board at 1024x768x32 (RK70, or the chip of
// --chip=rk10|rk20|rk50|rk70): whole-screen 1-bpp and 8-bpp blits through the
// front end, and an 8-bpp block of 240 x 256 (61440 words, below RK20's
// 65536-word limit on a command run), counted in host-data words, next to
// memcpy of the same bytes; and 8-bpp copies of 64 to 8192 pixels through
// the CPU fast copy and through the engine's v8BppXfer, where the front
// end's 4096-pixel crossover lies. The engine's own pixel work is the
// simulator's and counts in every figure. Run with --command-buffer for the
// command-run builds: RK20's host-data runs, RK50's and RK70's data runs.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "driver/2d/bench/bench_display.h"
#include "driver/2d/bench/bench_main.h"
#include "driver/2d/blt_routines.h"
#include "platform/gpe/ddi_internal.h"
#include "sim/engine2d/engine2d.h"
#include "sim/engine2d/older_engine2d.h"

namespace {

bool CommandBuffer = false;
WORD BenchChip = blt_bench::BenchDisplay::RK70;

struct Rig : blt_bench::BenchDisplay {
    Rig() : BenchDisplay("host_data_bench", CommandBuffer, BenchChip) {
        primary = device->PrimarySurface();
        for (ULONG i = 0; i < 256; ++i) lookup[i] = i * 0x010101u;
        lookup[1] = 0x00FFFFFF;
        for (GPESurf* s : {&mono, &eight}) {
            auto* bytes = static_cast<BYTE*>(s->Buffer());
            for (size_t i = 0; i < static_cast<size_t>(s->Stride()) * s->Height(); ++i) bytes[i] = static_cast<BYTE>(i * 37 + 11);
        }
    }

    GPESurf* primary = nullptr;
    GPESurf mono{1024, 768, gpe1Bpp};
    GPESurf eight{1024, 768, gpe8Bpp};
    ULONG lookup[256] = {};
};

Rig& TheRig() {
    static Rig* rig = new Rig;
    return *rig;
}

GPEBltParms Parms(GPESurf* dst, GPESurf* src, RECTL* r, ULONG rop4, ULONG* lookup) {
    GPEBltParms p{};
    p.pDst = dst;
    p.pSrc = src;
    p.prclDst = r;
    p.prclSrc = r;
    p.rop4 = rop4;
    p.pLookup = lookup;
    p.xPositive = p.yPositive = 1;
    return p;
}

sim::engine2d::EngineOps& Engine() {
    sim::Board& board = *TheRig().board;
    if (auto* newer = board.Find<sim::engine2d::Engine2D>()) return *newer;
    return *board.Find<sim::engine2d::OlderEngine2D>();
}

// Blits of w x h through the front end: words are what the engine was fed.
void HostBlit(benchmark::State& state, GPESurf* src, ULONG rop4, LONG w, LONG h, int64_t words) {
    Rig& rig = TheRig();
    RECTL r{0, 0, w, h};
    const GPEBltParms p = Parms(rig.primary, src, &r, rop4, rig.lookup);
    for (auto _ : state) {
        GPEBltParms q = p;
        gpe_ddi::RunBlt(rig.device, q, nullptr);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * words);
    state.SetBytesProcessed(state.iterations() * words * 4);
}

void BM_MonoHostData(benchmark::State& state) { HostBlit(state, &TheRig().mono, 0xCCCC, 1024, 768, 1024 / 32 * 768); }
void BM_EightBppHostData(benchmark::State& state) { HostBlit(state, &TheRig().eight, 0x6666, 1024, 768, 1024 * 768); }
void BM_EightBppHostDataBlock(benchmark::State& state) { HostBlit(state, &TheRig().eight, 0x6666, 240, 256, 240 * 256); }

void Memcpy(benchmark::State& state, size_t bytes) {
    std::vector<BYTE> from(bytes, 0x5A), to(bytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(bytes / 4));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes));
}

void BM_MemcpyMonoBytes(benchmark::State& state) { Memcpy(state, 1024 / 8 * 768); }
void BM_MemcpyEightBppBytes(benchmark::State& state) { Memcpy(state, 1024 * 4 * 768); }
void BM_MemcpyEightBppBlockBytes(benchmark::State& state) { Memcpy(state, 240 * 4 * 256); }

// Copies of `pixels` pixels (64 wide, or a square below that) straight
// through the routine-table entry.
enum Route { FAST_COPY, ENGINE };

void BM_SmallCopy(benchmark::State& state) {
    Rig& rig = TheRig();
    const LONG pixels = static_cast<LONG>(state.range(1));
    const LONG w = pixels >= 4096 ? 64 : pixels == 64 ? 8 : pixels == 256 ? 16 : 32;
    RECTL r{100, 100, 100 + w, 100 + pixels / w};
    GPEBltParms p = Parms(rig.primary, &rig.eight, &r, 0xCCCC, rig.lookup);
    const BltEntry entry = state.range(0) == FAST_COPY ? BltRoutineTable.XferFastCopy : BltRoutineTable.v8BppXfer;
    for (auto _ : state) {
        entry(&p);
        benchmark::ClobberMemory();
    }
    Engine().Drain();
    state.SetItemsProcessed(state.iterations() * pixels);
}

BENCHMARK(BM_MonoHostData);
BENCHMARK(BM_MemcpyMonoBytes);
BENCHMARK(BM_EightBppHostData);
BENCHMARK(BM_MemcpyEightBppBytes);
BENCHMARK(BM_EightBppHostDataBlock);
BENCHMARK(BM_MemcpyEightBppBlockBytes);
BENCHMARK(BM_SmallCopy)->ArgsProduct({{FAST_COPY, ENGINE}, {64, 256, 1024, 4096, 8192}})->ArgNames({"engine", "pixels"});

}  // namespace

int main(int argc, char** argv) {
    return blt_bench::RunBenchmarks(argc, argv,
                                    {{"--command-buffer", [] { CommandBuffer = true; }},
                                     {"--chip=rk10", [] { BenchChip = blt_bench::BenchDisplay::RK10; }},
                                     {"--chip=rk20", [] { BenchChip = blt_bench::BenchDisplay::RK20; }},
                                     {"--chip=rk50", [] { BenchChip = blt_bench::BenchDisplay::RK50; }},
                                     {"--chip=rk70", [] { BenchChip = blt_bench::BenchDisplay::RK70; }}},
                                    [] { TheRig(); });
}
