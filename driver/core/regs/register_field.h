// A value spread over bit ranges of indexed registers: the fields take the
// value's bits from bit 0 upward, the first field the lowest
// (lastBit - firstBit + 1) bits, the next field the following ones.
#pragma once

#include <cstdint>

struct RegisterField {
    uint16_t reg;      // register number (vga_ports.h)
    uint8_t firstBit;
    uint8_t lastBit;

    constexpr unsigned Width() const { return lastBit - firstBit + 1u; }
    constexpr uint8_t Mask() const {
        return static_cast<uint8_t>(((1u << Width()) - 1u) << firstBit);
    }
};

// Up to four fields; count says how many are in use.
struct RegisterFieldList {
    uint32_t count;
    RegisterField fields[4];

    constexpr unsigned Width() const {
        unsigned bits = 0;
        for (uint32_t i = 0; i < count; ++i) bits += fields[i].Width();
        return bits;
    }
};
