// The command rings of the two core families and the routines the manager
// installs from them. Every routine runs under the manager's lock.
#pragma once

#include "driver/agp/cm.h"
#include "platform/types.h"

// Largest need a reserve can serve: a run must fit between the ring's start
// blocks and its end with the margin the kick's padding and guard use.
constexpr DWORD RING_RESERVE_MARGIN = 0x1000;
inline DWORD ringMaxNeed(const CmdRing& ring) { return ring.size - RING_RESERVE_MARGIN; }

// Engine address of a CPU address inside the ring.
inline DWORD RingEngineAddress(const CmdRing& ring, const BYTE* p) {
    return ring.engineBase + static_cast<DWORD>(p - ring.start);
}

// Newer cores (RK50-RK80).
void cmInitRing(CmdManager* manager);
void ringReserve(CmdManager* manager, DWORD need);
void ringKickSlot(CmdManager* manager);  // the cache-flush run on RK60-RK80, then the kick

// Older core (RK20).
void cmInitLegacyRing(CmdManager* manager);
void legacyRingReserve(CmdManager* manager, DWORD need);
void legacyRingKick(CmdManager* manager);

// Both families: the ring lives as long as the driver.
void ringShutdown(CmdManager* manager);
