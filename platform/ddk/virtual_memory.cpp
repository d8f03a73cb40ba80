// Reservations and physical mappings of the stand-in kernel.
#include <sys/mman.h>

#include <mutex>

#include "platform/ddk/address_space.h"
#include "platform/memory.h"

namespace platform::detail {
namespace {

NthFailure virtualAllocFailure;
NthFailure virtualCopyFailure;

// Removes [start, end) from a map of ranges keyed by start, trimming ranges
// that reach into it. `sizeOf` gives an entry's length, `cut` the entry for a
// piece that starts `skip` bytes into it and is `length` bytes long.
template <class Map, class SizeOf, class Cut>
void TrimRange(Map& map, uintptr_t start, uintptr_t end, SizeOf sizeOf, Cut cut) {
    // Finds the first range to trim: upper_bound gives the first one that begins after start, and
    // the one before it counts too if it reaches past start. The ranges don't overlap, so no
    // earlier one can.
    auto it = map.upper_bound(start);
    if (it != map.begin()) {
        auto previous = std::prev(it);
        if (previous->first + sizeOf(previous->second) > start) it = previous;
    }
    while (it != map.end() && it->first < end) {
        const uintptr_t from = it->first;
        const uintptr_t to = from + sizeOf(it->second);
        // The value is copied before the erase because both remaining pieces are cut from it.
        // Removing [0x2000, 0x3000) from a range at 0x1000 of length 0x4000 leaves 0x1000 bytes at
        // 0x1000 and, with a skip of 0x2000, 0x2000 bytes at 0x3000.
        auto value = it->second;
        it = map.erase(it);
        if (from < start) map.emplace(from, cut(value, 0, start - from));
        if (to > end) map.emplace(end, cut(value, end - from, to - end));
    }
}

// Only the low byte is looked at, so flags above it change nothing; values other than no access
// and read-only become read and write.
int Protection(DWORD protect) {
    if ((protect & 0xFF) == PAGE_NOACCESS) return PROT_NONE;
    if ((protect & 0xFF) == PAGE_READONLY) return PROT_READ;
    return PROT_READ | PROT_WRITE;
}

// Maps `size` bytes at `address` (inside a reservation) as the physical range
// says: shared arena pages for memory, no access for a register window.
bool MapPhysical(uintptr_t address, uintptr_t size, PhysicalKind kind, uint64_t fileOffset, DWORD protect) {
    // MAP_FIXED replaces whatever is at the address, so the caller must first have checked that
    // the range lies in a reservation of the right owner.
    void* at = reinterpret_cast<void*>(address);
    void* mapped;
    if (kind == PhysicalKind::Memory) {
        Hardware* hardware = InstalledHardware();
        if (!hardware) return false;
        mapped = mmap(at, size, Protection(protect), MAP_SHARED | MAP_FIXED, hardware->ArenaFd(),
                      static_cast<off_t>(fileOffset));
    } else {
        mapped = mmap(at, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED | MAP_NORESERVE, -1, 0);
    }
    return mapped == at;
}

// Puts fresh inaccessible pages over the range instead of unmapping it: the contents go, but the
// addresses stay taken and the host can't hand them out elsewhere.
bool Inaccessible(uintptr_t address, uintptr_t size) {
    void* at = reinterpret_cast<void*>(address);
    return mmap(at, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED | MAP_NORESERVE, -1, 0) == at;
}

}  // namespace

// One address space serves all processes, told apart by the owner in each reservation. Its methods
// don't lock: callers hold space.lock, exclusively if they change anything.
AddressSpace& AddressSpace::Get() {
    static AddressSpace space;
    return space;
}

// The whole range must fit in the one reservation that starts at or before the address; a range
// running on into a neighbour gives null. The pointer is valid only until that entry is erased.
std::pair<const uintptr_t, Reservation>* AddressSpace::ReservationOf(uintptr_t address, uintptr_t size) {
    auto it = reservations.upper_bound(address);
    if (it == reservations.begin()) return nullptr;
    --it;
    // The first test catches a sum that wraps past the top of the address space, which would
    // otherwise look small enough to fit.
    if (address + size < address || address + size > it->first + it->second.size) return nullptr;
    return &*it;
}

// Vouches for this one address only. The mapping may end before the caller's range does, so
// callers with a length check the end themselves or step on to the next mapping.
const std::pair<const uintptr_t, Mapping>* AddressSpace::MappingOf(uintptr_t address) const {
    auto it = mappings.upper_bound(address);
    if (it == mappings.begin()) return nullptr;
    --it;
    return address < it->first + it->second.size ? &*it : nullptr;
}

// Doesn't trim older entries. Where the range may already be mapped, Forget must run first, or
// overlaps would remain and a replaced register mapping would be counted twice.
void AddressSpace::AddMapping(uintptr_t start, Mapping mapping) {
    mappings[start] = mapping;
    if (mapping.kind == PhysicalKind::Mmio) ++mmioMappings;
    // The number moves with each change to the mappings, so a remembered value shows whether they
    // have changed since.
    ++generation;
}

void AddressSpace::Forget(uintptr_t start, uintptr_t size) {
    const uintptr_t end = start + size;
    TrimRange(
        mappings, start, end, [](const Mapping& m) { return m.size; },
        [](Mapping m, uintptr_t skip, uintptr_t length) {
            // A tail piece starts further into the physical range too: cut 0x2000 bytes in, a
            // mapping of 0x80000000 continues at 0x80002000.
            m.physical += static_cast<DWORD>(skip);
            m.size = length;
            return m;
        });
    TrimRange(
        writeCombined, start, end, [](uintptr_t length) { return length; },
        [](uintptr_t, uintptr_t, uintptr_t length) { return length; });
    // Trimming can remove a register mapping, shorten it or split it in two, so the count is taken
    // afresh.
    size_t mmio = 0;
    for (const auto& [at, mapping] : mappings) mmio += mapping.kind == PhysicalKind::Mmio;
    mmioMappings = mmio;
    ++generation;
}

// A null address makes a new reservation; any other address commits pages inside one that the
// owner already holds. Owner 0 is what ProcessIdOf gives for an unknown process, so it is refused.
LPVOID AllocateVirtual(DWORD owner, LPVOID address, DWORD size, DWORD type, DWORD protect) {
    if (virtualAllocFailure.Hit()) return nullptr;
    if (owner == 0 || size == 0 || !(type & (MEM_RESERVE | MEM_COMMIT))) return nullptr;
    AddressSpace& space = AddressSpace::Get();
    std::unique_lock guard(space.lock);
    if (!address) {
        const uintptr_t length = PageUp(size);
        // Pages that are reserved but not committed have no access, so touching them faults until
        // a later commit.
        const int protection = (type & MEM_COMMIT) ? Protection(protect) : PROT_NONE;
        void* base = mmap(nullptr, length, protection, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (base == MAP_FAILED) return nullptr;
        space.reservations[reinterpret_cast<uintptr_t>(base)] = Reservation{length, owner};
        return base;
    }
    // Reservations at a chosen address are not offered; committing inside an
    // existing reservation is.
    if (type & MEM_RESERVE) return nullptr;
    // The range is rounded outward: with 4 KB pages, 0x20 bytes at 0x10FF0 commit the pages at
    // 0x10000 and 0x11000, and the result is 0x10000, not the address passed in.
    const uintptr_t start = PageDown(reinterpret_cast<uintptr_t>(address));
    const uintptr_t end = PageUp(reinterpret_cast<uintptr_t>(address) + size);
    auto* reservation = space.ReservationOf(start, end - start);
    if (!reservation || reservation->second.owner != owner || reservation->second.physicalAllocation)
        return nullptr;
    void* at = reinterpret_cast<void*>(start);
    if (mmap(at, end - start, Protection(protect), MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) != at)
        return nullptr;
    // The new anonymous pages replaced any physical mapping here, so its record goes as well, but
    // only once mmap has succeeded.
    space.Forget(start, end - start);
    return at;
}

// Copies no bytes: it makes dest another view of physical pages, named directly with PAGE_PHYSICAL
// or through an existing mapping at source. The destination must be page-aligned and lie in a
// reservation of destOwner that isn't a physical allocation.
BOOL CopyVirtual(DWORD destOwner, LPVOID dest, DWORD sourceOwner, LPVOID source, DWORD size, DWORD protect) {
    if (virtualCopyFailure.Hit()) return FALSE;
    const uintptr_t to = reinterpret_cast<uintptr_t>(dest);
    if (destOwner == 0 || sourceOwner == 0 || size == 0 || to % kPageSize != 0) return FALSE;
    const uintptr_t length = PageUp(size);
    Hardware* hardware = InstalledHardware();
    AddressSpace& space = AddressSpace::Get();
    auto destinationFree = [&] {
        auto* reservation = space.ReservationOf(to, length);
        return reservation && reservation->second.owner == destOwner && !reservation->second.physicalAllocation;
    };
    std::unique_lock guard(space.lock);
    if (!destinationFree()) return FALSE;

    DWORD physical;
    if (protect & PAGE_PHYSICAL) {
        // The source holds the physical address shifted right by 8 bits, so 0x00800000 means
        // 0x80000000. The 64-bit sum lets a range end exactly at 4 GB but not beyond.
        const uint64_t address = uint64_t{reinterpret_cast<uintptr_t>(source)} << 8;
        if (address % kPageSize != 0 || address + length > (uint64_t{1} << 32)) return FALSE;
        physical = static_cast<DWORD>(address);
    } else {
        const uintptr_t from = reinterpret_cast<uintptr_t>(source);
        const auto* mapping = space.MappingOf(from);
        const auto* owner = space.ReservationOf(from, length);
        // The source must lie within a single mapping and a single reservation of sourceOwner.
        // Plain committed memory has no mapping record and therefore can't be a source.
        if (from % kPageSize != 0 || !mapping || from + length > mapping->first + mapping->second.size || !owner ||
            owner->second.owner != sourceOwner)
            return FALSE;
        // With a mapping at 0x10000 of physical 0x80000000, a source of 0x12000 gives 0x80002000.
        physical = mapping->second.physical + static_cast<DWORD>(from - mapping->first);
    }
    // The board is asked without the address-space lock: its own lock is
    // held while it raises an interrupt line, and the interrupt path reads
    // registers through the address space.
    guard.unlock();
    PhysicalRange range;
    // The whole length must fit in one of the board's ranges, since a single kind and file offset
    // are used for all of it.
    if (!hardware || !hardware->FindPhysicalRange(physical, &range) || range.kind == PhysicalKind::None ||
        uint64_t{physical} + length > uint64_t{range.base} + range.size)
        return FALSE;
    guard.lock();
    // The reservation may have been released or replaced while the lock was open, and MAP_FIXED
    // would then overwrite someone else's pages, so it is checked again.
    if (!destinationFree()) return FALSE;
    if (!MapPhysical(to, length, range.kind, range.fileOffset + (physical - range.base), protect)) return FALSE;
    // Old records are cleared before the new one is added, which also drops write-combining marks
    // left from the previous mapping.
    space.Forget(to, length);
    space.AddMapping(to, Mapping{length, range.kind, physical});
    return TRUE;
}

BOOL FreeVirtual(DWORD owner, LPVOID address, DWORD size, DWORD type) {
    const uintptr_t start = reinterpret_cast<uintptr_t>(address);
    AddressSpace& space = AddressSpace::Get();
    std::unique_lock guard(space.lock);
    if (type & MEM_RELEASE) {
        auto it = space.reservations.find(start);
        // A release takes the whole reservation: size must be 0 and the address its exact start.
        // If both flags are given, release wins over decommit.
        if (size != 0 || it == space.reservations.end() || it->second.owner != owner ||
            it->second.physicalAllocation)
            return FALSE;
        const uintptr_t length = it->second.size;
        munmap(address, length);
        space.Forget(start, length);
        space.reservations.erase(it);
        return TRUE;
    }
    if (type & MEM_DECOMMIT) {
        const uintptr_t from = PageDown(start);
        const uintptr_t to = PageUp(start + size);
        auto* reservation = space.ReservationOf(from, to - from);
        // Inaccessible stands last in the chain because it changes the pages; it runs only when
        // the other checks have passed.
        if (size == 0 || !reservation || reservation->second.owner != owner ||
            reservation->second.physicalAllocation || !Inaccessible(from, to - from))
            return FALSE;
        space.Forget(from, to - from);
        return TRUE;
    }
    return FALSE;
}

}  // namespace platform::detail

using namespace platform::detail;

LPVOID VirtualAlloc(LPVOID address, DWORD size, DWORD type, DWORD protect) {
    return AllocateVirtual(OwnProcessId(), address, size, type, protect);
}

BOOL VirtualCopy(LPVOID dest, LPVOID source, DWORD size, DWORD protect) {
    return CopyVirtual(OwnProcessId(), dest, OwnProcessId(), source, size, protect);
}

// Frees only what this process owns; reservations made for another process need VirtualFreeEx with
// its handle.
BOOL VirtualFree(LPVOID address, DWORD size, DWORD type) { return FreeVirtual(OwnProcessId(), address, size, type); }

BOOL CeSetMemoryAttributes(LPVOID virtualAddress, LPVOID physShifted, DWORD size, DWORD attributes) {
    const uintptr_t start = reinterpret_cast<uintptr_t>(virtualAddress);
    if (attributes != PAGE_WRITECOMBINE || size == 0 || start % kPageSize != 0) return FALSE;
    const uintptr_t length = PageUp(size);
    // (LPVOID)-1 is the kernel's "physical address unknown".
    const bool checkPhysical = physShifted != reinterpret_cast<LPVOID>(~uintptr_t{0});
    const uint64_t physical = uint64_t{reinterpret_cast<uintptr_t>(physShifted)} << 8;
    AddressSpace& space = AddressSpace::Get();
    std::unique_lock guard(space.lock);
    // Only memory can combine writes; a register window must see each access.
    for (uintptr_t at = start; at < start + length;) {
        // The loop goes one mapping at a time, so the range may span several adjacent ones, but a
        // gap or a register window fails it before anything is recorded.
        const auto* mapping = space.MappingOf(at);
        if (!mapping || mapping->second.kind != platform::PhysicalKind::Memory) return FALSE;
        // The physical addresses must also run on without a break: 0x1000 bytes past start has to
        // be physical + 0x1000, even in another mapping.
        if (checkPhysical && mapping->second.physical + (at - mapping->first) != physical + (at - start))
            return FALSE;
        at = mapping->first + mapping->second.size;
    }
    auto& ranges = space.writeCombined;
    // Earlier marks are cut out first, so the ranges never overlap and IsWriteCombined needs to
    // look at one entry only.
    TrimRange(
        ranges, start, start + length, [](uintptr_t n) { return n; }, [](uintptr_t, uintptr_t, uintptr_t n) { return n; });
    ranges[start] = length;
    return TRUE;
}

namespace platform {

bool IsWriteCombined(const void* address) {
    AddressSpace& space = AddressSpace::Get();
    std::shared_lock guard(space.lock);
    const uintptr_t at = reinterpret_cast<uintptr_t>(address);
    auto it = space.writeCombined.upper_bound(at);
    if (it == space.writeCombined.begin()) return false;
    --it;
    return at < it->first + it->second;
}

// For an unmapped address or a register window it returns false and leaves *physical unwritten.
bool PhysicalAddressOf(const void* address, DWORD* physical) {
    AddressSpace& space = AddressSpace::Get();
    std::shared_lock guard(space.lock);
    const uintptr_t at = reinterpret_cast<uintptr_t>(address);
    const auto* mapping = space.MappingOf(at);
    if (!mapping || mapping->second.kind != PhysicalKind::Memory) return false;
    *physical = mapping->second.physical + static_cast<DWORD>(at - mapping->first);
    return true;
}

// Leaves out AllocPhysMem blocks and common buffers, which have counts of their own.
size_t ReservationsOf(DWORD processId) {
    AddressSpace& space = AddressSpace::Get();
    std::shared_lock guard(space.lock);
    size_t count = 0;
    for (const auto& [base, reservation] : space.reservations)
        count += reservation.owner == processId && !reservation.physicalAllocation;
    return count;
}

// VirtualAlloc and VirtualAllocEx share this counter, as both go through AllocateVirtual.
void FailNthVirtualAlloc(unsigned n) { virtualAllocFailure.Arm(n); }

void FailNthVirtualCopy(unsigned n) { virtualCopyFailure.Arm(n); }

}  // namespace platform
