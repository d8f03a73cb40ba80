// The eight display chips as the board sees them: PCI device id, BAR layout,
// and how the host bridge's strap encodes the video-memory size.
#pragma once

#include <array>
#include <string_view>

#include "platform/types.h"

namespace sim {

constexpr WORD kVendorId = 0x1106;

struct ChipRow {
    const char* name;
    WORD deviceId;
    // RK80: BAR0 is the decode-engine window, BAR1 the registers, BAR2 the
    // frame buffer. The others: BAR0 frame buffer, BAR1 registers.
    bool decodeWindow;
    // Video memory in MB for each value of strap bits 12-14.
    std::array<DWORD, 8> strapSizeMb;
    // Two integrated DisplayPort transmitters with their AUX channels.
    bool displayPorts = false;
    // The integrated HDMI encoder (sim/outputs/hdmi_monitor.h).
    bool hdmiEncoder = false;
};

const std::array<ChipRow, 8>& ChipTable();
const ChipRow* FindChip(WORD deviceId);
const ChipRow* FindChip(std::string_view name);  // "RK10" ... "RK80", any case

// Strap bits (value & 0x7000) that make the chip's start-up find `bytes` of
// video memory; the first non-zero code that encodes it. False when none does.
bool StrapBitsFor(const ChipRow& chip, DWORD bytes, DWORD* bits);

}  // namespace sim
