// Kernel services of the hardware start-up: mapping the chip's physical
// windows into the driver, the write-combining attribute and the kernel
// information the GART set-up needs.
#pragma once

#include "platform/types.h"

constexpr DWORD REGISTER_WINDOW_BYTES = 0x800000;
constexpr DWORD MAPPING_ATTRIBUTES = 0x604;  // read-write, uncached, physical source
constexpr DWORD WRITE_COMBINING = 0x400;

// A memory BAR's base address: the low four bits are the BAR's type and
// prefetchable flags, not address bits.
constexpr DWORD BarAddress(DWORD bar) { return bar & ~0xFu; }

// The kernel information query 0x88.
DWORD QueryKernelValue();

// The kernel's set-memory-attributes call for a mapped range.
BOOL SetWriteCombining(PVOID virtualAddress, DWORD physicalDiv256, DWORD size, DWORD attribute);

// Reserves `size` bytes of address space without access rights; null when
// the reservation fails.
PUCHAR ReserveWindow(DWORD size);
// Maps `size` bytes of physical memory from `physical` into a reservation
// with MAPPING_ATTRIBUTES.
bool MapPhysical(PUCHAR reservation, DWORD physical, DWORD size);
void ReleaseWindow(PUCHAR reservation);
