// A simulated board with the driver's first device object built on it the way
// the class library asks for it.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>

#include "driver/core/device_objects.h"
#include "driver/core/tamber.h"
#include "sim/board.h"

namespace core_test {

// Every chip once, by name.
struct ChipCase {
    const char* name;
    WORD id;
};
inline const ChipCase Chips[] = {
    {"RK10", 0x3344}, {"RK20", 0x3157}, {"RK30", 0x3225}, {"RK40", 0x3343},
    {"RK50", 0x3371}, {"RK60", 0x1122}, {"RK70", 0x5122}, {"RK80", 0x7122},
};
inline void PrintTo(const ChipCase& c, std::ostream* os) { *os << c.name; }
inline std::string ChipName(const ::testing::TestParamInfo<ChipCase>& info) { return info.param.name; }

inline sim::BoardConfig BoardFor(WORD chipId, DWORD videoMemory = 32u << 20) {
    sim::BoardConfig config;
    config.chipId = chipId;
    config.videoMemory = videoMemory;
    return config;
}

// Installs the board and asks for monitor 0 as the class library's first
// device request does.
class StartedBoard {
public:
    explicit StartedBoard(sim::BoardConfig config, DWORD monitors = 1)
        : board_(std::make_unique<sim::Board>(std::move(config))) {
        board_->Install();
        MonitorCount = monitors;
    }
    // Builds the objects; the device of monitor 0, or null.
    Tamber* Start() { return static_cast<Tamber*>(GetDeviceByIndex(0)); }

    sim::Board& Board() { return *board_; }

private:
    std::unique_ptr<sim::Board> board_;
};

}  // namespace core_test
