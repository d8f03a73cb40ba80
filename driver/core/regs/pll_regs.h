// Pixel-clock PLLs of the two pipes: the 24-bit PLL word, its three sequencer
// registers per pipe and the load strobe. Layout only.
#pragma once

#include <cstdint>

#include "driver/core/regs/vga_ports.h"

namespace pll {

// PLL word: bits 16-23 N bits 0-7, bit 15 flag, bits 10-12 R (post-divider
// exponent), bits 8-9 N bits 8-9, bit 7 flag, bits 0-6 M.
// Output = REFERENCE_HZ x N / (M x 2^R).
constexpr double REFERENCE_MHZ = 14.31818;
constexpr uint32_t WORD_MASK = 0xFFFFFF;
constexpr unsigned N_LOW_SHIFT = 16;
constexpr uint32_t N_LOW_MASK = 0xFF;
constexpr unsigned N_HIGH_SHIFT = 8;
constexpr uint32_t N_HIGH_MASK = 0x3;
constexpr unsigned R_SHIFT = 10;
constexpr uint32_t R_MASK = 0x7;
constexpr uint32_t M_MASK = 0x7F;
constexpr uint32_t FLAG_BITS = 0x8080;

// The register fields hold N and M themselves on chips of PLL class 3, N - 2
// and M - 2 on chips of class 2.
constexpr uint32_t FIELD_OFFSET_CLASS2 = 2;
constexpr uint32_t FIELD_OFFSET_CLASS3 = 0;

// Word bytes (high, middle, low) of each pipe's PLL: IGA1 SR44-SR46, IGA2 SR4A-SR4C.
constexpr uint16_t IGA1_WORD_REGS[3] = {vga::SR(0x44), vga::SR(0x45), vga::SR(0x46)};
constexpr uint16_t IGA2_WORD_REGS[3] = {vga::SR(0x4A), vga::SR(0x4B), vga::SR(0x4C)};

// SR40: a pulse of bit 1 (IGA1) or bit 2 (IGA2) latches that pipe's word.
constexpr uint16_t SR40 = vga::SR(0x40);
constexpr uint8_t SR40_LOAD_IGA1 = 0x02;
constexpr uint8_t SR40_LOAD_IGA2 = 0x04;

// IGA1 runs from the PLL when the misc output's clock select (bits 2-3) is 3.
constexpr uint8_t MISC_CLOCK_SELECT_PLL = 0x0C;

}  // namespace pll
