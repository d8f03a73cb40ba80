// A simulated board with the driver started on it the way the class library
// starts it (device object 0 built), with or without the command buffer, and
// the board's 3D engine at hand.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>

#include "driver/3dutils/blitter3d.h"
#include "driver/agp/cm.h"
#include "driver/core/device_objects.h"
#include "driver/core/hw_globals.h"
#include "driver/core/tamber.h"
#include "platform/registry.h"
#include "sim/agp/agp_bridge.h"
#include "sim/agp/command_regulator.h"
#include "sim/board.h"
#include "sim/engine3d/engine3d.h"

namespace blitter3d_test {

struct ChipCase {
    const char* name;
    WORD id;
};
inline void PrintTo(const ChipCase& c, std::ostream* os) { *os << c.name; }

inline constexpr ChipCase RK10{"RK10", CHIP_RK10}, RK20{"RK20", CHIP_RK20}, RK30{"RK30", CHIP_RK30},
    RK40{"RK40", CHIP_RK40}, RK50{"RK50", CHIP_RK50}, RK60{"RK60", CHIP_RK60}, RK70{"RK70", CHIP_RK70},
    RK80{"RK80", CHIP_RK80};

// RK20 and RK50 reach their command buffer through an AGP host bridge.
inline bool IsAgpChip(WORD id) { return id == CHIP_RK20 || id == CHIP_RK50; }
constexpr WORD AGP_BRIDGE_ID = 0x0324;

class ThreeDBoard {
public:
    ThreeDBoard(ChipCase chip, bool commandBuffer) {
        platform::SetRegistryDword(u"Drivers\\Display\\Tamber", u"PCI_AGPMode", commandBuffer ? 0 : 1);
        sim::BoardConfig config;
        config.chipId = chip.id;
        config.videoMemory = 32u << 20;
        if (IsAgpChip(chip.id)) {
            config.hostBridgeId = AGP_BRIDGE_ID;
            board_ = std::make_unique<sim::agp::AgpBoard>(config);
        } else {
            board_ = std::make_unique<sim::Board>(config);
        }
        board_->Install();
        MonitorCount = 1;
        device_ = static_cast<Tamber*>(GetDeviceByIndex(0));
        EXPECT_NE(device_, nullptr) << "the driver did not start";
        if (commandBuffer) {
            EXPECT_TRUE(CmdManagerInstance && !CmdManagerInstance->disabled) << "the command buffer did not come up";
        }
    }

    Tamber* Device() { return device_; }
    sim::Board& Board() { return *board_; }
    sim::engine3d::Engine3D* Engine() { return board_->Find<sim::engine3d::Engine3D>(); }
    sim::agp::CommandRegulator* Regulator() { return board_->Find<sim::agp::CommandRegulator>(); }

private:
    std::unique_ptr<sim::Board> board_;
    Tamber* device_ = nullptr;
};

}  // namespace blitter3d_test
