// The gamma palette: which of the DAC's two palettes the data port reaches,
// and whether IGA1 sends its direct-colour pixels through the first palette.
// Layout only: the driver loads through it and the simulated chip decodes it.
#pragma once

#include <cstdint>

#include "driver/core/regs/vga_ports.h"

namespace gamma_regs {

// CR33 bit 7: at 16 and 32 bits per pixel IGA1 looks each colour component up
// in the first palette (red in the red column, and so on); clear, the
// components go to the outputs as they are. An 8-bit mode always goes through
// its palette.
constexpr uint16_t CR33 = vga::CR(0x33);
constexpr uint8_t CR33_GAMMA_ENABLE = 0x80;

// SR1A and SR1B bit 0: set, the DAC's data port reaches the second palette
// (IGA2's); clear, the first one, which IGA1's gamma uses.
constexpr uint16_t SR1A = vga::SR(0x1A);
constexpr uint16_t SR1B = vga::SR(0x1B);
constexpr uint8_t SECOND_PALETTE = 0x01;

constexpr unsigned PALETTE_ENTRIES = 256;

}  // namespace gamma_regs
