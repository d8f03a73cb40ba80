// CRTC timing layout of the two display pipes (IGA1, IGA2): the bit fields of
// each timing value, the start address, line offset and fetch count, the pipe
// enable and lock bits, and the MMIO timing block of the newer chips.
// Layout only: the driver writes through it and the simulated chip decodes it.
#pragma once

#include <cstdint>

#include "driver/core/regs/register_field.h"
#include "driver/core/regs/vga_ports.h"

namespace crtc {

using vga::CR;
using vga::SR;

// Values programmed through field lists, in the order the timing is written.
enum TimingValue : int {
    H_TOTAL,
    H_DISPLAY_END,
    H_BLANK_START,
    H_BLANK_END,
    H_SYNC_START,
    H_SYNC_END,
    V_TOTAL,
    V_DISPLAY_END,
    V_BLANK_START,
    V_BLANK_END,
    V_SYNC_START,
    V_SYNC_END,
    LINE_OFFSET,
    FETCH_COUNT,
    TIMING_VALUE_COUNT,
};

// Some chips lack the last field of a list.
enum class LastField : uint8_t {
    ALWAYS,
    EXTENDED_TIMING,     // the extra H display end / H blank start bit (ChipCaps 0x1000)
    IGA2_OFFSET_BIT10,   // CR71 bit 7, the top bit of IGA2's line offset (ChipCaps 0x20)
};

struct TimingFieldList {
    RegisterFieldList list;
    LastField last;

