// VGA I/O ports of the chip's port image and the register numbering of the
// indexed CRTC and sequencer registers. Layout only: no behaviour.
#pragma once

#include <cstdint>

namespace vga {

// The byte or 16-bit word of I/O port p lies at register-window offset 0x8000 + p.
constexpr uint32_t PORT_IMAGE_OFFSET = 0x8000;

constexpr uint16_t ATTR_INDEX_DATA = 0x3C0;   // index and data writes alternate (flip-flop)
constexpr uint16_t ATTR_DATA_READ = 0x3C1;
constexpr uint16_t MISC_OUTPUT_WRITE = 0x3C2;
constexpr uint16_t VIDEO_ENABLE = 0x3C3;      // also the I2C delay's cheap read
constexpr uint16_t SEQ_INDEX = 0x3C4;
constexpr uint16_t SEQ_DATA = 0x3C5;
constexpr uint16_t DAC_MASK = 0x3C6;
constexpr uint16_t DAC_READ_INDEX = 0x3C7;
constexpr uint16_t DAC_WRITE_INDEX = 0x3C8;
constexpr uint16_t DAC_DATA = 0x3C9;          // R, G, B bytes, auto-incrementing
constexpr uint16_t MISC_OUTPUT_READ = 0x3CC;
constexpr uint16_t GR_INDEX = 0x3CE;
constexpr uint16_t GR_DATA = 0x3CF;
constexpr uint16_t CRTC_INDEX = 0x3D4;
constexpr uint16_t CRTC_DATA = 0x3D5;
constexpr uint16_t INPUT_STATUS_1 = 0x3DA;    // a read resets the attribute flip-flop

// Miscellaneous output register.
constexpr uint8_t MISC_CLOCK_SELECT_MASK = 0x0C;  // bits 2-3; 3 = the programmable PLL
constexpr uint8_t MISC_HSYNC_NEGATIVE = 0x40;
constexpr uint8_t MISC_VSYNC_NEGATIVE = 0x80;

// Register number: 0x00-0xFF is CRTC register CRnn, 0x100 + n sequencer register SRnn.
constexpr uint16_t SEQUENCER_BASE = 0x100;
constexpr uint16_t CR(uint8_t n) { return n; }
constexpr uint16_t SR(uint8_t n) { return static_cast<uint16_t>(SEQUENCER_BASE + n); }
constexpr bool IsSequencer(uint16_t reg) { return (reg >> 8) == 1; }
constexpr uint8_t IndexOf(uint16_t reg) { return static_cast<uint8_t>(reg & 0xFF); }

// Echo tries of an indexed read before it gives up and answers 0.
constexpr int INDEXED_READ_TRIES = 20;

}  // namespace vga
