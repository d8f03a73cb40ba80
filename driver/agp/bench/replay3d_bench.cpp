// What a 3D stream costs the CPU: a Blt3D-sized stream (640 bytes) and a
// present-sized one (1,600 bytes) played into the registers by the CPU, as
// every 3D copy is with the command buffer off (always on RK10), next to
// their submission through the ring and a memcpy of the same bytes. The
// simulated engine takes every register write in both paths.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "driver/3dutils/blitter3d.h"
#include "driver/3dutils/stream3d.h"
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

// A newer-core stream of `bytes`: space blocks of a header and twelve data words.
std::vector<DWORD> SpaceBlocks(size_t bytes) {
    std::vector<DWORD> words;
    const DWORD spaces[] = {0x00010000, 0x00020000, 0x00040000, 0x00000000};
    for (DWORD b = 0; 4 * words.size() < bytes; ++b) {
        const DWORD space = spaces[b % 4];
        for (DWORD w : {0xFE020440u, 0x43Cu, space, 0xCC000000u}) words.push_back(w);
        for (DWORD k = 0; k < 12; ++k) words.push_back(space ? (k << 24 | b) : 0x3F800000 + k);
    }
    words.resize(bytes / 4);
    return words;
}

// The simulated register window keeps a write log; keep it short.
void TrimLog(benchmark::State& state, Rig& rig, unsigned& rounds) {
    if (++rounds % 256) return;
    state.PauseTiming();
    rig.Board().Mmio().Log().Clear();
    state.ResumeTiming();
}

void Report(benchmark::State& state, size_t bytes) {
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}

void ReplayedByTheCpu(benchmark::State& state) {
    Rig& rig = TheRig();
    const std::vector<DWORD> stream = SpaceBlocks(static_cast<size_t>(state.range(0)));
    std::memcpy(StagingBuffer3D, stream.data(), 4 * stream.size());
    Blitter3D blitter;
    unsigned rounds = 0;
    for (auto _ : state) {
        blitter.ReplayCommandBuffer(StagingBuffer3D + stream.size(), StagingBuffer3D);
        TrimLog(state, rig, rounds);
    }
    Report(state, 4 * stream.size());
}

void SubmittedThroughTheRing(benchmark::State& state) {
    Rig& rig = TheRig();
    CmdManager* m = rig.Manager();
    if (!m || m->disabled) return state.SkipWithError("command buffer did not come up");
    const std::vector<DWORD> stream = SpaceBlocks(static_cast<size_t>(state.range(0)));
    const auto bytes = static_cast<DWORD>(4 * stream.size());
    unsigned rounds = 0;
    for (auto _ : state) {
        DWORD* run = cmRequestBuffer(m, 0xFE020000, bytes, 1);
        std::memcpy(run, stream.data(), bytes);
        cmReleaseBuffer(m, bytes, 1);
        TrimLog(state, rig, rounds);
    }
    Report(state, bytes);
}

// The CPU's share of a ring submission alone: the simulated engine runs the
// queued streams outside the timed region.
void SubmittedThroughTheRingEngineApart(benchmark::State& state) {
    Rig& rig = TheRig();
    CmdManager* m = rig.Manager();
    auto* regulator = rig.Board().Find<sim::agp::CommandRegulator>();
    if (!m || m->disabled || !regulator) return state.SkipWithError("command buffer did not come up");
    const std::vector<DWORD> stream = SpaceBlocks(static_cast<size_t>(state.range(0)));
    const auto bytes = static_cast<DWORD>(4 * stream.size());
    regulator->SetMode(sim::agp::EngineMode::Hold);
    unsigned rounds = 0;
    for (auto _ : state) {
        DWORD* run = cmRequestBuffer(m, 0xFE020000, bytes, 1);
        std::memcpy(run, stream.data(), bytes);
        cmReleaseBuffer(m, bytes, 1);
        if (++rounds % 64 == 0) {
            state.PauseTiming();
            regulator->RunToPause();
            rig.Board().Mmio().Log().Clear();
            state.ResumeTiming();
        }
    }
    regulator->RunToPause();
    regulator->SetMode(sim::agp::EngineMode::Immediate);
    Report(state, bytes);
}

void MemcpySameBytes(benchmark::State& state) {
    const size_t bytes = static_cast<size_t>(state.range(0));
    std::vector<BYTE> from(bytes, 0x5A), to(bytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    Report(state, bytes);
}

BENCHMARK(ReplayedByTheCpu)->Arg(640)->Arg(1600);
BENCHMARK(SubmittedThroughTheRing)->Arg(640)->Arg(1600);
BENCHMARK(SubmittedThroughTheRingEngineApart)->Arg(640)->Arg(1600);
BENCHMARK(MemcpySameBytes)->Arg(640)->Arg(1600);

}  // namespace

BENCHMARK_MAIN();
