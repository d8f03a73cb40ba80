// The board's I2C buses: one behind each bit-banged sequencer port (0x25,
// 0x26, 0x2C, 0x31, 0x3D), and on chips with the hardware I2C controller at
// +0xC000 (RK80) the controller and the bus it drives.
//
// A port register stores what is written; the chip drives the port's lines
// from the enable and level bits, and a read returns the stored value with
// bit 2 (SDA) and bit 3 (SCL) replaced by the lines' levels.
//
// The controller runs a step when its control register is written with the
// go bit: a start (fails to complete while a line is held low), a stop, or a
// byte (the first after a start is the address, whose bit 0 makes the
// following bytes reads: each puts the byte in the data register's bits 8-15
// and sets the received bit). A finished step clears its bits; a stuck
// controller or a disabled one (+0xC000 bit 0 clear) leaves them set.
#pragma once

#include <map>
#include <memory>

#include "sim/board.h"
#include "sim/i2c/i2c_bus.h"

namespace sim::i2c {

class HwI2CController {
public:
    HwI2CController(Board& board, I2CBus& bus);
    I2CBus& Bus() { return bus_; }

    void SetStuck(bool stuck);
    unsigned ResetPulses() const;

private:
    void OnControlWrite(DWORD old, DWORD now);
    void OnConfigWrite(DWORD old, DWORD now);

    Board& board_;
    I2CBus& bus_;
    bool stuck_ = false;
    bool reading_ = false;
    bool addressNext_ = false;
    unsigned resetPulses_ = 0;
};

class I2CBuses : public Model {
public:
    explicit I2CBuses(Board& board);

    // The bus behind sequencer port `port`; null for a register that is no port.
    I2CBus* Port(BYTE port);
    // Null on chips without the hardware controller.
    HwI2CController* Controller() { return controller_.get(); }

private:
    std::map<BYTE, std::unique_ptr<I2CBus>> ports_;
    std::unique_ptr<I2CBus> controllerBus_;
    std::unique_ptr<HwI2CController> controller_;
};

void InstallBuses(Board& board);

}  // namespace sim::i2c
