// Physically contiguous allocations and page locking.
#include <sys/mman.h>

#include <cstdio>
#include <mutex>

#include "platform/ddk/address_space.h"
#include "platform/memory.h"

namespace platform::detail {
namespace {

NthFailure allocPhysFailure;
std::atomic<unsigned> pageFrameShift{12};

}  // namespace
}  // namespace platform::detail

using namespace platform::detail;

namespace platform::detail {

// Takes pages from the board, maps the board's arena file over them and records the view as both a
// reservation and a mapping. *physicalAddress is written only on success, and a failure after the
// board's allocation gives the pages back.
LPVOID MapContiguous(DWORD size, DWORD alignment, bool writable, bool commonBuffer, DWORD* physicalAddress) {
    platform::Hardware* hardware = platform::InstalledHardware();
    if (!hardware || size == 0) return nullptr;
    DWORD physical;
    if (!hardware->AllocateContiguous(size, alignment < kPageSize ? static_cast<DWORD>(kPageSize) : alignment,
                                      &physical))
        return nullptr;
    platform::PhysicalRange range;
    const uintptr_t length = PageUp(size);
    // The view is followed by one inaccessible page, so that a driver writing
    // past its buffer (a ring's last run, a DMA list) faults here instead of
    // silently landing in whatever the host mapped next.
    void* view = MAP_FAILED;
    if (hardware->FindPhysicalRange(physical, &range) && range.kind == platform::PhysicalKind::Memory) {
        // The view and its guard page are reserved in one call, then the front is replaced with
        // MAP_FIXED, so nothing else can take the page behind. With 4 KB pages, 0x1800 bytes give
        // a view of 0x2000 in a reservation of 0x3000.
        void* reserved = mmap(nullptr, length + kPageSize, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (reserved != MAP_FAILED) {
            // The file offset is the range's own offset plus the distance into the range: base
            // 0x80000000, offset 0 and physical 0x80003000 give 0x3000.
            view = mmap(reserved, length, writable ? PROT_READ | PROT_WRITE : PROT_READ, MAP_SHARED | MAP_FIXED,
                        hardware->ArenaFd(), static_cast<off_t>(range.fileOffset + (physical - range.base)));
            if (view == MAP_FAILED) munmap(reserved, length + kPageSize);
        }
    }
    if (view == MAP_FAILED) {
        hardware->FreeContiguous(physical);
        return nullptr;
    }
    AddressSpace& space = AddressSpace::Get();
    std::unique_lock guard(space.lock);
    const uintptr_t base = reinterpret_cast<uintptr_t>(view);
    // The recorded size leaves out the guard page, so UnmapContiguous has to add it again.
    space.reservations[base] = Reservation{length, OwnProcessId(), true, physical, commonBuffer};
    space.AddMapping(base, Mapping{length, platform::PhysicalKind::Memory, physical});
    *physicalAddress = physical;
    return view;
}

// The address must be the exact start that MapContiguous returned, and the kind must match:
// FreePhysMem can't free a common buffer, nor HalFreeCommonBuffer an AllocPhysMem block.
BOOL UnmapContiguous(LPVOID address, bool commonBuffer, const char* caller) {
    AddressSpace& space = AddressSpace::Get();
    std::unique_lock guard(space.lock);
    auto it = space.reservations.find(reinterpret_cast<uintptr_t>(address));
    if (it == space.reservations.end() || !it->second.physicalAllocation || it->second.commonBuffer != commonBuffer) {
        // The lock is dropped before reporting, because the fault handler can be set from outside
        // and might call a function that takes this lock.
        guard.unlock();
        char text[112];
        std::snprintf(text, sizeof text, "%s(%p): not a live allocation of this kind", caller, address);
        platform::ReportFault(text);
        return FALSE;
    }
    const DWORD physical = it->second.physical;
    munmap(address, it->second.size + kPageSize);  // the view and the page behind it
    // Forget must come before the erase, since its arguments are read through the iterator.
    space.Forget(it->first, it->second.size);
    space.reservations.erase(it);
    // The board is called without the address-space lock, as in CopyVirtual. The view and its
    // records are already gone, so a FALSE from here on doesn't mean that the address can be freed
    // again.
    guard.unlock();
    platform::Hardware* hardware = platform::InstalledHardware();
    if (!hardware || !hardware->FreeContiguous(physical)) {
        char text[112];
        std::snprintf(text, sizeof text, "%s: the board does not know physical 0x%08X", caller, physical);
        platform::ReportFault(text);
        return FALSE;
    }
    return TRUE;
}

}  // namespace platform::detail

LPVOID AllocPhysMem(DWORD size, DWORD protect, DWORD alignmentMask, DWORD /*flags*/, PULONG physicalAddress) {
    if (allocPhysFailure.Hit() || size == 0 || !physicalAddress) return nullptr;
    const uint64_t alignment = uint64_t{alignmentMask} + 1;
    // A power of two has no bit in common with its predecessor: mask 0xFFFF gives 0x10000 and
    // passes, while mask 5 gives 6, and 6 & 5 is 4, so it is refused.
    if ((alignment & (alignment - 1)) != 0) return nullptr;
    DWORD physical;
    // Only the low byte decides, and everything except PAGE_READONLY counts as writable.
    const bool writable = (protect & 0xFF) != PAGE_READONLY;
    LPVOID view = MapContiguous(size, static_cast<DWORD>(alignment), writable, false, &physical);
    if (view) *physicalAddress = physical;
    return view;
}

BOOL FreePhysMem(LPVOID address) { return UnmapContiguous(address, false, "FreePhysMem"); }

BOOL LockPages(LPVOID address, DWORD size, PDWORD pfns, DWORD options) {
    if (size == 0) return FALSE;
    const uintptr_t start = reinterpret_cast<uintptr_t>(address);
    const uintptr_t first = PageDown(start);
    // Rounding outward takes in each page touched: with 4 KB pages, 2 bytes at 0x10FFF run from
    // 0x10000 to 0x12000 and give two frames, so pfns needs room for both.
    const uintptr_t end = PageUp(start + size);
    AddressSpace& space = AddressSpace::Get();
    std::unique_lock guard(space.lock);
    // Frames are gathered first, so a page that isn't mapped memory fails the call with pfns and
    // the lock table untouched.
    std::vector<DWORD> frames;
    for (uintptr_t page = first; page < end; page += kPageSize) {
        const auto* mapping = space.MappingOf(page);
        if (!mapping || mapping->second.kind != platform::PhysicalKind::Memory) return FALSE;
        // With the default shift of 12, physical 0x80003000 becomes frame 0x80003.
        frames.push_back((mapping->second.physical + static_cast<DWORD>(page - mapping->first)) >>
                         pageFrameShift.load());
    }
    if (pfns)
        for (size_t i = 0; i < frames.size(); ++i) pfns[i] = frames[i];
    if (!(options & LOCKFLAG_QUERY_ONLY)) space.locks.emplace(start, size);
    return TRUE;
}

// Removes at most one entry, and only if start and size both equal those given to LockPages; part
// of a locked range isn't found.
BOOL UnlockPages(LPVOID address, DWORD size) {
    AddressSpace& space = AddressSpace::Get();
    std::unique_lock guard(space.lock);
    auto [from, to] = space.locks.equal_range(reinterpret_cast<uintptr_t>(address));
    for (auto it = from; it != to; ++it) {
        if (it->second == size) {
            space.locks.erase(it);
            return TRUE;
        }
    }
    return FALSE;
}

namespace platform {

unsigned PageFrameShift() { return pageFrameShift.load(); }

void SetPageFrameShift(unsigned shift) { pageFrameShift.store(shift); }

// Leaves out common buffers, which have the same physicalAllocation mark and are counted by
// LiveCommonBuffers.
size_t LivePhysicalAllocations() {
    AddressSpace& space = AddressSpace::Get();
    std::shared_lock guard(space.lock);
    size_t count = 0;
    for (const auto& [base, reservation] : space.reservations)
        count += reservation.physicalAllocation && !reservation.commonBuffer;
    return count;
}

size_t LockedRanges() {
    AddressSpace& space = AddressSpace::Get();
    std::shared_lock guard(space.lock);
    return space.locks.size();
}

void FailNthAllocPhysMem(unsigned n) { allocPhysFailure.Arm(n); }

}  // namespace platform
