// A board with the register window mapped and the DisplayPort records made
// as start-up makes them, and the simulated ports their sinks plug into.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "driver/core/driver_config.h"
#include "driver/display/dp.h"
#include "driver/display/tests/display_board.h"
#include "sim/outputs/display_ports.h"

namespace dp_test {

constexpr WORD DELAY_PORT = 0xED;
constexpr DWORD DP1 = 0x20;
constexpr DWORD DP2 = 0x2000;

class DpBoard : public display_test::DisplayBoard {
public:
    explicit DpBoard(const display_test::ChipSetup& chip = display_test::RK80, bool createRecords = true)
        : DisplayBoard(chip) {
        DpMaxLinkRate = 2;
        DpMaxLaneCount = 4;
        ports_ = Board().Find<sim::outputs::DisplayPorts>();
        if (createRecords) InitDp();
    }
    sim::outputs::DpPort& Port(unsigned index) { return ports_->Port(index); }
    bool HasPorts() const { return ports_ != nullptr; }
    unsigned long long Delays() { return Board().Ports().WriteCount(DELAY_PORT); }
    // Forget what start-up did: the window's write log and the port logs.
    void ClearLogs() {
        Board().Mmio().Log().Clear();
        if (ports_) {
            ports_->Port(0).ClearLog();
            ports_->Port(1).ClearLog();
        }
    }

private:
    sim::outputs::DisplayPorts* ports_ = nullptr;
};

inline BYTE KindOfPort(unsigned port) {
    return port == 0 ? DP_KIND_DP1 : DP_KIND_DP2;
}

}  // namespace dp_test
