// The 3D engine's parameter port and the words of its command streams.
// Layout only: the driver's set-up, stream builders and players write these,
// the simulated 3D engine decodes them.
#pragma once

#include <cstdint>

namespace engine3d {

// A space word written to SPACE_SELECT selects a parameter space; every word
// then written to the data port goes to that space, in order. The older
// core's player spreads consecutive words over DATA_PORT..DATA_PORT_LAST.
constexpr uint32_t SPACE_SELECT = 0x43C;
constexpr uint32_t DATA_PORT = 0x440;
constexpr uint32_t DATA_PORT_LAST = 0x6FC;
constexpr uint32_t DATA_PORT_WORDS = (DATA_PORT_LAST - DATA_PORT) / 4 + 1;  // 176

// In most spaces a data word names its register in bits 24-31 and carries
// the value in bits 0-23. Space 0 (vertices) and the spaces whose bits 16-23
// are 3 take plain consecutive entries instead.
constexpr uint32_t SpaceKind(uint32_t space) { return (space >> 16) & 0xFF; }
constexpr uint32_t PLAIN_SPACE_KIND = 3;
constexpr bool IsPlainSpace(uint32_t space) { return space == 0 || SpaceKind(space) == PLAIN_SPACE_KIND; }
constexpr uint32_t SubRegisterOf(uint32_t word) { return word >> 24; }
constexpr uint32_t ValueOf(uint32_t word) { return word & 0xFFFFFF; }
constexpr uint32_t SubRegisterWord(uint32_t reg, uint32_t value) { return reg << 24 | (value & 0xFFFFFF); }

// Engine flush register.
constexpr uint32_t FLUSH = 0x6C;
constexpr uint32_t FLUSH_BEFORE_STREAM = 0x00C00000;  // the newer chips' wait-or-flush
constexpr uint32_t FLUSH_AFTER_STREAM = 0x00800000;   // RK80's engine flush runs
constexpr uint32_t FLUSH_RUNS = 8;

// Engine status: the CPU player waits for these bits before every run.
constexpr uint32_t STATUS = 0x400;
constexpr uint32_t REPLAY_IDLE_MASK = 0x13;

// Newer-core space block: an FE02 run that sets SPACE_SELECT and then feeds
// the data port: {SPACE_BLOCK, SPACE_SELECT, space, pad} followed by data.
constexpr uint32_t SPACE_BLOCK = 0xFE020000 | DATA_PORT;
// Counted form: {SPACE_COUNTED_BLOCK, n, space, pad} then n words to DATA_PORT.
constexpr uint32_t SPACE_COUNTED_BLOCK = 0xFE030000 | SPACE_SELECT;

// Older-core block: {OLDER_BLOCK, space} followed by data words; in a ring it
// is the stream word that sets SPACE_SELECT and feeds DATA_PORT.
constexpr uint32_t OLDER_BLOCK = 0xF210F110;

// Header words of the runs the CPU player reads: high 16 bits 0xFE00-0xFE07.
constexpr uint32_t HEADER_FIRST = 0xFE000000;
constexpr uint32_t HEADER_LAST = 0xFE070000;
constexpr uint32_t PAD = 0xCC000000;
constexpr uint32_t PAD_TAG = 0xCC000000;  // any word whose high 16 bits are 0xCC00
constexpr uint32_t TAG_MASK = 0xFFFF0000;

// Texture and destination format codes of the newer core (texture space
// 0x30, destination 0x52) and the older core's texture codes (0x7B).
constexpr uint32_t FORMAT_565 = 0x890000;
constexpr uint32_t FORMAT_555 = 0x880000;
constexpr uint32_t FORMAT_8888 = 0x990000;
constexpr uint32_t FORMAT_YUY2 = 0x300001;        // newer core
constexpr uint32_t OLDER_FORMAT_YUY2 = 0x300000;  // older core
constexpr uint32_t OLDER_FORMAT_420 = 0x340000;   // older core, planar 4:2:0
// The older core's destination codes (register 0x42, bits 16-19).
constexpr uint32_t OLDER_DST_555 = 0x00000;
constexpr uint32_t OLDER_DST_565 = 0x10000;
constexpr uint32_t OLDER_DST_8880 = 0x80000;
constexpr uint32_t OLDER_DST_8888 = 0x90000;
constexpr uint32_t OLDER_DST_VIDEO = 0xA0000;  // the video present's 32-bit target

// Filtering bits of the sampler words (newer space 0x20020000 register 0x31,
// older texture register 0x78): all set for a filtered (bilinear) fetch.
constexpr uint32_t SAMPLER_FILTERED = 0x2490;

// Newer core general state (space 0x00010000).
constexpr uint32_t STATE_ENABLES = 0x00;        // sub-register 0
constexpr uint32_t ENABLE_BLENDING = 0x10;      // fixed-function blending on
constexpr uint32_t STATE_RASTER = 0x01;
constexpr uint32_t PIXEL_CENTRE_INTEGER_BITS = 0x0E0000;  // sample pixel (x, y) at (x, y), not (x + 0.5, y + 0.5)
constexpr uint32_t STATE_TEXTURE_UNITS = 0x91;  // bit n: texture unit n is read
// Blend words: the factor codes of source colour (0x34, bits 4-8), destination
// colour (0x35, bits 2-7), source alpha (0x36, bits 4-9) and destination
// alpha (0x37, bits 2-7); the constants in 10-bit fixed point (1024 = 1.0):
// colour in 0x39 bits 12-23, alpha in 0x3E bits 0-11.
constexpr uint32_t BLEND_COLOUR_SOURCE = 0x34;
constexpr uint32_t BLEND_COLOUR_DESTINATION = 0x35;
constexpr uint32_t BLEND_ALPHA_SOURCE = 0x36;
constexpr uint32_t BLEND_ALPHA_DESTINATION = 0x37;
constexpr uint32_t BLEND_CONSTANT_COLOUR = 0x39;
constexpr uint32_t BLEND_CONSTANT_ALPHA = 0x3E;
constexpr uint32_t BlendColourSourceCode(uint32_t v) { return (v >> 4) & 0x1F; }
constexpr uint32_t BlendColourDestinationCode(uint32_t v) { return (v >> 2) & 0x3F; }
constexpr uint32_t BlendAlphaSourceCode(uint32_t v) { return (v >> 4) & 0x3F; }
constexpr uint32_t BlendAlphaDestinationCode(uint32_t v) { return (v >> 2) & 0x3F; }
constexpr uint32_t BlendConstantColour(uint32_t v) { return (v >> 12) & 0xFFF; }
constexpr uint32_t BlendConstantAlpha(uint32_t v) { return v & 0xFFF; }
constexpr uint32_t BLEND_FIXED_ONE = 1024;
// Factor codes: the low four bits name the factor, FACTOR_ONE_MINUS takes
// one minus it. Codes not named here weigh 0.
constexpr int FACTOR_ZERO = 0x0;
constexpr int FACTOR_SOURCE_ALPHA_OF_ALPHA = 0x1;  // the alpha channel's source-alpha factor
constexpr int FACTOR_SOURCE_ALPHA = 0x2;
constexpr int FACTOR_CONSTANT_COLOUR = 0x5;
constexpr int FACTOR_CONSTANT_ALPHA = 0x9;
constexpr int FACTOR_ONE_MINUS = 0x10;
// The second texture unit and the pixel program's float constants.
constexpr uint32_t SPACE_TEXTURE_UNIT1 = 0x01020000;
constexpr uint32_t SPACE_SAMPLER_UNIT1 = 0x21020000;
constexpr uint32_t SPACE_PROGRAM_CONSTANTS = 0x22030000;

// Older core primitives: space 0 opens with these two words and ends the
// triangle's fifteen floats (x, y, 1, u, v per vertex) with the last.
constexpr uint32_t OLDER_PRIMITIVE_SETUP = 0xEC00699C;
constexpr uint32_t OLDER_TRIANGLE_BEGIN = 0xEE02105C;
constexpr uint32_t OLDER_TRIANGLE_END = 0xEE121378;

}  // namespace engine3d
