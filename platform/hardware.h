// The board underneath the platform stand-in.
//
// The platform never links the simulated board: it reaches the hardware only
// through this interface, which the simulator (or any other board model)
// implements and installs at start. Without an installed board every hardware
// access of the platform fails softly (configuration reads return nothing,
// port and register reads return all ones, physical mappings fail).
#pragma once

#include "platform/types.h"

namespace platform {

// What lies at a physical address.
enum class PhysicalKind {
    None,    // nothing decodes it
    Memory,  // system RAM or video memory: plain memory backed by the arena file
    Mmio,    // a register window: reached only through the register accessors
};

// One decoded physical range. For Memory ranges, fileOffset is where the
// range's first byte lies in the arena file (see Hardware::ArenaFd).
struct PhysicalRange {
    PhysicalKind kind = PhysicalKind::None;
    DWORD base = 0;
    DWORD size = 0;
    uint64_t fileOffset = 0;
};

class Hardware {
public:
    virtual ~Hardware() = default;

    // PCI configuration space by bus/device/function. offset + width stays
    // within the function's 256 bytes and does not cross a DWORD; width is 1, 2
    // or 4. Both return false when no function answers at that location.
    virtual bool PciConfigRead(DWORD bus, DWORD device, DWORD function, DWORD offset, unsigned width,
                               DWORD* value) = 0;
    virtual bool PciConfigWrite(DWORD bus, DWORD device, DWORD function, DWORD offset, unsigned width,
                                DWORD value) = 0;

    // CPU I/O ports, width 1, 2 or 4. Unclaimed ports read all ones.
    virtual DWORD PortRead(WORD port, unsigned width) = 0;
    virtual void PortWrite(WORD port, unsigned width, DWORD value) = 0;

    // Register-window access by physical address, width 1, 2 or 4.
    virtual DWORD MmioRead(DWORD physical, unsigned width) = 0;
    virtual void MmioWrite(DWORD physical, unsigned width, DWORD value) = 0;

    // Physical memory. The whole arena (system RAM and video memory) is one
    // file; mapping a Memory range means mmapping ArenaFd() at its fileOffset.
    virtual int ArenaFd() = 0;
    // The decoded range that contains `physical`; false when nothing decodes it.
    virtual bool FindPhysicalRange(DWORD physical, PhysicalRange* range) = 0;

    // Contiguous system RAM. alignment is a power of two of at least 4096.
    // FreeContiguous returns false when `physical` is not the start of a live
    // allocation (a double free or a stray address).
    virtual bool AllocateContiguous(DWORD size, DWORD alignment, DWORD* physical) = 0;
    virtual bool FreeContiguous(DWORD physical) = 0;
};

// Installs the board every platform hardware call reaches (null uninstalls).
// The caller keeps ownership and uninstalls before destroying it.
void InstallHardware(Hardware* hardware);
Hardware* InstalledHardware();

// Interrupt lines. The board drives a level line by IRQ (0-255): the kernel
// runs the line's handler when it rises and whenever a SysIntr on it is
// re-enabled while it is up (see platform/interrupts.h). The call may come
// from inside a register access; the handler's own register reads reach the
// board again on the same thread.
void SetInterruptLine(DWORD irq, bool asserted);
bool InterruptLineAsserted(DWORD irq);
// Waits until no SysIntr of the line is signalled and still waiting for its
// InterruptDone (the interrupt thread has finished with what was raised).
// False when that takes longer than timeoutMs of real time.
bool WaitInterruptsServiced(DWORD irq, DWORD timeoutMs);

// A fault of the kind a checked build stops on (a double free, an access the
// hardware cannot decode). Without a handler of its own it goes the way of
// every platform fault: printed and a debugger break, which fails a test.
using FaultHandler = void (*)(const char* text);
void ReportFault(const char* text);
// Returns the handler that was installed before; null restores the default.
FaultHandler SetFaultHandler(FaultHandler handler);

}  // namespace platform
