// The timing a mode row asks for, in the decoded form of the simulated chip,
// and a comparison that names every value that differs.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "driver/display/mode_table.h"
#include "sim/display/crtc_decode.h"

namespace display_test {

inline sim::display::PipeTiming RowTiming(const ModeTimingRow& row) {
    sim::display::PipeTiming t{};
    t.hTotal = Low16(row.hTotalActive);
    t.hActive = High16(row.hTotalActive);
    t.hBlankStart = Low16(row.hBlank);
    t.hBlankEnd = Low16(row.hBlank) + High16(row.hBlank);
    t.hSyncStart = Low16(row.hSync);
    t.hSyncEnd = Low16(row.hSync) + High16(row.hSync);
    t.vTotal = Low16(row.vTotalActive);
    t.vActive = High16(row.vTotalActive);
    t.vBlankStart = Low16(row.vBlank);
    t.vBlankEnd = Low16(row.vBlank) + High16(row.vBlank);
    t.vSyncStart = Low16(row.vSync);
    t.vSyncEnd = Low16(row.vSync) + High16(row.vSync);
    t.hSyncNegative = row.polarity & 0x40;
    t.vSyncNegative = row.polarity & 0x80;
    return t;
}

// How far an end held in a truncated field can reach past its start; a
// decoded end equals the asked one modulo this period.
struct EndPeriods {
    DWORD hBlank, hSync, vBlank, vSync;
};
// IGA1: blank end 7 bits and sync end 5 bits of 8-pixel characters, V blank
// end 8 bits, V sync end 4 bits. IGA2: its H sync end 9 bits and V sync end 5
// bits are the only truncated ones. The MMIO block truncates V sync end to 4.
constexpr EndPeriods IGA1_PERIODS{128 * 8, 32 * 8, 256, 16};
constexpr EndPeriods IGA2_PERIODS{1u << 12, 512, 1u << 11, 32};
constexpr EndPeriods MMIO_PERIODS{1u << 16, 1u << 16, 1u << 11, 16};

// Empty when equal; otherwise the values that differ, "name decoded/asked".
inline std::string TimingDifferences(const sim::display::PipeTiming& got, const sim::display::PipeTiming& want,
                                     const EndPeriods& periods, bool comparePolarity = true) {
    std::string out;
    auto check = [&](const char* name, DWORD a, DWORD b, DWORD period = 0) {
        const bool same = period ? (a - b) % period == 0 : a == b;
        if (!same) out += std::string(" ") + name + " " + std::to_string(a) + "/" + std::to_string(b);
    };
    check("htotal", got.hTotal, want.hTotal);
    check("hactive", got.hActive, want.hActive);
    check("hblankstart", got.hBlankStart, want.hBlankStart);
    check("hblankend", got.hBlankEnd, want.hBlankEnd, periods.hBlank);
    check("hsyncstart", got.hSyncStart, want.hSyncStart);
    check("hsyncend", got.hSyncEnd, want.hSyncEnd, periods.hSync);
    check("vtotal", got.vTotal, want.vTotal);
    check("vactive", got.vActive, want.vActive);
    check("vblankstart", got.vBlankStart, want.vBlankStart);
    check("vblankend", got.vBlankEnd, want.vBlankEnd, periods.vBlank);
    check("vsyncstart", got.vSyncStart, want.vSyncStart);
    check("vsyncend", got.vSyncEnd, want.vSyncEnd, periods.vSync);
    if (comparePolarity) {
        check("hsync-", got.hSyncNegative, want.hSyncNegative);
        check("vsync-", got.vSyncNegative, want.vSyncNegative);
    }
    return out;
}

}  // namespace display_test
