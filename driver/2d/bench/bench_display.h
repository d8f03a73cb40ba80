// The 2D benchmarks' display: an RK70 board (or the chip asked for) with 16 MB
// of video memory and the driver started in 1024x768x32, with the command
// buffer off unless asked for, as the graphics subsystem would start it. A
// benchmark that cannot start it exits.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "driver/core/device_objects.h"
#include "driver/core/hw_globals.h"
#include "driver/core/tamber.h"
#include "platform/registry.h"
#include "sim/agp/agp_bridge.h"
#include "sim/board.h"

namespace blt_bench {

struct BenchDisplay {
    static constexpr DWORD MODE_1024x768x32 = 8;

    static constexpr WORD RK10 = 0x3344, RK20 = 0x3157, RK50 = 0x3371, RK60 = 0x1122, RK70 = 0x5122;
    static constexpr WORD AGP_BRIDGE = 0x0324;

    explicit BenchDisplay(const char* program, bool commandBuffer = false, WORD chipId = RK70) {
        platform::SetRegistryDword(u"Drivers\\Display\\Tamber", u"DisplayModeNum", MODE_1024x768x32);
        platform::SetRegistryDword(u"Drivers\\Display\\Tamber", u"PCI_AGPMode", commandBuffer ? 0 : 1);
        sim::BoardConfig config;
        config.chipId = chipId;
        config.videoMemory = 16u << 20;
        // RK20 and RK50 reach their command buffer through an AGP host bridge.
        if (chipId == RK20 || chipId == RK50) {
            config.hostBridgeId = AGP_BRIDGE;
            board = std::make_unique<sim::agp::AgpBoard>(config);
        } else {
            board = std::make_unique<sim::Board>(config);
        }
        board->Install();
        MonitorCount = 1;
        device = static_cast<Tamber*>(GetDeviceByIndex(0));
        if (!device || device->SetMode(0, nullptr) < 0) {
            std::fprintf(stderr, "%s: the driver did not start\n", program);
            std::exit(1);
        }
    }

    std::unique_ptr<sim::Board> board;
    Tamber* device = nullptr;
};

}  // namespace blt_bench
