// The chip x depth x transport cases of the comparison suites: every chip of
// both engines at 8, 16 and 32 bpp, in its direct build and, where the chip
// has a command buffer, in its command-run build.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "driver/2d/tests/blt_board.h"

namespace blt_test {

struct EngineConfig {
    ChipCase chip;
    ModeRow mode;
    bool commandBuffer;
};

inline void PrintTo(const EngineConfig& c, std::ostream* os) {
    *os << c.chip.name << " " << c.mode.bpp << " bpp" << (c.commandBuffer ? " command buffer" : " direct");
}

inline std::string EngineConfigName(const ::testing::TestParamInfo<EngineConfig>& info) {
    return std::string(info.param.chip.name) + "_" + std::to_string(info.param.mode.bpp) + "bpp_" +
           (info.param.commandBuffer ? "CommandBuffer" : "Direct");
}

inline std::vector<EngineConfig> EngineConfigs() {
    std::vector<EngineConfig> configs;
    for (const ChipCase& chip : EngineChips)
        for (const ModeRow& mode : {Mode640x480x8, Mode800x600x16, Mode1024x768x32})
            for (const bool commandBuffer : {false, true})
                if (!commandBuffer || HasCommandBuffer(chip)) configs.push_back({chip, mode, commandBuffer});
    return configs;
}

}  // namespace blt_test
