// The two address remapping tables the engine fetches the ring through: the
// chip's PCIe GART (sequencer registers, table in video memory) and the AGP
// GART of the host bridge (its configuration space). Layout only.
#pragma once

#include <cstdint>

namespace gart {

// PCIe GART (RK60-RK80), sequencer register indices.
constexpr uint8_t SR_TABLE_12_19 = 0x6A;  // table offset bits 12-19
constexpr uint8_t SR_TABLE_20_27 = 0x6B;  // table offset bits 20-27
constexpr uint8_t SR_CONTROL = 0x6C;      // bit 0: table offset bit 28; bit 7: enable
constexpr uint8_t SR_UPDATE = 0x6F;       // bit 7: write 1 to flush, reads 1 while busy
constexpr uint8_t SR_SIZE = 0x7B;         // bits 0-3: table size code
constexpr uint8_t CONTROL_TABLE_28 = 0x01;
constexpr uint8_t CONTROL_ENABLE = 0x80;
constexpr uint8_t UPDATE_BUSY = 0x80;
constexpr uint8_t SIZE_CODE_MASK = 0x0F;

// Size code: k + 1 for the first k in 0..7 with 2^(k+12) < bytes <= 2^(k+13).
constexpr uint8_t SizeCode(uint32_t tableBytes) {
    for (unsigned k = 0; k < 8; ++k)
        if ((uint64_t{1} << (k + 12)) < tableBytes && tableBytes <= (uint64_t{1} << (k + 13)))
            return static_cast<uint8_t>(k + 1);
    return 0;
}
constexpr uint32_t TableBytesOfCode(uint8_t code) { return code ? 1u << (code + 12) : 0; }

// PCIe entry: physical page >> 12, plus SNOOP when the kernel reports more
// than one processor (RK80).
constexpr uint32_t ENTRY_PAGE_MASK = 0x1FFFFFF;
constexpr uint32_t ENTRY_SNOOP = 0x2000000;

constexpr uint32_t PAGE = 4096;
constexpr uint32_t RING_BYTES = 0x800000;
constexpr uint32_t RING_TABLE_BYTES = 8192;  // (ring / 1024) rounded up to 4 KB

// AGP host bridge configuration registers.
constexpr uint32_t BRIDGE_APERTURE_BASE = 0x10;  // bits 4-31
constexpr uint32_t BRIDGE_GART_CONTROL = 0x90;   // bits 7 and 8 enable; toggling bit 7 flushes
constexpr uint32_t BRIDGE_APERTURE_SIZE = 0x94;  // code in bits 0-11
constexpr uint32_t BRIDGE_TABLE_BASE = 0x98;     // bits 12-31
constexpr uint32_t GART_ENABLE_BITS = 0x180;
constexpr uint32_t GART_FLUSH_BIT = 0x80;
constexpr uint32_t APERTURE_CODE_MASK = 0xFFF;

struct ApertureCode {
    uint32_t code;
    uint32_t bytes;
};
constexpr ApertureCode APERTURE_CODES[] = {
    {0xF3F, 4u << 20},   {0xF3E, 8u << 20},   {0xF3C, 16u << 20}, {0xF38, 32u << 20},  {0xF30, 64u << 20},
    {0xF20, 128u << 20}, {0xF00, 256u << 20}, {0xE00, 512u << 20}, {0xC00, 1024u << 20},
};

// AGP capability (id 2) registers, relative to the capability.
constexpr uint8_t AGP_CAPABILITY_ID = 2;
constexpr uint32_t AGP_HEADER = 0x0;   // major version in bits 20-23
constexpr uint32_t AGP_STATUS = 0x4;
constexpr uint32_t AGP_COMMAND = 0x8;
constexpr uint32_t AGP_CONTROL = 0x10;  // AGP 3.0: bit 9
constexpr uint32_t AGP_CONTROL_CAL_DISABLE = 0x200;

// Status and command word fields.
constexpr uint32_t AGP_RATE_MASK = 0x7;
constexpr uint32_t AGP_MODE_30 = 0x8;        // status: the bus runs in AGP 3.0 mode
constexpr uint32_t AGP_SIDE_BAND = 0x10;
constexpr uint32_t AGP_ENABLE = 0x100;
constexpr uint32_t AGP_FAST_WRITE = 0x200;
constexpr uint32_t AGP_CAL_MASK = 0x1C00;    // calibration cycle, bits 10-12
constexpr uint32_t AGP_ARQSZ_MASK = 0xE000;  // asynchronous request size, bits 13-15
constexpr uint32_t AGP_RQ_SHIFT = 24;        // request depth, bits 24-31

}  // namespace gart
