// 32-bit registers of the register window that the register-access layer polls.
#pragma once

#include <cstdint>

namespace mmio {

// Display status; bit 1 is the status of the pipe showing the primary while
// PrimaryOnIGA1 is set (CR61 bit 5 is the other pipe's).
constexpr uint32_t DISPLAY_STATUS = 0x204;
constexpr uint32_t DISPLAY_STATUS_PRIMARY_BUSY = 0x2;

// IGA1's picture is active (clear in vertical blank): bit 1 of 0x200. IGA2's:
// bit 2 of DISPLAY_STATUS.
constexpr uint32_t IGA1_STATUS = 0x200;
constexpr uint32_t IGA1_STATUS_ACTIVE = 0x2;
constexpr uint32_t DISPLAY_STATUS_IGA2_ACTIVE = 0x4;

// The current scan line of each pipe, in bits 16-31.
constexpr uint32_t IGA1_SCAN_LINE = 0x1290;
constexpr uint32_t IGA2_SCAN_LINE = 0x12A0;
constexpr unsigned SCAN_LINE_SHIFT = 16;

// Start address of each pipe in the video register block (at VideoRegOffset):
// IGA1 as the byte offset / 2 in bits 0-28, IGA2 as the byte offset in bits
// 3-28. The pipe takes a new start at its next vertical blank.
constexpr uint32_t IGA1_START_ADDRESS = 0x214;
constexpr uint32_t IGA1_START_ADDRESS_MASK = 0x1FFFFFFF;
constexpr uint32_t IGA2_START_ADDRESS = 0x218;
constexpr uint32_t IGA2_START_ADDRESS_MASK = 0x1FFFFFF8;

// Engine status: bits 0 and 1 always mean busy, plus the chip's busy mask.
constexpr uint32_t ENGINE_STATUS = 0x400;
constexpr uint32_t ENGINE_STATUS_ALWAYS_BUSY = 0x3;

}  // namespace mmio
