// Which 3D engine each chip has, from the board's side.
#pragma once

#include <string_view>

#include "platform/types.h"
#include "sim/chips.h"

namespace sim::engine3d {

struct Engine3DHardware {
    bool present;    // RK30 and RK40 have no 3D engine the driver uses
    bool olderCore;  // RK10, RK20: the data port takes any address 0x440-0x6FC
    DWORD busyBit;   // its bit in engine status 0x400
    float positionBias;  // RK80 takes vertex positions offset by 786432.0
};

inline Engine3DHardware Engine3DHardwareOf(const ChipRow& chip) {
    const std::string_view name = chip.name;
    Engine3DHardware hw{};
    hw.olderCore = name == "RK10" || name == "RK20";
    hw.present = hw.olderCore || name == "RK50" || name == "RK60" || name == "RK70" || name == "RK80";
    hw.busyBit = hw.olderCore ? 0x80 : 0x10;
    hw.positionBias = name == "RK80" ? 786432.0f : 0.0f;
    return hw;
}

}  // namespace sim::engine3d
