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

}  // namespace dp_regs
