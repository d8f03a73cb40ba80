// Virtual memory, physical mapping and physical allocation of the kernel, as
// the driver package calls them.
//
// Every mapping of physical memory goes through the installed board
// (platform/hardware.h): system RAM and video memory are mmapped from the
// board's arena file, so the driver's view and the simulated engines share
// the same bytes; a register window stays without access rights, so a plain
// dereference faults and only the register accessors of platform/ddk.h reach
// it. The bookkeeping is thread-safe.
#pragma once

#include <vector>

#include "platform/types.h"

// VirtualAlloc / VirtualFree types.
constexpr DWORD MEM_COMMIT = 0x1000;
constexpr DWORD MEM_RESERVE = 0x2000;
constexpr DWORD MEM_DECOMMIT = 0x4000;
constexpr DWORD MEM_RELEASE = 0x8000;

// Page protections. PAGE_PHYSICAL makes VirtualCopy take a physical address
// divided by 256 as its source.
constexpr DWORD PAGE_NOACCESS = 0x01;
constexpr DWORD PAGE_READONLY = 0x02;
constexpr DWORD PAGE_READWRITE = 0x04;
constexpr DWORD PAGE_NOCACHE = 0x200;
constexpr DWORD PAGE_PHYSICAL = 0x400;

// CeSetMemoryAttributes attribute.
constexpr DWORD PAGE_WRITECOMBINE = 0x400;

// CacheSync flags.
constexpr DWORD CACHE_SYNC_DISCARD = 0x001;
constexpr DWORD CACHE_SYNC_INSTRUCTIONS = 0x002;
constexpr DWORD CACHE_SYNC_WRITEBACK = 0x004;

// LockPages options.
constexpr DWORD LOCKFLAG_WRITE = 0x1;
constexpr DWORD LOCKFLAG_QUERY_ONLY = 0x2;
constexpr DWORD LOCKFLAG_READ = 0x4;

// Kernel information indices. The number of processors decides, for instance,
// whether GART entries must ask for snooped accesses.
constexpr DWORD KERNEL_INFO_PROCESSOR_COUNT = 0x88;

// Reserves (MEM_RESERVE, any protection; PAGE_NOACCESS as the driver does) or
// reserves and commits (MEM_COMMIT) page-rounded address space. With an
// address, MEM_COMMIT commits pages of an existing reservation as plain memory.
// Returns null on failure.
LPVOID VirtualAlloc(LPVOID address, DWORD size, DWORD type, DWORD protect);

// Maps `size` bytes into `dest`, which lies in a reservation. With
// PAGE_PHYSICAL, `source` is a physical address divided by 256; otherwise it is
// a virtual address inside an earlier mapping, whose physical pages are mapped
// again. RAM and video memory become plain shared memory; a register window
// stays inaccessible and is recorded for the register accessors. Fails when
// dest is not reserved or page-aligned, or the physical range is not decoded
// as one range of one kind.
BOOL VirtualCopy(LPVOID dest, LPVOID source, DWORD size, DWORD protect);

// MEM_RELEASE with size 0 releases the reservation that starts at `address`;
// MEM_DECOMMIT drops the pages (and any physical mapping) of a range.
BOOL VirtualFree(LPVOID address, DWORD size, DWORD type);

// Records an attribute (PAGE_WRITECOMBINE) for a mapped range. physShifted is
// the range's physical address divided by 256 and must agree with the mapping.
BOOL CeSetMemoryAttributes(LPVOID virtualAddress, LPVOID physShifted, DWORD size, DWORD attributes);

// Physically contiguous system RAM, mapped read-write into the driver.
// alignmentMask is (alignment - 1) with a power-of-two alignment, 0 for pages.
// Freeing something that is not a live allocation is reported as a fault.
LPVOID AllocPhysMem(DWORD size, DWORD protect, DWORD alignmentMask, DWORD flags, PULONG physicalAddress);
BOOL FreePhysMem(LPVOID address);

// Fills pfns with the page-frame numbers of every page the range spans
// (physical address >> platform::PageFrameShift()). Fails for memory that has
// no physical page of the board (heap memory, a register window). Every
// successful lock is undone by one UnlockPages of the same range.
BOOL LockPages(LPVOID address, DWORD size, PDWORD pfns, DWORD options);
BOOL UnlockPages(LPVOID address, DWORD size);

// Cache maintenance; the board is coherent, so the call is only recorded.
void CacheSync(DWORD flags);

// Kernel information query; unknown indices answer 0.
DWORD QueryKernelInformation(DWORD index);

// Processes. There is one process here, but the calls keep their meaning:
// GetCurrentProcess returns the pseudo-handle 0x42, GetOwnerProcess the real
// handle of this process, GetCallerProcess that of the process whose call the
// driver is serving (this process unless a test pretends otherwise, see
// platform::SetCallerProcess). Mapping into another process makes a separate
// alias of the same memory, owned by that process.
HANDLE GetCurrentProcess();
HANDLE GetOwnerProcess();
HANDLE GetCallerProcess();
DWORD GetProcessId(HANDLE process);  // 0 for an unknown handle
LPVOID VirtualAllocEx(HANDLE process, LPVOID address, DWORD size, DWORD type, DWORD protect);
BOOL VirtualCopyEx(HANDLE destProcess, LPVOID dest, HANDLE sourceProcess, LPVOID source, DWORD size,
                   DWORD protect);
BOOL VirtualFreeEx(HANDLE process, LPVOID address, DWORD size, DWORD type);
LPVOID MapPtrToProcess(LPVOID address, HANDLE process);  // identity; null for an unknown handle

namespace platform {

// The kernel's page-frame shift (12 unless a test sets another).
unsigned PageFrameShift();
void SetPageFrameShift(unsigned shift);

// What tests and the board program ask of the bookkeeping.
bool IsWriteCombined(const void* address);
bool PhysicalAddressOf(const void* address, DWORD* physical);  // false: no board page behind it
size_t LivePhysicalAllocations();
size_t LockedRanges();
size_t ReservationsOf(DWORD processId);
std::vector<DWORD> CacheSyncLog();

// Test settings.
void SetKernelInformation(DWORD index, DWORD value);  // KERNEL_INFO_PROCESSOR_COUNT starts at 1
void SetCallerProcess(DWORD processId);               // 0: the caller is this process
// The n-th call from now (1 = the next) fails; 0 cancels. VirtualAlloc and
// VirtualAllocEx count as one kind of call, VirtualCopy and VirtualCopyEx as
// another.
void FailNthVirtualAlloc(unsigned n);
void FailNthVirtualCopy(unsigned n);
void FailNthAllocPhysMem(unsigned n);

}  // namespace platform
