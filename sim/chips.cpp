/*
 * Holds the constant table of chip rows and the lookups over it: by device id, by name, and from a
 * memory size back to strap bits. The returned pointers point into that table, so they stay valid
 * while the program runs and nobody frees them. A lookup without a match gives null, which callers
 * must check for.
 */
#include "sim/chips.h"

#include <cctype>

namespace sim {
namespace {

// Strap bits 12-14 -> MB. RK10 reads the field its own way; code 0 means 32 MB
// everywhere.
constexpr std::array<DWORD, 8> kRk10Sizes = {32, 32, 32, 8, 16, 32, 64, 32};
// From code 1 on the size is 4 << code MB: code 1 gives 8, code 5 gives 128, code 7 gives 512.
constexpr std::array<DWORD, 8> kSizes = {32, 8, 16, 32, 64, 128, 256, 512};

// Display features: extended timing bits, IGA2 offset bit 10, MMIO timing
// block, PLL field offset.
constexpr display::DisplayFeatures kOlderPipes{false, false, false, 2};

constexpr agp::CommandHardware kNoCommandHardware{};
constexpr agp::CommandHardware kLegacyRing{.ring = true, .legacyRing = true, .dma = true, .legacyDma = true};
constexpr agp::CommandHardware kRk50Ring{.ring = true, .fence50 = true};
constexpr agp::CommandHardware kPcieRing{.ring = true, .pcieGart = true, .dma = true};

// Fields a row leaves out take the defaults in ChipRow, which mean the chip lacks the feature. The
// named initialisers must follow the declaration order of ChipRow. The count of eight is also part
// of ChipTable's type, so adding a chip changes it in the header too.
constexpr std::array<ChipRow, 8> kChips = {{
    {.name = "RK10", .deviceId = 0x3344, .decodeWindow = false, .strapSizeMb = kRk10Sizes, .display = kOlderPipes,
     .command = kNoCommandHardware},
    {.name = "RK20", .deviceId = 0x3157, .decodeWindow = false, .strapSizeMb = kSizes, .embeddedTv = true,
     .tvNibbleRouting = true, .videoRegisterBlock = 0x2000, .display = kOlderPipes, .command = kLegacyRing,
     .capturePorts = 2},
    {.name = "RK30", .deviceId = 0x3225, .decodeWindow = false, .strapSizeMb = kSizes, .embeddedTv = true,
     .tvNibbleRouting = true, .display = kOlderPipes, .command = kNoCommandHardware, .capturePorts = 2},
    {.name = "RK40", .deviceId = 0x3343, .decodeWindow = false, .strapSizeMb = kSizes, .display = kOlderPipes,
     .command = kNoCommandHardware, .capturePorts = 2},
    {.name = "RK50", .deviceId = 0x3371, .decodeWindow = false, .strapSizeMb = kSizes, .videoRegisterBlock = 0x2000,
     .display = kOlderPipes, .command = kRk50Ring},
    {.name = "RK60", .deviceId = 0x1122, .decodeWindow = false, .strapSizeMb = kSizes, .tvNibbleRouting = true,
     .videoRegisterBlock = 0x2000, .display = {false, true, false, 2}, .command = kPcieRing,
     .capturePorts = 1},
    {.name = "RK70", .deviceId = 0x5122, .decodeWindow = false, .strapSizeMb = kSizes, .tvNibbleRouting = true,
     .videoRegisterBlock = 0x2000, .display = {false, true, false, 0}, .command = kPcieRing,
     .capturePorts = 1},
    {.name = "RK80", .deviceId = 0x7122, .decodeWindow = true, .strapSizeMb = kSizes, .displayPorts = true,
     .hdmiEncoder = true, .tvNibbleRouting = true, .i2cController = true, .videoRegisterBlock = 0x2000,
     .display = {true, true, true, 0},
     .command = {.ring = true, .pcieGart = true, .dma = true, .persistentJump = true, .fetch64 = true,
                 .decodeWindow = true},
     .capturePorts = 1},
}};

}  // namespace

const std::array<ChipRow, 8>& ChipTable() { return kChips; }

const ChipRow* FindChip(WORD deviceId) {
    for (const auto& chip : kChips)
        if (chip.deviceId == deviceId) return &chip;
    return nullptr;
}

const ChipRow* FindChip(std::string_view name) {
    for (const auto& chip : kChips) {
        std::string_view own = chip.name;
        // Equal lengths are required before the loop, which keeps name[i] in range and stops a
        // prefix such as "RK" from matching.
        if (own.size() != name.size()) continue;
        bool same = true;
        // Only the caller's letters are raised to upper case, so names in the table must be
        // written in upper case to be found.
        for (size_t i = 0; i < own.size() && same; ++i)
            same = std::toupper(static_cast<unsigned char>(name[i])) == own[i];
        if (same) return &chip;
    }
    return nullptr;
}

bool StrapBitsFor(const ChipRow& chip, DWORD bytes, DWORD* bits) {
    // Sizes must match to the byte. 64 MB is code 5 in the common table and gives 0x5000, but code
    // 6 on RK10 gives 0x6000.
    for (DWORD code = 1; code < 8; ++code) {
        if (DWORD{chip.strapSizeMb[code]} << 20 == bytes) {
            *bits = code << 12;
            return true;
        }
    }
    // The caller's bits are left untouched here.
    return false;
}

}  // namespace sim
