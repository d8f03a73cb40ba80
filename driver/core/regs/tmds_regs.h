// The chip's digital outputs for DVI monitors: the integrated TMDS encoder's
// enable bits, the digital-port flag every DVI disable clears, and the
// integrated HDMI encoder's registers as DVI mode uses them.
// Layout only: the driver writes through it and the simulated chip decodes it.
#pragma once

#include <cstdint>

#include "driver/core/regs/vga_ports.h"

namespace tmds {

// The integrated TMDS encoder runs while CR6A bit 3 is set and CR91 bit 7 is
// clear (bit 7 set powers its transmitter down).
constexpr uint16_t CR6A = vga::CR(0x6A);
constexpr uint8_t CR6A_TMDS_ON = 0x08;
constexpr uint16_t CR91 = vga::CR(0x91);
constexpr uint8_t CR91_TMDS_OFF = 0x80;
// Cleared whenever a DVI output goes off.
constexpr uint16_t CR6B = vga::CR(0x6B);
constexpr uint8_t CR6B_DIGITAL_PORT = 0x08;

// Integrated HDMI encoder (MMIO offsets from the register window).
constexpr uint32_t HDMI_ENABLE = 0xC000;          // bit 0: encoder on
constexpr uint32_t HDMI_CONTROL = 0xC280;         // bit 1 and bit 6: DVI signalling
constexpr uint32_t HDMI_PACKETS = 0xC284;         // bit 1: InfoFrames (off for DVI)
constexpr uint32_t HDMI_PHY = 0xC740;             // bits 30-31: clock range; bits 25-26: power-down
constexpr uint32_t HDMI_PHY_CLOCK_RANGE = 0xC0000000;
constexpr uint32_t HDMI_PHY_POWER_DOWN = 0x06000000;
constexpr uint32_t HDMI_PHY_DVI_SETTINGS = 0x1EC46E6F;
constexpr uint32_t HDMI_PHY_DRIVE = 0xC744;       // bits 8-23: lane drive
constexpr uint32_t HDMI_PHY_RESET = 0xC748;       // bit 0: held in reset
constexpr uint32_t HDMI_PHY_CONTROL = 0xC74C;     // bit 5: transmit, bit 6: lanes on

}  // namespace tmds
