// The CPU refresh that every draw on a software-rotated screen pays: the
// whole 1024 x 768 desktop copied from its shadow into the rotated frame
// buffer at 16 and 32 bpp for each rotation, next to memcpy of the same bytes
// (the memory's limit). The driver runs on a simulated RK40 (software
// rotation only); the surfaces are plain memory as the frame buffer is here.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "driver/2d/rotation_aids.h"
#include "driver/core/device_objects.h"
#include "driver/core/tamber.h"
#include "platform/gpe/gpe_surf.h"
#include "platform/registry.h"
#include "sim/board.h"

namespace {

constexpr DWORD MODE_1024x768x16 = 6;
constexpr LONG W = 1024, H = 768;

struct Rig {
    Rig() {
        platform::SetRegistryDword(u"Drivers\\Display\\Tamber", u"DisplayModeNum", MODE_1024x768x16);
        platform::SetRegistryDword(u"Drivers\\Display\\Tamber", u"RotationDegree", 1);
        sim::BoardConfig config;
        config.chipId = 0x3343;  // RK40
        config.videoMemory = 16u << 20;
        board = std::make_unique<sim::Board>(config);
        board->Install();
        MonitorCount = 1;
        device = static_cast<Tamber*>(GetDeviceByIndex(0));
        if (!device || device->SetMode(0, nullptr) < 0 || device->HardwareRotation) {
            std::fprintf(stderr, "rotate_refresh_bench: the driver did not start with software rotation\n");
            std::exit(1);
        }
    }

    std::unique_ptr<sim::Board> board;
    Tamber* device = nullptr;
};

Rig& TheRig() {
    static Rig* rig = new Rig;
    return *rig;
}

void BM_RotateRefresh(benchmark::State& state) {
    Rig& rig = TheRig();
    const auto rotation = static_cast<DWORD>(state.range(0));
    const int bpp = static_cast<int>(state.range(1));
    const EGPEFormat format = bpp == 16 ? gpe16Bpp : gpe32Bpp;
    // The shadow is the desktop as drawn, turned back for 90 and 270 degrees.
    GPESurf shadow(rotation & 1 ? H : W, rotation & 1 ? W : H, format);
    GPESurf rotated(W, H, format);
    std::memset(shadow.Buffer(), 0x5A, static_cast<size_t>(shadow.Stride()) * shadow.Height());
    rig.device->Rotation = rotation;
    rig.device->m_bytesPerPixel = static_cast<DWORD>(bpp / 8);
    const RECTL whole{0, 0, shadow.Width(), shadow.Height()};
    for (auto _ : state) {
        RotateRefreshRect(&shadow, &rotated, &whole);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(W) * H * (bpp / 8));
}

void BM_Memcpy(benchmark::State& state) {
    const size_t bytes = static_cast<size_t>(W) * H * static_cast<size_t>(state.range(1) / 8);
    std::vector<BYTE> from(bytes, 0x5A), to(bytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes));
}

void Rotations(benchmark::internal::Benchmark* b) {
    for (const int bpp : {16, 32})
        for (const int rotation : {1, 2, 3}) b->Args({rotation, bpp});
    b->ArgNames({"rotation", "bpp"});
}

void Depths(benchmark::internal::Benchmark* b) {
    for (const int bpp : {16, 32}) b->Args({0, bpp});
    b->ArgNames({"rotation", "bpp"});
}

BENCHMARK(BM_RotateRefresh)->Apply(Rotations);
BENCHMARK(BM_Memcpy)->Apply(Depths);

}  // namespace

BENCHMARK_MAIN();
