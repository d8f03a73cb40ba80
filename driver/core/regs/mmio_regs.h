// 32-bit registers of the register window that the register-access layer polls.
#pragma once

#include <cstdint>

namespace mmio {

// Display status; bit 1 is the status of the pipe showing the primary while
// PrimaryOnIGA1 is set (CR61 bit 5 is the other pipe's).
constexpr uint32_t DISPLAY_STATUS = 0x204;
constexpr uint32_t DISPLAY_STATUS_PRIMARY_BUSY = 0x2;

// Engine status: bits 0 and 1 always mean busy, plus the chip's busy mask.
constexpr uint32_t ENGINE_STATUS = 0x400;
constexpr uint32_t ENGINE_STATUS_ALWAYS_BUSY = 0x3;

}  // namespace mmio
