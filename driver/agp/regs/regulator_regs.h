// The engine's command regulator: the register pair that programs it, the
// registers it reports through, and the sub-command words it takes. Layout
// only: the driver's rings and the simulated regulator both read this.
#pragma once

#include <cstdint>

namespace regulator {

// Newer cores (RK50-RK80).
constexpr uint32_t SET = 0x41C;            // selects the parameter type of what follows
constexpr uint32_t SPACE = 0x420;          // takes sub-command words
constexpr uint32_t FETCH = 0x43C;          // engine address the regulator fetches next
constexpr uint32_t STATUS = 0x444;
constexpr uint32_t JUMP_READBACK = 0x47C;  // RK80: the armed jump address

// Older core (RK20): the roles of 0x41C and 0x43C are swapped.
constexpr uint32_t LEGACY_SET = 0x43C;
constexpr uint32_t LEGACY_SPACE = 0x440;
constexpr uint32_t LEGACY_FETCH = 0x418;
constexpr uint32_t LEGACY_STATUS = 0x41C;
constexpr uint32_t LEGACY_KICK = 0x294;     // (pause & ~7) | LEGACY_KICK_GO
constexpr uint32_t LEGACY_KICK_GO = 0x4;
// RK20's event fence: the sequence a register run writes when the engine reaches it.
constexpr uint32_t LEGACY_FENCE = 0xC04;

constexpr uint32_t STATUS_FETCHING = 0x80000000;

// Parameter types written to the set register.
constexpr uint32_t PARAM_RING = 0x00100000;   // ring control sub-commands
constexpr uint32_t PARAM_FENCE = 0x00110000;  // fence writes and the reset words
constexpr uint32_t PARAM_NOOP = 0x00300000;   // every word is ignored

// A sub-command word: code in bits 24-31, argument in bits 0-23.
constexpr uint32_t Word(uint32_t code, uint32_t argument) { return code << 24 | (argument & 0xFFFFFF); }
constexpr uint32_t CodeOf(uint32_t word) { return word >> 24; }
constexpr uint32_t ArgumentOf(uint32_t word) { return word & 0xFFFFFF; }
constexpr uint32_t Lo(uint32_t address) { return address & 0xFFFFFF; }
constexpr uint32_t Hi(uint32_t address) { return address >> 24; }

// Newer-core ring control (PARAM_RING).
constexpr uint32_t START_LO = 0x60;  // bit 0: set on RK60-RK80 (not an address bit)
constexpr uint32_t START_HI = 0x61;
constexpr uint32_t END_LO = 0x62;
constexpr uint32_t END_HI = 0x63;
constexpr uint32_t PAUSE_LO = 0x64;  // last 16-byte unit the engine may fetch
constexpr uint32_t PAUSE_HI = 0x65;  // latches the pause: the engine fetches up to it
constexpr uint32_t JUMP_LO = 0x66;   // after the unit at the jump address, go to the start
constexpr uint32_t JUMP_HI = 0x67;
constexpr uint32_t GO = 0x68;
constexpr uint32_t START_FLAG = 0x1;
constexpr uint32_t PAUSE_DRAIN = 0x200;  // in PAUSE_HI: finish left-over work, then stop
constexpr uint32_t NO_JUMP_LO = 0x66FFFFF0;
constexpr uint32_t NO_JUMP_HI = 0x670000FF;
constexpr uint32_t NO_JUMP = 0xFFFFFFF0;
constexpr uint32_t GO_WORD = 0x680A0001;

// Older-core ring control (PARAM_RING).
constexpr uint32_t LEGACY_START_LO = 0x60;  // with LEGACY_DRAIN: the pause's low bits, then drain
constexpr uint32_t LEGACY_END_LO = 0x61;
constexpr uint32_t LEGACY_HIGH = 0x62;       // start bits 24-31 in 0-7, end bits 24-31 in 8-15
constexpr uint32_t LEGACY_PAUSE_LO = 0x63;
constexpr uint32_t LEGACY_PAUSE_HI = 0x64;
constexpr uint32_t LEGACY_ENABLE = 0x800000;  // in LEGACY_HIGH: start fetching at the start
constexpr uint32_t LEGACY_DRAIN = 0x2;

// Fence sub-commands (PARAM_FENCE): the engine writes a 32-bit sequence S to
// physical address A when the trigger word arrives.
// RK60, RK70: 0x04 A bits 24-31, 0x05 A bits 4-23, 0x06 S bits 0-23,
//             0x07 (trigger 0x34 in bits 16-23) with S bits 24-31 in bits 8-15.
constexpr uint32_t FENCE_ADDRESS_HI = 0x04;
constexpr uint32_t FENCE_ADDRESS_LO = 0x05;
constexpr uint32_t FENCE_SEQUENCE_LO = 0x06;
constexpr uint32_t FENCE_WRITE = 0x07;
constexpr uint32_t FENCE_WRITE_TRIGGER = 0x34;
// RK50: 0x01 A bits 0-23, 0x02 S bits 0-23, 0x03 (trigger 0x14 in bits 16-23)
//       with S bits 24-31 in bits 8-15 and A bits 24-31 in bits 0-7.
constexpr uint32_t FENCE50_ADDRESS_LO = 0x01;
constexpr uint32_t FENCE50_SEQUENCE_LO = 0x02;
constexpr uint32_t FENCE50_WRITE = 0x03;
constexpr uint32_t FENCE50_WRITE_TRIGGER = 0x14;

// Engine status (register 0x400) mask of the newer drain's idle wait.
constexpr uint32_t DRAIN_IDLE_MASK = 0x101FF3;

// Register 0x6C: written behind every kicked stream on RK60-RK80 (flushes
// the engine's read caches).
constexpr uint32_t CACHE_FLUSH_REGISTER = 0x6C;
constexpr uint32_t CACHE_FLUSH_VALUE = 0x003C0000;

// Reset words.
constexpr uint32_t LEGACY_RESET[] = {0x00333004, 0x10000002, 0x60000000, 0x61000000,
                                     0x62000000, 0x63000000, 0x64000000};
constexpr uint32_t RESET_FENCE_PCIE[] = {0x06000000, 0x07100000};
constexpr uint32_t RESET_FENCE_RK50[] = {0x02000000, 0x03100000};
constexpr uint32_t RESET_RING[] = {0x02000000, 0x69000000};
constexpr uint8_t RESET_SEQUENCER_INDEX = 0x50;  // SR50 := 0x1F after the reset
constexpr uint8_t RESET_SEQUENCER_VALUE = 0x1F;

}  // namespace regulator
