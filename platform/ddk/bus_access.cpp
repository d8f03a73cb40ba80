// Bus access handles and the translation of bus addresses for a driver.
#include <map>
#include <mutex>
#include <set>

#include "platform/ddk.h"
#include "platform/registry.h"

namespace {

constexpr ULONG kIoSpace = 1;

struct BusAccessState {
    std::mutex lock;
    std::set<uintptr_t> handles;
    uintptr_t next = 0xB0500;
    // The kernel's static mappings, by physical start and length.
    std::map<std::pair<DWORD, ULONG>, PVOID> statics;
};

// The object is created on first use and never deleted, so it stays usable while other static
// objects are destroyed at exit.
BusAccessState& State() {
    static BusAccessState& state = *new BusAccessState;
    return state;
}

// A null handle passes, so translation also works without one. Any other value must still be in
// the set, which CloseBusAccessHandle removes it from.
bool KnownHandle(HANDLE busAccess) {
    if (!busAccess) return true;
    BusAccessState& s = State();
    std::lock_guard guard(s.lock);
    return s.handles.count(reinterpret_cast<uintptr_t>(busAccess)) != 0;
}

// The bus address as this board's CPU sees it: identical, 32 bits.
bool Translate(HANDLE busAccess, PHYSICAL_ADDRESS busAddress, ULONG length, PULONG addressSpace, PVOID* mapped) {
    // The sums are taken in 64 bits so that they can't wrap: address 0xFFFFF000 with length 0x1000
    // ends exactly at 4 GB and passes, while length 0x1001 is refused. I/O space is held to its
    // first 64 KB in the same way.
    return KnownHandle(busAccess) && addressSpace && mapped && length != 0 && busAddress.u.HighPart == 0 &&
           uint64_t{busAddress.u.LowPart} + length <= (uint64_t{1} << 32) &&
           (*addressSpace != kIoSpace || uint64_t{busAddress.u.LowPart} + length <= 0x10000);
}

}  // namespace

HANDLE CreateBusAccessHandle(LPCWSTR activeKeyPath) {
    HKEY key;
    // The key is opened only to prove that the path exists; nothing is read from it or kept.
    if (!activeKeyPath || RegOpenKeyExW(HKEY_LOCAL_MACHINE, activeKeyPath, 0, 0, &key) != ERROR_SUCCESS) return nullptr;
    RegCloseKey(key);
    BusAccessState& s = State();
    std::lock_guard guard(s.lock);
    // Handles are counter values, not pointers. Closing one doesn't give its number back, so a
    // stale handle stays unknown.
    const uintptr_t handle = s.next++;
    s.handles.insert(handle);
    return reinterpret_cast<HANDLE>(handle);
}

void CloseBusAccessHandle(HANDLE busAccess) {
    BusAccessState& s = State();
    std::lock_guard guard(s.lock);
    s.handles.erase(reinterpret_cast<uintptr_t>(busAccess));
}

BOOL BusTransBusAddrToVirtual(HANDLE busAccess, INTERFACE_TYPE, ULONG, PHYSICAL_ADDRESS busAddress, ULONG length,
                              PULONG addressSpace, PVOID* mappedAddress) {
    if (!Translate(busAccess, busAddress, length, addressSpace, mappedAddress)) return FALSE;
    // I/O space needs no mapping: the port number itself is returned as the pointer. Port 0
    // therefore gives a null pointer together with TRUE, so callers must go by the return value.
    if (*addressSpace == kIoSpace) {
        *mappedAddress = reinterpret_cast<PVOID>(uintptr_t{busAddress.u.LowPart});
        return TRUE;
    }
    PVOID mapped = MmMapIoSpace(busAddress, length, FALSE);
    if (!mapped) return FALSE;
    *mappedAddress = mapped;
    return TRUE;
}

BOOL BusTransBusAddrToStatic(HANDLE busAccess, INTERFACE_TYPE, ULONG, PHYSICAL_ADDRESS busAddress, ULONG length,
                             PULONG addressSpace, PVOID* mappedAddress) {
    if (!Translate(busAccess, busAddress, length, addressSpace, mappedAddress)) return FALSE;
    if (*addressSpace == kIoSpace) {
        *mappedAddress = reinterpret_cast<PVOID>(uintptr_t{busAddress.u.LowPart});
        return TRUE;
    }
    BusAccessState& s = State();
    // The lock is held across the mapping call, so two callers asking for the same new range can't
    // both map it.
    std::lock_guard guard(s.lock);
    // A new range gets a null entry here, filled on the next line. The key is the exact start and
    // length, so the same start with another length has its own mapping.
    PVOID& mapped = s.statics[{busAddress.u.LowPart, length}];
    if (!mapped) mapped = MmMapIoSpace(busAddress, length, FALSE);
    if (!mapped) {
        s.statics.erase({busAddress.u.LowPart, length});
        return FALSE;
    }
    *mappedAddress = mapped;
    return TRUE;
}
