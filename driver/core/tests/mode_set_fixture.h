// A started board whose device object 0 has had its mode set, as the class
// library leaves it before any drawing.
#pragma once

#include <gtest/gtest.h>

#include "driver/core/driver_config.h"
#include "driver/core/mode_set.h"
#include "driver/core/tests/startup_fixture.h"
#include "platform/gpe/surface_heap.h"

namespace core_test {

// Mode table rows by size and depth.
constexpr DWORD ROW_640x480x16 = 0;
constexpr DWORD ROW_640x480x8 = 1;
constexpr DWORD ROW_640x480x32 = 2;
constexpr DWORD ROW_800x600x16 = 3;
constexpr DWORD ROW_800x600x8 = 4;
constexpr DWORD ROW_800x600x32 = 5;
constexpr DWORD ROW_1024x768x16 = 6;
constexpr DWORD ROW_1024x768x8 = 7;
constexpr DWORD ROW_1024x768x32 = 8;
constexpr DWORD ROW_1280x1024x32 = 11;
constexpr DWORD ROW_480x234x16 = 70;
constexpr DWORD ROW_2048x1536x32 = 96;

class ModeSetBoard {
public:
    explicit ModeSetBoard(sim::BoardConfig config, DWORD monitors = 1) : started_(std::move(config), monitors) {}

    // Builds the objects and sets `row` on object 0; null when either fails.
    Tamber* Start(DWORD row, HPALETTE* palette = nullptr) {
        Tamber* device = started_.Start();
        if (!device) return nullptr;
        DisplayModeNum = row;
        if (device->SetMode(0, palette) != S_OK) return nullptr;
        // The mode's start addresses reach the screen a frame later, long
        // before the class library's first drawing.
        Board().Display().RunFrame();
        return device;
    }

    sim::Board& Board() { return started_.Board(); }

private:
    StartedBoard started_;
};

}  // namespace core_test
