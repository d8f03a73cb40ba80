// The TV encoders: the registers of the external encoders on the I2C buses,
// the chipset registers that route a pipe to a TV, and the logical fields of
// the embedded encoder's register block. Layout only: the driver programs
// through it and the simulated encoders decode it.
#pragma once

#include <cstdint>

#include "driver/core/regs/vga_ports.h"

namespace tv {

using vga::CR;
using vga::SR;

// External encoders answer at one address; register 0x1B holds their id.
constexpr uint8_t ENCODER_ADDRESS = 0x40;
constexpr uint8_t REG_ID = 0x1B;
constexpr uint8_t ID_KIND1 = 0x02;
constexpr uint8_t ID_KIND2 = 0x03;
constexpr uint8_t ID_KIND3_4 = 0x10;
constexpr uint8_t ID_TE10 = 0x50;

// DAC power: a set bit powers that DAC down. Kinds 1-4 have four DACs
// (bits 0-3), the TE10 six (bits 0-5).
constexpr uint8_t REG_DAC_POWER = 0x0E;
constexpr uint8_t DAC_OFF_KIND1_4 = 0x0F;
constexpr uint8_t DAC_OFF_TE10 = 0x3F;
// Load sense: bit 7 of the DAC power register starts a sense on kinds 1-4;
// the reading is in register 0x0F.
constexpr uint8_t DAC_SENSE_START = 0x80;
constexpr uint8_t REG_LOAD_SENSE = 0x0F;
// The TE10 senses while 0x69 = 0x90 and 0x6A = 0x02, after ten writes of
// register 0x1C with bit 7 set.
constexpr uint8_t TE10_SENSE_SELECT = 0x69;
constexpr uint8_t TE10_SENSE_SELECT_VALUE = 0x90;
constexpr uint8_t TE10_SENSE_MODE = 0x6A;
constexpr uint8_t TE10_SENSE_MODE_VALUE = 0x02;
constexpr uint8_t TE10_SENSE_PULSE_REG = 0x1C;
constexpr uint8_t TE10_SENSE_PULSE_BIT = 0x80;
constexpr unsigned TE10_SENSE_PULSES = 10;
// The TE10's clock skew: register 0x05 bits 0-4.
constexpr uint8_t TE10_REG_SKEW = 0x05;
constexpr uint8_t TE10_SKEW_MASK = 0x1F;
// Encoder reset: 0x1D written 0x00 then 0x80.
constexpr uint8_t REG_RESET = 0x1D;

// Registers the mode programming and the adjustments touch.
constexpr uint8_t REG_POS_H = 0x08;
constexpr uint8_t REG_POS_V = 0x09;
constexpr uint8_t REG_SATURATION_LOW = 0x0A;
constexpr uint8_t REG_BRIGHTNESS = 0x0B;
constexpr uint8_t REG_CONTRAST = 0x0C;
constexpr uint8_t REG_SATURATION_HIGH = 0x0D;
constexpr uint8_t REG_HUE_LOW = 0x10;
constexpr uint8_t REG_HUE_HIGH = 0x11;  // bits 0-2 hue, bit 3 dot-crawl reduction
constexpr uint8_t HUE_HIGH_DOT_CRAWL = 0x08;
constexpr uint8_t REG_POS_HIGH = 0x1C;  // kinds 2-4: bit 2 H, bit 1 V; TE10: bits 1-3 V
constexpr uint8_t TE10_REG_POS_H_HIGH = 0x06;  // bits 0-3
constexpr uint8_t TE10_REG_COMPONENT_CONTRAST = 0x65;
constexpr uint8_t TE10_REG_COMPONENT_SATURATION = 0x66;
constexpr uint8_t TE10_REG_COMPONENT_MIX_B = 0x67;  // with 0x66: saturation and tint mixed
constexpr uint8_t REG_FLICKER = 0x03;               // bits 0-1 the flicker-filter level
constexpr uint8_t FLICKER_MASK = 0x03;
constexpr uint8_t REG_ADAPTIVE_FLICKER = 0x61;      // kinds 2-4: 0, 63, 127, 191
constexpr uint8_t TE10_REG_ADAPTIVE_FLICKER = 0x62;  // 0 or 0xFF
// Kinds 3 and 4: the horizontal scale (10 bits in 0x5F and 0x60 bits 4-5),
// the line length it is divided into (0x51 and 0x52 bits 4-5) and the ratio
// (0x56 and 0x58 bits 4-5).
constexpr uint8_t REG_HSCALE_LOW = 0x5F;
constexpr uint8_t REG_HSCALE_HIGH = 0x60;
constexpr uint8_t REG_HLINE_LOW = 0x51;
constexpr uint8_t REG_HLINE_HIGH = 0x52;
constexpr uint8_t REG_HRATIO_LOW = 0x56;
constexpr uint8_t REG_HRATIO_HIGH = 0x58;
constexpr uint8_t HIGH_BITS_MASK = 0x30;  // bits 4-5 of the three high registers
constexpr uint8_t TE10_REG_PRE_6E = 0x6E;
constexpr uint8_t TE10_REG_PRE_72 = 0x72;

// TV routing. Without ChipCaps 0x40: CR6C bits 0 and 5 put a TV on, bit 7
// takes IGA2. With it: the high nibble names the TV IGA1 feeds and the low
// nibble the one IGA2 feeds (5 embedded, 9 an external encoder, 0xB an
// external encoder on the digital interface).
constexpr uint16_t CR6B = CR(0x6B);
constexpr uint16_t CR6C = CR(0x6C);
constexpr uint8_t CR6C_TV_ON = 0x21;
constexpr uint8_t CR6C_TV_FROM_IGA2 = 0x80;
constexpr uint8_t NIBBLE_EMBEDDED = 0x5;
constexpr uint8_t NIBBLE_EXTERNAL = 0x9;
constexpr uint8_t NIBBLE_EXTERNAL_DIGITAL = 0xB;
constexpr uint16_t CR91 = CR(0x91);
constexpr uint8_t CR91_IGA2_OUTPUT_OFF = 0x20;
constexpr uint16_t CR6A = CR(0x6A);
constexpr uint8_t CR6A_IGA2_RESET = 0x80;

// The embedded encoder's chipset side.
constexpr uint16_t CR30 = CR(0x30);
constexpr uint8_t CR30_SENSE_MASK = 0x18;  // bits 3-4
constexpr uint16_t CR36 = CR(0x36);
constexpr uint8_t CR36_TV_POWER_MASK = 0x30;  // bits 4-5
constexpr uint16_t CR37 = CR(0x37);
constexpr uint8_t CR37_SENSE_MASK = 0x0F;  // bits 0-2 and bit 3
constexpr uint16_t CR43 = CR(0x43);
constexpr uint8_t CR43_SENSE_MASK = 0x30;  // bits 4-5
constexpr uint16_t SR5E = SR(0x5E);
constexpr uint8_t SR5E_SENSE_MASK = 0x0F;   // bits 0-3
constexpr uint8_t SR5E_SIGNAL_MASK = 0x0E;  // bits 1-3: the signal path
constexpr uint8_t SR5E_SIGNAL_OFF = 0x0E;

// The embedded encoder's register block: 60 dwords from MMIO 0xC000.
constexpr uint32_t EMB_BLOCK = 0xC000;
constexpr uint32_t EMB_BLOCK_DWORDS = 60;
constexpr uint32_t EMB_VIDEO_BUFFER_BYTES = 3u << 20;

// One logical field: one bit range of a block register, and for a field that
// is split a second range, which takes the value's higher bits.
struct EmbRange {
    uint32_t offset;  // from MmioBase
    uint8_t lo, hi;
    constexpr unsigned Width() const { return hi - lo + 1u; }
    constexpr uint32_t Mask() const {
        return Width() >= 32 ? 0xFFFFFFFFu : ((1u << Width()) - 1u) << lo;
    }
};
struct EmbField {
    EmbRange first;
    EmbRange second;  // offset 0: none
};

constexpr uint32_t EMB_FIELDS = 87;
constexpr EmbField EMB_FIELD[EMB_FIELDS] = {
    {{0xC000, 0, 0}, {}},   {{0xC000, 18, 18}, {}}, {{0xC000, 20, 20}, {}}, {{0xC000, 22, 22}, {}},
    {{0xC000, 23, 24}, {}}, {{0xC000, 30, 30}, {}}, {{0xC000, 31, 31}, {}}, {{0xC004, 4, 28}, {}},
    {{0xC008, 4, 28}, {}},  {{0xC00C, 4, 28}, {}},  {{0xC010, 4, 28}, {}},  {{0xC014, 4, 14}, {}},
    {{0xC014, 16, 26}, {}}, {{0xC018, 0, 10}, {}},  {{0xC018, 11, 21}, {}}, {{0xC018, 22, 31}, {}},
    {{0xC01C, 0, 10}, {}},  {{0xC01C, 16, 26}, {}}, {{0xC020, 0, 10}, {}},
    {{0xC020, 11, 15}, {0xC020, 27, 31}},  // 19
    {{0xC020, 16, 26}, {}}, {{0xC024, 0, 12}, {}},  {{0xC024, 13, 13}, {}}, {{0xC024, 14, 14}, {}},
    {{0xC024, 16, 28}, {}}, {{0xC024, 29, 29}, {}}, {{0xC024, 30, 30}, {}}, {{0xC024, 31, 31}, {}},
    {{0xC028, 0, 10}, {}},  {{0xC028, 11, 21}, {}}, {{0xC028, 22, 30}, {}}, {{0xC034, 4, 14}, {}},
    {{0xC034, 16, 26}, {}}, {{0xC038, 0, 0}, {}},   {{0xC038, 17, 18}, {}}, {{0xC038, 19, 21}, {}},
    {{0xC038, 22, 23}, {}}, {{0xC038, 24, 24}, {}}, {{0xC038, 26, 27}, {}}, {{0xC038, 28, 29}, {}},
    {{0xC038, 30, 31}, {}}, {{0xC03C, 0, 11}, {}},  {{0xC03C, 14, 15}, {}}, {{0xC03C, 16, 23}, {}},
    {{0xC03C, 24, 31}, {}}, {{0xC040, 0, 7}, {}},   {{0xC040, 16, 24}, {}}, {{0xC044, 0, 8}, {}},
    {{0xC044, 16, 27}, {}}, {{0xC048, 0, 8}, {}},   {{0xC048, 9, 20}, {}},  {{0xC048, 21, 30}, {}},
    {{0xC04C, 0, 10}, {}},  {{0xC04C, 11, 22}, {}}, {{0xC04C, 23, 31}, {}}, {{0xC050, 0, 8}, {}},
    {{0xC050, 9, 11}, {}},  {{0xC050, 16, 24}, {}}, {{0xC050, 25, 27}, {}}, {{0xC050, 29, 29}, {}},
    {{0xC054, 0, 8}, {}},   {{0xC054, 9, 12}, {}},  {{0xC054, 13, 13}, {}}, {{0xC054, 14, 22}, {}},
    {{0xC054, 23, 30}, {}}, {{0xC058, 0, 31}, {}},  {{0xC05C, 0, 8}, {}},   {{0xC05C, 9, 17}, {}},
    {{0xC05C, 18, 26}, {}}, {{0xC05C, 28, 30}, {}}, {{0xC060, 0, 10}, {}},  {{0xC060, 16, 26}, {}},
    {{0xC064, 28, 31}, {}}, {{0xC06C, 10, 11}, {}}, {{0xC06C, 12, 12}, {}}, {{0xC0DC, 0, 0}, {}},
    {{0xC0DC, 1, 1}, {}},   {{0xC000, 31, 31}, {}},  // 77: the same bit as field 6
    {{0xC0DC, 4, 4}, {}},   {{0xC0E0, 0, 31}, {}},  {{0xC0E8, 0, 8}, {}},   {{0xC0E8, 28, 28}, {}},
    {{0xC0E8, 29, 29}, {}}, {{0xC0E8, 30, 30}, {}}, {{0xC02C, 4, 28}, {}},  {{0xC030, 4, 28}, {}},
    {{0xC0DC, 5, 5}, {}},
};

// Fields by what they do.
enum : uint32_t {
    EMB_ENABLE = 0,           // encoder clock on
    EMB_FROM_IGA2 = 1,        // the encoder takes IGA2
    EMB_DAC_POWER_DOWN = 2,
    EMB_OUTPUT_ON = 5,
    EMB_RUN = 6,
    EMB_BUFFER_0 = 7,         // four line buffers (video memory / 16)
    EMB_BUFFER_1 = 8,
    EMB_BUFFER_2 = 9,
    EMB_BUFFER_3 = 10,
    EMB_FETCH = 11,
    EMB_ACTIVE_V = 13,        // active height - 1
    EMB_ACTIVE_H = 14,        // active width - 1
    EMB_WINDOW_V_START = 16,
    EMB_WINDOW_H_START = 17,
    EMB_WINDOW_V_END = 18,
    EMB_WINDOW_H_END = 20,
    EMB_ADAPTIVE_FLICKER = 19,
    EMB_SCALE_V = 21,
    EMB_ADAPTIVE_FLICKER_ON = 22,
    EMB_FLICKER = 23,
    EMB_SCALE_H = 24,
    EMB_FLICKER_ON = 25,
    EMB_TOTAL_V = 28,
    EMB_TOTAL_H = 29,
    EMB_FETCH_OUT = 30,
    EMB_FETCH_SCALER = 31,
    EMB_SENSE_CLOCK = 33,
    EMB_SIGNAL_TYPE = 39,
    EMB_SENSE_MODE = 42,
    EMB_SENSE_LEVEL = 44,
    EMB_POS_H = 51,
    EMB_POS_V = 54,
    EMB_COLOUR_B = 55,
    EMB_COLOUR_A = 57,        // also the saturation baseline
    EMB_CONTRAST = 60,
    EMB_BRIGHTNESS = 64,
    EMB_HUE = 70,
    EMB_SENSE_ENABLE = 74,
    EMB_SENSE_COMPOSITE = 81,  // read-only load sense
    EMB_SENSE_LUMA = 82,
    EMB_SENSE_CHROMA = 83,
    EMB_BUFFER_4 = 84,
    EMB_BUFFER_5 = 85,
    EMB_SENSE_PATH = 86,
};

}  // namespace tv

namespace tv {
// The table ends with field 86, and field 77 is field 6's bit.
static_assert(EMB_FIELD[86].first.offset == 0xC0DC && EMB_FIELD[86].first.lo == 5);
static_assert(EMB_FIELD[77].first.offset == EMB_FIELD[6].first.offset && EMB_FIELD[77].first.lo == 31);
static_assert(EMB_FIELD[19].second.offset == 0xC020 && EMB_FIELD[20].first.lo == 16);
}  // namespace tv
