// The eight display chips as the board sees them, one row each: PCI device id,
// BAR layout, how the host bridge's strap encodes the video-memory size, and
// what the chip's display pipes, I2C ports and command hardware have. Every
// model reads its chip's facts from the row, so a chip is a row.
#pragma once

#include <array>
#include <string_view>

#include "platform/types.h"
#include "sim/agp/chip_family.h"
#include "sim/display/display_chip.h"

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
    // The embedded TV encoder's register block at +0xC000 (RK20, RK30).
    bool embeddedTv = false;
    // CR6C names the TV of each pipe by nibble (high IGA1, low IGA2), in
    // place of an on bit and an IGA2 bit.
    bool tvNibbleRouting = false;
    // The hardware I2C controller beside the bit-banged ports.
    bool i2cController = false;
    // Where the video register block (overlay windows, HQV, the MMIO start
    // addresses) begins in the register window.
    DWORD videoRegisterBlock = 0;
    display::DisplayFeatures display{};
    agp::CommandHardware command{};
    // Video capture ports (sim/capture): port 0 only, both, or none.
    DWORD capturePorts = 0;
};

const std::array<ChipRow, 8>& ChipTable();
const ChipRow* FindChip(WORD deviceId);
const ChipRow* FindChip(std::string_view name);  // "RK10" ... "RK80", any case

// Strap bits (value & 0x7000) that make the chip's start-up find `bytes` of
// video memory; the first non-zero code that encodes it. False when none does.
bool StrapBitsFor(const ChipRow& chip, DWORD bytes, DWORD* bits);

}  // namespace sim
