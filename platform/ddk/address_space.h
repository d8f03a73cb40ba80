// The stand-in kernel's view of this process's address space: reservations,
// the physical mappings made into them, memory attributes and page locks.
// Shared by the virtual-memory calls and the register accessors; internal to
// the platform library.
#pragma once

#include <atomic>
#include <map>
#include <shared_mutex>
#include <vector>

#include "platform/hardware.h"
#include "platform/types.h"

namespace platform::detail {

constexpr uintptr_t kPageSize = 4096;

inline uintptr_t PageDown(uintptr_t value) { return value & ~(kPageSize - 1); }
inline uintptr_t PageUp(uintptr_t value) { return (value + kPageSize - 1) & ~(kPageSize - 1); }

struct Reservation {
    uintptr_t size;
    DWORD owner;                       // process id
    bool physicalAllocation = false;   // made by AllocPhysMem or as a common buffer: freed only as such
    DWORD physical = 0;
    bool commonBuffer = false;         // made by HalAllocateCommonBuffer
};

// A range of a reservation that shows physical pages of the board.
struct Mapping {
    uintptr_t size;
    PhysicalKind kind;
    DWORD physical;  // of the first byte
};

class AddressSpace {
public:
    static AddressSpace& Get();

    // All members are guarded by `lock` (shared for lookups).
    std::shared_mutex lock;
    std::map<uintptr_t, Reservation> reservations;  // by base
    std::map<uintptr_t, Mapping> mappings;          // by virtual start
    std::map<uintptr_t, uintptr_t> writeCombined;   // start -> size
    std::multimap<uintptr_t, uintptr_t> locks;      // LockPages ranges: start -> size
    // Register-window mappings exist; lets plain accesses skip the lookup.
    std::atomic<size_t> mmioMappings{0};
    // Bumped on every change of `mappings`, so that the register accessors
    // can keep the last window they hit without taking the lock each time.
    std::atomic<uint64_t> generation{0};

    // The reservation holding [address, address + size), or null.
    std::pair<const uintptr_t, Reservation>* ReservationOf(uintptr_t address, uintptr_t size);
    // The mapping holding `address`, or null.
    const std::pair<const uintptr_t, Mapping>* MappingOf(uintptr_t address) const;
    void AddMapping(uintptr_t start, Mapping mapping);
    // Forgets mappings and attributes inside [start, start + size), trimming
    // those that reach into it.
    void Forget(uintptr_t start, uintptr_t size);
};

// A test switch: the n-th call from now fails.
class NthFailure {
public:
    void Arm(unsigned n) { countdown_.store(n); }
    bool Hit() {
        unsigned left = countdown_.load();
        while (left != 0 && !countdown_.compare_exchange_weak(left, left - 1)) {
        }
        return left == 1;
    }

private:
    std::atomic<unsigned> countdown_{0};
};

// The caller's process id as the kernel calls know it (own id, or the id a
// test set for the process being served); 0 for an unknown handle.
DWORD OwnProcessId();
DWORD ProcessIdOf(HANDLE process);

// Contiguous system RAM of the board mapped into this process (the body of
// AllocPhysMem and HalAllocateCommonBuffer); null on failure.
LPVOID MapContiguous(DWORD size, DWORD alignment, bool writable, bool commonBuffer, DWORD* physical);
// Unmaps and frees one; `caller` names the call in the fault reported when
// `address` is not such an allocation of the same kind.
BOOL UnmapContiguous(LPVOID address, bool commonBuffer, const char* caller);

// Virtual-memory calls on behalf of a process.
LPVOID AllocateVirtual(DWORD owner, LPVOID address, DWORD size, DWORD type, DWORD protect);
BOOL CopyVirtual(DWORD destOwner, LPVOID dest, DWORD sourceOwner, LPVOID source, DWORD size, DWORD protect);
BOOL FreeVirtual(DWORD owner, LPVOID address, DWORD size, DWORD type);

}  // namespace platform::detail
