// PCI configuration space and bus addresses.
#include "platform/ddk.h"
#include "platform/hardware.h"
#include "platform/memory.h"

namespace {

// Serves PCI configuration space from the installed board model and maps physical ranges into the
// driver. Both bus-data calls decode the slot and let Span clip the request and check that a
// function answers, so a count of 0 skips their loops. Mapping reserves whole pages and copies the
// physical range into them; unmapping finds the reservation again from the returned pointer.
constexpr ULONG kConfigSize = 256;

struct Slot {
    ULONG device;
    ULONG function;
};

// Slot 0x2B, for example, is device 11, function 1.
Slot Decode(ULONG slot) {
    PCI_SLOT_NUMBER number;
    number.AsULONG = slot;
    return {number.bits.DeviceNumber, number.bits.FunctionNumber};
}

// Bytes of [offset, offset + length) that configuration space holds, or 0 when
// nothing answers at the slot.
ULONG Span(BUS_DATA_TYPE type, ULONG bus, Slot slot, ULONG offset, ULONG length, platform::Hardware** hardware) {
    *hardware = platform::InstalledHardware();
    DWORD id;
    if (type != PCIConfiguration || !*hardware || offset >= kConfigSize ||
        !(*hardware)->PciConfigRead(bus, slot.device, slot.function, 0, 4, &id))
        return 0;
    // Subtracting from the size avoids an overflow of offset + length: offset 0xFE with length 4
    // gives 2 bytes.
    return length < kConfigSize - offset ? length : kConfigSize - offset;
}

}  // namespace

ULONG HalGetBusDataByOffset(BUS_DATA_TYPE type, ULONG bus, ULONG slot, PVOID buffer, ULONG offset, ULONG length) {
    const Slot at = Decode(slot);
    platform::Hardware* hardware;
    const ULONG count = Span(type, bus, at, offset, length, &hardware);
    auto* out = static_cast<BYTE*>(buffer);
    DWORD word = 0;
    for (ULONG i = 0; i < count; ++i) {
        const ULONG byte = offset + i;
        // Reads each DWORD once, at the first byte needed from it. Offset 2 with length 4 reads
        // DWORD 0 for two bytes, then DWORD 4 for the other two.
        if (i == 0 || byte % 4 == 0) hardware->PciConfigRead(bus, at.device, at.function, byte & ~3u, 4, &word);
        out[i] = static_cast<BYTE>(word >> (8 * (byte % 4)));
    }
    return count;
}

ULONG HalSetBusDataByOffset(BUS_DATA_TYPE type, ULONG bus, ULONG slot, PVOID buffer, ULONG offset, ULONG length) {
    const Slot at = Decode(slot);
    platform::Hardware* hardware;
    const ULONG count = Span(type, bus, at, offset, length, &hardware);
    const auto* in = static_cast<const BYTE*>(buffer);
    // Whole DWORDs go as one access, the ragged ends byte by byte.
    for (ULONG i = 0; i < count;) {
        const ULONG byte = offset + i;
        // Offset 2 with length 7 writes bytes 2 and 3 singly, bytes 4 to 7 as one DWORD, then byte
        // 8.
        if (byte % 4 == 0 && count - i >= 4) {
            const DWORD word = in[i] | DWORD{in[i + 1]} << 8 | DWORD{in[i + 2]} << 16 | DWORD{in[i + 3]} << 24;
            hardware->PciConfigWrite(bus, at.device, at.function, byte, 4, word);
            i += 4;
        } else {
            hardware->PciConfigWrite(bus, at.device, at.function, byte, 1, in[i]);
            ++i;
        }
    }
    return count;
}

BOOL HalTranslateBusAddress(INTERFACE_TYPE, ULONG, PHYSICAL_ADDRESS busAddress, PULONG, PHYSICAL_ADDRESS* translated) {
    if (!translated) return FALSE;
    *translated = busAddress;
    return TRUE;
}

PVOID MmMapIoSpace(PHYSICAL_ADDRESS physical, ULONG size, BOOL /*cached*/) {
    if (size == 0 || physical.u.HighPart != 0) return nullptr;
    const DWORD start = physical.u.LowPart;
    const DWORD page = start & ~0xFFFu;
    // Computed in 64 bits, as the end may pass 4 GB. Start 0x1F80 with size 0x100 touches two
    // pages: page is 0x1000 and span 0x2000.
    const uint64_t span = ((uint64_t{start} + size + 0xFFF) & ~uint64_t{0xFFF}) - page;
    if (span > 0xFFFFFFFFu) return nullptr;
    auto* base = static_cast<BYTE*>(VirtualAlloc(nullptr, static_cast<DWORD>(span), MEM_RESERVE, PAGE_NOACCESS));
    if (!base) return nullptr;
    // With PAGE_PHYSICAL, VirtualCopy expects the physical address divided by 256; a page address
    // loses no bits by that.
    if (!VirtualCopy(base, reinterpret_cast<LPVOID>(uintptr_t{page >> 8}), static_cast<DWORD>(span),
                     PAGE_PHYSICAL | PAGE_NOCACHE | PAGE_READWRITE)) {
        VirtualFree(base, 0, MEM_RELEASE);
        return nullptr;
    }
    // Adds back the offset within the page, so the pointer matches the requested physical byte.
    return base + (start - page);
}

void MmUnmapIoSpace(PVOID address, ULONG /*size*/) {
    // MEM_RELEASE needs the base of the reservation, and the mapped pointer lies less than a page
    // above it, so rounding down is enough and the size is not needed.
    const uintptr_t base = reinterpret_cast<uintptr_t>(address) & ~uintptr_t{0xFFF};
    VirtualFree(reinterpret_cast<LPVOID>(base), 0, MEM_RELEASE);
}
