// How each chip takes the command buffer: the facts that differ per chip as
// data, one row per chip keyed by the PCI device id of the display function.
// The ring, GART, fence and DMA code reads the row of the chip it runs on;
// a comparison with a chip id stays only where an algorithm itself branches.
#pragma once

#include "platform/types.h"

enum class RingFamily { None, Legacy, Newer };  // Legacy: RK20's ring; Newer: the regulator of RK50 on
enum class GartKind { NoGart, Agp, Pcie };
// How a hardware event's fence reaches memory.
enum class FenceForm { NoFence, LegacyEvents, Regulator50, Regulator, Engine };
enum class DmaEngine { NoDma, LegacyDma, Chain };

struct CommandChipRow {
    DWORD id;
    RingFamily ring;
    GartKind gart;
    DWORD agpModeWhenMissing;  // PCI_AGPMode without the registry value (1: command buffer off)
    bool registersHeader;      // register runs carry the manager's header
    // Newer ring.
    DWORD fetchUnit;           // a kick hands over whole units of this many bytes
    DWORD drainBlock;          // the no-op block a drain of left-over work puts at the fetch address
    bool drainsLeftOverWork;   // a ring left running by an earlier load is drained before the start
    bool startFlag;            // the start word carries the regulator's start flag
    bool cacheFlushRun;        // every kick slot begins with the cache-flush register run
    bool guardBlocks;          // guard blocks behind kicked runs, with their request slack and kick sync
    DWORD extraGuardWords;     // no-op words beyond the guard
    bool jumpStaysArmed;       // the wrap's jump stays armed until reset
    DWORD wrapJumpBack;        // the wrap's jump sits this many bytes before the block's end
    // Events and DMA.
    FenceForm fence;
    DmaEngine dma;
    bool dmaGateSr4f;          // the chain engine's block mode clears SR4F's DMA bit first
    DWORD dmaBlockTimeoutMs;   // 0: wait without a bound
    bool gartSnoops;           // GART entries snoop the caches when several processors run
    bool writeCombiningSwitch; // Dorva_WC_Disable keeps the ring uncached
};

// The row of the chip the driver runs on: the table's row of ChipId, or the
// row a host handed in with UseCommandChip for a chip the table lacks. A chip
// without a command buffer gets a row whose ring is None.
const CommandChipRow& CommandChip();
// From now on CommandChip answers `row`; null: the table's row again.
void UseCommandChip(const CommandChipRow* row);
// The row of a PCI device id, or null for a chip the driver does not know.
const CommandChipRow* FindCommandChip(DWORD chipId);
