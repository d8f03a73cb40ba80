// Not a test: a full-screen (1024 x 768) 1:1 Blt3D at 16 and 32 bpp, turned
// by 0 and by 90 degrees, next to memcpy of the same bytes: what the rotation
// refresh thread costs per period. One core and transport per run, as the
// driver fixes both at start-up:
//   BLT3D_CHIP=RK20|RK50|RK70|RK80 (default RK50), BLT3D_RING=0|1 (default 0).
// The figures include the simulated engine's drawing, which runs on the CPU
// at the last word of the stream.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "driver/3dutils/blitter3d.h"
#include "driver/agp/cm.h"
#include "driver/core/device_objects.h"
#include "driver/core/hw_globals.h"
#include "driver/core/tamber.h"
#include "platform/registry.h"
#include "sim/agp/agp_bridge.h"
#include "sim/board.h"

namespace {

constexpr int WIDTH = 1024, HEIGHT = 768;
// A 32-bpp screen takes 3 MB, so the source spans 4 to 7 MB and the destination 12 to 15 MB: they
// never overlap and both fit in the 32 MB board.
constexpr DWORD SRC_OFFSET = 4u << 20, DST_OFFSET = 12u << 20;

struct Chip {
    const char* name;
    WORD id;
    // Whether the board has to be built with an AGP host bridge.
    bool agp;
};
constexpr Chip Chips[] = {{"RK20", CHIP_RK20, true}, {"RK50", CHIP_RK50, true}, {"RK70", CHIP_RK70, false},
                          {"RK80", CHIP_RK80, false}};

struct Rig {
    Rig() {
        const char* chipName = std::getenv("BLT3D_CHIP");
        const char* ring = std::getenv("BLT3D_RING");
        const std::string wanted = chipName ? chipName : "RK50";
        const Chip* chip = nullptr;
        // Names must match exactly, case included; an unknown one exits with 2, while a driver
        // that fails to start exits with 1.
        for (const Chip& c : Chips)
            if (wanted == c.name) chip = &c;
        if (!chip) {
            std::fprintf(stderr, "blt3d_bench: BLT3D_CHIP must be RK20, RK50, RK70 or RK80\n");
            std::exit(2);
        }
        commandBuffer = ring && std::strcmp(ring, "1") == 0;
        // The value is inverted: 0 asks for the command buffer, 1 for direct register writes. It
        // has to be set before GetDeviceByIndex, as the driver fixes its transport at start-up.
        platform::SetRegistryDword(u"Drivers\\Display\\Tamber", u"PCI_AGPMode", commandBuffer ? 0 : 1);
        sim::BoardConfig config;
        config.chipId = chip->id;
        config.videoMemory = 32u << 20;
        if (chip->agp) {
            config.hostBridgeId = 0x0324;
            board = std::make_unique<sim::agp::AgpBoard>(config);
        } else {
            board = std::make_unique<sim::Board>(config);
        }
        board->Install();
        MonitorCount = 1;
        device = static_cast<Tamber*>(GetDeviceByIndex(0));
        // The command buffer is checked only when it was asked for; without this, a run could
        // report figures for the wrong transport.
        if (!device || !Blitter3DInstance || !Blitter3DInstance->blt3D ||
            (commandBuffer && (!CmdManagerInstance || CmdManagerInstance->disabled))) {
            std::fprintf(stderr, "blt3d_bench: the driver or its command buffer did not start\n");
            std::exit(1);
        }
        std::printf("blt3d_bench: %s, command buffer %s\n", chip->name, commandBuffer ? "on" : "off");
        BYTE* video = board->VideoMemory();
        // Fills the 32-bpp size; the 16-bpp case reads the first half of it. The byte pattern
        // repeats every 256 bytes, for example i = 37 gives 259, stored as 3.
        for (DWORD i = 0; i < WIDTH * HEIGHT * 4; ++i) video[SRC_OFFSET + i] = static_cast<BYTE>(i * 7);
    }
    std::unique_ptr<sim::Board> board;
    Tamber* device = nullptr;
    bool commandBuffer = false;
};

Rig& TheRig() {
    static Rig* rig = new Rig;
    return *rig;
}

// range(0): bytes per pixel; range(1): rotation.
void FullScreenBlt3D(benchmark::State& state) {
    Rig& rig = TheRig();
    const auto bytes = static_cast<DWORD>(state.range(0));
    const auto rotation = static_cast<DWORD>(state.range(1));
    // The same code is passed for source and destination, so no pixel format conversion is part of
    // the figure.
    const DWORD format = bytes == 2 ? 4 : 9;
    // An odd rotation swaps the destination's sides: for rotation 1 at 4 bytes it is 768 x 1024
    // with a pitch of 3072 bytes, against the source's 4096. The pixel count stays the same, so
    // the blit remains 1:1.
    const bool across = rotation % 2 == 1;
    const LONG dw = across ? HEIGHT : WIDTH, dh = across ? WIDTH : HEIGHT;
    for (auto _ : state) {
        Blitter3DInstance->blt3D(rig.device, SRC_OFFSET, DST_OFFSET, WIDTH * bytes, static_cast<DWORD>(dw) * bytes,
                                 format, format, WIDTH, HEIGHT, {0, 0, WIDTH, HEIGHT}, {0, 0, dw, dh}, 1, rotation, 1,
                                 0);
        benchmark::ClobberMemory();
    }
    // Each screen is counted once, not as a read plus a write, just as MemcpyScreen does, so the
    // two rates compare directly: 3145728 bytes per iteration at 32 bpp.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * WIDTH * HEIGHT * bytes);
}
BENCHMARK(FullScreenBlt3D)->ArgsProduct({{2, 4}, {0, 1}})->Unit(benchmark::kMillisecond);

void MemcpyScreen(benchmark::State& state) {
    const auto bytes = static_cast<size_t>(state.range(0)) * WIDTH * HEIGHT;
    // Both vectors are written when constructed, so their pages are already mapped and first-touch
    // page faults stay out of the timed loop.
    std::vector<BYTE> from(bytes, 1), to(bytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
// The arguments are bytes per pixel, matching the first argument of FullScreenBlt3D.
BENCHMARK(MemcpyScreen)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
