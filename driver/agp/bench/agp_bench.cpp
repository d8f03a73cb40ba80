// Register pairs per second through cmRequestBuffer/cmReleaseBuffer, next to
// a memcpy of the same bytes (the bound for a ring written in place). The
// driver's own cost is timed with the simulated regulator taking each kick as
// done without executing it; the end-to-end row has it execute every run.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "driver/agp/bench/command_rig.h"
#include "driver/agp/cm.h"
#include "driver/core/hw_globals.h"
#include "driver/core/register_access.h"
#include "platform/ddk.h"
#include "platform/registry.h"
#include "sim/agp/command_regulator.h"
#include "sim/board.h"

namespace {

using agp_bench::Rig;
using agp_bench::TheRig;

void PairsThroughRing(benchmark::State& state, sim::agp::EngineMode mode) {
    Rig& rig = TheRig();
    CmdManager* m = rig.Manager();
    if (!m || m->disabled) return state.SkipWithError("command buffer did not come up");
    auto* regulator = rig.Board().Find<sim::agp::CommandRegulator>();
    if (!regulator) return state.SkipWithError("the board has no command regulator");
    regulator->SetMode(mode);
    const DWORD pairs = static_cast<DWORD>(state.range(0));
    DWORD runs = 0;
    for (auto _ : state) {
        DWORD* p = cmRequestBuffer(m, 0xFE000000, 8 * pairs, 1);
        for (DWORD i = 0; i < pairs; ++i) {
            p[2 * i] = 0x1000 + 4 * (i & 63);
            p[2 * i + 1] = i;
        }
        cmReleaseBuffer(m, 8 * pairs, 1);
        // The simulated register window keeps a write log; keep it short.
        if (++runs % 256 == 0) {
            state.PauseTiming();
            rig.Board().Mmio().Log().Clear();
            state.ResumeTiming();
        }
    }
    regulator->SetMode(sim::agp::EngineMode::Immediate);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * pairs);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * pairs * 8);
}

void MemcpySameBytes(benchmark::State& state) {
    const size_t bytes = 8 * static_cast<size_t>(state.range(0));
    std::vector<BYTE> from(bytes, 0x5A), to(bytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}

BENCHMARK_CAPTURE(PairsThroughRing, DriverOnly, sim::agp::EngineMode::Discard)->Arg(1)->Arg(16)->Arg(256)->Arg(4096);
BENCHMARK_CAPTURE(PairsThroughRing, EndToEnd, sim::agp::EngineMode::Immediate)->Arg(1)->Arg(16)->Arg(256)->Arg(4096);
BENCHMARK(MemcpySameBytes)->Arg(1)->Arg(16)->Arg(256)->Arg(4096);

}  // namespace

BENCHMARK_MAIN();
