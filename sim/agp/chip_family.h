// Which command-submission hardware a chip has, from the board's side (each
// chip's row in sim/chips.cpp says).
#pragma once

namespace sim::agp {

struct CommandHardware {
    bool ring = false;            // a command regulator
    bool legacyRing = false;      // the RK20 regulator (pairs, register 0x294 kick)
    bool pcieGart = false;        // the chip's own GART (RK60-RK80); otherwise the AGP bridge's
    bool dma = false;             // the PCI DMA channel
    bool legacyDma = false;       // the RK20 register set
    bool persistentJump = false;  // RK80 keeps its jump armed until it is reset
    bool fetch64 = false;         // RK80 jumps after 64-byte units
    bool fence50 = false;         // RK50's fence sub-commands
    bool decodeWindow = false;    // RK80: FE0A runs reach the decode engine
};

}  // namespace sim::agp
