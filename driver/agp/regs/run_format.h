// The command runs the engine fetches from the ring: header words, padding
// and the no-op words of the ring blocks. Layout only; the driver writes
// these, the simulated regulator parses them.
#pragma once

#include <cstdint>

namespace runs {

constexpr uint32_t TYPE_MASK = 0xFFFF0000;
constexpr uint32_t PORT_MASK = 0x0000FFFF;
constexpr uint32_t HEADER_TAG = 0xFE;  // bits 24-31 of every newer-core header word
constexpr uint32_t HEADER_BYTES = 16;

// Newer-core run types (bits 16-23 number the type).
constexpr uint32_t REGISTERS = 0xFE000000;        // {type, n pairs, 0, PAD}, n {offset, value}
constexpr uint32_t HOST_DATA = 0xFE010000;        // {type, n, 0, PAD}, n dwords to HOST_DATA_WINDOW
constexpr uint32_t PORT_STREAM = 0xFE020000;      // {type|port, r, v, PAD}; r := v, words to port
constexpr uint32_t PORT_COUNTED = 0xFE030000;     // {type|port, n, v, pad}; port := v, n dwords to port+4
constexpr uint32_t PORT_DATA = 0xFE040000;        // {type|port, n, PORT_DATA_WORD2, 0}, n dwords to port
constexpr uint32_t VIDEO_REGISTERS = 0xFE050000;  // {type, n pairs, VIDEO_WORD2, 0}, n pairs
constexpr uint32_t TWO_REGISTERS = 0xFE060000;    // {type|port, v1, w2, v2}
constexpr uint32_t DECODE_REGISTERS = 0xFE0A0000; // RK80 {type, n pairs, VIDEO_WORD2, 0}
constexpr uint32_t LEGACY_OUTSIDE = 0xF2000000;   // RK20 runs of the outside 3D driver

constexpr uint32_t PORT_DATA_WORD2 = 0x00F50000;
constexpr uint32_t VIDEO_WORD2 = 0x00F60000;
constexpr uint32_t TWO_REGISTERS_SKIP = 0x00F712A0;  // w2 value: no second register
constexpr uint32_t HOST_DATA_WINDOW = 0x200000;      // register-window offset of host data
constexpr uint32_t HOST_DATA_WINDOW_END = 0x800000;  // the window runs to the end of the register window

// Bits 16-23 of a run type: 4 and above need the large guard on RK60/RK70.
constexpr uint32_t TypeNumber(uint32_t type) { return (type >> 16) & 0xFF; }

// Padding: a word whose high 16 bits are 0xCC00 standing where a header is
// expected is a one-word no-op; 0xCC000000 is the manager's padding word.
constexpr uint32_t PAD = 0xCC000000;
constexpr uint32_t NOOP_TAG_MASK = 0xFFFF0000;
constexpr uint32_t NOOP_TAG = 0xCC000000;

// The regulator stream header H of the newer cores: register 0x41C := param,
// then the following words to port 0x420.
constexpr uint32_t REGULATOR_STREAM = PORT_STREAM | 0x0420;
constexpr uint32_t REGULATOR_STREAM_SET = 0x41C;

// No-op words inside regulator streams.
constexpr uint32_t NOOP_PAIR_FIRST = 0xCCCCCCC0;  // H's no-op pair, and the guard words
constexpr uint32_t NOOP_PAIR_SECOND = 0xDDD00000;
constexpr uint32_t WRAP_FILL = 0xCCCCCCC7;
constexpr uint32_t FENCE_FILL = 0xCC0CCCCC;

// RK80 fence runs: {code, (S & 0xFF) << 24 | x, S >> 8 | (A & 0xFF0) << 20, A >> 12}.
struct FenceEngine {
    uint32_t engine;  // the tag's engine field
    uint32_t code;
    uint32_t x;
};
constexpr FenceEngine FENCE_ENGINES[] = {
    {0x100000, 0xFE330124, 0x200000}, {0x200000, 0xFE300224, 0x100000}, {0x400000, 0xFE370324, 0x1E000},
    {0x1000000, 0xFE350524, 0xC0000}, {0x10000000, 0xFE3A0624, 0x20000},
};
constexpr FenceEngine FENCE_ENGINE_OTHER = {0, 0xFE330025, 0};

// RK20 framing: register pairs {LEGACY_PAIR | offset >> 2, value}; a word
// LEGACY_STREAM | a << 12 | b makes register a << 2 := the next word and sends
// the words after it to register b << 2 until the next pair or stream word.
// Words tagged 0xCC or 0xDD outside a stream are one-word no-ops.
constexpr uint32_t LEGACY_PAIR = 0xF0000000;
constexpr uint32_t LEGACY_STREAM = 0xF2000000;
constexpr uint32_t LegacyPairWord(uint32_t offset) { return LEGACY_PAIR | offset >> 2; }
constexpr uint32_t LEGACY_REGULATOR_STREAM = 0xF210F110;  // 0x43C := next, then words to 0x440
constexpr uint32_t LEGACY_PAD = 0xCCCCCCCC;
// RK20 host data: a header counting n (at most 0xFFFF) words that go to the
// host-data window, then the words, then LEGACY_HOST_FILLER when the next
// write position is not a multiple of 8 bytes.
constexpr uint32_t LEGACY_HOST_DATA = 0xF6000000;
constexpr uint32_t LEGACY_HOST_DATA_TAG_MASK = 0xFE000000;
constexpr uint32_t LEGACY_HOST_DATA_MAX_WORDS = 0xFFFF;
constexpr uint32_t LegacyHostDataHeader(uint32_t n) { return LEGACY_HOST_DATA | ((n << 9) & 0x01FFFE00); }
constexpr uint32_t LegacyHostDataWords(uint32_t header) { return (header >> 9) & 0xFFFF; }
constexpr uint32_t LEGACY_HOST_FILLER = 0xC0CCCCCC;
constexpr uint32_t LEGACY_DRAIN_FILL[2] = {0xCCCCCCC5, 0xDDD00000};
constexpr uint32_t LEGACY_START_FILL[2] = {0xCCCCCCC6, 0xDDD00000};
constexpr uint32_t LEGACY_WRAP_FILL[2] = {0xCCCCCCC3, 0xDDD33333};
constexpr uint32_t LEGACY_KICK_FILL[2] = {0xCCCCCCCC, 0xDDDDDDDD};

}  // namespace runs