    constexpr RegisterFieldList On(bool lastFieldPresent) const {
        RegisterFieldList used = list;
        if (last != LastField::ALWAYS && !lastFieldPresent) --used.count;
        return used;
    }
};

constexpr TimingFieldList IGA1_FIELDS[TIMING_VALUE_COUNT] = {
    {{2, {{CR(0x00), 0, 7}, {CR(0x36), 3, 3}}}, LastField::ALWAYS},
    {{2, {{CR(0x01), 0, 7}, {CR(0x45), 1, 1}}}, LastField::EXTENDED_TIMING},
    {{2, {{CR(0x02), 0, 7}, {CR(0x45), 2, 2}}}, LastField::EXTENDED_TIMING},
    {{3, {{CR(0x03), 0, 4}, {CR(0x05), 7, 7}, {CR(0x33), 5, 5}}}, LastField::ALWAYS},
    {{2, {{CR(0x04), 0, 7}, {CR(0x33), 4, 4}}}, LastField::ALWAYS},
    {{1, {{CR(0x05), 0, 4}}}, LastField::ALWAYS},
    {{4, {{CR(0x06), 0, 7}, {CR(0x07), 0, 0}, {CR(0x07), 5, 5}, {CR(0x35), 0, 0}}}, LastField::ALWAYS},
    {{4, {{CR(0x12), 0, 7}, {CR(0x07), 1, 1}, {CR(0x07), 6, 6}, {CR(0x35), 2, 2}}}, LastField::ALWAYS},
    {{4, {{CR(0x15), 0, 7}, {CR(0x07), 3, 3}, {CR(0x09), 5, 5}, {CR(0x35), 3, 3}}}, LastField::ALWAYS},
    {{1, {{CR(0x16), 0, 7}}}, LastField::ALWAYS},
    {{4, {{CR(0x10), 0, 7}, {CR(0x07), 2, 2}, {CR(0x07), 7, 7}, {CR(0x35), 1, 1}}}, LastField::ALWAYS},
    {{1, {{CR(0x11), 0, 3}}}, LastField::ALWAYS},
    {{2, {{CR(0x13), 0, 7}, {CR(0x35), 5, 7}}}, LastField::ALWAYS},
    {{2, {{SR(0x1C), 0, 7}, {SR(0x1D), 0, 1}}}, LastField::ALWAYS},
};

constexpr TimingFieldList IGA2_FIELDS[TIMING_VALUE_COUNT] = {
    {{2, {{CR(0x50), 0, 7}, {CR(0x55), 0, 3}}}, LastField::ALWAYS},
    {{3, {{CR(0x51), 0, 7}, {CR(0x55), 4, 6}, {CR(0x55), 7, 7}}}, LastField::EXTENDED_TIMING},
    {{3, {{CR(0x52), 0, 7}, {CR(0x54), 0, 2}, {CR(0x6B), 0, 0}}}, LastField::EXTENDED_TIMING},
    {{3, {{CR(0x53), 0, 7}, {CR(0x54), 3, 5}, {CR(0x5D), 6, 6}}}, LastField::ALWAYS},
    {{4, {{CR(0x56), 0, 7}, {CR(0x54), 6, 7}, {CR(0x5C), 7, 7}, {CR(0x5D), 7, 7}}}, LastField::ALWAYS},
    {{2, {{CR(0x57), 0, 7}, {CR(0x5C), 6, 6}}}, LastField::ALWAYS},
    {{2, {{CR(0x58), 0, 7}, {CR(0x5D), 0, 2}}}, LastField::ALWAYS},
    {{2, {{CR(0x59), 0, 7}, {CR(0x5D), 3, 5}}}, LastField::ALWAYS},
    {{2, {{CR(0x5A), 0, 7}, {CR(0x5C), 0, 2}}}, LastField::ALWAYS},
    {{2, {{CR(0x5B), 0, 7}, {CR(0x5C), 3, 5}}}, LastField::ALWAYS},
    {{2, {{CR(0x5E), 0, 7}, {CR(0x5F), 5, 7}}}, LastField::ALWAYS},
    {{1, {{CR(0x5F), 0, 4}}}, LastField::ALWAYS},
    {{3, {{CR(0x66), 0, 7}, {CR(0x67), 0, 1}, {CR(0x71), 7, 7}}}, LastField::IGA2_OFFSET_BIT10},
    {{2, {{CR(0x65), 0, 7}, {CR(0x67), 2, 3}}}, LastField::ALWAYS},
};

// The two pipes' field lists as a bank: index 0 is IGA1, 1 is IGA2.
constexpr const TimingFieldList* TIMING_FIELD_BANK[2] = {IGA1_FIELDS, IGA2_FIELDS};

// IGA1 counts horizontal values in character clocks of 8 pixels; the H total
// remainder (pixels beyond the last whole character) goes into CR47.
constexpr unsigned IGA1_CHARACTER_WIDTH = 8;
constexpr uint16_t CR47 = CR(0x47);
constexpr uint8_t CR47_HTOTAL_REMAINDER_MASK = 0xC8;
constexpr uint8_t CR47_HTOTAL_REMAINDER_2 = 0x80;
constexpr uint8_t CR47_HTOTAL_REMAINDER_4 = 0x40;
constexpr uint8_t CR47_HTOTAL_REMAINDER_6 = 0x08;

// Write protection: CR11 bit 7 makes CR00-CR07 read-only (bit 4 of CR07, the
// line-compare bit, stays writable as on a standard VGA). CR47 bit 0, and bit 4
// on chips with ChipCaps 0x4000, lock the extended registers.
constexpr uint16_t CR11 = CR(0x11);
constexpr uint8_t CR11_PROTECT = 0x80;
constexpr uint16_t CR07 = CR(0x07);
constexpr uint8_t CR07_LINE_COMPARE_BIT8 = 0x10;
constexpr uint8_t CR47_LOCK = 0x01;
constexpr uint8_t CR47_LOCK_EXTRA = 0x10;

// Timing generators: CR17 bit 7 runs IGA1, CR6A bit 6 runs IGA2.
constexpr uint16_t CR17 = CR(0x17);
constexpr uint8_t CR17_IGA1_ENABLE = 0x80;
constexpr uint16_t CR6A = CR(0x6A);
constexpr uint8_t CR6A_IGA2_ENABLE = 0x40;
constexpr uint8_t CR6A_IGA2_PALETTE_BITS = 0xC0;

// Pipe status: SR3C bit 3 reports IGA1's PLL locked, bit 2 IGA2's.
constexpr uint16_t SR3C = SR(0x3C);
constexpr uint8_t SR3C_IGA1_LOCKED = 0x08;
constexpr uint8_t SR3C_IGA2_LOCKED = 0x04;

// CR61 bit 5: the display status of the pipe that does not answer at MMIO 0x204.
constexpr uint16_t CR61 = CR(0x61);
constexpr uint8_t CR61_BUSY = 0x20;

// Palette: SR1A bit 0 picks the DAC's second palette (IGA2's); clear, the first (IGA1's).
constexpr uint16_t SR1A = SR(0x1A);
constexpr uint8_t SR1A_SECOND_PALETTE = 0x01;

// Start address of the frame buffer: IGA1 in 2-byte units over CR0D (bits 0-7),
// CR0C (8-15), CR34 (16-23) and CR48 (24-28); IGA2 in 4-byte units over CR62
// (bits 0-7, bit 0 always 0), CR63, CR64 and CRA3 (24-26).
constexpr unsigned IGA1_START_UNIT_SHIFT = 1;
constexpr uint16_t IGA1_START_REGS[4] = {CR(0x0D), CR(0x0C), CR(0x34), CR(0x48)};
constexpr uint8_t IGA1_START_TOP_MASK = 0x1F;
constexpr unsigned IGA2_START_UNIT_SHIFT = 2;
constexpr uint16_t IGA2_START_REGS[4] = {CR(0x62), CR(0x63), CR(0x64), CR(0xA3)};
constexpr uint8_t IGA2_START_TOP_MASK = 0x07;

// IGA1's fetch register holds the fetch count in 16-byte units plus 4.
constexpr unsigned IGA1_FETCH_EXTRA = 4;

// Chips with the MMIO timing block (ChipCaps 0x8000) take IGA1's timing from
// it when CRFD bit 6 is set; CR45 bit 0 and CRFD bits 5-6 are cleared before
// CRTC timing is written.
constexpr uint16_t CR45 = CR(0x45);
constexpr uint8_t CR45_TIMING_SELECT = 0x01;
constexpr uint16_t CRFD = CR(0xFD);
constexpr uint8_t CRFD_TIMING_SOURCE_BITS = 0x60;
constexpr uint8_t CRFD_MMIO_TIMING = 0x40;
constexpr uint16_t CR32 = CR(0x32);
constexpr uint8_t CR32_INTERLACE = 0x04;
constexpr uint16_t CR33 = CR(0x33);
constexpr uint8_t CR33_INTERLACE = 0x40;

}  // namespace crtc

