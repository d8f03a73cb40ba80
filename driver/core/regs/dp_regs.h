// The two integrated DisplayPort transmitters (chips with ChipCaps 0x400): the
// AUX channel of each port, its hot-plug bits, and the PHY and stream
// registers the PHY start-up touches. Port 1's bank sits at the offsets below,
// port 2's 0x80 higher (PortRegister).
// Layout only: the driver writes through it and the simulated chip decodes it.
#pragma once

#include <cstdint>

namespace dp_regs {

constexpr unsigned PORT_COUNT = 2;
constexpr uint32_t PORT_STRIDE = 0x80;

// The offset of a port-1 register in the bank of port (0 or 1).
constexpr uint32_t PortRegister(unsigned port, uint32_t port1Offset) {
    return port1Offset + PORT_STRIDE * port;
}

// AUX channel. The two data windows hold 16 message bytes each, byte k at bits
// 8 x (k mod 4) of dword k / 4.
constexpr uint32_t AUX_WRITE_DATA = 0xC710;
constexpr uint32_t AUX_READ_DATA = 0xC720;
constexpr unsigned AUX_WINDOW_BYTES = 16;
constexpr unsigned AUX_WINDOW_DWORDS = AUX_WINDOW_BYTES / 4;

// Control and status. Bits 0-3 written are the control (3 runs the loaded
// command, 0 leaves the channel idle); read, bit 2 says the last transaction
// completed and bit 3 that it did not and should be tried again. The error
// field is cleared by writing 0 into it. The top two bits carry the port's
// hot-plug: port 1 senses a sink while bit 30 is set; port 2 has no sink while
// bits 30-31 read 10b (outputs::HOTPLUG_STATE_NO_SINK in output_regs.h).
constexpr uint32_t AUX_CONTROL = 0xC730;
constexpr uint32_t AUX_CONTROL_MASK = 0xF;
constexpr uint32_t AUX_CONTROL_RUN = 0x3;
constexpr uint32_t AUX_CONTROL_IDLE = 0x0;
constexpr uint32_t AUX_STATUS_DONE = 0x4;
constexpr uint32_t AUX_STATUS_DEFER = 0x8;
constexpr uint32_t AUX_STATUS_ERROR_MASK = 0x3C000000;  // bits 26-29
constexpr unsigned AUX_STATUS_ERROR_SHIFT = 26;
constexpr uint32_t HOTPLUG_PORT1_LEVEL = 0x40000000;
constexpr unsigned HOTPLUG_STATE_SHIFT = 30;

// Command: (address << 12) | (count << 4) | request. The address is 20 bits
// of DPCD, or the 7-bit I2C address for I2C requests; the count is 1-16 (16
// sets bit 8, the field's top bit).
constexpr uint32_t AUX_COMMAND = 0xC734;
constexpr unsigned AUX_COMMAND_ADDRESS_SHIFT = 12;
constexpr uint32_t AUX_COMMAND_ADDRESS_MASK = 0xFFFFF;
constexpr unsigned AUX_COMMAND_COUNT_SHIFT = 4;
constexpr uint32_t AUX_COMMAND_COUNT_MASK = 0x1F;
constexpr uint32_t AUX_COMMAND_REQUEST_MASK = 0xF;

// Request codes, the AUX request nibble: bit 3 native (else I2C), bit 2
// middle-of-transaction (I2C only), bits 0-1 0 write, 1 read.
constexpr uint32_t AUX_NATIVE_WRITE = 0x8;
constexpr uint32_t AUX_NATIVE_READ = 0x9;
constexpr uint32_t AUX_I2C_WRITE_MOT = 0x4;
constexpr uint32_t AUX_I2C_READ = 0x1;
constexpr uint32_t AUX_REQUEST_NATIVE = 0x8;
constexpr uint32_t AUX_REQUEST_MOT = 0x4;
constexpr uint32_t AUX_REQUEST_KIND_MASK = 0x3;
constexpr uint32_t AUX_REQUEST_READ = 0x1;

constexpr uint32_t AuxCommand(uint32_t address, uint32_t count, uint32_t request) {
    return (address & AUX_COMMAND_ADDRESS_MASK) << AUX_COMMAND_ADDRESS_SHIFT |
           (count & AUX_COMMAND_COUNT_MASK) << AUX_COMMAND_COUNT_SHIFT | request;
}

// Registers of the PHY start-up (port 1 offsets). Of the PHY words only the
// values are known, not what their bits mean.
constexpr uint32_t CONTROL_2 = 0xC618;       // bit 0 set by the PHY start-up
constexpr uint32_t STREAM_CONTROL = 0xC640;  // bit 0 set by the PHY start-up
constexpr uint32_t PHY_CONTROL = 0xC738;     // bits 24-31 (port 1's bits 0-23: audio Naud)
constexpr uint32_t PHY_WORD_0 = 0xC740;
constexpr uint32_t PHY_WORD_1 = 0xC744;
constexpr uint32_t PHY_WORD_2 = 0xC748;
constexpr uint32_t PHY_WORD_3 = 0xC74C;
// Bit 0 turns the integrated encoders on (the HDMI encoder shares it).
constexpr uint32_t ENCODER_ENABLE = 0xC000;
constexpr uint32_t ENCODER_ENABLE_BIT = 0x1;

// Port 2's PHY words that are not port 1's plus the stride.
constexpr uint32_t PHY2_CONTROL = 0xC7B8;
constexpr uint32_t PHY2_LEVELS = 0xC7C8;  // bits 0-7: the training preparation's level bytes
constexpr uint32_t PHY2_WORD_4 = 0xC7C0;  // bits 8-19 := 0xFAA when port 2 is switched off
constexpr uint32_t PHY2_WORD_3 = 0xC7CC;
constexpr uint32_t PHY_CONTROL_RESET = 0x80000000;  // bit 31 pulsed by the training preparation
constexpr uint32_t PHY_DRIVE_KEEP = 0xFFFFC00D;     // PHY_WORD_2 bits the analog drive keeps
constexpr uint32_t PHY_WORD_2_RESET = 0x1;          // bit 0 set by the mode set

// Link control. Bit 0 pulsed starts the chip's own link training; bits 10-12
// select the training pattern; bits 14-29 are four 4-bit lane drive fields,
// lane i at bit 14 + 4i, each the sum of the lane's swing and pre-emphasis
// levels (7 once either is at its maximum, 3).
constexpr uint32_t LINK_CONTROL = 0xC614;
constexpr uint32_t LINK_TRAINING_START = 0x1;
constexpr uint32_t LINK_PATTERN_MASK = 0x1C00;    // bits 10-12
constexpr uint32_t LINK_PATTERN_1 = 0x0C00;       // bits 10-11: training pattern 1
constexpr uint32_t LINK_PATTERN_2_MASK = 0x1800;  // bits 11-12: 10b pattern 2, 11b training off
constexpr uint32_t LINK_PATTERN_2 = 0x1000;
constexpr uint32_t LINK_PATTERN_OFF = 0x1800;
constexpr unsigned LINK_LANE_SHIFT = 14;
constexpr unsigned LINK_LANE_BITS = 4;
constexpr uint32_t LINK_LANES_MASK = 0x3FFFC000;  // bits 14-29
constexpr uint32_t LINK_PREPARE_KEEP = 0x7FFF0000;
constexpr uint32_t LINK_PREPARE = 0x23C;
constexpr uint32_t LINK_PREPARE_2_7 = 0x2002;
constexpr uint32_t LINK_RETRY_CLEAR = 0x80000003;  // bits 0, 1 and 31, cleared before a retry at 1.62

constexpr uint32_t STREAM_MISC = 0xC610;  // bits 0-23 := 0x8000, bits 24-31 kept
constexpr uint32_t STREAM_MISC_VALUE = 0x8000;

// Stream control: bits 0 and 3 on while the stream runs; bit 25 set with the
// pixel/link ratio; bits 28-29 both set once the chip's own training is done.
constexpr uint32_t STREAM_ON = 0x3300000D;
constexpr uint32_t STREAM_RUN_BITS = 0x9;  // bits 0 and 3
constexpr uint32_t STREAM_ENABLE = 0x8;    // bit 3
constexpr uint32_t STREAM_RATIO_SET = 0x02000000;
constexpr uint32_t STREAM_HW_TRAINED = 0x30000000;
constexpr uint32_t STREAM_AUDIO_MASK = 0x7FFFF0;  // bits 4-22 the audio enable clears
constexpr uint32_t STREAM_AUDIO = 0x8010;

// The stream's timing as the sink is told it: transfer unit, link line
// timing, pixel/link ratio, then four words of V << 16 | H.
constexpr uint32_t TRANSFER_UNIT = 0xC644;  // ratio << 17 | (unit - 1) << 11 | (H active / lanes - 1)
constexpr unsigned TRANSFER_RATIO_SHIFT = 17;
constexpr unsigned TRANSFER_UNIT_SHIFT = 11;
constexpr uint32_t LINE_TIMING = 0xC648;   // blank symbols (12 bits) << 15 | line symbols (15 bits)
constexpr unsigned LINE_BLANK_SHIFT = 15;
constexpr uint32_t LINE_BLANK_MASK = 0xFFF;
constexpr uint32_t LINE_TOTAL_MASK = 0x7FFF;
constexpr uint32_t PIXEL_RATIO = 0xC64C;   // (pixel kHz << 15) / link kHz, OR 0x20000000
constexpr unsigned PIXEL_RATIO_SHIFT = 15;
constexpr uint32_t PIXEL_RATIO_FLAG = 0x20000000;
constexpr uint32_t PIXEL_RATIO_MASK = 0x1FFFFFFF;
constexpr uint32_t STREAM_TOTALS = 0xC650;  // V total, H total
constexpr uint32_t STREAM_START = 0xC654;   // V total - V sync start, H total - H sync start
constexpr uint32_t STREAM_SYNC = 0xC658;    // V sync width, H sync width; bit 31 V negative, bit 15 H negative
constexpr uint32_t STREAM_SYNC_V_NEGATIVE = 0x80000000;
constexpr uint32_t STREAM_SYNC_H_NEGATIVE = 0x8000;
constexpr uint32_t STREAM_ACTIVE = 0xC65C;  // V active, H active

// Port 1's audio: the InfoFrame (header dword, then seven payload dwords),
// its enable, and Maud / Naud (bits 0-23; bits 24-31 belong to the PHY).
constexpr uint32_t AUDIO_INFOFRAME = 0xC620;
constexpr unsigned AUDIO_INFOFRAME_DWORDS = 8;
constexpr uint32_t AUDIO_INFOFRAME_HEADER = 0x441B8400;
constexpr uint32_t AUDIO_INFOFRAME_ENABLE = 0xC660;
constexpr uint32_t AUDIO_NAUD = 0xC738;
constexpr uint32_t AUDIO_MAUD = 0xC73C;
constexpr uint32_t AUDIO_MN_MASK = 0xFFFFFF;

// DPCD addresses and values the training uses.
constexpr uint32_t DPCD_LINK_BW_SET = 0x100;
constexpr uint32_t DPCD_TRAINING_PATTERN_SET = 0x102;
constexpr uint32_t DPCD_TRAINING_LANE0_SET = 0x103;
constexpr uint32_t DPCD_LANE0_1_STATUS = 0x202;
constexpr uint32_t DPCD_LANE_ALIGN_STATUS = 0x204;
constexpr uint32_t DPCD_ADJUST_REQUEST_LANE0_1 = 0x206;
constexpr uint32_t DPCD_SET_POWER = 0x600;
constexpr uint8_t DPCD_RATE_1_62 = 0x06;
constexpr uint8_t DPCD_RATE_2_7 = 0x0A;
constexpr uint8_t DPCD_FOUR_LANES_ENHANCED = 0x84;
constexpr uint8_t DPCD_PATTERN_OFF = 0;
constexpr uint8_t DPCD_PATTERN_1 = 1;
constexpr uint8_t DPCD_PATTERN_2 = 2;
constexpr uint8_t DPCD_POWER_D0 = 1;
// Lane status nibble and the alignment bit.
constexpr uint8_t LANE_CR_DONE = 0x1;
constexpr uint8_t LANE_CHANNEL_EQ_DONE = 0x2;
constexpr uint8_t LANE_SYMBOL_LOCKED = 0x4;
constexpr uint8_t LANE_TRAINED = 0x7;
constexpr uint8_t INTERLANE_ALIGN_DONE = 0x1;
// TRAINING_LANEx_SET: swing bits 0-1 (bit 2 its maximum reached), pre-emphasis
// bits 3-4 (bit 5 its maximum reached).
constexpr unsigned LANE_SET_PRE_SHIFT = 3;
constexpr uint8_t LANE_SET_LEVEL_MASK = 0x3;
constexpr uint8_t LANE_SET_MAX_REACHED = 0x4;
constexpr uint8_t MAX_LEVEL = 3;

}  // namespace dp_regs
