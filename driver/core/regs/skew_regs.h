// Drive-strength and clock-skew fields of the digital video ports, in the
// order of the first nine words of the skew record. Layout only: the driver
// reads and writes through it and the simulated chip latches the registers.
#pragma once

#include <cstdint>

#include "driver/core/regs/vga_ports.h"

namespace skew {

// A word's value lands in reg at firstBit, width bits wide.
struct SkewField {
    uint16_t reg;
    uint8_t firstBit;
    uint8_t width;

    constexpr uint8_t Mask() const { return static_cast<uint8_t>(((1u << width) - 1u) << firstBit); }
};

constexpr SkewField DVP_FIELDS[9] = {
    {vga::CR(0x97), 0, 4},  // DFPHighDPASetting
    {vga::CR(0x99), 0, 4},  // DFPLowDPASetting
    {vga::CR(0x9B), 0, 4},  // DVP1DPASetting
    {vga::SR(0x65), 0, 4},  // DVP1Driving
    {vga::CR(0x96), 0, 4},  // DVP0DPASetting
    {vga::SR(0x1B), 1, 1},  // DVP0DataDrivingS
    {vga::SR(0x2A), 5, 1},  // DVP0DataDrivingS1
    {vga::SR(0x1E), 2, 1},  // DVP0ClockDrivingS
    {vga::SR(0x2A), 4, 1},  // DVP0ClockDrivingS1
};

}  // namespace skew
