/*
 * Reads and writes PCI configuration space through the HAL in whole aligned dwords, shifting and
 * masking out the bytes asked for. An access that crosses a dword boundary calls itself once per
 * byte.
 */
#include "driver/agp/gart.h"
#include "platform/ddk.h"

namespace {

DWORD ReadDword(DWORD bus, DWORD slot, DWORD aligned) {
    // If the HAL call stores nothing, the caller sees all ones, as PCI reads of an absent device
    // do.
    DWORD value = 0xFFFFFFFF;
    HalGetBusDataByOffset(PCIConfiguration, bus, slot, &value, aligned, sizeof value);
    return value;
}

void WriteDword(DWORD bus, DWORD slot, DWORD aligned, DWORD value) {
    HalSetBusDataByOffset(PCIConfiguration, bus, slot, &value, aligned, sizeof value);
}

// Width 4 is handled apart because shifting a 32-bit value by 32 is undefined.
DWORD Mask(unsigned width) { return width >= 4 ? 0xFFFFFFFFu : (1u << (8 * width)) - 1; }

}  // namespace

DWORD ReadBridgeConfig(DWORD bus, DWORD slot, DWORD offset, unsigned width) {
    const unsigned shift = 8 * (offset & 3);
    if ((offset & 3) + width <= 4) return (ReadDword(bus, slot, offset & ~3u) >> shift) & Mask(width);
    // Crossing a dword: byte by byte.
    DWORD result = 0;
    for (unsigned i = 0; i < width; ++i) result |= ReadBridgeConfig(bus, slot, offset + i, 1) << (8 * i);
    return result;
}

void WriteBridgeConfig(DWORD bus, DWORD slot, DWORD offset, unsigned width, DWORD value) {
    const unsigned shift = 8 * (offset & 3);
    if ((offset & 3) + width <= 4) {
        // Two bytes at offset 6 give shift 16 and mask 0xFFFF0000 in the dword at 4.
        const DWORD mask = Mask(width) << shift;
        const DWORD old = width == 4 ? 0 : ReadDword(bus, slot, offset & ~3u);
        WriteDword(bus, slot, offset & ~3u, (old & ~mask) | ((value << shift) & mask));
        return;
    }
    for (unsigned i = 0; i < width; ++i) WriteBridgeConfig(bus, slot, offset + i, 1, value >> (8 * i));
}
