// The command-buffer manager: decides once, at start-up, whether the engines
// are programmed through command runs in a ring or directly through the
// register window, and hands out space for command runs.
//
// Calling protocol:
//  1. Single run: p = cmRequestBuffer(m, type, bound, 1); write; cmReleaseBuffer(m, n, 1).
//  2. Two-phase run (host data): a register run requested with lock 1 and
//     released with flush 0 keeps the lock; data runs follow with lock 0; the
//     last is released with flush 1, which hands everything to the engine
//     together and leaves the lock once.
//  3. cmReleaseBuffer(m, 0, 0) abandons an empty run (and any run of its
//     sequence not yet handed over) and leaves the lock; cmReleaseBuffer(m, 0, 1)
//     hands over what is pending and leaves the lock.
// A request that cannot be served returns null after a DEBUGCHK: a need larger
// than the ring can hold, a second request while this thread has a run open,
// a lock-0 request from a thread that does not hold the lock through a
// two-phase sequence. A null result opens no run and changes no lock; inside a
// two-phase sequence the sequence is dropped and the caller still ends it with
// cmReleaseBuffer(m, 0, 1).
#pragma once

#include <atomic>

#include "driver/agp/gart.h"
#include "platform/threads.h"
#include "platform/types.h"

struct CmdManager;
using CmdRoutine = void (*)(CmdManager* manager);
using CmdReserveRoutine = void (*)(CmdManager* manager, DWORD need);

// The ring's state. The manager owns writePointer..pendingRuns as far as runs
// go; the ring routines own the rest.
struct CmdRing {
    DWORD size;
    DWORD engineBase;      // engine address of start
    BYTE* start;           // CPU addresses
    BYTE* end;
    BYTE* writePointer;    // where the next run starts
    BYTE* kickedPointer;   // the engine may fetch up to here
    DWORD fetchRegister;   // register-window offset of the fetch address
    DWORD statusRegister;
    DWORD requested;       // need of the last reserve
    DWORD freeBytes;       // writable from the write pointer
    DWORD ready;
    DWORD expectedEnd;     // RK60/RK70: engine address past the last kicked data
    DWORD mode;            // 1 on RK60/RK70: guard blocks behind kicked runs
    DWORD runType;         // requested type, low 16 bits cleared
    DWORD* payload;        // where the caller's payload starts
    DWORD port;            // FE04: low 16 bits of the request
    DWORD pendingRuns;     // closed, not yet handed to the engine
    DWORD closedType;      // type of the last closed run (its guard was reserved with it)
    CmdReserveRoutine waitForSpace;
    CmdRoutine kick;
    CmdRoutine wrap;
};

struct CmdManager {
    DWORD gartTableSize;
    DWORD gartTableOffset;   // PCIe: in video memory
    BYTE* gartTableAddress;  // PCIe: CPU address
    DWORD ringSize;
    DWORD ringEngineBase;    // AGP: aperture bus address; PCIe: ring physical address
    BYTE* ringAddress;
    CmdRing ring;
    DWORD disabled;          // 1: clients write the registers directly
    DWORD PCI_AGPMode;       // effective value; 1 = command buffer off
    CRITICAL_SECTION* lock;
    CmdRoutine init;
    CmdReserveRoutine reserve;
    CmdRoutine kick;
    CmdRoutine shutdown;

    // What the GART set-up allocated.
    DWORD ringPhysical;
    AgpBridge agp;           // AGP: the host bridge and its table

    // Protocol state, touched only by the thread holding the lock (lockOwner
    // is read by others to tell whether they hold it).
    std::atomic<DWORD> lockOwner;
    DWORD runOpen;
    BYTE* sequenceStart;     // first run of the current two-phase sequence
    BYTE* sequenceKicked;    // kickedPointer when it began
    DWORD sequenceDropped;
};

// Creates the one manager of the driver; called once by the first device
// object's construction, after the engine queues are reserved. Never null.
CmdManager* cmCreateManager();

// Undoes cmCreateManager: the driver itself keeps its manager for good; a
// host that unloads it (and each test) gives back the ring, the GART, the
// lock and the events. No run may be open.
void cmDestroyManager(CmdManager* manager);

// Space for a run of `type` (FE04: low 16 bits = port) of at most `bytes`
// caller bytes; null when refused (see the protocol above).
DWORD* cmRequestBuffer(CmdManager* manager, DWORD type, DWORD bytes, DWORD lock);
// Closes the open run of `bytes` payload bytes; with flush, hands every closed
// run to the engine and leaves the lock.
void cmReleaseBuffer(CmdManager* manager, DWORD bytes, DWORD flush);
// Writes the open run's header and padding and advances the write pointer.
void cmClosePacket(CmdRing* ring, DWORD bytes);
