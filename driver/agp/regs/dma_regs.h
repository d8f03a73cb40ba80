// The chip's PCI DMA channel and its chain descriptor. Layout only.
#pragma once

#include <cstdint>

namespace dma {

// RK60, RK70, RK80.
constexpr uint32_t CHAIN_ENABLE = 0xE04;
constexpr uint32_t MODE = 0xE08;
constexpr uint32_t CONTROL = 0xE0C;
constexpr uint32_t BLOCK_SYSTEM = 0xE40;  // low 4 bits ignored
constexpr uint32_t BLOCK_ZERO = 0xE44;
constexpr uint32_t BLOCK_VIDEO = 0xE48;
constexpr uint32_t BLOCK_UNITS = 0xE4C;  // 16-byte units
constexpr uint32_t CHAIN_FIRST = 0xE54;
constexpr uint32_t CHAIN_SETUP = 0xE58;

// RK20.
constexpr uint32_t LEGACY_MODE = 0xE84;
constexpr uint32_t LEGACY_CONTROL = 0xE94;
constexpr uint32_t LEGACY_SYSTEM = 0xE50;
constexpr uint32_t LEGACY_VIDEO = 0xE54;
constexpr uint32_t LEGACY_BYTES = 0xE58;

constexpr uint32_t CONTROL_RESET = 9;
constexpr uint32_t CONTROL_START = 3;
constexpr uint32_t CONTROL_DONE = 0x8;
constexpr uint32_t MODE_BLOCK_TO_SYSTEM = 2;  // one block, video memory to system memory
constexpr uint32_t MODE_CHAIN_TO_VIDEO = 3;   // descriptor chain, system memory to video memory
constexpr uint32_t CHAIN_SETUP_VALUE = 0x000F0000;

constexpr uint32_t UNIT = 16;

// Chain descriptor: eight 32-bit words in physically contiguous memory.
struct Descriptor {
    uint32_t system;      // 16-byte aligned physical address
    uint32_t zero0;
    uint32_t video;       // video-memory offset
    uint32_t units;       // length in 16-byte units
    uint32_t zero1;
    uint32_t next;        // physical address of the next descriptor, NEXT_LAST in the last
    uint32_t zero2;
    uint32_t terminator;  // DESCRIPTOR_END
};
static_assert(sizeof(Descriptor) == 32);
constexpr uint32_t NEXT_LAST = 0x2;
constexpr uint32_t DESCRIPTOR_END = 0xFFFFFFFF;

// Time limits of the transfers that have one, in milliseconds.
constexpr uint32_t CHAIN_TIMEOUT_MS = 20;
constexpr uint32_t BLOCK_TIMEOUT_RK80_MS = 10;

}  // namespace dma