// The MMIO timing block: 32-bit registers, each holding two values.
namespace mmio_timing {

struct Field {
    uint32_t offset;
    uint8_t firstBit;
    uint8_t lastBit;

    constexpr uint32_t Mask() const {
        return static_cast<uint32_t>(((uint64_t{1} << (lastBit - firstBit + 1)) - 1) << firstBit);
    }
};

constexpr Field H_TOTAL{0x8400, 0, 15};
constexpr Field H_ACTIVE{0x8400, 16, 31};
constexpr Field H_BLANK_START{0x8404, 0, 15};
constexpr Field H_BLANK_END{0x8404, 16, 31};
constexpr Field H_SYNC_START{0x8408, 0, 15};
constexpr Field H_SYNC_END{0x8408, 16, 31};
constexpr Field V_TOTAL{0x8424, 0, 10};
constexpr Field V_ACTIVE{0x8424, 16, 26};
constexpr Field V_BLANK_START{0x8428, 0, 10};
constexpr Field V_BLANK_END{0x8428, 16, 26};
constexpr Field V_SYNC_START{0x842C, 0, 10};
constexpr Field V_SYNC_END{0x842C, 12, 15};      // low four bits only
constexpr Field INTERLACE_HALF_LINE{0x8434, 0, 15};

// Bit 1 of 0xC280 switches the block's interlaced scan on.
constexpr uint32_t INTERLACE_CONTROL = 0xC280;
constexpr uint32_t INTERLACE_CONTROL_ON = 0x2;

}  // namespace mmio_timing
