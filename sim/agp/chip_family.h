// Which command-submission hardware each chip has, from the board's side.
#pragma once

#include <string_view>

#include "sim/chips.h"

namespace sim::agp {

struct CommandHardware {
    bool ring;          // a command regulator
    bool legacyRing;    // the RK20 regulator (pairs, register 0x294 kick)
    bool pcieGart;      // the chip's own GART (RK60-RK80); otherwise the AGP bridge's
    bool dma;           // the PCI DMA channel
    bool legacyDma;     // the RK20 register set
    bool persistentJump;  // RK80 keeps its jump armed until it is reset
    bool fetch64;       // RK80 jumps after 64-byte units
    bool fence50;       // RK50's fence sub-commands
    bool decodeWindow;  // RK80: FE0A runs reach the decode engine
};

inline CommandHardware CommandHardwareOf(const ChipRow& chip) {
    const std::string_view name = chip.name;
    CommandHardware hw{};
    hw.legacyRing = name == "RK20";
    hw.ring = hw.legacyRing || name == "RK50" || name == "RK60" || name == "RK70" || name == "RK80";
    hw.pcieGart = name == "RK60" || name == "RK70" || name == "RK80";
    hw.dma = name == "RK20" || hw.pcieGart;
    hw.legacyDma = name == "RK20";
    hw.persistentJump = name == "RK80";
    hw.fetch64 = name == "RK80";
    hw.fence50 = name == "RK50";
    hw.decodeWindow = chip.decodeWindow;
    return hw;
}

}  // namespace sim::agp
