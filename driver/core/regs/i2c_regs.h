// The chip's two ways onto I2C: sequencer port registers the driver bit-bangs
// (two bit layouts), and the hardware I2C controller in the register window.
// Layout only: the driver drives through it and the simulated chip decodes it.
#pragma once

#include <cstdint>

namespace i2c_regs {

// Sequencer indices of the bit-banged ports.
constexpr uint8_t PORT_25 = 0x25;
constexpr uint8_t PORT_26 = 0x26;
constexpr uint8_t PORT_2C = 0x2C;
constexpr uint8_t PORT_31 = 0x31;
constexpr uint8_t PORT_3D = 0x3D;
constexpr uint8_t PORTS[] = {PORT_31, PORT_26, PORT_25, PORT_3D, PORT_2C};

// Ports 0x2C, 0x3D and 0x25 have an output enable per line; the others one
// enable for the whole port.
constexpr bool HasLineEnables(uint8_t port) {
    return port == PORT_2C || port == PORT_3D || port == PORT_25;
}

// Layout with line enables.
constexpr uint8_t SCL_ENABLE = 0x80;
constexpr uint8_t SDA_ENABLE = 0x40;
// Layout with a port enable.
constexpr uint8_t PORT_ENABLE = 0x01;
// Both layouts: the levels driven, and the line levels read back (the wired
// AND of the chip and every device on the bus).
constexpr uint8_t SCL_OUT = 0x20;
constexpr uint8_t SDA_OUT = 0x10;
constexpr uint8_t SCL_IN = 0x08;
constexpr uint8_t SDA_IN = 0x04;

// Hardware controller, 32-bit registers of the register window.
constexpr uint32_t HW_ENABLE = 0xC000;           // bit 0: controller enable
constexpr uint32_t HW_ENABLE_BIT = 0x1;
constexpr uint32_t HW_DATA = 0xC0B4;             // send byte in bits 16-23, received byte in bits 8-15
constexpr unsigned HW_DATA_SEND_SHIFT = 16;
constexpr unsigned HW_DATA_RECEIVE_SHIFT = 8;
constexpr uint32_t HW_CONTROL = 0xC0B8;          // command and status
constexpr uint32_t HW_CONFIG = 0xC0C4;
constexpr uint32_t HW_CONFIG_SPEED_MASK = 0x03800000;  // bits 23-25
constexpr uint32_t HW_CONFIG_SPEED = 0x00800000;       // 0b001 in the field
constexpr uint32_t HW_CONFIG_RESET = 0x80;             // pulsed to reset the controller

// Control bits. A command is written in two steps: the request bits with
// ENABLE, then the same with GO, which the controller clears when done.
constexpr uint32_t HW_CTRL_ENABLE = 0x01;
constexpr uint32_t HW_CTRL_GO = 0x08;          // busy until the step is done
constexpr uint32_t HW_CTRL_START = 0x10;       // a start (or repeated start) request
constexpr uint32_t HW_CTRL_STOP = 0x20;        // a stop request
constexpr uint32_t HW_CTRL_RECEIVED = 0x80;    // a received byte is in HW_DATA; written 0 to clear
constexpr uint32_t HW_CTRL_BUS_BUSY = 0x800;   // from a start until its stop
constexpr uint32_t HW_CMD_ENABLE = HW_CTRL_ENABLE;
constexpr uint32_t HW_CMD_START = HW_CTRL_ENABLE | HW_CTRL_START;
constexpr uint32_t HW_CMD_START_GO = HW_CMD_START | HW_CTRL_GO;
constexpr uint32_t HW_CMD_TRANSFER = HW_CTRL_ENABLE | HW_CTRL_GO;
constexpr uint32_t HW_CMD_STOP = HW_CTRL_ENABLE | HW_CTRL_STOP;
constexpr uint32_t HW_CMD_STOP_GO = HW_CMD_STOP | HW_CTRL_GO;

}  // namespace i2c_regs
