// The capture ports' status words as the video-port callbacks read them, and
// the sequencer register a port's creation writes. Layout only: the driver
// polls through it and the simulated capture ports serve it.
#pragma once

#include <cstdint>

namespace capture {

constexpr uint32_t PORTS = 2;

// Register-window offsets of each port's status word, by port id. They are
// absolute: no video register block offset applies.
constexpr uint32_t STATUS[PORTS] = {0x300, 0x1310};
// Bit 5 toggles with every field the port's decoder delivers and stays put
// while no video comes in.
constexpr uint32_t STATUS_FIELD = 0x20;

// Sequencer register 0x40, written 0x10 when DirectDraw creates a port.
constexpr uint8_t SR40 = 0x40;
constexpr uint8_t SR40_ON_CREATE = 0x10;

}  // namespace capture
