// CPU ports and register accessors.
#include <cstring>
#include <mutex>

#include "platform/ddk.h"
#include "platform/ddk/address_space.h"

namespace {

using platform::detail::AddressSpace;

// Carries port and register accesses to the installed board model. Port calls go straight to it
// with the low 16 bits of the pointer as port number, while register calls first ask
// RegisterPhysical whether the address lies in a register window. If so, the board gets the
// physical address; if not, the access is an ordinary volatile load or store. With no board
// installed, port and window reads give all ones and such writes are dropped.
WORD PortNumber(const volatile void* port) { return static_cast<WORD>(reinterpret_cast<uintptr_t>(port)); }

DWORD PortIn(const volatile void* port, unsigned width) {
    platform::Hardware* hardware = platform::InstalledHardware();
    // Width 4 is handled apart because shifting a 32-bit value by 32 is undefined; widths 1 and 2
    // give 0xFF and 0xFFFF.
    if (!hardware) return width == 4 ? 0xFFFFFFFFu : (1u << (8 * width)) - 1;
    return hardware->PortRead(PortNumber(port), width);
}

void PortOut(const volatile void* port, unsigned width, DWORD value) {
    if (platform::Hardware* hardware = platform::InstalledHardware()) hardware->PortWrite(PortNumber(port), width, value);
}

// The physical address behind `address` when it lies in a register window.
// Delay loops poll one register hundreds of thousands of times, so the last
// window hit is kept per thread until the mappings change.
bool RegisterPhysical(const volatile void* address, DWORD* physical) {
    struct Hit {
        // Differs from the counter's starting value of 0, and size 0 matches no address, so a
        // fresh entry cannot hit.
        uint64_t generation = ~uint64_t{0};
        uintptr_t start = 0;
        uintptr_t size = 0;
        DWORD physical = 0;
    };
    thread_local Hit last;
    AddressSpace& space = AddressSpace::Get();
    if (space.mmioMappings.load() == 0) return false;
    const uintptr_t at = reinterpret_cast<uintptr_t>(address);
    const uint64_t generation = space.generation.load();
    // The unsigned subtraction checks both ends at once: an address below the start wraps to a
    // huge value and fails the size test.
    if (last.generation == generation && at - last.start < last.size) {
        *physical = last.physical + static_cast<DWORD>(at - last.start);
        return true;
    }
    std::shared_lock guard(space.lock);
    const auto* mapping = space.MappingOf(at);
    // Mapped memory that is not a register window also returns false, so it is accessed directly.
    if (!mapping || mapping->second.kind != platform::PhysicalKind::Mmio) return false;
    // The generation is read again under the lock so that it belongs to the mapping being copied;
    // the earlier value may already be out of date.
    last = {space.generation.load(), mapping->first, mapping->second.size, mapping->second.physical};
    *physical = mapping->second.physical + static_cast<DWORD>(at - mapping->first);
    return true;
}

template <class T>
T Read(const volatile T* address) {
    DWORD physical;
    if (RegisterPhysical(address, &physical)) {
        platform::Hardware* hardware = platform::InstalledHardware();
        return static_cast<T>(hardware ? hardware->MmioRead(physical, sizeof(T)) : ~DWORD{0});
    }
    return *address;
}

template <class T>
void Write(volatile T* address, T value) {
    DWORD physical;
    if (RegisterPhysical(address, &physical)) {
        if (platform::Hardware* hardware = platform::InstalledHardware())
            hardware->MmioWrite(physical, sizeof(T), value);
        // Returns even when no board took the value, because a register window has no access
        // rights and a plain store there would fault.
        return;
    }
    *address = value;
}

}  // namespace

UCHAR READ_PORT_UCHAR(PUCHAR port) { return static_cast<UCHAR>(PortIn(port, 1)); }
USHORT READ_PORT_USHORT(PUSHORT port) { return static_cast<USHORT>(PortIn(port, 2)); }
ULONG READ_PORT_ULONG(PULONG port) { return PortIn(port, 4); }
void WRITE_PORT_UCHAR(PUCHAR port, UCHAR value) { PortOut(port, 1, value); }
void WRITE_PORT_USHORT(PUSHORT port, USHORT value) { PortOut(port, 2, value); }
void WRITE_PORT_ULONG(PULONG port, ULONG value) { PortOut(port, 4, value); }

UCHAR READ_REGISTER_UCHAR(volatile const UCHAR* address) { return Read(address); }
USHORT READ_REGISTER_USHORT(volatile const USHORT* address) { return Read(address); }
ULONG READ_REGISTER_ULONG(volatile const ULONG* address) { return Read(address); }
void WRITE_REGISTER_UCHAR(volatile UCHAR* address, UCHAR value) { Write(address, value); }
void WRITE_REGISTER_USHORT(volatile USHORT* address, USHORT value) { Write(address, value); }
void WRITE_REGISTER_ULONG(volatile ULONG* address, ULONG value) { Write(address, value); }
