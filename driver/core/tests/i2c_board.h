// A simulated board with the driver's register window mapped, and its I2C
// buses at hand, for the I2C tests.
#pragma once

#include <gtest/gtest.h>

#include "driver/core/hw_globals.h"
#include "driver/core/register_access.h"
#include "platform/ddk.h"
#include "platform/threads.h"
#include "sim/board.h"
#include "sim/i2c/i2c_buses.h"
#include "sim/i2c/i2c_devices.h"

namespace i2c_test {

class I2CBoard {
public:
    explicit I2CBoard(WORD chipId = CHIP_RK80) : board_(sim::BoardConfig{.chipId = chipId}) {
        board_.Install();
        ChipId = chipId;
        PHYSICAL_ADDRESS window{};
        window.QuadPart = board_.RegisterWindowPhysical();
        mapping_ = MmMapIoSpace(window, sim::Board::kWindowSize, FALSE);
        EXPECT_NE(mapping_, nullptr);
        SetMmioBase(static_cast<PUCHAR>(mapping_));
        buses_ = board_.Find<sim::i2c::I2CBuses>();
        EXPECT_NE(buses_, nullptr);
        // The controller's 5 ms waits pass at once on the board's clock, and
        // the tick count counts exactly them, however loaded the machine is.
        platform::SetBoardTimeMode(true);
    }
    ~I2CBoard() {
        platform::SetBoardTimeMode(false);
        SetMmioBase(nullptr);
        if (mapping_) MmUnmapIoSpace(mapping_, sim::Board::kWindowSize);
    }

    sim::Board& Board() { return board_; }
    sim::i2c::I2CBus& Port(BYTE port) { return *buses_->Port(port); }
    sim::i2c::HwI2CController& Controller() { return *buses_->Controller(); }

private:
    sim::Board board_;
    PVOID mapping_ = nullptr;
    sim::i2c::I2CBuses* buses_ = nullptr;
};

}  // namespace i2c_test
