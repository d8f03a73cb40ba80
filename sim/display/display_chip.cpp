/*
 * Looks up a chip's display features by device id in a constant table. An id without a row gets no
 * extra bits, no MMIO timing block and a PLL field offset of 2, the same values as RK10 to RK50.
 */
#include "sim/display/display_chip.h"

namespace sim::display {

namespace {

struct ChipRow {
    DWORD deviceId;
    DisplayFeatures features;
};

constexpr ChipRow CHIPS[] = {
    {0x3344, {false, false, false, 2}},  // RK10
    {0x3157, {false, false, false, 2}},  // RK20
    {0x3225, {false, false, false, 2}},  // RK30
    {0x3343, {false, false, false, 2}},  // RK40
    {0x3371, {false, false, false, 2}},  // RK50
    {0x1122, {false, true, false, 2}},   // RK60
    {0x5122, {false, true, false, 0}},   // RK70
    {0x7122, {true, true, true, 0}},     // RK80
};

}  // namespace

DisplayFeatures DisplayFeaturesOf(DWORD deviceId) {
    for (const ChipRow& row : CHIPS)
        if (row.deviceId == deviceId) return row.features;
    return {false, false, false, 2};
}

}  // namespace sim::display
