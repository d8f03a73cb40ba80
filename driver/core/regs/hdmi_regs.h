// The integrated HDMI encoder (ChipCaps 0x800): its control words, the packet
// slots that carry the InfoFrames, the audio clock regeneration values (CTS
// and N), the 40-bit audio clock ratios, the HD Audio stream format it takes
// its sample rate from, and the interlace fields of IGA2 the HDMI mode set
// programs. MMIO offsets from the register window.
// Layout only: the driver writes through it and the simulated chip decodes it.
#pragma once

#include <cstdint>

#include "driver/core/regs/vga_ports.h"

namespace hdmi_regs {

// Bit 0: encoder on (the hardware I2C controller shares the bit).
constexpr uint32_t ENCODER_ENABLE = 0xC000;
constexpr uint32_t ENCODER_ENABLE_BIT = 0x1;
constexpr uint32_t ENCODER_START = 0xC0B4;
constexpr uint32_t ENCODER_START_VALUE = 0x92000000;

// Packet slots: the header dword (3 bytes and their parity in the top byte)
// and eight dwords of four subpackets (bytes 0-3, then bytes 4-6 and the
// subpacket's parity), taken as a packet when the select register is written.
constexpr uint32_t PACKET_SELECT = 0xC200;
constexpr uint32_t PACKET_AVI = 0x80;
constexpr uint32_t PACKET_AUDIO = 0x81;
constexpr uint32_t PACKET_HEADER = 0xC204;
constexpr uint32_t PACKET_BODY = 0xC208;  // eight dwords, to 0xC224
constexpr unsigned PACKET_BODY_DWORDS = 8;
constexpr unsigned SUBPACKETS = 4;
constexpr unsigned SUBPACKET_BYTES = 7;

// Control word: bit 1 output on, bit 6 DVI mode (no data islands), bit 10
// and bit 13 the horizontal and vertical sync polarities, bits 16-23 the
// preamble adjustment.
constexpr uint32_t CONTROL = 0xC280;
constexpr uint32_t CONTROL_BASE = 0x18000002;
constexpr uint32_t CONTROL_OUTPUT = 0x2;
constexpr uint32_t CONTROL_DVI_MODE = 0x40;
constexpr uint32_t CONTROL_H_POLARITY = 0x400;
constexpr uint32_t CONTROL_V_POLARITY = 0x2000;
constexpr unsigned CONTROL_PREAMBLE_SHIFT = 16;
// Data-island placement: bits 28-31 the island count k, low bits 0x102.
constexpr uint32_t ISLANDS = 0xC284;
constexpr uint32_t ISLANDS_BASE = 0x102;
constexpr unsigned ISLANDS_COUNT_SHIFT = 28;

// Audio clock regeneration. CTS is 20 bits: bits 8-27 of CTS_PACKET, and
// again split as its low 12 bits in N_CTS bits 20-31 and its high 8 bits in
// CTS_HIGH bits 0-7. N is bits 0-19 of N_CTS.
constexpr uint32_t CTS_PACKET = 0xC294;
constexpr unsigned CTS_SHIFT = 8;
constexpr uint32_t CTS_FIELD = 0x0FFFFF00;
constexpr uint32_t CTS_PACKET_KEEP = 0x0F;  // bits kept over a CTS write
constexpr uint32_t CTS_PACKET_FLAGS = 0x100000C0;
constexpr uint32_t CTS_PACKET_SEND = 0x10000000;
constexpr uint32_t N_CTS = 0xC298;
constexpr unsigned N_CTS_LOW_SHIFT = 20;
constexpr uint32_t N_FIELD = 0xFFFFF;
constexpr uint32_t CTS_HIGH = 0xC29C;
constexpr uint32_t CTS_HIGH_MASK = 0xFF;
constexpr uint32_t AUDIO_N = 6144;

// 40-bit ratios: the low 32 bits, then bits 32-39 in the low byte of the next.
constexpr uint32_t REFERENCE_RATIO = 0xC400;  // (2^40 / TMDS clock) x 24 MHz
constexpr uint32_t SAMPLE_RATIO = 0xC410;     // sample rate x 2^40 / TMDS clock
constexpr uint32_t AUDIO_CONTROL = 0xC424;
constexpr uint32_t AUDIO_CONTROL_RESET = 0x6000;

// HD Audio stream format of the HDMI converter: bits 24-31 of the select
// register pick the stream, the format word has bit 14 base 44.1 kHz (else
// 48), bits 11-13 multiplier - 1, bits 8-10 divisor - 1.
constexpr uint32_t AUDIO_FORMAT_SELECT = 0xC4D4;
constexpr uint32_t AUDIO_FORMAT_SELECT_STREAM = 0x01000000;
constexpr uint32_t AUDIO_FORMAT = 0xC4D8;
constexpr uint32_t FORMAT_BASE_44K1 = 0x4000;
constexpr unsigned FORMAT_MULTIPLIER_SHIFT = 11;
constexpr unsigned FORMAT_DIVISOR_SHIFT = 8;
constexpr uint32_t FORMAT_FIELD_MASK = 0x7;

// The transmitter shared with the first DisplayPort: bits 30-31 clock range
// (0 from 135 MHz, 1 from 67.5, 2 from 33.75, else 3), bits 25-26 the
// transmitter powered (cleared to stop it; the settings word sets them).
constexpr uint32_t PHY = 0xC740;
constexpr uint32_t PHY_CLOCK_RANGE = 0xC0000000;
constexpr unsigned PHY_CLOCK_RANGE_SHIFT = 30;
constexpr uint32_t PHY_POWER = 0x06000000;
constexpr uint32_t PHY_HDMI_SETTINGS = 0x1E4CBE7F;
constexpr uint32_t PHY_DRIVE = 0xC744;
constexpr uint32_t PHY_DRIVE_KEEP = 0xFF00007D;
constexpr uint32_t PHY_DRIVE_HDMI = 0xFFFF82;
constexpr uint32_t PHY_RESET = 0xC748;  // bit 0 held in reset
constexpr uint32_t PHY_RESET_KEEP = 0xFFE00000;
constexpr uint32_t PHY_RESET_HDMI = 0x109180;
constexpr uint32_t PHY_CONTROL = 0xC74C;  // bit 5 transmit, bit 6 lanes on
constexpr uint32_t PHY_TRANSMIT = 0x20;
constexpr uint32_t PHY_LANES = 0x40;

// CRFF: bit 0 the shared transmitter carries the HDMI encoder, bit 1 the
// encoder takes IGA2 (else IGA1). CRFD bit 7 tells the encoder its pipe is
// IGA2; CR89 bit 0 (the downscaler) halves the clock it sees.
constexpr uint16_t CRFF = vga::CR(0xFF);
constexpr uint8_t CRFF_HDMI_LINK = 0x01;
constexpr uint8_t CRFF_HDMI_IGA2 = 0x02;
constexpr uint16_t CRFD = vga::CR(0xFD);
constexpr uint8_t CRFD_IGA2 = 0x80;
constexpr uint16_t CR89 = vga::CR(0x89);
constexpr uint8_t CR89_HALF_CLOCK = 0x01;

// Interlaced scan on IGA2 (ChipCaps 0x200): the half-line position v (half
// the horizontal total) and the interlace enable.
constexpr uint16_t CR67 = vga::CR(0x67);
constexpr uint8_t CR67_INTERLACED = 0x20;
constexpr uint16_t CRFB = vga::CR(0xFB);  // RK70: v low byte
constexpr uint16_t CRFC = vga::CR(0xFC);  // RK70: bits 0-2 (v - 1) >> 8
constexpr uint16_t CRAB = vga::CR(0xAB);  // RK80: v low byte
constexpr uint16_t CRAC = vga::CR(0xAC);  // RK80: bits 0-2 v >> 8
constexpr uint8_t HALF_LINE_HIGH_MASK = 0x07;
// IGA1's interlaced scan.
constexpr uint16_t CR33 = vga::CR(0x33);
constexpr uint8_t CR33_INTERLACED = 0x40;
// IGA2 output mux of the HDMI routes.
constexpr uint16_t CR8A = vga::CR(0x8A);
constexpr uint8_t CR8A_ROUTE_MASK = 0x07;

// Drive strength per PortPowerMask group and the extra pad bits.
struct DriveRegisterRow {
    uint32_t portPowerMask;
    uint16_t reg;
};
constexpr DriveRegisterRow DRIVE_REGISTERS[] = {
    {0x1, vga::CR(0x96)},
    {0x2, vga::CR(0x9B)},
    {0x4, vga::CR(0x97)},
    {0x8, vga::CR(0x99)},
};
constexpr uint8_t DRIVE_MASK = 0x0F;
constexpr uint16_t SR1E = vga::SR(0x1E);
constexpr uint16_t SR1B = vga::SR(0x1B);
constexpr uint16_t SR2A = vga::SR(0x2A);
constexpr uint16_t SR65 = vga::SR(0x65);

}  // namespace hdmi_regs
