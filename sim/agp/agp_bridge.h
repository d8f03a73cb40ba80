// The AGP side of the host bridge (RK20 and RK50 boards): an AGP capability
// in its configuration space, the aperture, and the bridge's GART.
//
// Configuration registers: 0x10 aperture base, 0x90 GART control (bits 7 and
// 8 enable; setting bit 7 again after clearing it flushes), 0x94 aperture size
// code, 0x98 table base. Capability: +0 version (major in bits 20-23), +4
// status (settable), +8 command, +0x10 control.
//
// Aperture address a maps through entry[(a - base) >> 12], which holds the
// page's physical address. The engine and the CPU see the table as latched at
// the last flush (or enable).
#pragma once

#include <vector>

#include "platform/hardware.h"
#include "platform/types.h"
#include "sim/board.h"

namespace sim::agp {

struct AgpBridgeSetup {
    DWORD status = 0x1F000207;       // request depth 31, side band, fast write, 1x/2x/4x
    BYTE majorVersion = 2;
    DWORD apertureCode = 0xF30;      // 64 MB
    DWORD apertureBase = 0x80000000;
};

class AgpBridge : public Model {
public:
    // Board options "agp.status", "agp.major", "agp.apertureCode" override the defaults.
    explicit AgpBridge(Board& board);

    BYTE Capability() const { return capability_; }
    void SetStatus(DWORD status);
    void SetMajorVersion(BYTE major);
    void SetApertureCode(DWORD code);
    DWORD Command() const;        // capability +8 as negotiated
    DWORD Control() const;        // capability +0x10
    DWORD ApertureBase() const { return setup_.apertureBase; }
    DWORD ApertureBytes() const;  // 0 for an unknown code
    DWORD TableBase() const;
    bool Enabled() const;
    unsigned Flushes() const { return flushes_; }
    const std::vector<DWORD>& LatchedEntries() const { return latched_; }

    bool Translate(DWORD apertureAddress, DWORD* physical) const;
    // The CPU's view of the aperture: the longest run of pages from `physical`
    // that map contiguous system memory, as a range of the arena file.
    bool DecodeForCpu(DWORD physical, platform::PhysicalRange* range) const;

private:
    void Latch();

    Board& board_;
    AgpBridgeSetup setup_;
    BYTE capability_ = 0;
    std::vector<DWORD> latched_;
    unsigned flushes_ = 0;
};

// A board whose CPU also reaches the AGP aperture (RK20 and RK50 boards with
// the command buffer: the driver writes the ring through the aperture).
class AgpBoard : public Board {
public:
    using Board::Board;
    bool FindPhysicalRange(DWORD physical, platform::PhysicalRange* range) override;
};

}  // namespace sim::agp
