// The flat-panel path of the chip: the two power sequencers' delay fields, the
// panel flags, the bits that switch each panel path on and off, the drive
// strength of the digital ports, and the LT10 LVDS transmitter's registers.
// Layout only: the driver writes through it and the simulated chip decodes it.
#pragma once

#include <cstdint>

#include "driver/core/regs/register_field.h"
#include "driver/core/regs/vga_ports.h"

namespace panel {

using vga::CR;
using vga::SR;

// SR12 bit 4, a strap: the chipset LVDS is wired to pad groups 0x4 and 0x8
// and switched by CR91 bit 7, else to group 0x8 through CR6A bit 3.
constexpr uint16_t SR12 = SR(0x12);
constexpr uint8_t SR12_LVDS_ON_BOTH_PADS = 0x10;

// Power-sequence delays TD0-TD3, 12 bits each, low byte first. The first
// sequencer counts units of 0.5721 ms, the second (banked in while CRD4 bit 0
// is set) milliseconds.
constexpr RegisterFieldList POWER_DELAY[4] = {
    {2, {{CR(0x8B), 0, 7}, {CR(0x8F), 0, 3}}},
    {2, {{CR(0x8C), 0, 7}, {CR(0x8F), 4, 7}}},
    {2, {{CR(0x8D), 0, 7}, {CR(0x90), 0, 3}}},
    {2, {{CR(0x8E), 0, 7}, {CR(0x90), 4, 7}}},
};
constexpr uint16_t CRD4 = CR(0xD4);
constexpr uint8_t CRD4_SECOND_SEQUENCER = 0x01;
constexpr uint8_t CRD4_PORT_A_ON = 0x02;
constexpr uint8_t CRD4_PORT_A_CLOCK = 0x80;
// The first sequencer's unit, in tenths of a microsecond.
constexpr uint32_t FIRST_SEQUENCER_UNIT = 5721;

// Panel flags: bit 4 dual channel, bit 0 the panel's flag bit 0.
constexpr uint16_t CR88 = CR(0x88);
constexpr uint8_t CR88_FLAGS_MASK = 0x11;

// Path switches.
constexpr uint16_t CR91 = CR(0x91);
constexpr uint8_t CR91_IGA2_OUTPUT_OFF = 0x20;
constexpr uint8_t CR91_LVDS_OFF = 0x80;
constexpr uint16_t CR6A = CR(0x6A);
constexpr uint8_t CR6A_LVDS_ON = 0x08;
constexpr uint8_t CR6A_IGA2_RUN = 0x40;
constexpr uint16_t CRD3 = CR(0xD3);
constexpr uint8_t CRD3_DVP1_OFF = 0x20;
constexpr uint8_t CRD3_PORT_A_OFF = 0x80;
constexpr uint16_t CRD2 = CR(0xD2);
constexpr uint8_t CRD2_LSB_MASK = 0x03;
constexpr uint16_t CRF3 = CR(0xF3);
constexpr uint8_t CRF3_TTL = 0x80;
constexpr uint16_t SR1E = SR(0x1E);
constexpr uint8_t SR1E_DVP1_PADS = 0x30;
constexpr uint16_t SR2A = SR(0x2A);
constexpr uint8_t SR2A_LVDS_PADS = 0x0F;
constexpr uint16_t CR79 = CR(0x79);
constexpr uint8_t CR79_SCALER_ON = 0x01;
constexpr uint16_t SR16 = SR(0x16);
constexpr uint8_t SR16_BIT6 = 0x40;
constexpr uint16_t CR6B = CR(0x6B);
constexpr uint8_t CR6B_BIT3 = 0x08;

// RK50's panel scaler: the factor fields of outputs::SCALER_HORIZONTAL and
// SCALER_VERTICAL, written whole, and their enable bits in CRA2.
constexpr uint16_t CR77 = CR(0x77);
constexpr uint16_t CR78 = CR(0x78);
constexpr uint16_t CR9F = CR(0x9F);
constexpr uint8_t CR9F_FACTOR_MASK = 0x03;
constexpr uint16_t CRA2 = CR(0xA2);
constexpr uint8_t CRA2_HORIZONTAL = 0x80;
constexpr uint8_t CRA2_VERTICAL = 0x08;
constexpr uint8_t CR79_FACTORS_ON = 0x07;

// Drive strength of the DVP1 port and its data pads.
constexpr uint16_t CR9B = CR(0x9B);
constexpr uint16_t SR65 = SR(0x65);
constexpr uint8_t DRIVE_MASK = 0x0F;

// The LT10 LVDS transmitter on a bit-banged I2C port.
namespace lt10 {
constexpr uint8_t ADDRESS = 0x80;
constexpr uint8_t ID = 0x02;
constexpr uint8_t ID_VALUE = 0x45;
// Channel mode (0xE0 dual), LSB order (bit 4 clear for an LSB panel) and the
// clock skew's high part (bits 0-3).
constexpr uint8_t CHANNEL = 0x08;
constexpr uint8_t CHANNEL_DUAL = 0xE0;
constexpr uint8_t CHANNEL_MSB_FIRST = 0x10;
constexpr uint8_t SKEW_HIGH_MASK = 0x0F;
constexpr uint8_t SKEW = 0x09;  // clock skew's low part, bits 0-4
constexpr uint8_t SKEW_LOW_MASK = 0x1F;
constexpr uint8_t FLAG = 0x0A;
constexpr uint8_t FLAG_BIT0_VALUE = 0x50;
// Power-sequence delays: 0x0C TD0, 0x0E TD1, 0x0F TD2, 0x0D TD3 (low bytes);
// 0x0B TD4 in bits 4-7 with bits 8-9 of TD0 (bits 2-3) and TD3 (bits 0-1);
// bit 7 and bit 6 of 0x10 hold bit 8 of TD1 and TD2.
constexpr uint8_t TD_HIGH = 0x0B;
constexpr uint8_t TD0 = 0x0C;
constexpr uint8_t TD3 = 0x0D;
constexpr uint8_t TD1 = 0x0E;
constexpr uint8_t TD2 = 0x0F;
constexpr uint8_t POWER = 0x10;
constexpr uint8_t POWER_OFF = 0x13;
constexpr uint8_t POWER_ON = 0x33;
constexpr uint8_t POWER_KEEP_MASK = 0x3F;
}  // namespace lt10

}  // namespace panel
